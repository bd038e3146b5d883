#include "platform/engine/write_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/engine_error.h"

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

bool WriteLock::acquire(const QString& directory, int timeoutMs)
{
    if (held()) return true;
    const QString path = lockFileFor(directory);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        throw EngineError(IoError, QStringLiteral("The data folder %1 cannot be written: %2")
                                       .arg(directory, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Open-file-description locks: one per connection, never dropped by another
    // descriptor of the file, gone with the process. The wait polls in short steps,
    // so a waiter takes the lock within about a millisecond of its release.
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    int pauseUs = 100;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
            m_fd = fd;
            return true;
        }
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) break;
        if (deadline.hasExpired()) break;
        QThread::usleep(pauseUs);
        pauseUs = std::min(pauseUs * 2, 1000);
    }
    ::close(fd);
    return false;
}

void WriteLock::release()
{
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the only descriptor drops the lock
    m_fd = -1;
}

}  // namespace engine
