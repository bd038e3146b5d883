#include "platform/os/folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace os {

namespace {

QString withTrailingSlash(const QString& folder)
{
    if (folder.isEmpty()) return {};
    QString cleaned = QDir::cleanPath(folder);
    if (!cleaned.endsWith(u'/')) cleaned += u'/';
    return cleaned;
}

}  // namespace

QString documentsFolder()
{
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString commonDataFolder()
{
    // The list starts with the user's own (writable) data folder; the system
    // entries follow in the order of XDG_DATA_DIRS.
    const QString userFolder =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : folders) {
        if (folder.isEmpty() || QDir::isRelativePath(folder)) continue;
        if (QDir::cleanPath(folder) == userFolder) continue;
        return withTrailingSlash(folder);
    }
    return {};
}

QString tempFolder()
{
    return withTrailingSlash(QDir::tempPath());
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace os
