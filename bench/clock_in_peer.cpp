#include "bench/clock_in_peer.h"

#include <sys/select.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <vector>
#include <cstdio>
#include <string>

#include "bench/direct_sqlite.h"

namespace bench {

namespace {

const char kPeerFlag[] = "--clock-in-peer";

// Each transaction is one press (a clock-in, then its clock-out). With
// QC_PEER_LOG set, every press is also written there: its start (Unix time) and its
// wait, both in milliseconds.
std::FILE* pressLog()
{
    const QByteArray path = qgetenv("QC_PEER_LOG");
    return path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
}

double clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Clocks in and out again until the parent closes our input, then prints the longest
// wait of a clock-in and its clock-out together, the median press and the longest press.
int clockInPeer(const QString& folder) {
    DirectConnection c(folder.toStdString());
    c.attach((folder + QStringLiteral("/TRX.DAT")).toStdString(), "trx");
    sqlite3_busy_timeout(c.handle(), 60000);
    std::FILE* log = pressLog();
    std::printf("ready\n");
    std::fflush(stdout);
    qint64 longestPair = 0;
    std::vector<double> presses;
    const auto press = [&](const char* sql) {
        const double at = clockMs(CLOCK_REALTIME);
        const double start = clockMs(CLOCK_MONOTONIC);
        c.exec(sql);
        const double wait = clockMs(CLOCK_MONOTONIC) - start;
        presses.push_back(wait);
        if (log) std::fprintf(log, "%.3f %.3f\n", at, wait);
        return wait;
    };
    while (!std::feof(stdin)) {
        double pair = press(
            "INSERT INTO \"trx\".\"Trx\" (\"Employee ID\", \"In Time\", \"Out Time\", \"Trx "
            "Open\") "
            "VALUES ('ZZPEER', 47000.5, 0, 1)");
        pair += press("DELETE FROM \"trx\".\"Trx\" WHERE \"Employee ID\" = 'ZZPEER'");
        longestPair = std::max(longestPair, qint64(pair));
        // Stop once the parent closes our input; poll without blocking.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(0, &set);
        timeval none{0, 20000};
        if (select(1, &set, nullptr, nullptr, &none) > 0 && std::getchar() == EOF) break;
    }
    if (log) std::fclose(log);
    std::sort(presses.begin(), presses.end());
    const double median = presses.empty() ? 0.0 : presses[presses.size() / 2];
    const double longest = presses.empty() ? 0.0 : presses.back();
    std::printf("%lld %.1f %.1f %zu\n", static_cast<long long>(longestPair), median, longest, presses.size());
    return 0;
}

}  // namespace

ClockInPeer::ClockInPeer(const QString& folder) {
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kPeerFlag), folder});
    m_process.waitForReadyRead(30000);
    m_process.readLine();
}

void ClockInPeer::finish() {
    if (m_finished) return;
    m_finished = true;
    m_process.closeWriteChannel();
    m_process.waitForFinished(120000);
    const QList<QByteArray> figures = m_process.readAllStandardOutput().simplified().split(' ');
    if (figures.size() < 4) return;
    m_longestPairMs = figures[0].toLongLong();
    m_medianPressMs = figures[1].toDouble();
    m_longestPressMs = figures[2].toDouble();
    m_presses = figures[3].toLongLong();
}

qint64 ClockInPeer::longestWaitMs() {
    finish();
    return m_longestPairMs;
}

void ClockInPeer::report(benchmark::State& state) {
    finish();
    state.counters["peer_wait_ms"] = double(m_longestPairMs);
    state.counters["press_median_ms"] = m_medianPressMs;
    state.counters["press_longest_ms"] = m_longestPressMs;
    state.counters["presses"] = double(m_presses);
}

bool runAsClockInPeer(int argc, char** argv, int& exitCode) {
    if (argc != 3 || std::string(argv[1]) != kPeerFlag) return false;
    QCoreApplication app(argc, argv);
    exitCode = clockInPeer(QString::fromLocal8Bit(argv[2]));
    return true;
}

}  // namespace bench
