/*
 * Stages an export under a hidden temporary name in the target's folder, then moves it into place.
 * The constructor creates the file exclusively. commit() syncs the file, renames it over the
 * target and then syncs the folder, so the rename itself reaches the disk. The destructor deletes
 * the temporary file unless the rename has happened.
 */
#include "platform/export/staged_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/export/export_error.h"
#include "platform/export/file_writer.h"

namespace exporter {

namespace {

void syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) throwWriteError(errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // EINVAL means the file or folder cannot be synced at all, which counts as done here; any
    // other failure throws once the descriptor is closed.
    if (result != 0 && error != EINVAL) throwWriteError(error);
}

}  // namespace

StagedFile::StagedFile(const QString& target) : m_target(target)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QByteArray pattern =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() + QStringLiteral(".XXXXXX") + suffix);
    // Example: target /d/report.csv gives /d/.report.XXXXXX.csv, and the suffix length of 4 tells
    // mkstemps where the six characters it replaces end.
    const int fd = ::mkstemps(pattern.data(), int(QFile::encodeName(suffix).size()));
    if (fd < 0) throwWriteError(errno);
    // The file the user gets has the usual permissions, not the private ones of a
    // temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    m_path = QFile::decodeName(pattern);
}

StagedFile::~StagedFile()
{
    if (!m_committed) ::unlink(QFile::encodeName(m_path).constData());
}

void StagedFile::commit()
{
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(m_target);
    syncPath(from, O_RDONLY);
    if (::rename(from.constData(), to.constData()) != 0) throwWriteError(errno);
    // Set before the folder sync: after the rename the file is the target, so the destructor must
    // not unlink it even if that sync throws.
    m_committed = true;
    syncPath(QFile::encodeName(QFileInfo(m_target).absolutePath()), O_RDONLY | O_DIRECTORY);
}

}  // namespace exporter
