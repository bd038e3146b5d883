#pragma once

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QString>

namespace bench {

// A second workstation for a benchmark: this same program started again with
// "--clock-in-peer <data folder>", clocking an employee in and out again (one
// transaction each) while the timed work runs, and telling its longest wait.
class ClockInPeer {
public:
    explicit ClockInPeer(const QString& folder);
    // Stops the peer and returns its longest wait for a clock-in and its clock-out
    // together, in milliseconds.
    qint64 longestWaitMs();
    // Stops the peer and puts its figures in the benchmark's counters: peer_wait_ms
    // (as longestWaitMs), press_median_ms and press_longest_ms (each transaction one
    // press) and presses.
    void report(benchmark::State& state);

private:
    void finish();
    QProcess m_process;
    bool m_finished = false;
    qint64 m_longestPairMs = 0;
    double m_medianPressMs = 0;
    double m_longestPressMs = 0;
    qint64 m_presses = 0;
};

// In main(), before anything else: when this process was started as the peer, runs it
// and gives its exit code.
bool runAsClockInPeer(int argc, char** argv, int& exitCode);

}  // namespace bench
