/*
 * Starts a private chronyd that serves NTP on a free loopback UDP port, for tests to query. The
 * constructor makes up to three attempts. Each attempt picks a port, writes a config into the
 * temporary folder and starts the process, handing it to an unprivileged user when the tests run
 * as root. It then polls with SNTP queries until the server answers. m_error holds the last
 * failure, and stop() ends the process before a retry and on destruction.
 */
#include "chrony_server.h"

#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <optional>

#include "platform/os/sntp_client.h"

namespace qctest {

namespace {

// Each attempt gets a new port, so a port taken between probing and chronyd's bind only costs one
// attempt.
constexpr int kStartAttempts = 3;
constexpr int kReadyPolls = 2000;  // each a short query; bounded by the deadline too
// Bounds the readiness loop independently of kReadyPolls; at 20 ms per query, 2000 polls would
// take 40 s, so this deadline normally ends the loop first.
constexpr int kReadyTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;

// A UDP port on 127.0.0.1 that nobody uses right now.
quint16 freeLoopbackPort() {
    // Binding to port 0 lets the kernel choose; the port is released at close, so another program
    // may take it before chronyd binds it. Returns 0 on any failure, which start() treats as an
    // error.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

struct RunAs {
    QByteArray name;
    uid_t uid = 0;
    gid_t gid = 0;
    bool switchUser = false;  // root hands the server to an unprivileged user
};

// As root, resolves "nobody" so chronyd runs unprivileged; otherwise resolves the effective user
// itself, with switchUser false. Returns nullopt if the lookup fails or finds no entry.
std::optional<RunAs> runAs() {
    RunAs who;
    const uid_t self = ::geteuid();
    const char* name = self == 0 ? "nobody" : nullptr;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (name) {
        if (::getpwnam_r(name, &entry, buffer, sizeof buffer, &found) != 0 || !found)
            return std::nullopt;
    } else if (::getpwuid_r(self, &entry, buffer, sizeof buffer, &found) != 0 || !found) {
        return std::nullopt;
    }
    who.name = found->pw_name;
    who.uid = found->pw_uid;
    who.gid = found->pw_gid;
    who.switchUser = self == 0;
    return who;
}

}  // namespace

// Stops any half-started process between attempts; after the last failure m_error keeps the
// reason, and the caller is expected to check error().
ChronyServer::ChronyServer() {
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (start()) return;
        stop();
    }
}

ChronyServer::~ChronyServer() {
    stop();
}

// Uses m_port, which is 0 before a port is chosen.
QString ChronyServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool ChronyServer::start() {
    const QString chronyd = QStandardPaths::findExecutable(
        QStringLiteral("chronyd"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")});
    if (chronyd.isEmpty()) {
        m_error = QStringLiteral(
            "chronyd is not installed (Debian package chrony; scripts/setup.sh installs it)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    const std::optional<RunAs> who = runAs();
    if (!who) {
        m_error = QStringLiteral("no user to run chronyd as");
        return false;
    }
    m_port = freeLoopbackPort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }

    // The pid and drift files named in the config go into this folder, so chronyd must be able to
    // write there.
    const QString folder = m_dir.path();
    const QString config = folder + QStringLiteral("/chrony.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write ") + config;
        return false;
    }
    file.write(QStringLiteral("port %1\n"
                              "bindaddress 127.0.0.1\n"
                              "local stratum 8\n"
                              "allow 127.0.0.1\n"
                              "cmdport 0\n"
                              "bindcmdaddress /\n"
                              "pidfile %2/chronyd.pid\n"
                              "driftfile %2/chrony.drift\n")
                   .arg(m_port)
                   .arg(folder)
                   .toUtf8());
    file.close();
    // Only needed when switching user: the temporary folder belongs to root, and chronyd runs as
    // the unprivileged user.
    if (who->switchUser &&
        ::chown(QFile::encodeName(folder).constData(), who->uid, who->gid) != 0) {
        m_error = QStringLiteral("cannot hand the temporary folder to ") +
                  QString::fromLocal8Bit(who->name);
        return false;
    }

    // -x: never adjust the system clock; -U: no root rights needed; -d: stay in the
    // foreground, logging to standard error.
    m_process.setProgram(chronyd);
    m_process.setArguments({QStringLiteral("-x"), QStringLiteral("-U"), QStringLiteral("-d"),
                            QStringLiteral("-f"), config, QStringLiteral("-u"),
                            QString::fromLocal8Bit(who->name)});
    // Merged so readAll() in the error messages shows chronyd's own log.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    const pid_t parent = ::getpid();
    const RunAs user = *who;
    // Runs in the forked child, where only async-signal-safe calls such as these belong. Groups
    // are set first and setuid comes last, because once root is dropped the groups can no longer
    // be changed. The getppid check catches a parent that died before prctl took effect.
    m_process.setChildProcessModifier([parent, user] {
        // In the child, before chronyd starts: drop root first, then ask to be
        // killed when the test program ends (a change of user would clear that).
        if (user.switchUser) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
                ::_exit(126);
        }
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(125);
    });
    m_process.start();
    if (!m_process.waitForStarted(kStopTimeoutMs)) {
        m_error = QStringLiteral("chronyd did not start: ") + m_process.errorString();
        return false;
    }

    // Ready when it answers a query; every poll is a query with a short timeout.
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    for (int poll = 0; poll < kReadyPolls && !deadline.hasExpired(); ++poll) {
        // waitForFinished(0) also notices an exit that the state has not yet reported; either way
        // the collected output becomes the error.
        if (m_process.state() != QProcess::Running || m_process.waitForFinished(0)) {
            m_error = QStringLiteral("chronyd stopped (exit %1): %2")
                          .arg(m_process.exitCode())
                          .arg(QString::fromLocal8Bit(m_process.readAll()));
            return false;
        }
        // A 20 ms query keeps each poll short, so the deadline is checked often.
        if (os::querySntp(address(), std::chrono::milliseconds(20))) {
            // Clears the message left by an earlier failed attempt.
            m_error.clear();
            return true;
        }
    }
    m_error = QStringLiteral("chronyd did not answer on ") + address() + QStringLiteral(": ") +
              QString::fromLocal8Bit(m_process.readAll());
    return false;
}

// Asks politely first; SIGKILL only if chronyd has not exited within five seconds.
void ChronyServer::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
}

}  // namespace qctest
