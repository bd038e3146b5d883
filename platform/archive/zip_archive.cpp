/*
 * Writes ZIP archives from a list of files and extracts chosen entries of one into a folder,
 * logging each step and reporting per-file and overall percentages through a Meter. Writing
 * collects the files and removes leftovers of interrupted writes. It then adds each file as a
 * libzip source that reads the file only when the archive is closed, and flushes the archive and
 * its folder to the disk. Extracting opens the archive with consistency checks, then picks and
 * orders entries by mask and refuses name collisions and suspicious expansions. It stages every
 * entry whole in an os::FolderReplacement, lets the caller check the staged files, and only then
 * commits all replacements at once.
 */
#include "platform/archive/zip_archive.h"

#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/clock.h"
#include "platform/os/folder_replacement.h"

namespace archive {

namespace {

// Upper bound of one read, both when libzip pulls a file in and when an entry is copied out: 256
// KiB.
constexpr qint64 kChunk = 256 * 1024;
// Entries up to this size are never taken for a decompression bomb.
constexpr qint64 kSmallEntry = 1024 * 1024;

// What was done, line by line, for whoever looks into a failed operation later.
class Log {
public:
    // An empty path turns logging off. A file that cannot be opened does the same, since line()
    // writes only to an open file. The log's folder is created first, and an older log of that
    // name is truncated.
    explicit Log(const QString& path)
    {
        if (path.isEmpty()) return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    }
    void line(const QString& text)
    {
        if (!m_file.isOpen()) return;
        // Times come from the platform clock in UTC and are written in local time, to the second.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(os::utcNowMSecs()).toLocalTime();
        m_file.write((now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("  ") + text + '\n')
                         .toUtf8());
        // Flushed per line so that lines written before a crash stay in the file.
        m_file.flush();
    }

private:
    QFile m_file;
};

// Turns bytes done into the percentages of the progress callbacks, calling them only
// when a percentage changes.
class Meter {
public:
    // The callbacks are held by reference, so the Progress passed in must outlive the meter; total
    // is the sum of all sizes in bytes.
    Meter(const Progress& progress, qint64 total) : m_progress(progress), m_total(total) {}

    void beginItem(const QString& name, qint64 size)
    {
        m_itemSize = size;
        m_itemDone = 0;
        // -1 stands for no percentage yet, so the first report of each item always reaches the
        // current callback, even at 0.
        m_current = -1;
        if (m_progress.item) m_progress.item(name);
        report();
    }
    void advance(qint64 bytes)
    {
        m_itemDone += bytes;
        m_done += bytes;
        report();
    }

private:
    static int percent(qint64 done, qint64 total)
    {
        // A total of zero or less counts as complete, so an empty file reports 100. Otherwise 30
        // of 200 bytes gives 15, capped at 100 if more bytes arrive than announced.
        return total <= 0 ? 100 : int(std::min<qint64>(100, done * 100 / total));
    }
    void report()
    {
        if (const int current = percent(m_itemDone, m_itemSize); current != m_current) {
            m_current = current;
            if (m_progress.current) m_progress.current(current);
        }
        // The overall percentage is never reset per item; it fires only when the whole job reaches
        // a new percent.
        if (const int overall = percent(m_done, m_total); overall != m_overall) {
            m_overall = overall;
            if (m_progress.overall) m_progress.overall(overall);
        }
    }

