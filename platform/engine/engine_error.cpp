/*
 * Builds the engine's IoError exceptions with messages a user can act on: each names the data
 * folder or file with the platform's native separators and ends with what to do. The folder
 * messages share one helper that adds a trailing separator, and the file messages share another
 * that fills in the kind of file. systemReason supplies the lower-cased system text that follows
 * the colon in these messages.
 */
#include "platform/engine/engine_error.h"

#include <QDir>

#include <cstring>

namespace engine {

// Keeps the message twice: as the std::runtime_error text, converted to std::string, and as the
// QString that message() returns.
EngineError::EngineError(int code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
{
}

namespace {

QString shownFolder(const QString& folder)
{
    return QDir::toNativeSeparators(folder.endsWith(u'/') ? folder : folder + u'/');
}

}  // namespace

EngineError folderNotWritable(const QString& folder, const QString& reason)
{
    return EngineError(IoError, QStringLiteral("The data folder %1 cannot be written: %2.  Nothing was stored.  Every "
                                               "user of the program needs to be able to read and write there.")
                                    .arg(shownFolder(folder), reason));
}

namespace {

EngineError fileNotOpened(const QString& kind, const QString& file, const QString& reason)
{
    return EngineError(IoError, QStringLiteral("The %1 %2 cannot be opened: %3.  Every user of the program needs to be "
                                               "able to read and write the data folder and its files.")
                                    .arg(kind, QDir::toNativeSeparators(file), reason));
}

}  // namespace

EngineError lockFileNotOpened(const QString& lockFile, const QString& reason)
{
    return fileNotOpened(QStringLiteral("lock file"), lockFile, reason);
}

EngineError tableFileNotOpened(const QString& tableFile, const QString& reason)
{
    return fileNotOpened(QStringLiteral("table file"), tableFile, reason);
}

EngineError diskFull(const QString& folder)
{
    return EngineError(IoError, QStringLiteral("The data folder %1 cannot be written: the disk is full.  Nothing was "
                                               "stored.  Please make room on the disk and try again.")
                                    .arg(shownFolder(folder)));
}

QString systemReason(int error)
{
    // Lower-cased so that it reads mid-sentence after a colon; std::strerror's text is decoded
    // from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(error)).toLower();
}

}  // namespace engine
