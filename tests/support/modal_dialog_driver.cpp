/*
 * Uses a zero-interval timer to poll for the active modal widget on each event-loop turn. The
 * first visible one is passed once to the action. A dialog the action leaves open is reported as a
 * failure, then rejected or closed.
 */
#include "modal_dialog_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace qctest {

ModalDialogDriver::ModalDialogDriver(std::function<void(QWidget*)> action)
    : m_action(std::move(action)) {
    // Zero interval fires whenever the event loop is idle, including the modal dialog's nested
    // loop.
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget* dialog = QApplication::activeModalWidget();
        // A modal widget may exist before it is shown; wait until it is visible.
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the action, so a nested event loop inside the action cannot run it a
        // second time.
        m_timer.stop();
        m_done = true;
        // Becomes null if the action deletes the dialog, so the checks below skip it.
        QPointer<QWidget> guard(dialog);
        m_action(dialog);
        // An action that failed halfway must not leave the test waiting on the
        // dialog forever.
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "the dialog \"" << guard->windowTitle().toStdString()
                          << "\" was left open";
            if (auto* d = qobject_cast<QDialog*>(guard.data())) {
                d->reject();
            } else {
                guard->close();
            }
        }
    });
    m_timer.start();
}

ModalDialogDriver::~ModalDialogDriver() {
    m_timer.stop();
}

}  // namespace qctest
