#include "platform/ui/control_gate.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Focus that comes back from a dialog, another window or the control's own
// pop-up is no entering or leaving of the control.
bool isPassingFocus(const QEvent* event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// Keys that only move the focus on or ask for help: a closed control can
// always be left.
bool isFocusKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_F1;
}

}  // namespace

ControlGate::ControlGate(QWidget* control) : QObject(control), m_control(control)
{
    control->installEventFilter(this);
}

void ControlGate::watch(QWidget* inner)
{
    if (inner) inner->installEventFilter(this);
}

void ControlGate::ask()
{
    if (!m_hook || m_asking) return;
    m_asking = true;
    m_state = State::Refused;
    const bool granted = m_hook();
    m_asking = false;
    // A hook that moved the focus elsewhere has closed the control too.
    m_state = granted && m_control->hasFocus() ? State::Open : State::Refused;
}

bool ControlGate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_control && type == QEvent::FocusIn) {
        if (!isPassingFocus(event) || m_state == State::Unasked) ask();
    } else if (watched == m_control && type == QEvent::FocusOut) {
        if (!isPassingFocus(event) && !m_asking) m_state = State::Unasked;
    } else if (isInput(type) && !isOpen() && !isFocusKey(event)) {
        // A control that has the focus without having been asked (it got the
        // focus while its window was inactive) asks now.
        if (m_state == State::Unasked && m_control->hasFocus()) ask();
        if (!isOpen()) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
