#pragma once

#include <QProcess>
#include <QString>

namespace bench {

// A second workstation for a benchmark: this same program started again with
// "--clock-in-peer <data folder>", clocking an employee in and out again (one
// transaction each) while the timed work runs, and telling its longest wait.
class ClockInPeer {
public:
    explicit ClockInPeer(const QString& folder);
    // Stops the peer and returns its longest wait in milliseconds.
    qint64 longestWaitMs();

private:
    QProcess m_process;
};

// In main(), before anything else: when this process was started as the peer, runs it
// and gives its exit code.
bool runAsClockInPeer(int argc, char** argv, int& exitCode);

}  // namespace bench
