#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace ui {

// A gate in front of an entry control: the owner's hook is asked when the
// control is entered, and until it grants, no input reaches the control or its
// inner editor by any path (keys, mouse, wheel, drop-down arrow). A control
// without a hook is always open. Coming back from another window or from the
// control's own pop-up is no new entering; focus given while the window was
// inactive is asked for when the window becomes active.
class ControlGate : public QObject {
public:
    using Hook = std::function<bool()>;

    explicit ControlGate(QWidget* control);

    void setHook(Hook hook) { m_hook = std::move(hook); }
    // True when input may change the control now.
    bool isOpen() const { return !m_hook || m_state == State::Open; }
    // Watches an inner widget (the control's line edit) as well.
    void watch(QWidget* inner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Not asked since the control was last entered; granted; refused.
    enum class State { Unasked, Open, Refused };
    void ask();

    QWidget* m_control;
    Hook m_hook;
    State m_state = State::Unasked;
    bool m_asking = false;
};

}  // namespace ui
