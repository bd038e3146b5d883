/*
 * Implements LookupCombo, an editable QComboBox whose popup is a QTableView over a
 * QStandardItemModel that setColumns and setRows fill. Typed text is never inserted into the list,
 * and it is completed only after setCompletion(true). The owner's entry gate, held by a
 * ControlGate on the line edit, also decides whether showPopup opens the list. Ctrl+F reaches the
 * owner's lookup handler before the combo sees it.
 */
#include "platform/ui/lookup_combo.h"

#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QTableView>

#include "platform/ui/control_gate.h"
#include "platform/ui/upper_case_validator.h"

namespace ui {

bool isLookupKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier;
}

LookupCombo::LookupCombo(QWidget* parent)
    : QComboBox(parent), m_model(new QStandardItemModel(this)), m_view(new QTableView(this)),
      m_gate(new ControlGate(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt gives an editable combo an inline completer, which would turn a typed
    // "12" into the listed "123".
    setCompleter(nullptr);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    setModel(m_model);
    setView(m_view);
    m_gate->watch(lineEdit());
}

void LookupCombo::setUpperCase(bool on)
{
    m_upperCase = on;
    setValidator(on ? new UpperCaseValidator(this) : nullptr);
    // The text already shown is upper-cased here as well.
    if (on) setEditText(currentText().toUpper());
}

int LookupCombo::maxLength() const
{
    return lineEdit()->maxLength();
}

void LookupCombo::setMaxLength(int length)
{
    lineEdit()->setMaxLength(length);
}

void LookupCombo::setDropDownButtonVisible(bool visible)
{
    if (m_buttonVisible == visible) return;
    m_buttonVisible = visible;
    // An open list is closed, since without the button it is not to be shown at all.
    if (!visible) hidePopup();
    update();
}

void LookupCombo::setCompletion(bool on)
{
    if (on == (completer() != nullptr)) return;
    if (on) {
        auto* completion = new QCompleter(m_model, this);
        completion->setCompletionColumn(0);
        completion->setCompletionMode(QCompleter::InlineCompletion);
        completion->setCaseSensitivity(Qt::CaseInsensitive);
        setCompleter(completion);
    } else {
        setCompleter(nullptr);
    }
}

void LookupCombo::setColumns(const QList<Column>& columns)
{
    m_columns = columns;
    QStringList titles;
    for (const Column& column : columns) titles << column.title;
    m_model->setColumnCount(int(columns.size()));
    m_model->setHorizontalHeaderLabels(titles);
    fitListWidth();
}

void LookupCombo::setRows(const QList<QStringList>& rows)
{
    // Signals are blocked so that clearing and refilling the model and resetting the index report
    // nothing to the owner. The shown text and cursor are saved first and put back afterwards,
    // because removing the rows can change the edit text.
    const QSignalBlocker blocker(this);
    const QString shown = currentText();
    const int cursor = lineEdit()->cursorPosition();
    m_model->removeRows(0, m_model->rowCount());
    for (const QStringList& texts : rows) {
        QList<QStandardItem*> row;
        for (const QString& text : texts) {
            auto* item = new QStandardItem(text);
            item->setEditable(false);
            row << item;
        }
        m_model->appendRow(row);
    }
    setCurrentIndex(-1);
    setEditText(shown);
    lineEdit()->setCursorPosition(cursor);
    fitListWidth();
}

void LookupCombo::fitListWidth()
{
    const int charWidth = fontMetrics().averageCharWidth();
    int total = 0;
    // Each column takes its width in average characters or its title's pixel width, whichever is
    // larger, plus one character on each side. For example, an average width of 7, a width of 10
    // and a 50 px title give max(70, 50) + 14 = 84 px.
    for (int i = 0; i < m_columns.size(); ++i) {
        // Wide enough for the title too, so that no heading is cut.
        const int width = std::max(charWidth * m_columns[i].width,
                                   m_view->horizontalHeader()->fontMetrics().horizontalAdvance(m_columns[i].title)) +
                          2 * charWidth;
        m_view->setColumnWidth(i, width);
        total += width;
    }
    // The sum of the column widths plus both frame edges and a small margin, so that the popup
    // opens wide enough for every column.
    m_view->setMinimumWidth(total + m_view->frameWidth() * 2 + 4);
}

void LookupCombo::setEntryGate(Gate gate)
{
    m_gate->setHook(std::move(gate));
}

bool LookupCombo::isEntryOpen() const
{
    return m_gate->isOpen();
}

void LookupCombo::showPopup()
{
    if (m_buttonVisible && isEntryOpen()) QComboBox::showPopup();
}

void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    // The handler gets kLookupKeyCode by reference; only a true answer swallows the event,
    // otherwise the combo handles Ctrl+F as usual.
    if (isLookupKey(event) && m_lookupKey) {
        int key = kLookupKeyCode;
        if (m_lookupKey(key, this)) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void LookupCombo::paintEvent(QPaintEvent* event)
{
    if (m_buttonVisible) {
        QComboBox::paintEvent(event);
        return;
    }
    // Without the button, the frame and label are drawn by hand, with the arrow sub-control
    // removed from the style option.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace ui