    const Progress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    qint64 m_itemSize = 0;
    qint64 m_itemDone = 0;
    int m_current = -1;
    int m_overall = -1;
};

// Turns a libzip error code, as returned by zip_open, into its message text.
QString libzipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

using ZipReader = std::unique_ptr<zip_t, void (*)(zip_t*)>;

// The archive opened for reading. The library refuses one that holds an entry name
// twice with "File already exists", which reads as a fault of the disk: the name is
// found and told instead.
ZipReader openForReading(const QString& archivePath, int flags)
{
    const QByteArray path = QFile::encodeName(archivePath);
    int code = 0;
    // zip_discard closes without writing anything, which is all a reader needs.
    ZipReader zip(zip_open(path.constData(), ZIP_RDONLY | flags, &code), zip_discard);
    if (zip) return zip;
    if (code == ZIP_ER_EXISTS) {
        // Read once more without the check that refused it, only to name what is twice.
        ZipReader loose(zip_open(path.constData(), ZIP_RDONLY, nullptr), zip_discard);
        QSet<QByteArray> seen;
        // If this second open fails too, count stays 0 and the general message below is thrown.
        const zip_int64_t count = loose ? zip_get_num_entries(loose.get(), 0) : 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            // Raw names are compared as stored, with no encoding guess.
            const char* raw = zip_get_name(loose.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (!raw) continue;
            const QByteArray name(raw);
            if (seen.contains(name))
                throw ArchiveError(QStringLiteral("%1 cannot be read: it holds %2 twice").arg(archivePath,
                                                                                                QString::fromUtf8(name)));
            seen.insert(name);
        }
        throw ArchiveError(QStringLiteral("%1 cannot be read: it holds a name twice").arg(archivePath));
    }
    // Any other failure carries libzip's own message for its code.
    throw ArchiveError(QStringLiteral("%1 cannot be read: %2").arg(archivePath, libzipError(code)));
}

// Flushes a file's or folder's contents to the disk; false when that failed.
bool syncToDisk(const QString& path, bool folder)
{
    // O_DIRECTORY makes the folder case fail on anything but a folder; syncing the folder is what
    // makes a rename inside it durable.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// ---------------------------------------------------------------------------
// Writing

struct WriteItem {
    QString path;
    QString name;
    // Size and modification time are taken when the list is made and announced to libzip through
    // the STAT command.
    qint64 size = 0;
    time_t mtime = 0;
};

// A file read into the archive by libzip while it writes it, reporting its progress.
class FileSource {
public:
    FileSource(const WriteItem& item, Meter& meter, QString& failure) : m_item(item), m_meter(meter), m_failure(failure)
    {
        zip_error_init(&m_error);
    }
    ~FileSource() { zip_error_fini(&m_error); }

    // libzip calls this with the FileSource as state. On ZIP_SOURCE_FREE the source deletes
    // itself, so libzip owns each FileSource once the source is made.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<FileSource*>(state);
        if (command == ZIP_SOURCE_FREE) {
            delete self;
            return 0;
        }
        return self->handle(data, length, command);
    }

private:
    zip_int64_t fail(int code, const QString& why)
    {
        // Only the first failure is kept; createArchive reports it in place of libzip's own
        // message.
        if (m_failure.isEmpty()) m_failure = QStringLiteral("%1 cannot be read: %2").arg(m_item.name, why);
        zip_error_set(&m_error, code, 0);
        return -1;
    }

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                m_file.setFileName(m_item.path);
                // A file is opened only when libzip reads it, and its meter item starts only after
                // the open succeeded.
                if (!m_file.open(QIODevice::ReadOnly)) return fail(ZIP_ER_OPEN, m_file.errorString());
                m_meter.beginItem(m_item.name, m_item.size);
                return 0;
            case ZIP_SOURCE_READ: {
                // At most one chunk per read, whatever length libzip offers; the returned count is
                // the number of bytes placed in data.
                const qint64 n = m_file.read(static_cast<char*>(data), qint64(std::min<zip_uint64_t>(length, kChunk)));
                if (n < 0) return fail(ZIP_ER_READ, m_file.errorString());
                m_meter.advance(n);
                return n;
            }
            case ZIP_SOURCE_CLOSE:
                m_file.close();
                return 0;
            case ZIP_SOURCE_STAT: {
                zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
                if (!stat) return -1;
                zip_stat_init(stat);
                // Size and time are those recorded by writeItemsOf, not read again from the file.
                stat->size = zip_uint64_t(m_item.size);
                stat->mtime = m_item.mtime;
                stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                return sizeof(*stat);
            }
            case ZIP_SOURCE_ERROR:
                // Hands libzip the error stored by fail() or by an unsupported command.
                return zip_error_to_data(&m_error, data, length);
            case ZIP_SOURCE_SUPPORTS:
                // Declares only these commands; the list ends with -1.
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                // Any other command is refused and recorded, so a later ZIP_SOURCE_ERROR reports
                // it.
                zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    WriteItem m_item;
    Meter& m_meter;
    QString& m_failure;
    QFile m_file;
    zip_error_t m_error;
};

// Libzip writes an archive into "<target>.XXXXXX" beside the target (six letters and
// digits) and renames it over the target once complete: a write killed half-way
// leaves that file behind, as big as what it had written. Before a new archive is
// written into a folder, such leftovers of the archives there go; only files that
// surely are one: named after the target or another ".zip" file so, plain files that
// begin as a ZIP archive (or are empty) and lack the end record every finished
// archive has, so that no complete archive of any name is touched.
void removeUnfinishedArchives(const QString& target)
{
    // Matches "<name>.<six letters or digits>" and captures the name: for "staff.zip.a1B2c3" it
    // captures "staff.zip".
    static const QRegularExpression temporaryName(QStringLiteral("^(.+)\\.[0-9A-Za-z]{6}$"));
    // The search window is the last 65557 bytes of the file, or the whole file if it is smaller.
    constexpr qint64 kEndRecordReach = 22 + 65535;  // the end record with the longest comment
    const QFileInfo targetInfo(target);
    const QFileInfoList entries =
        targetInfo.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = temporaryName.match(entry.fileName());
        if (!match.hasMatch()) continue;
        const QString archiveName = match.captured(1);
        // A candidate counts only when its captured name is the target's own file name or ends in
        // ".zip" in any case.
        if (archiveName != targetInfo.fileName() && !archiveName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray start = file.read(4);
        // Four bytes other than the local header signature mean another kind of file; an empty
        // file passes on.
        if (!start.isEmpty() && start != QByteArray("PK\x03\x04", 4)) continue;
        // When the seek fails, the file is kept rather than judged on part of its data.
        if (file.size() > kEndRecordReach && !file.seek(file.size() - kEndRecordReach)) continue;
        if (file.readAll().contains(QByteArray("PK\x05\x06", 4))) continue;  // finished: somebody's archive
        file.close();
        // Closed before removal; a failed remove is not reported.
        QFile::remove(entry.absoluteFilePath());
    }
}

std::vector<WriteItem> writeItemsOf(const QStringList& files)
{
    std::vector<WriteItem> items;
    // Keyed by lower case, so two names differing only in case are caught, as "/a/Data.dbf" and
    // "/b/data.DBF" are.
    QHash<QString, QString> byName;  // lower-case bare name -> bare name
    for (const QString& path : files) {
        const QFileInfo info(path);
        // Anything that is not an existing plain file stops the whole archive before anything is
        // written.
        if (!info.isFile()) throw ArchiveError(QStringLiteral("%1 is not a file that can be read").arg(path));
        const QString name = info.fileName();
        if (const auto other = byName.constFind(name.toLower()); other != byName.cend())
            throw ArchiveError(QStringLiteral("%1 and %2 would have the same name in the archive").arg(*other, name));
        byName.insert(name.toLower(), name);
        // Only the bare name goes into the archive, so the source folders are not kept.
        items.push_back({path, name, info.size(), time_t(info.lastModified().toSecsSinceEpoch())});
    }
    return items;
}

// ---------------------------------------------------------------------------
// Reading

struct ExtractItem {
    // Index of the entry in the archive, used to open it again when staging.
    zip_uint64_t index = 0;
    QString name;  // bare name
    qint64 size = 0;
    qint64 packedSize = 0;
    time_t mtime = 0;
    // Position in options.masks of the first mask the name matches; items are ordered by it.
    int mask = 0;
};

QString bareNameOf(const QString& entryName)
{
    // Keeps the part after the last slash or backslash: "sub\a.dbf" and "sub/a.dbf" both give
    // "a.dbf".
    return entryName.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

// A regular file by what the archive says of it: no folder, no link, no device.
bool isRegularEntry(zip_t* zip, zip_uint64_t index, const QString& name)
{
    // A name ending in a separator is a folder entry, whatever its attributes say.
    if (name.endsWith('/') || name.endsWith('\\')) return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // An entry whose attributes cannot be read is not taken as a regular file.
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
    constexpr zip_uint32_t kDosFolder = 0x10;
    // The low byte holds DOS attributes, where this bit marks a folder.
    if (attributes & kDosFolder) return false;
    if (system == ZIP_OPSYS_UNIX) {
        // Unix archives keep the file mode in the high 16 bits. A type of 0 means no type was
        // stored and is accepted; any type but a regular file is rejected.
        const zip_uint32_t type = (attributes >> 16) & S_IFMT;
        if (type != 0 && type != S_IFREG) return false;
    }
    return true;
}

std::vector<ExtractItem> extractItemsOf(zip_t* zip, const ExtractOptions& options)
{
    std::vector<ExtractItem> items;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        // Names are requested with a guessed encoding and read as UTF-8.
        const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
        if (!raw) continue;
        const QString entryName = QString::fromUtf8(raw);
        if (entryName.endsWith('/') || entryName.endsWith('\\')) continue;  // a folder: structure, not content
        const auto skip = [&] {
            if (options.skipped) options.skipped(entryName);
        };
        const QString name = bareNameOf(entryName);
        // Links, devices, and names that are empty, "." or ".." are reported through skipped and
        // never extracted.
        if (!isRegularEntry(zip, index, entryName) || name.isEmpty() || name == QLatin1String(".") ||
            name == QLatin1String("..")) {
            skip();
            continue;
        }
        // Masks are tried in the order given, and the first that matches decides the item's place.
        const auto mask = std::find_if(options.masks.cbegin(), options.masks.cend(),
                                       [&](const QString& m) { return matchesMask(name, m); });
        // A name that no mask matches, or one the accept callback refuses, is skipped.
        if (mask == options.masks.cend() || (options.accept && !options.accept(name))) {
            skip();
            continue;
        }
        zip_stat_t stat;
        if (zip_stat_index(zip, index, 0, &stat) != 0)
            throw ArchiveError(QStringLiteral("The entry %1 cannot be read: %2")
                                   .arg(entryName, QString::fromUtf8(zip_strerror(zip))));
        // Sizes libzip cannot tell count as 0.
        const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
        // With maxExpansion 100, an entry of 5 MiB packed into 10 KiB fails, because 5 MiB exceeds
        // 100 times 10 KiB (about 1 MiB). Entries up to kSmallEntry, and any maxExpansion of 0 or
        // less, skip this test. One throw stops the whole extraction.
        if (options.maxExpansion > 0 && size > kSmallEntry && double(size) > options.maxExpansion * double(packed))
            throw ArchiveError(QStringLiteral("%1 in the archive would unpack to %2 bytes from only %3: no real "
                                              "file of that name grows so much; nothing was extracted")
                                   .arg(name)
                                   .arg(size)
                                   .arg(packed));
        // A missing modification time is stored as 0, which stageEntry leaves unset.
        items.push_back({index, name, size, packed, (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : 0,
                         int(std::distance(options.masks.cbegin(), mask))});
    }
    // Collisions are checked after filtering, by bare name in any case, so "a/X.dbf" and "b/x.DBF"
    // cannot both land in one folder.
    QHash<QString, QString> byName;
    for (const auto& item : items) {
        if (const auto other = byName.constFind(item.name.toLower()); other != byName.cend())
            throw ArchiveError(QStringLiteral("The archive holds %1 twice (as %2 and %1); nothing was extracted")
                                   .arg(item.name, *other));
        byName.insert(item.name.toLower(), item.name);
    }
    // The sort is stable, so entries of the same mask keep their archive order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.mask < b.mask; });
    return items;
}

// A file written with the system's own calls, so that a failure names its cause
// ("No space left on device").
class StagedFile {
public:
    // The file is created through the replacement. A negative descriptor keeps errno so
    // errorString can tell why, and every later write fails.
    StagedFile(const os::FolderReplacement& replacement, const QString& name)
        : m_fd(replacement.createStagedFile(name))
    {
        if (m_fd < 0) m_error = errno;
    }
    ~StagedFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool write(const char* data, qint64 size)
    {
        while (m_fd >= 0 && size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            // An interrupted write is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that stores nothing without reporting an error is treated as a full
                // disk.
                m_error = n < 0 ? errno : ENOSPC;
                return false;
            }
            data += n;
            size -= n;
        }
        // Returns false when the file was never opened, even for zero bytes.
        return m_fd >= 0;
    }
    bool sync()
    {
        if (m_fd >= 0 && ::fsync(m_fd) == 0) return true;
        if (m_fd >= 0) m_error = errno;
        return false;
    }
    void setModified(time_t mtime)
    {
        // UTIME_OMIT leaves the access time as it is; only the modification time is set, in whole
        // seconds.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
        // A failure to set the time is not reported.
        if (m_fd >= 0) ::futimens(m_fd, times);
    }
    QString errorString() const { return qt_error_string(m_error); }
    // EDQUOT, an exceeded quota, gets the same DiskFull cause as ENOSPC.
    bool diskFull() const { return m_error == ENOSPC || m_error == EDQUOT; }

private:
    int m_fd;
    int m_error = 0;
};

// Reads one entry whole into a staging file, checksum included.
void stageEntry(zip_t* zip, const ExtractItem& item, const os::FolderReplacement& replacement, Meter& meter)
{
    // The item starts in the meter before the entry is opened, so a failed entry still shows its
    // name.
    meter.beginItem(item.name, item.size);
    const auto failed = [&](const QString& why, ArchiveError::Cause cause = ArchiveError::Cause::Other) {
        return ArchiveError(QStringLiteral("%1 cannot be extracted: %2").arg(item.name, why), cause);
    };
    const auto notWritten = [&](const StagedFile& file) {
        return failed(file.errorString(), file.diskFull() ? ArchiveError::Cause::DiskFull : ArchiveError::Cause::Other);
    };
    // zip_fclose closes the entry on every exit, a throw included.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(zip_fopen_index(zip, item.index, 0), zip_fclose);
    if (!entry) throw failed(QString::fromUtf8(zip_strerror(zip)));
    StagedFile out(replacement, item.name);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        // A negative count is libzip's report of a damaged entry or a failed read, and its text
        // becomes the reason.
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) throw failed(QString::fromUtf8(zip_file_strerror(entry.get())));
        if (n == 0) break;
        // Never more than the entry says it holds, whatever its data pours out.
        if (written + n > item.size) throw failed(QStringLiteral("the archive is damaged"));
        if (!out.write(buffer.constData(), n)) throw notWritten(out);
        written += n;
        meter.advance(n);
    }
    // An entry that ends short of its size, say at 90 of 100 bytes, counts as damaged too.
    if (written != item.size) throw failed(QStringLiteral("the archive is damaged"));
    // Flushed to the disk before commit, so a replacement never rests on data still held only in
    // memory.
    if (!out.sync()) throw notWritten(out);
    // A time is set only when one is known; 0 leaves the staged file's own time.
    if (item.mtime > 0) out.setModified(item.mtime);
}

