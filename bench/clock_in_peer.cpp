#include "bench/clock_in_peer.h"

#include <sys/select.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/direct_sqlite.h"

namespace bench {

namespace {

const char kPeerFlag[] = "--clock-in-peer";

// Clocks in and out again until the parent closes our input, then prints the longest wait.
int clockInPeer(const QString& folder) {
    DirectConnection c(folder.toStdString());
    c.attach((folder + QStringLiteral("/TRX.DAT")).toStdString(), "trx");
    sqlite3_busy_timeout(c.handle(), 60000);
    std::printf("ready\n");
    std::fflush(stdout);
    qint64 longest = 0;
    QElapsedTimer timer;
    while (!std::feof(stdin)) {
        timer.start();
        c.exec(
            "INSERT INTO \"trx\".\"Trx\" (\"Employee ID\", \"In Time\", \"Out Time\", \"Trx "
            "Open\") "
            "VALUES ('ZZPEER', 47000.5, 0, 1)");
        c.exec("DELETE FROM \"trx\".\"Trx\" WHERE \"Employee ID\" = 'ZZPEER'");
        longest = std::max(longest, timer.elapsed());
        // Stop once the parent closes our input; poll without blocking.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(0, &set);
        timeval none{0, 20000};
        if (select(1, &set, nullptr, nullptr, &none) > 0 && std::getchar() == EOF) break;
    }
    std::printf("%lld\n", static_cast<long long>(longest));
    return 0;
}

}  // namespace

ClockInPeer::ClockInPeer(const QString& folder) {
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kPeerFlag), folder});
    m_process.waitForReadyRead(30000);
    m_process.readLine();
}

qint64 ClockInPeer::longestWaitMs() {
    m_process.closeWriteChannel();
    m_process.waitForFinished(120000);
    return m_process.readAllStandardOutput().trimmed().toLongLong();
}

bool runAsClockInPeer(int argc, char** argv, int& exitCode) {
    if (argc != 3 || std::string(argv[1]) != kPeerFlag) return false;
    QCoreApplication app(argc, argv);
    exitCode = clockInPeer(QString::fromLocal8Bit(argv[2]));
    return true;
}

}  // namespace bench
