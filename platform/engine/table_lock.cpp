#include "platform/engine/table_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include "platform/engine/engine_error.h"

#include "platform/os/exclusive_lock_file.h"
#include "platform/os/folder_rights.h"

namespace engine {

namespace {

// Open-file-description locks: they belong to the descriptor (not the process, so
// closing another descriptor of the file never drops them), die with the process,
// and change between shared and exclusive atomically: a refused change keeps the
// lock that was held.
bool setLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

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
    return acquire(QFile::encodeName(lockFilePath), QFile::encodeName(QFileInfo(lockFilePath).absolutePath()), mode);
}

bool TableLock::acquire(const QByteArray& lockFileName, const QByteArray& folderName, Mode mode)
{
    release();
    int fd = ::open(lockFileName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const int createError = errno;
    if (fd < 0 && mode == Mode::Shared) fd = ::open(lockFileName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No lock can be taken, so nobody's use is known: the system says why, which
        // is no other workstation's doing.
        const int error = errno == ENOENT ? createError : errno;
        const QString reason = systemReason(error);
        const QString lockFilePath = QFile::decodeName(lockFileName);
        if (error == ENOSPC) throw diskFull(QFileInfo(lockFilePath).absolutePath());
        if (QFileInfo::exists(lockFilePath)) throw lockFileNotOpened(lockFilePath, reason);
        throw folderNotWritable(QFileInfo(lockFilePath).absolutePath(), reason);
    }
    // At every opening: a lock file made anew (deleted by hand, a restored folder)
    // gets the folder's rights again.
    os::shareWithWritersOfFolder(fd, folderName);
    if (!setLock(fd, mode == Mode::Exclusive ? F_WRLCK : F_RDLCK)) {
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
    if (!setLock(m_fd, F_WRLCK)) return false;  // the shared lock stays
    m_mode = Mode::Exclusive;
    return true;
}

bool TableLock::inUse(const QString& lockFilePath)
{
    const int fd = ::open(lockFilePath.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // no lock file: the table was never used since it was made
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_GETLK, &probe);
    } while (rc != 0 && errno == EINTR);
    ::close(fd);  // held no lock: closing it releases nobody's
    return rc != 0 || probe.l_type != F_UNLCK;
}

void TableLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the only descriptor drops the lock
        m_fd = -1;
    }
}

}  // namespace engine
