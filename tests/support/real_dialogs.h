#pragma once

#include "platform/ui/responder.h"

namespace qctest {

// While it lives, no responder is installed and the real Qt dialogs are shown
// (drive them with ModalDialogDriver). Outside of it, the test main's strict
// responder fails any dialog a test did not expect, so a stray dialog never
// hangs a run.
class RealDialogs {
public:
    RealDialogs() : m_previous(ui::setResponder(nullptr)) {}
    ~RealDialogs() { ui::setResponder(m_previous); }
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;

private:
    ui::Responder* m_previous;
};

}  // namespace qctest
