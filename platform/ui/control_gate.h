#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace ui {

// A gate in front of an entry control: the owner's hook is asked when the
// control is entered, and until it grants, no input reaches the control or its
// inner editor by any path (keys, mouse, wheel, drop-down arrow). A control
// without a hook is always open. Coming back from another window or from the
// control's own pop-up is no new entering.
class ControlGate : public QObject {
public:
    using Hook = std::function<bool()>;

    explicit ControlGate(QWidget* control);

    void setHook(Hook hook) { m_hook = std::move(hook); }
    // True when input may change the control now.
    bool isOpen() const { return !m_hook || m_open; }
    // Watches an inner widget (the control's line edit) as well.
    void watch(QWidget* inner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entered();

    QWidget* m_control;
    Hook m_hook;
    bool m_open = false;
    bool m_asking = false;
};

}  // namespace ui
