/*
 * Runs a virtual X server as a child process and learns its display number through a pipe the
 * server is told about with -displayfd. start() builds the argument list, forks, and in the child
 * ties the server's life to this process before exec; the parent then reads the pipe until a full
 * line arrives, the time runs out or the pipe closes. m_pid is the state start() and stop() share:
 * stop() sends SIGTERM, escalates to SIGKILL after five seconds and reaps the child. The
 * destructor calls stop(), so a server is ended however the object goes.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

XvfbServer::XvfbServer(QString executable) : m_executable(std::move(executable)) {}

XvfbServer::~XvfbServer() {
    stop();
}

bool XvfbServer::start(QString* error, int timeoutMs) {
    // The server writes its display number to this pipe once it is ready.
    int fds[2];
    // O_CLOEXEC keeps both ends out of any exec; only this server's child clears the flag on the
    // write end, so no other program inherits it.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int readFd = fds[0];
    const int writeFd = fds[1];

    // Everything the child needs is prepared before fork().
    const QByteArray program = m_executable.toLocal8Bit();
    // The write end's descriptor number goes on the command line, so the server writes to the very
    // descriptor the child keeps open across exec.
    std::vector<std::string> args = {program.toStdString(),
                                     "-displayfd",
                                     std::to_string(writeFd),
                                     "-screen",
                                     "0",
                                     "1280x1024x24",
                                     "-nolisten",
                                     "tcp",
                                     "-br",  // plain black root, so the window stands out
                                     "-noreset"};
    std::vector<char*> argv;
    // The pointers refer into the strings held by args, which outlives the exec call; execvp needs
    // the array ended by a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before fork so the child can tell whether this process died before the parent-death
    // signal was armed.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        *error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        close(readFd);
        close(writeFd);
        return false;
    }
    if (pid == 0) {
        // The server gets SIGTERM when this process dies; if the parent already died between fork
        // and prctl, getppid() no longer matches and the child quits instead of leaving a stray
        // server.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        fcntl(writeFd, F_SETFD, 0);  // keep it open across exec
        execvp(argv[0], argv.data());
        // Reached only when exec failed; exiting closes the child's write end, so the parent reads
        // end of file and reports that the server exited before it was ready.
        _exit(127);
    }
    m_pid = pid;
    // The parent drops its copy of the write end; otherwise read() would never see end of file
    // when the server dies.
    close(writeFd);

    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains('\n')) {
        // The budget shrinks each pass: with 15000 ms and 4000 ms gone, poll waits at most 11000
        // ms.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            *error = QStringLiteral("%1 did not report a display within %2 ms")
                         .arg(m_executable)
                         .arg(timeoutMs);
            break;
        }
        pollfd p{readFd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // On timeout or interruption the loop runs again; the elapsed check at its top ends it
        // once the time is spent.
        if (ready <= 0) continue;
        char buffer[64];
        const ssize_t n = read(readFd, buffer, sizeof buffer);
        // A short read is kept and the loop goes on until a newline is seen, so the number may
        // arrive in pieces.
        if (n > 0) {
            answer.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            *error = QStringLiteral("%1 exited before it was ready (is it installed?)")
                         .arg(m_executable);
            break;
        }
    }
    close(readFd);

    bool ok = false;
    const int number = answer.trimmed().toInt(&ok);
    // Without a newline the answer is incomplete; stop() then ends and reaps the half-started
    // server.
    if (!answer.contains('\n') || !ok) {
        stop();
        return false;
    }
    // For an answer of "99\n" the trimmed text gives 99 and the display ":99".
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

void XvfbServer::stop() {
    // Nothing to do before a start or after a stop, so the destructor after a failed start is
    // harmless.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    // WNOHANG returns 0 while the child still runs; the loop checks every 20 ms.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > 5000) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        QThread::msleep(20);
    }
    // Cleared so a second stop() or the destructor does not signal a pid that may belong to
    // another process by now.
    m_pid = -1;
    m_display.clear();
}
