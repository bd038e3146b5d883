#pragma once

#include <QApplication>
#include <QCalendarWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>
#include <QWidget>

namespace qctest {

// Where the drop-down arrow of a combo or of a date-time edit with a calendar
// is drawn, for a click on it.
inline QPoint arrowOf(QWidget* control)
{
    QStyleOptionComboBox option;
    option.initFrom(control);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return control->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, control)
        .center();
}

// One notch of the mouse wheel towards the user, over the control.
inline void wheelDown(QWidget* control)
{
    const QPointF at = QRectF(control->rect()).center();
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

// The calendar that a date-time edit has open, if any.
inline QCalendarWidget* shownCalendar(QWidget* picker)
{
    for (auto* calendar : picker->findChildren<QCalendarWidget*>())
        if (calendar->isVisible()) return calendar;
    return nullptr;
}

}  // namespace qctest
