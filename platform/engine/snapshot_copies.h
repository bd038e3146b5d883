#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_file;

namespace os {
class TrickledWriteback;
}

namespace engine {

class AttachedTable;
class CopyFolder;

// SQLite's own handle of the file attached as `schema` on `db`; null when none is open.
sqlite3_file* attachedFile(sqlite3* db, const QString& schema);

// The private copies of plain table files that snapshots read (see Snapshot). They
// live in a folder of the process's own temporary folder that only its user can
// open (see CopyFolder), for as long as the connection is open, so that the next
// snapshot copies a file again only when its table changed in between.
//
// The temporary folder is not ours alone: a copy is trusted only while it has the
// length it was written with, the folder is made again when it was removed, and a
// copy that could not be made whole is removed at once.
class SnapshotCopies {
public:
    SnapshotCopies();
    ~SnapshotCopies();
    SnapshotCopies(const SnapshotCopies&) = delete;
    SnapshotCopies& operator=(const SnapshotCopies&) = delete;

    // Brings the copy of `table`'s file close to the file before its read is taken:
    // what is copied here is what the copy under the read need not write.
    void prepare(sqlite3* db, const AttachedTable& table);
    // Brings the copy of `table`'s file up to date and returns its path. The caller
    // holds a read of the file on `db`, so that no commit changes it meanwhile.
    QString refresh(sqlite3* db, const AttachedTable& table);

    // A copy in a snapshot's use is never rewritten: a second snapshot of the same
    // table while the first one reads (a read inside a read's row handler) gets a
    // copy of its own.
    void hold(const QString& path) { m_held.insert(path); }
    void release(const QString& path) { m_held.remove(path); }
    // The length the copy was written with; -1 for a copy not known to be whole.
    qint64 writtenSize(const QString& path) const;
    // Removes a copy that is not to be used (found cut short or gone).
    void discard(const QString& path);

private:
    QString folderPath(const AttachedTable& table);
    QString pathFor(const AttachedTable& table);
    // The identity of the file that the connection has attached, taken while the
    // caller holds its read; empty when the file at the table's path is another one.
    static QString attachedFileIdentity(sqlite3* db, const AttachedTable& table);
    // The copy of `path` filled from the file without its lock.
    void fillAhead(sqlite3_file* file, const AttachedTable& table, const QString& path, qint64 size);
    static quint32 changeCounter(sqlite3_file* file, const AttachedTable& table, qint64 size);
    bool isCurrent(const QString& identity, const QString& path, quint32 counter, qint64 size) const;
    // Whether the copy at path still has the length it was written with.
    bool isWhole(const QString& path) const;
    // What the copy holds, page by page (see match): a digest of each page as it was
    // written, 0 where it is not known.
    using PageDigests = std::vector<quint64>;
    quint64 digest(const char* bytes, qint64 length) const;
    // Makes the copy (open as fd) hold the file's first `size` bytes, writing only the
    // pages that differ; returns how many bytes it wrote.
    qint64 match(sqlite3_file* file, int fd, const AttachedTable& table, qint64 size, PageDigests& digests) const;
    // Likewise for the bytes from `from` to `to`, a whole number of chunks from the start.
    qint64 matchRange(sqlite3_file* file, int fd, const AttachedTable& table, qint64 from, qint64 to,
                      PageDigests& digests) const;
    // Sends a copy that `written` bytes just changed on its way to disk.
    void writeOut(const QString& path, int fd, qint64 size, qint64 written);
    // What a copy was taken of: the same file with the same change counter and size
    // holds the same pages (SQLite trusts the same mark to keep its own page cache).
    struct Copy {
        QString fileIdentity;
        quint32 changeCounter = 0;
        qint64 size = -1;
    };
    std::unique_ptr<CopyFolder> m_folder;
    QHash<QString, Copy> m_copies;  // by the copy's path
    QHash<QString, PageDigests> m_digests;  // likewise
    size_t m_digestSeed;                    // drawn afresh by each connection
    QSet<QString> m_held;                   // the copies snapshots read now
    // Each copy just filled, on its way to disk (see writeOut); stopped before its
    // copy goes.
    std::unordered_map<QString, std::unique_ptr<os::TrickledWriteback>> m_writebacks;
};

}  // namespace engine
