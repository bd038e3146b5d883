#include "platform/engine/copy_folder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

const QString kPrefix = QStringLiteral("qc-tables-");
constexpr const char* kOwnerLock = "/.owner";
constexpr const char* kNewOwnerLock = "/.owner.new";

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder of this user's own, not a link to one.
bool isOwnFolder(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

QString CopyFolder::temporaryFolder()
{
    // Qt answers an empty path for a $TMPDIR that does not exist: a relative name
    // made on it would land in the current folder.
    const QString temp = QDir::tempPath();
    return QDir::toNativeSeparators(temp.isEmpty() ? qEnvironmentVariable("TMPDIR") : temp);
}

CopyFolder::CopyFolder()
{
    if (QDir::tempPath().isEmpty()) {
        m_error = QString::fromLocal8Bit(std::strerror(ENOENT));
        return;
    }
    QByteArray name = QFile::encodeName(QDir(QDir::tempPath()).filePath(kPrefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(name.data())) {  // a folder only its owner may open
        m_error = systemError();
        return;
    }
    // The lock is taken before the file gets the name that others look for: a lock
    // file by that name that nobody holds is one whose program is gone.
    const int fd = ::open((name + kNewOwnerLock).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename((name + kNewOwnerLock).constData(), (name + kOwnerLock).constData()) != 0) {
        m_error = systemError();
        if (fd >= 0) ::close(fd);
        QDir(QFile::decodeName(name)).removeRecursively();
        return;
    }
    m_ownerLock = fd;
    m_path = QFile::decodeName(name);
}

CopyFolder::~CopyFolder()
{
    if (isValid() && exists()) QDir(m_path).removeRecursively();
    if (m_ownerLock >= 0) ::close(m_ownerLock);
}

bool CopyFolder::exists() const
{
    return isOwnFolder(QFile::encodeName(m_path));
}

void CopyFolder::removeAbandoned()
{
    if (QDir::tempPath().isEmpty()) return;
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QByteArray folder = QFile::encodeName(temp.filePath(name));
        if (!isOwnFolder(folder)) continue;
        // A folder without the lock file is being made, or is not ours to judge.
        const int fd = ::open((folder + kOwnerLock).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Held while it is removed: a lock nobody else holds belongs to a program that is gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) QDir(QFile::decodeName(folder)).removeRecursively();
        ::close(fd);
    }
}

}  // namespace engine
