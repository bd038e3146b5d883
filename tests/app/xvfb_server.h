#pragma once

#include <sys/types.h>
#include <QString>

// A virtual X server of the test's own on the first free display. Stopped (and
// killed if it does not stop) when the object goes, also when a test fails
// midway; it also dies with the test program.
class XvfbServer {
public:
    explicit XvfbServer(QString executable);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and waits until it accepts connections. On failure
    // returns false and says why in *error.
    bool start(QString* error, int timeoutMs = 15000);
    void stop();

    // ":N" once started.
    QString display() const { return m_display; }

private:
    QString m_executable;
    pid_t m_pid = -1;
    QString m_display;
};
