#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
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

// Right-clicks the control and clicks the entry of the menu that opens whose
// text begins with entry; false when the entry was missing or disabled.
inline bool chooseFromContextMenu(QWidget* control, const QString& entry)
{
    bool chosen = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        // The window under the menu keeps the window system's focus, as it does
        // on a desktop (the offscreen platform would hand it to nobody when the
        // menu closes, and the window would lose its focus widget's editor).
        control->window()->windowHandle()->requestActivate();
        QCoreApplication::processEvents();
        for (QAction* action : menu->actions()) {
            if (!action->text().startsWith(entry) || !action->isEnabled()) continue;
            chosen = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            break;
        }
        if (menu->isVisible()) menu->close();
    });
    poll.start();
    // The event a right click gives (QTest's synthetic click gives none).
    const QPoint at = control->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &click);
    // The window manager gives the window back the focus the menu took.
    control->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(control->window()));
    return chosen;
}

}  // namespace qctest
