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

// SQLite's own handle of the table's file: reading through it, not through a
// descriptor of our own, leaves the connection's locks on the file alone.
sqlite3_file* openFileOf(sqlite3* db, const AttachedTable& table)
{
    sqlite3_file* file = nullptr;
    const QByteArray schema = table.alias().toUtf8();
    if (sqlite3_file_control(db, schema.constData(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return nullptr;
    return file;
}

sqlite3_file* fileOf(sqlite3* db, const AttachedTable& table)
{
    sqlite3_file* file = openFileOf(db, table);
    if (!file) copyFailed(table, QStringLiteral("its file is not open"));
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

int openCopy(const AttachedTable& table, const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    return fd;
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

}  // namespace

SnapshotCopies::SnapshotCopies() = default;

SnapshotCopies::~SnapshotCopies() = default;  // the folder goes with its copies

QString SnapshotCopies::pathFor(const AttachedTable& table)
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
    return m_folder->filePath(QFileInfo(table.path()).fileName());
}

void SnapshotCopies::prepare(sqlite3* db, const AttachedTable& table)
{
    sqlite3_file* file = openFileOf(db, table);
    sqlite3_int64 size = 0;
    if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK) return;  // the copy finds out
    const QString path = pathFor(table);
    const int fd = openCopy(table, path);
    const Closer closer{fd};
    const qint64 have = ::lseek(fd, 0, SEEK_END);
    if (have < 0 || have >= size) return;
    const std::vector<char> zeros(static_cast<size_t>(kChunkBytes), 0);
    for (qint64 offset = have; offset < size; offset += kChunkBytes)
        writeAll(fd, table, zeros.data(), std::min<qint64>(kChunkBytes, size - offset), offset);
}

QString SnapshotCopies::refresh(sqlite3* db, const AttachedTable& table)
{
    const QString path = pathFor(table);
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

    Copy& copy = m_copies[path];
    if (!table.fileIdentity().isEmpty() && copy.fileIdentity == table.fileIdentity() &&
        copy.changeCounter == counter && copy.size == size && QFileInfo::exists(path))
        return path;

    copy = Copy{};  // not to be trusted until it is written whole
    const int fd = openCopy(table, path);
    const Closer closer{fd};
    std::vector<char> buffer(static_cast<size_t>(kChunkBytes));
    for (qint64 offset = 0; offset < size; offset += kChunkBytes) {
        const qint64 bytes = std::min<qint64>(kChunkBytes, size - offset);
        readFile(file, table, buffer.data(), bytes, offset);
        writeAll(fd, table, buffer.data(), bytes, offset);
    }
    if (::ftruncate(fd, size) != 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    copy = Copy{table.fileIdentity(), counter, size};
    return path;
}

}  // namespace engine
