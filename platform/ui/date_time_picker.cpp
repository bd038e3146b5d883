#include "platform/ui/date_time_picker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/ui/control_gate.h"
#include "platform/ui/lookup_combo.h"

namespace ui {

bool openCalendarPopup(QDateTimeEdit* edit)
{
    if (!edit || !edit->calendarPopup() || edit->isReadOnly() || !edit->isEnabled()) return false;
    // Qt opens the calendar only from a press on the arrow (Alt+Down steps the
    // date instead), so the press is made where the arrow is drawn.
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow =
        edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit);
    if (!arrow.isValid()) return false;
    const QPointF at = arrow.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    return press.isAccepted();
}

DateTimePicker::DateTimePicker(QWidget* parent) : QDateTimeEdit(parent), m_gate(new ControlGate(this))
{
    setCalendarPopup(true);
    m_gate->watch(lineEdit());
}

void DateTimePicker::setEntryGate(Gate gate)
{
    m_gate->setHook(std::move(gate));
}

bool DateTimePicker::isEntryOpen() const
{
    return m_gate->isOpen();
}

bool DateTimePicker::openCalendar()
{
    return isEntryOpen() && openCalendarPopup(this);
}

int DateTimePicker::windowedYear(int twoDigits)
{
    const int start = kTwoDigitYearStart % 100;
    const int century = kTwoDigitYearStart - start;
    return twoDigits >= start ? century + twoDigits : century + 100 + twoDigits;
}

bool DateTimePicker::hasTwoDigitYear() const
{
    const QString format = displayFormat();
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

QDateTime DateTimePicker::dateTimeFromText(const QString& text) const
{
    QDateTime value = QDateTimeEdit::dateTimeFromText(text);
    if (!value.isValid() || !hasTwoDigitYear()) return value;
    const QDate date = value.date();
    const int year = windowedYear(((date.year() % 100) + 100) % 100);
    if (year == date.year()) return value;
    // 29 February of a year that has none is refused as the parser would.
    const QDate windowed(year, date.month(), date.day());
    if (!windowed.isValid()) return value;
    value.setDate(windowed);
    return value;
}

void DateTimePicker::keyPressEvent(QKeyEvent* event)
{
    if (isLookupKey(event) && m_lookupKey) {
        int key = kLookupKeyCode;
        if (m_lookupKey(key, this)) {
            event->accept();
            return;
        }
    }
    QDateTimeEdit::keyPressEvent(event);
}

}  // namespace ui
