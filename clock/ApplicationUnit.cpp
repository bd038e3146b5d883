/*
 * Routes every event through Deliver. An exception thrown while an event is delivered is caught
 * there, its message goes to ShowException, and the event is reported as unhandled.
 */
#include "clock/ApplicationUnit.h"

#include <exception>

#include "platform/ui/message_box.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return Deliver([&] { return QApplication::notify(receiver, event); });
}

bool TApplication::Deliver(const std::function<bool()>& delivery)
{
    try {
        return delivery();
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    // Reached only after one of the catches.
    return false;
}

void TApplication::ShowException(const QString& message)
{
    ui::showErrorMessage(message);
}
