/*
 * An editable combo box that never inserts typed text into its list, can force upper case through
 * a validator, limits length through its line edit, and can take away its drop-down button. Taking
 * the button away both stops showPopup and repaints the control without the arrow. Completion,
 * when on, completes inline and case-insensitively from the combo's own model.
 */
#include "clock/EntryCombo.h"

#include <QCompleter>
#include <QLineEdit>
#include <QStylePainter>
#include <QValidator>

#include "platform/text/text_rules.h"
#include "platform/ui/upper_case_validator.h"

namespace {

using ui::UpperCaseValidator;

}  // namespace

TEntryCombo::TEntryCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void TEntryCombo::setUpperCase(bool on)
{
    m_upperCase = on;
    setValidator(on ? new UpperCaseValidator(this) : nullptr);
    // Text already in the box is converted now; the validator only checks later input.
    if (on) setEditText(text::toUpperSameLength(currentText()));
}

int TEntryCombo::maxLength() const
{
    // QLineEdit's default maximum, answered when there is no line edit.
    return lineEdit() ? lineEdit()->maxLength() : 32767;
}

void TEntryCombo::setMaxLength(int length)
{
    if (lineEdit()) lineEdit()->setMaxLength(length);
}

void TEntryCombo::setDropDownButtonVisible(bool visible)
{
    if (m_buttonVisible == visible) return;
    m_buttonVisible = visible;
    if (!visible) hidePopup();
    update();
}

void TEntryCombo::setCompletion(bool on)
{
    if (on == (completer() != nullptr)) return;
    if (on) {
        auto* completion = new QCompleter(model(), this);
        completion->setCompletionMode(QCompleter::InlineCompletion);
        completion->setCaseSensitivity(Qt::CaseInsensitive);
        setCompleter(completion);
    } else {
        setCompleter(nullptr);
    }
}

void TEntryCombo::showPopup()
{
    if (m_buttonVisible) QComboBox::showPopup();
}

void TEntryCombo::paintEvent(QPaintEvent* event)
{
    if (m_buttonVisible) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Without the arrow sub-control the frame and label are drawn with no button.
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
