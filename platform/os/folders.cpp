/*
 * Gives the user's documents folder, the first shared system data folder and the temp folder as
 * cleaned paths ending in '/', and makes folders or says why one cannot be made. Each folder path
 * goes through withTrailingSlash, so an empty location stays empty.
 */
#include "platform/os/folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace os {

namespace {

QString withTrailingSlash(const QString& folder)
{
    // Without this, cleanPath of an empty string plus '/' would become the root folder.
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
    // The user's own folder and relative entries are skipped, so the first remaining system entry
    // wins; none gives an empty string.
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

QString folderCreationProblem(const QString& folder)
{
    // The nearest part of the path that exists decides.
    QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    for (;;) {
        const QFileInfo info(dir);
        // For /a/b/c where only /a exists, /a must allow writing and searching; an existing /a/b/c
        // itself needs no check.
        if (info.exists()) {
            if (!info.isDir()) return QString::fromLocal8Bit(std::strerror(ENOTDIR));
            if (dir == QDir::cleanPath(QDir(folder).absolutePath())) return {};
            if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
                return QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
        const QString parent = info.path();
        // Reaching the root with nothing existing names no problem.
        if (parent == dir) return {};
        dir = parent;
    }
}

bool createFolder(const QString& folder, QString* reason)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    // Success also requires that a folder, not some other file, is there.
    if (!error && QFileInfo(folder).isDir()) return true;
    if (reason)
        *reason = error ? QString::fromLocal8Bit(error.message().c_str())
                        : QString::fromLocal8Bit(std::strerror(ENOTDIR));
    return false;
}

}  // namespace os
