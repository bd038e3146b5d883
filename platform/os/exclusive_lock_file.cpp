#include "platform/os/exclusive_lock_file.h"

#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/folder_rights.h"

// Only flock() is used on these files, never fcntl() record locks: closing any
// descriptor of a file drops every record lock the process has on it, so the
// probe in existsHeld() would release our own hold. A flock belongs to one open
// file description and is released only when that description goes away.

namespace os {

namespace {

// A holder that deletes the file between our open() and our flock() leaves us
// locking a file that is no longer at the path; such a round is repeated, and
// these rounds are bounded so that a path that keeps changing cannot hold us.
constexpr int kCreateRounds = 16;

// existsHeld() in another process takes a short shared lock to look; a create()
// that meets it at that moment tries a few more times before giving up.
constexpr int kBusyRetries = 3;

int lockNonBlocking(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

bool samePathAndFile(int fd, const QByteArray& path)
{
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0) return false;
    if (::stat(path.constData(), &named) != 0) return false;  // deleted meanwhile
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int openFile(const QByteArray& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

ExclusiveLockFile::~ExclusiveLockFile()
{
    close();
}

ExclusiveLockFile::ExclusiveLockFile(ExclusiveLockFile&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
    other.m_path.clear();
}

ExclusiveLockFile& ExclusiveLockFile::operator=(ExclusiveLockFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
        other.m_path.clear();
    }
    return *this;
}

bool ExclusiveLockFile::create(const QString& path, QString* reason)
{
    if (held() || path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    for (int round = 0; round < kCreateRounds; ++round) {
        // Nothing is ever written, so a read-only descriptor does; it also lets us
        // take over a file left behind by another user, as long as we may read it.
        const int fd = openFile(name, O_RDONLY | O_CREAT);
        if (fd < 0) {
            if (reason) *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }

        int rc = lockNonBlocking(fd, LOCK_EX);
        for (int retry = 0; rc != 0 && errno == EWOULDBLOCK && retry < kBusyRetries; ++retry) {
            ::sched_yield();
            rc = lockNonBlocking(fd, LOCK_EX);
        }
        if (rc != 0) {
            ::close(fd);  // a live holder has it (or locking is not possible here)
            return false;
        }

        // Locked; but is it still the file at the path? Its holder may have
        // deleted it after our open(), just before releasing it to us. A file left
        // behind by a crashed holder passes and is simply taken over.
        if (!samePathAndFile(fd, name)) {
            ::close(fd);
            continue;
        }

        shareWithFolderWriters(fd, name);
        m_fd = fd;
        m_path = path;
        return true;
    }
    return false;
}

void ExclusiveLockFile::close()
{
    if (m_fd < 0) return;
    // Delete before unlocking: once the lock is gone, a newcomer must find either
    // no file or a new one, never this one. Only our own file is deleted, should
    // someone have removed it by hand and another holder made a new one.
    const QByteArray name = QFile::encodeName(m_path);
    if (samePathAndFile(m_fd, name)) ::unlink(name.constData());
    ::close(m_fd);  // the only descriptor of this open file: the lock goes with it
    m_fd = -1;
    m_path.clear();
}

bool ExclusiveLockFile::existsHeld(const QString& path)
{
    return probe(path) != State::Free;
}

ExclusiveLockFile::State ExclusiveLockFile::probe(const QString& path, QString* reason)
{
    if (path.isEmpty()) return State::Free;
    const QByteArray name = QFile::encodeName(path);
    // A descriptor of our own, so that closing it releases only the probe's lock.
    const int fd = openFile(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        struct stat there {};
        if (::lstat(name.constData(), &there) != 0) return State::Free;  // no file, no holder
        if (reason) *reason = QString::fromLocal8Bit(std::strerror(error));
        return State::Unreadable;
    }
    const int rc = lockNonBlocking(fd, LOCK_SH);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held ? State::Held : State::Free;
}

}  // namespace os
