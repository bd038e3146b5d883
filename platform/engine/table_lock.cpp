#include "platform/engine/table_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

TableLock::~TableLock()
{
    release();
}

QString TableLock::lockFileFor(const QString& directory, const QString& dataFileName)
{
    // Hidden, and named so that no backup pattern of the data files picks it up.
    QString dir = directory;
    if (!dir.endsWith('/')) dir += '/';
    return dir + QStringLiteral(".") + dataFileName.toUpper() + QStringLiteral(".lck");
}

bool TableLock::acquire(const QString& lockFilePath, Mode mode)
{
    release();
    const QByteArray path = lockFilePath.toLocal8Bit();
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && mode == Mode::Shared) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_mode = mode;
    return true;
}

bool TableLock::upgradeToExclusive()
{
    if (m_fd < 0) return false;
    if (m_mode == Mode::Exclusive) return true;
    // Converting a flock is not atomic: on refusal the shared lock is taken back.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_mode = Mode::Exclusive;
        return true;
    }
    ::flock(m_fd, LOCK_SH | LOCK_NB);
    return false;
}

void TableLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the only descriptor drops the lock
        m_fd = -1;
    }
}

}  // namespace engine
