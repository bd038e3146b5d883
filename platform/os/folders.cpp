#include "platform/os/folders.h"

#include <QDir>
#include <QStandardPaths>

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

QString stateFolder()
{
    // Qt 6.4 has no standard location for it.
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return withTrailingSlash(configured);
    return withTrailingSlash(QDir::homePath() + QStringLiteral("/.local/state"));
}

}  // namespace os
