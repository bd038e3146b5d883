#pragma once

#include <QTimer>
#include <functional>

class QWidget;

namespace qctest {

// Acts on the next modal dialog as soon as it is shown, from inside the
// dialog's own event loop: for tests that drive a real dialog (press a key,
// type into it) instead of going through a responder. The action must close
// the dialog; one left open is a failure and is closed. Checks on every turn of
// the event loop; no waiting on the clock.
class ModalDialogDriver {
public:
    explicit ModalDialogDriver(std::function<void(QWidget*)> action);
    ~ModalDialogDriver();
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    // Whether the action has run.
    bool done() const { return m_done; }

private:
    QTimer m_timer;
    std::function<void(QWidget*)> m_action;
    bool m_done = false;
};

}  // namespace qctest
