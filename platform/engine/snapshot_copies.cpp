#include "platform/engine/snapshot_copies.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/engine/copy_folder.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/os/paced_writeback.h"

namespace engine {

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;  // stays in the processor's cache between the read and the write
constexpr qint64 kPageBytes = 4096;       // the unit a copy is mended in
constexpr int kChangeCounterOffset = 24;
constexpr quint32 kFewCommits = 64;

[[noreturn]] void copyFailed(const AttachedTable& table, const QString& reason)
{
    throw EngineError(IoError, QStringLiteral("A private copy of table %1 cannot be made in %2: %3")
                                   .arg(table.def().name, CopyFolder::temporaryFolder(), reason));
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

// What the copy holds at offset (fewer bytes where it ends).
qint64 readCopy(int fd, const AttachedTable& table, char* into, qint64 bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd, into + done, size_t(bytes - done), offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
        if (got == 0) break;
        done += got;
    }
    return done;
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

// A mapped file found shorter than its map (cut short from outside, or a hole that a
// full file system cannot give a page for): reading on would be a SIGBUS.
struct MapCutShort {};

// A file mapped into memory, walked from start to end and held in this process a
// window at a time: each window's cached pages are mapped in with one call (faulting
// them one by one costs more) and let go again when the walk moves on, so that the
// process never holds the whole file (its pages stay in the system's cache).
class MapWindows {
public:
    // A whole number of chunks; small, as the pages of a window count in the process's
    // memory while it is mapped in.
    static constexpr qint64 kWindowBytes = 4 * 1024 * 1024;

    void reset(const char* data, qint64 size)
    {
        m_data = data;
        m_size = size;
        m_window = -1;
    }
    const char* data() const { return m_data; }
    // The mapped bytes at offset; a chunk never crosses a window.
    const char* at(qint64 offset)
    {
        const qint64 window = offset / kWindowBytes;
        if (window != m_window) {
            release();
            m_window = window;
            // Populating answers where a fault would kill the process (older kernels
            // do not know it and answer EINVAL: then the pages fault in one by one).
            if (::madvise(const_cast<char*>(m_data) + window * kWindowBytes, length(window), MADV_POPULATE_READ) != 0 &&
                errno == EFAULT)
                throw MapCutShort{};
        }
        return m_data + offset;
    }
    void release()
    {
        if (m_window >= 0)
            ::madvise(const_cast<char*>(m_data) + m_window * kWindowBytes, length(m_window), MADV_DONTNEED);
        m_window = -1;
    }

private:
    size_t length(qint64 window) const { return size_t(std::min(kWindowBytes, m_size - window * kWindowBytes)); }
    const char* m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_window = -1;
};

// The table's file mapped into memory by SQLite's own handle (its memory-mapped
// I/O, asked for this file only and for as long as this lives), so that no
// descriptor of ours touches the file. Null where SQLite cannot map it; only valid
// while the caller's read keeps every commit off the file.
class MappedFile {
public:
    MappedFile(sqlite3* db, const AttachedTable& table, sqlite3_file* file, qint64 size)
        : m_db(db), m_schema(table.alias().toUtf8()), m_file(file)
    {
        if (size <= 0 || size > INT_MAX || file->pMethods->iVersion < 3 || !file->pMethods->xFetch) return;
        // The file control answers with the limit it had, which comes back at the end.
        sqlite3_int64 limit = size;
        if (sqlite3_file_control(m_db, m_schema.constData(), SQLITE_FCNTL_MMAP_SIZE, &limit) != SQLITE_OK) return;
        m_limit = limit;
        void* pages = nullptr;
        if (file->pMethods->xFetch(file, 0, int(size), &pages) == SQLITE_OK && pages)
            m_windows.reset(static_cast<const char*>(pages), size);
    }
    ~MappedFile()
    {
        m_windows.release();
        if (m_windows.data()) m_file->pMethods->xUnfetch(m_file, 0, const_cast<char*>(m_windows.data()));
        if (m_limit >= 0) sqlite3_file_control(m_db, m_schema.constData(), SQLITE_FCNTL_MMAP_SIZE, &m_limit);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool isMapped() const { return m_windows.data() != nullptr; }
    const char* at(qint64 offset) { return m_windows.at(offset); }

private:
    sqlite3* m_db;
    QByteArray m_schema;
    sqlite3_file* m_file;
    sqlite3_int64 m_limit = -1;
    MapWindows m_windows;
};

// A file on a disk of this machine. A table on a network folder is not mapped: a
// server gone away mid-compare would be a SIGBUS where a read gives an error, and
// some mounts keep mapped pages apart from what reads see. statfs opens nothing, so
// no lock of SQLite's on the file is touched.
bool isLocalFileSystem(const QString& path)
{
    struct statfs system {};
    if (::statfs(QFile::encodeName(path).constData(), &system) != 0) return false;
    switch (system.f_type) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// The private copy mapped for reading; null where it cannot be.
class MappedCopy {
public:
    MappedCopy(int fd, qint64 size) : m_size(size)
    {
        if (size <= 0) return;
        void* pages = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
        if (pages != MAP_FAILED) m_windows.reset(static_cast<const char*>(pages), size);
    }
    ~MappedCopy()
    {
        if (m_windows.data()) ::munmap(const_cast<char*>(m_windows.data()), size_t(m_size));
    }
    MappedCopy(const MappedCopy&) = delete;
    MappedCopy& operator=(const MappedCopy&) = delete;
    bool isMapped() const { return m_windows.data() != nullptr; }
    const char* at(qint64 offset) { return m_windows.at(offset); }

private:
    qint64 m_size;
    MapWindows m_windows;
};

}  // namespace

SnapshotCopies::SnapshotCopies() = default;

SnapshotCopies::~SnapshotCopies() = default;  // the folder goes with its copies

QString SnapshotCopies::folderPath(const AttachedTable& table)
{
    if (m_folder && !m_folder->exists()) {
        // Removed from outside (a cleaner of the temporary folder): made again, and
        // nothing that was in it is known any more.
        m_folder.reset();
        m_copies.clear();
    }
    if (!m_folder) {
        auto folder = std::make_unique<CopyFolder>();
        if (!folder->isValid()) copyFailed(table, folder->errorString());
        m_folder = std::move(folder);
    }
    return m_folder->path();
}

QString SnapshotCopies::pathFor(const AttachedTable& table)
{
    const QString first = QDir(folderPath(table)).filePath(QFileInfo(table.path()).fileName());
    QString path = first;
    for (int n = 2; m_held.contains(path); ++n) path = first + QLatin1Char('-') + QString::number(n);
    return path;
}

QString SnapshotCopies::attachedFileIdentity(sqlite3* db, const AttachedTable& table)
{
    // SQLite tells whether the file it has open is still the one at the path; the
    // path's identity, the same before and after that answer, is then the open file's.
    const QString before = table.currentFileIdentity();
    int moved = 1;
    const QByteArray schema = table.alias().toUtf8();
    if (before.isEmpty() || sqlite3_file_control(db, schema.constData(), SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
        moved)
        return {};
    return table.currentFileIdentity() == before ? before : QString();
}

qint64 SnapshotCopies::writtenSize(const QString& path) const
{
    const auto copy = m_copies.constFind(path);
    return copy == m_copies.cend() ? -1 : copy->size;
}

bool SnapshotCopies::isWhole(const QString& path) const
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           qint64(info.st_size) == writtenSize(path);
}

void SnapshotCopies::discard(const QString& path)
{
    m_copies.remove(path);
    ::unlink(QFile::encodeName(path).constData());
}

quint32 SnapshotCopies::changeCounter(sqlite3_file* file, const AttachedTable& table, qint64 size)
{
    if (size < kChangeCounterOffset + 4) return 0;
    unsigned char bytes[4];
    readFile(file, table, bytes, 4, kChangeCounterOffset);
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

bool SnapshotCopies::isCurrent(const QString& identity, const QString& path, quint32 counter, qint64 size) const
{
    const auto copy = m_copies.constFind(path);
    return copy != m_copies.cend() && !identity.isEmpty() && copy->fileIdentity == identity &&
           copy->changeCounter == counter && copy->size == size && isWhole(path);
}

void SnapshotCopies::match(const Bytes& wanted, const HeldBytes& held, int fd, const AttachedTable& table, qint64 size,
                           os::PacedWriteback* pacing)
{
    for (qint64 offset = 0; offset < size; offset += kChunkBytes) {
        const qint64 bytes = std::min<qint64>(kChunkBytes, size - offset);
        const char* want = wanted(offset, bytes);
        qint64 have = 0;
        const char* hold = held(offset, bytes, have);
        if (have == bytes && std::memcmp(want, hold, size_t(bytes)) == 0) continue;
        // Only the pages that differ are written: a table that changed in a few pages
        // since its last copy dirties a few pages of the copy, not all of them.
        const auto same = [&](qint64 page, qint64 length) {
            return page + length <= have && std::memcmp(want + page, hold + page, size_t(length)) == 0;
        };
        for (qint64 page = 0; page < bytes;) {
            qint64 length = std::min<qint64>(kPageBytes, bytes - page);
            if (same(page, length)) {
                page += length;
                continue;
            }
            qint64 end = page + length;
            while (end < bytes && !same(end, std::min<qint64>(kPageBytes, bytes - end)))
                end += std::min<qint64>(kPageBytes, bytes - end);
            writeAll(fd, table, want + page, end - page, offset + page);
            page = end;
        }
        if (pacing)
            if (const int error = pacing->written(offset + bytes))
                copyFailed(table, QString::fromLocal8Bit(std::strerror(error)));
    }
}

void SnapshotCopies::prepare(sqlite3* db, const AttachedTable& table)
{
    // Read without the file's lock: a commit may change pages meanwhile, which the
    // copy under the lock then finds and mends. What this pass copies is what the
    // pass under the lock need not write.
    sqlite3_file* file = openFileOf(db, table);
    sqlite3_int64 size = 0;
    if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK) return;  // the copy finds out
    const QString path = pathFor(table);
    const quint32 counter = changeCounter(file, table, size);
    const QString identity = attachedFileIdentity(db, table);  // a guess: the file is not held
    if (isCurrent(identity, path, counter, size)) return;
    // A copy as long as the file and only a few commits behind is mended under the
    // lock alone: those commits changed a few pages, and comparing the whole file
    // twice would cost the reader more than writing them costs the lock.
    const auto known = m_copies.constFind(path);
    if (known != m_copies.cend() && !identity.isEmpty() && known->fileIdentity == identity && known->size == size &&
        quint32(counter - known->changeCounter) <= kFewCommits && isWhole(path))
        return;
    m_copies.remove(path);  // not to be trusted until it is matched under the lock
    try {
        fillAhead(file, table, path, size);
    } catch (const EngineError&) {
        // A head start only: the pass under the lock compares the whole file anyway
        // and fails (or falls back) there if the copy really cannot be made. What was
        // written goes: its length is no promise of what it holds.
        discard(path);
    }
}

void SnapshotCopies::fillAhead(sqlite3_file* file, const AttachedTable& table, const QString& path, qint64 size)
{
    const int fd = openCopy(table, path);
    const Closer closer{fd};
    std::vector<char> wanted(static_cast<size_t>(kChunkBytes));
    std::vector<char> held(static_cast<size_t>(kChunkBytes));
    os::PacedWriteback pacing(fd);
    match(
        [&](qint64 offset, qint64 bytes) {
            readFile(file, table, wanted.data(), bytes, offset);
            return wanted.data();
        },
        [&](qint64 offset, qint64 bytes, qint64& have) {
            have = readCopy(fd, table, held.data(), bytes, offset);
            return held.data();
        },
        fd, table, size, &pacing);
    if (::ftruncate(fd, size) != 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
}

QString SnapshotCopies::refresh(sqlite3* db, const AttachedTable& table)
{
    const QString path = pathFor(table);
    sqlite3_file* file = fileOf(db, table);
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        copyFailed(table, QString::fromUtf8(sqlite3_errstr(rc)));
    const quint32 counter = changeCounter(file, table, size);
    const QString identity = attachedFileIdentity(db, table);
    if (isCurrent(identity, path, counter, size)) return path;

    m_copies.remove(path);  // not to be trusted until it is matched whole
    try {
        matchUnderRead(db, table, file, path, size);
    } catch (const MapCutShort&) {
        discard(path);
        copyFailed(table, QStringLiteral("the copy was cut short from outside, or the folder is full"));
    } catch (...) {
        // A copy left as long as the file with holes in it would be read as held by
        // the next read: through a map, on a full file system, that is a SIGBUS.
        discard(path);
        throw;
    }
    m_copies.insert(path, Copy{identity, counter, size});
    return path;
}

void SnapshotCopies::matchUnderRead(sqlite3* db, const AttachedTable& table, sqlite3_file* file, const QString& path,
                                    qint64 size)
{
    const int fd = openCopy(table, path);
    const Closer closer{fd};
    // What the copy held before it is made as long as the file: the rest is a hole,
    // never read through the map (on a full tmpfs that read is a SIGBUS), only written.
    struct stat held {};
    if (::fstat(fd, &held) != 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    if (::ftruncate(fd, size) != 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    // Both files are compared through memory maps where they can be: the time the
    // file is held is then about one pass over its pages in memory, with no copying.
    // No waiting for the disk here either: the pages written are few.
    MappedFile source(db, table, file, isLocalFileSystem(table.path()) ? size : 0);
    MappedCopy copy(fd, size);
    std::vector<char> wanted(source.isMapped() ? 0 : static_cast<size_t>(kChunkBytes));
    std::vector<char> heldBytes(copy.isMapped() ? 0 : static_cast<size_t>(kChunkBytes));
    match(
        [&](qint64 offset, qint64 bytes) {
            if (source.isMapped()) return source.at(offset);
            readFile(file, table, wanted.data(), bytes, offset);
            return static_cast<const char*>(wanted.data());
        },
        [&](qint64 offset, qint64 bytes, qint64& have) {
            if (copy.isMapped()) {
                have = std::clamp<qint64>(qint64(held.st_size) - offset, 0, bytes);
                return copy.at(offset);
            }
            have = readCopy(fd, table, heldBytes.data(), bytes, offset);
            return static_cast<const char*>(heldBytes.data());
        },
        fd, table, size, nullptr);
}

}  // namespace engine
