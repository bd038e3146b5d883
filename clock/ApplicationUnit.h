#pragma once

#include <QApplication>
#include <QString>
#include <functional>

// The application object of the program. Its one addition is the exception
// display: an exception that escapes an event handler is shown in a message box
// and the program goes on with the next event; the event loop itself never sees
// it.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs the delivery of one event and shows an exception that escapes it;
    // false then, else the delivery's own answer.
    static bool Deliver(const std::function<bool()>& delivery);
    // Shows the message of an exception nobody caught (captioned with the
    // application's name, stop icon, OK). An exception of no standard type has
    // an empty message.
    static void ShowException(const QString& message);
};