// The names of the folder's entries that equal `name` in any case.
QStringList spellingsOf(const QStringList& entries, const QString& name)
{
    QStringList found;
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) found << entry;
    return found;
}

}  // namespace

bool matchesMask(const QString& fileName, const QString& mask)
{
    // The wildcard must cover the whole name, in any case: "*.dbf" matches "EMPL.DBF" but not
    // "EMPL.DBF.BAK".
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

QStringList filesMatching(const QString& folder, const QStringList& masks)
{
    const QDir dir(folder);
    // Only plain files are listed, no links, sorted by name.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    QStringList files;
    // Files come grouped by mask in mask order, each listed once, as absolute paths.
    for (const QString& mask : masks)
        for (const QFileInfo& entry : entries)
            if (matchesMask(entry.fileName(), mask) && !files.contains(entry.absoluteFilePath()))
                files << entry.absoluteFilePath();
    return files;
}

void createArchive(const QString& target, const QStringList& files, const Progress& progress, const QString& logPath)
{
    Log log(logPath);
    log.line(QStringLiteral("Writing %1").arg(target));
    try {
        // The list is built first, so an unreadable file or a name clash stops the write before
        // the folder is touched.
        const std::vector<WriteItem> items = writeItemsOf(files);
        if (items.empty()) throw ArchiveError(QStringLiteral("There are no files to put in %1").arg(target));
        qint64 total = 0;
        for (const auto& item : items) total += item.size;
        Meter meter(progress, total);
        QString failure;

        removeUnfinishedArchives(target);
        int code = 0;
        // Libzip writes a new archive beside the target and renames it over the target
        // when it closes; truncation makes it ignore what an existing one holds.
        zip_t* zip = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!zip) throw ArchiveError(QStringLiteral("%1 cannot be written: %2").arg(target, libzipError(code)));
        try {
            for (const auto& item : items) {
                // Each source shares the meter and the failure text, so all files report into one
                // progress and the first read error is kept.
                zip_source_t* source = zip_source_function(zip, &FileSource::callback,
                                                           new FileSource(item, meter, failure));
                if (!source) throw ArchiveError(QString::fromUtf8(zip_strerror(zip)));
                const zip_int64_t index = zip_file_add(zip, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
                if (index < 0) {
                    // Freeing the source also deletes its FileSource through ZIP_SOURCE_FREE.
                    zip_source_free(source);
                    throw ArchiveError(QString::fromUtf8(zip_strerror(zip)));
                }
                // Marks each entry as a Unix regular file with mode 0644, which isRegularEntry
                // accepts when the archive is read back.
                zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                 zip_uint32_t(S_IFREG | 0644) << 16);
                log.line(QStringLiteral("Adding %1").arg(item.name));
            }
            // The files are read only now, inside zip_close; a read error recorded by a FileSource
            // is given in preference to libzip's message.
            if (zip_close(zip) != 0)
                throw ArchiveError(failure.isEmpty() ? QString::fromUtf8(zip_strerror(zip)) : failure);
        } catch (const ArchiveError& e) {
            // Discarding writes nothing, so the target is not replaced.
            zip_discard(zip);
            throw ArchiveError(QStringLiteral("%1 was not written: %2").arg(target, e.message()));
        }
        // Both the archive and its folder are flushed; the folder holds the rename that put the
        // archive in place.
        if (!syncToDisk(target, false) || !syncToDisk(folderOf(target), true))
            throw ArchiveError(QStringLiteral("%1 may not be complete on the disk").arg(target));
        log.line(QStringLiteral("%1 files written").arg(items.size()));
    } catch (const ArchiveError& e) {
        log.line(e.message());
        throw;
    }
}

