#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qctest {

// A real NTP server for the tests: chrony's chronyd, serving this computer's
// clock at stratum 8 on a free port of 127.0.0.1 and nowhere else. It never
// touches the system clock (-x), runs without root rights and has no command
// socket; its files live in a temporary folder. Started by the constructor,
// which returns once the server answers (or has given up: see error()), and
// stopped by the destructor; should the test program die first, the kernel
// kills it too.
class ChronyServer {
public:
    ChronyServer();
    ~ChronyServer();
    ChronyServer(const ChronyServer&) = delete;
    ChronyServer& operator=(const ChronyServer&) = delete;

    // Empty when the server answers; otherwise why it does not.
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // "127.0.0.1:port", as a time server setting names it.
    QString address() const;

private:
    bool start();
    void stop();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

}  // namespace qctest
