#include "platform/os/folder_rights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace os {

namespace {

void shareWithWriters(int fd, const struct stat& folder)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0 || file.st_uid != ::geteuid()) return;
    // Those who may read the folder may read the file (a shared table lock needs
    // no more); those who may write it may write the file.
    mode_t mode = S_IRUSR | S_IWUSR;
    if (folder.st_mode & (S_IRGRP | S_IWGRP)) mode |= S_IRGRP;
    if (folder.st_mode & S_IWGRP) mode |= S_IWGRP;
    if (folder.st_mode & (S_IROTH | S_IWOTH)) mode |= S_IROTH;
    if (folder.st_mode & S_IWOTH) mode |= S_IWOTH;
    // Rights are only ever added: what the umask already gave stays.
    if ((file.st_mode & mode) != mode) ::fchmod(fd, (file.st_mode & 0777) | mode);
}

}  // namespace

void shareWithFolderWriters(int fd, const QByteArray& path)
{
    shareWithWritersOfFolder(fd, QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath()));
}

void shareWithWritersOfFolder(int fd, const QByteArray& dir)
{
    struct stat folder {};
    if (::stat(dir.constData(), &folder) == 0) shareWithWriters(fd, folder);
}

void shareWithWritersOfFolder(int fd, int folderFd)
{
    struct stat folder {};
    if (::fstat(folderFd, &folder) == 0) shareWithWriters(fd, folder);
}

bool createSharedFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // Nobody else can have a file open that did not exist a moment ago, so closing
    // this descriptor drops no one's locks.
    shareWithFolderWriters(fd, name);
    ::close(fd);
    return true;
}

void shareFolderLikeItsParent(const QString& path)
{
    const QString folderPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());  // no trailing '/'
    const int parent = ::open(QFile::encodeName(QFileInfo(folderPath).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folder = ::open(QFile::encodeName(folderPath).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent >= 0 && folder >= 0) shareFolderLike(folder, parent);
    if (folder >= 0) ::close(folder);
    if (parent >= 0) ::close(parent);
}

void shareFolderLike(int folderFd, int parentFd)
{
    struct stat parent {};
    struct stat folder {};
    if (::fstat(parentFd, &parent) != 0 || ::fstat(folderFd, &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != ::geteuid())
        return;
    ::fchmod(folderFd, parent.st_mode & 07777);
}

}  // namespace os