QStringList entryNames(const QString& archivePath)
{
    // Opened without ZIP_CHECKCONS, unlike extraction. Every entry is listed by its full name,
    // folders included.
    const ZipReader zip = openForReading(archivePath, 0);
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    return names;
}

QStringList extractArchive(const QString& archivePath, const QString& folder, const ExtractOptions& options,
                           const Progress& progress, const QString& logPath)
{
    Log log(logPath);
    log.line(QStringLiteral("Extracting %1 into %2").arg(archivePath, folder));
    // The trailing slash lets file names be appended directly to destination.
    QString destination = QDir(folder).absolutePath();
    if (!destination.endsWith('/')) destination += '/';
    try {
        // ZIP_CHECKCONS makes libzip check the archive's consistency when it opens it.
        const ZipReader zip = openForReading(archivePath, ZIP_CHECKCONS);
        const std::vector<ExtractItem> items = extractItemsOf(zip.get(), options);
        qint64 total = 0;
        for (const auto& item : items) total += item.size;

        // Each file replaces the folder's file of its name in any case; a folder of
        // that name stops everything before the first file is replaced.
        const QStringList entries =
            QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        std::vector<QString> targets;
        for (const auto& item : items) {
            // For "Data.dbf" in a folder holding "DATA.DBF", the target becomes "DATA.DBF", so the
            // file keeps the folder's spelling. With no match, the target takes the entry's own
            // name.
            const QStringList spellings = spellingsOf(entries, item.name);
            for (const QString& spelling : spellings)
                if (QFileInfo(destination + spelling).isDir() && !QFileInfo(destination + spelling).isSymLink())
                    throw ArchiveError(QStringLiteral("%1 is a folder in %2").arg(spelling, destination));
            targets.push_back(spellings.isEmpty() ? item.name : spellings.first());
        }

        os::FolderReplacement replacement;
        QString reason;
        // Nothing in the folder has been changed before begin; its failure reason is passed on as
        // the message.
        if (!replacement.begin(destination, &reason)) throw ArchiveError(reason);
        Meter meter(progress, total);
        QStringList staged;
        for (const auto& item : items) {
            log.line(QStringLiteral("Reading %1").arg(item.name));
            // Every entry is staged before commit is called, so a failure here throws with no
            // replacement requested.
            stageEntry(zip.get(), item, replacement, meter);
            staged << item.name;
        }
        // The caller's check sees the staged copies under their entry names; any exception it
        // throws ends the call before commit.
        if (options.check) options.check(replacement.stagingFolder(), staged);

        std::vector<os::FolderReplacement::Item> replacements;
        QStringList written;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Each step starts with the staged name, the target name and an empty gone list.
            os::FolderReplacement::Item step{items[i].name, targets[i], {}};
            QStringList spellings = spellingsOf(entries, items[i].name);
            // The target is added even when it is the entry's own name, so its companions are
            // removed too.
            if (!spellings.contains(targets[i])) spellings << targets[i];
            // Companions first: one must never outlive its file into the new one's time.
            for (const QString& spelling : std::as_const(spellings))
                for (const QString& suffix : options.companionSuffixes) step.gone << spelling + suffix;
            // Other spellings of the name are removed, so the new "DATA.DBF" leaves no "data.dbf"
            // beside it.
            for (const QString& spelling : std::as_const(spellings))
                if (spelling != targets[i]) step.gone << spelling;
            replacements.push_back(step);
            written << targets[i];
        }
        // All steps go to a single commit, and its reason becomes the error.
        if (!replacement.commit(replacements, &reason)) throw ArchiveError(reason);
        for (const QString& name : std::as_const(written)) log.line(QStringLiteral("Replaced %1").arg(name));
        log.line(QStringLiteral("%1 files extracted").arg(written.size()));
        // The returned names are those in the folder, which may differ in case from the entries'
        // names.
        return written;
    } catch (const ArchiveError& e) {
        log.line(e.message());
        throw;
    }
}

}  // namespace archive
