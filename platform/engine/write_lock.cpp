#include "platform/engine/write_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/engine_error.h"
#include "platform/os/exclusive_lock_file.h"
#include "platform/os/folder_rights.h"

namespace engine {

WriteLock::~WriteLock()
{
    release();
}

QString WriteLock::lockFileFor(const QString& directory)
{
    QString dir = directory;
    if (!dir.endsWith('/')) dir += '/';
    return dir + QStringLiteral(".engine.db.lck");
}

namespace {

// Byte 0 of the lock file is the lock itself; each connection waiting for it holds a
// shared lock on byte 1, so that the holder can see that others wait.
constexpr off_t kLockByte = 0;
constexpr off_t kWaitByte = 1;

bool setRange(int fd, short type, off_t start)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool othersWaiting(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kWaitByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

}  // namespace

bool WriteLock::acquire(const QString& directory, int timeoutMs)
{
    if (held()) return true;
    const QString path = lockFileFor(directory);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // Worded as a refused write of a table file is (see statement.cpp).
        if (error == ENOSPC) throw diskFull(directory);
        throw folderNotWritable(directory, systemReason(error));
    }
    os::shareWithFolderWriters(fd, path.toLocal8Bit());
    // Open-file-description locks: one per connection, never dropped by another
    // descriptor of the file, gone with the process. Waiting polls in short steps; a
    // connection that has waited long polls more often than one that just came, and
    // one that let the lock go to waiters a moment ago lets one of them have it first,
    // so that the lock passes round the workstations roughly in turn.
    const qint64 start = nowMs();
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    bool waiting = false;
    if (m_releasedToWaitersAt >= 0 && start - m_releasedToWaitersAt < 20 && othersWaiting(fd)) {
        waiting = setRange(fd, F_RDLCK, kWaitByte);
        QThread::usleep(2000);
    }
    for (;;) {
        if (setRange(fd, F_WRLCK, kLockByte)) {
            if (waiting) setRange(fd, F_UNLCK, kWaitByte);
            m_fd = fd;
            return true;
        }
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) break;
        if (deadline.hasExpired()) break;
        if (!waiting) waiting = setRange(fd, F_RDLCK, kWaitByte);
        const qint64 waited = nowMs() - start;
        QThread::usleep(waited > 50 ? 100 : waited > 10 ? 500 : 1000);
    }
    ::close(fd);
    return false;
}

void WriteLock::release()
{
    if (m_fd < 0) return;
    m_releasedToWaitersAt = othersWaiting(m_fd) ? nowMs() : -1;
    ::close(m_fd);  // closing the only descriptor drops the lock
    m_fd = -1;
}

}  // namespace engine
