#include "platform/engine/snapshot_copies.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"

namespace engine {

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;  // stays in the processor's cache between the read and the write
constexpr int kChangeCounterOffset = 24;

[[noreturn]] void copyFailed(const AttachedTable& table, const QString& reason)
{
    throw EngineError(IoError, QStringLiteral("A private copy of table %1 cannot be made in %2: %3")
                                   .arg(table.def().name, QDir::toNativeSeparators(QDir::tempPath()), reason));
}

sqlite3_file* fileOf(sqlite3* db, const AttachedTable& table)
{
    sqlite3_file* file = nullptr;
    const QByteArray schema = table.alias().toUtf8();
    if (sqlite3_file_control(db, schema.constData(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        copyFailed(table, QStringLiteral("its file is not open"));
    return file;
}

void readFile(sqlite3_file* file, const AttachedTable& table, void* into, qint64 bytes, qint64 offset)
{
    const int rc = file->pMethods->xRead(file, into, int(bytes), offset);
    if (rc != SQLITE_OK) copyFailed(table, QString::fromUtf8(sqlite3_errstr(rc)));
}

void writeAll(int fd, const AttachedTable& table, const char* data, qint64 bytes, qint64 offset)
{
    while (bytes > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(bytes), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
        data += written;
        bytes -= written;
        offset += written;
    }
}

}  // namespace

SnapshotCopies::SnapshotCopies() = default;

SnapshotCopies::~SnapshotCopies() = default;  // the folder goes with its copies

QString SnapshotCopies::refresh(sqlite3* db, const AttachedTable& table)
{
    if (!m_folder) {
        // QTemporaryDir makes the folder readable by its owner only.
        m_folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("qc-tables-XXXXXX")));
        if (!m_folder->isValid()) {
            const QString reason = m_folder->errorString();
            m_folder.reset();
            copyFailed(table, reason);
        }
    }
    sqlite3_file* file = fileOf(db, table);
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        copyFailed(table, QString::fromUtf8(sqlite3_errstr(rc)));
    quint32 counter = 0;
    if (size >= kChangeCounterOffset + 4) {
        unsigned char bytes[4];
        readFile(file, table, bytes, 4, kChangeCounterOffset);
        counter = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
    }

    const QString path = m_folder->filePath(QFileInfo(table.path()).fileName());
    Copy& copy = m_copies[path];
    if (copy.attachSerial == table.attachSerial() && copy.changeCounter == counter && copy.size == size &&
        QFileInfo::exists(path))
        return path;

    copy = Copy{};  // not to be trusted until it is written whole
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The file is written over in place: a file of the right size already has its blocks.
    std::vector<char> buffer(static_cast<size_t>(kChunkBytes));
    for (qint64 offset = 0; offset < size; offset += kChunkBytes) {
        const qint64 bytes = std::min<qint64>(kChunkBytes, size - offset);
        readFile(file, table, buffer.data(), bytes, offset);
        writeAll(fd, table, buffer.data(), bytes, offset);
    }
    if (::ftruncate(fd, size) != 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    copy = Copy{table.attachSerial(), counter, size};
    return path;
}

}  // namespace engine
