#include "platform/engine/snapshot_copies.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QRandomGenerator>
#include <algorithm>
#include <exception>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/copy_folder.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/os/trickled_writeback.h"

namespace engine {

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;  // stays in the processor's cache between the read and the write
constexpr qint64 kPageBytes = 4096;       // the unit a copy is mended in
constexpr int kChangeCounterOffset = 24;
constexpr quint32 kFewCommits = 64;
// Below this much of a file per reader, another thread costs more than it saves.
constexpr qint64 kBytesPerReader = 8 * 1024 * 1024;

// How many threads read a file side by side under its lock: memory, not the disk,
// limits them (the file is in the system's cache), and a few already fill it.
qint64 readers()
{
    return std::clamp<qint64>(qint64(std::thread::hardware_concurrency()), 2, 4);
}

[[noreturn]] void copyFailed(const AttachedTable& table, const QString& reason)
{
    throw EngineError(IoError, QStringLiteral("A private copy of table %1 cannot be made in %2: %3")
                                   .arg(table.def().name, CopyFolder::temporaryFolder(), reason));
}

// SQLite's own handle of the table's file: reading through it, not through a
// descriptor of our own, leaves the connection's locks on the file alone.
sqlite3_file* fileOf(sqlite3* db, const AttachedTable& table)
{
    sqlite3_file* file = attachedFile(db, table.alias());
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

sqlite3_file* attachedFile(sqlite3* db, const QString& schema)
{
    sqlite3_file* file = nullptr;
    const QByteArray name = schema.toUtf8();
    if (sqlite3_file_control(db, name.constData(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return nullptr;
    return file;
}

SnapshotCopies::SnapshotCopies() : m_digestSeed(size_t(QRandomGenerator::system()->generate64())) {}

SnapshotCopies::~SnapshotCopies() = default;  // the folder goes with its copies

QString SnapshotCopies::folderPath(const AttachedTable& table)
{
    if (m_folder && !m_folder->exists()) {
        // Removed from outside (a cleaner of the temporary folder): made again, and
        // nothing that was in it is known any more.
        m_writebacks.clear();
        m_folder.reset();
        m_copies.clear();
        m_digests.clear();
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
    m_writebacks.erase(path);
    m_copies.remove(path);
    m_digests.remove(path);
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

quint64 SnapshotCopies::digest(const char* bytes, qint64 length) const
{
    // Never 0, which stands for a page whose content is not known.
    return quint64(qHashBits(bytes, size_t(length), m_digestSeed)) | 1u;
}

qint64 SnapshotCopies::match(sqlite3_file* file, int fd, const AttachedTable& table, qint64 size,
                             PageDigests& digests) const
{
    // What the copy holds is known by the digests of the pages written to it, so the
    // copy is never read back: each pass reads the table's file once, in chunks, and
    // writes only the pages whose digest differs. A copy shorter than its digests say
    // (cut short behind our back) is known only as far as it reaches.
    struct stat held {};
    if (::fstat(fd, &held) != 0) copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    const qint64 pages = (size + kPageBytes - 1) / kPageBytes;
    digests.resize(size_t(std::min<qint64>(pages, qint64(held.st_size) / kPageBytes)));
    digests.resize(size_t(pages), 0);
    // Under the lock a press may wait while the whole file is read, so the file's
    // parts are read side by side, each into pages of its own. (SQLite's handle reads
    // with pread, which several threads may call at once.)
    const qint64 parts = std::clamp<qint64>(size / kBytesPerReader, 1, readers());
    const qint64 partBytes = (size / parts + kChunkBytes - 1) / kChunkBytes * kChunkBytes;
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    std::vector<qint64> written(static_cast<size_t>(parts), 0);
    std::vector<std::thread> others;
    const auto readPart = [&](qint64 part) {
        try {
            written[size_t(part)] =
                matchRange(file, fd, table, part * partBytes, std::min(size, (part + 1) * partBytes), digests);
        } catch (...) {
            failures[size_t(part)] = std::current_exception();
        }
    };
    for (qint64 part = 1; part < parts; ++part) {
        try {
            others.emplace_back(readPart, part);
        } catch (const std::system_error&) {
            readPart(part);  // no thread to be had: read here
        }
    }
    readPart(0);
    for (auto& other : others) other.join();
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    if (qint64(held.st_size) != size && ::ftruncate(fd, size) != 0)
        copyFailed(table, QString::fromLocal8Bit(std::strerror(errno)));
    return std::accumulate(written.cbegin(), written.cend(), qint64(0));
}

qint64 SnapshotCopies::matchRange(sqlite3_file* file, int fd, const AttachedTable& table, qint64 from, qint64 to,
                                PageDigests& digests) const
{
    std::vector<char> wanted(static_cast<size_t>(kChunkBytes));
    std::vector<quint64> written;
    qint64 bytesWritten = 0;
    for (qint64 offset = from; offset < to; offset += kChunkBytes) {
        const qint64 bytes = std::min<qint64>(kChunkBytes, to - offset);
        readFile(file, table, wanted.data(), bytes, offset);
        const auto pageDigest = [&](qint64 page) {
            return digest(wanted.data() + page, std::min<qint64>(kPageBytes, bytes - page));
        };
        const size_t first = size_t(offset / kPageBytes);
        for (qint64 page = 0; page < bytes;) {
            // A run of pages that differ goes in one write; their digests are unknown
            // until it is done, so that a failed write leaves nothing trusted.
            qint64 end = page;
            written.clear();
            for (; end < bytes; end += kPageBytes) {
                quint64& known = digests[first + size_t(end / kPageBytes)];
                const quint64 now = pageDigest(end);
                if (now == known) break;
                written.push_back(now);
                known = 0;
            }
            if (end == page) {
                page += kPageBytes;
                continue;
            }
            end = std::min(end, bytes);
            writeAll(fd, table, wanted.data() + page, end - page, offset + page);
            bytesWritten += end - page;
            for (size_t i = 0; i < written.size(); ++i) digests[first + size_t(page / kPageBytes) + i] = written[i];
            page = end;
        }
    }
    return bytesWritten;
}

void SnapshotCopies::prepare(sqlite3* db, const AttachedTable& table)
{
    // Read without the file's lock: a commit may change pages meanwhile, which the
    // copy under the lock then finds and mends. What this pass copies is what the
    // pass under the lock need not write.
    sqlite3_file* file = attachedFile(db, table.alias());
    sqlite3_int64 size = 0;
    if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK) return;  // the copy finds out
    const QString path = pathFor(table);
    const quint32 counter = changeCounter(file, table, size);
    const QString identity = attachedFileIdentity(db, table);  // a guess: the file is not held
    if (isCurrent(identity, path, counter, size)) return;
    // A copy as long as the file and only a few commits behind is mended under the
    // lock alone: those commits changed a few pages, and reading the whole file twice
    // would cost the reader more than writing them costs the lock.
    const auto known = m_copies.constFind(path);
    if (known != m_copies.cend() && !identity.isEmpty() && known->fileIdentity == identity && known->size == size &&
        quint32(counter - known->changeCounter) <= kFewCommits && isWhole(path))
        return;
    m_copies.remove(path);  // not to be trusted until it is matched under the lock
    try {
        fillAhead(file, table, path, size);
    } catch (const EngineError&) {
        // A head start only: the pass under the lock reads the whole file anyway
        // and fails (or falls back) there if the copy really cannot be made. What was
        // written goes: its length is no promise of what it holds.
        discard(path);
    }
}

void SnapshotCopies::fillAhead(sqlite3_file* file, const AttachedTable& table, const QString& path, qint64 size)
{
    const int fd = openCopy(table, path);
    const Closer closer{fd};
    writeOut(path, fd, size, match(file, fd, table, size, m_digests[path]));
}

void SnapshotCopies::writeOut(const QString& path, int fd, qint64 size, qint64 written)
{
    // A copy is filled at memory speed and goes to disk slowly from here, so that
    // neither its filling nor the system's flush of it some thirty seconds later holds
    // up another program's fsync (another workstation's commit) on the same disk. A
    // few pages are left to the system.
    if (written < os::TrickledWriteback::kSliceBytes) return;
    m_writebacks.erase(path);
    m_writebacks[path] = std::make_unique<os::TrickledWriteback>(fd, size);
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
        const int fd = openCopy(table, path);
        const Closer closer{fd};
        // The file is held for one read of it and the digests of its pages, the same
        // work as the pass ahead; the pages written are few unless nothing was ahead.
        writeOut(path, fd, size, match(file, fd, table, size, m_digests[path]));
    } catch (...) {
        // What was written is no promise of what the copy holds: it goes, and its
        // digests with it.
        discard(path);
        throw;
    }
    m_copies.insert(path, Copy{identity, counter, size});
    return path;
}

}  // namespace engine
