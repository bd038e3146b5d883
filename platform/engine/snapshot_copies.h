#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <memory>

struct sqlite3;

namespace engine {

class AttachedTable;

// The private copies of plain table files that snapshots read (see Snapshot). They
// live in a folder of the process's own temporary folder that only its user can
// open, for as long as the connection is open, so that the next snapshot copies a
// file again only when its table changed in between.
class SnapshotCopies {
public:
    SnapshotCopies();
    ~SnapshotCopies();
    SnapshotCopies(const SnapshotCopies&) = delete;
    SnapshotCopies& operator=(const SnapshotCopies&) = delete;

    // Makes the copy of `table`'s file at least as long as the file is now, before
    // its read is taken: filling a new file costs more than writing over one.
    void prepare(sqlite3* db, const AttachedTable& table);
    // Brings the copy of `table`'s file up to date and returns its path. The caller
    // holds a read of the file on `db`, so that no commit changes it meanwhile.
    QString refresh(sqlite3* db, const AttachedTable& table);

private:
    QString pathFor(const AttachedTable& table);
    // What a copy was taken of: the same file with the same change counter and size
    // holds the same pages (SQLite trusts the same mark to keep its own page cache).
    struct Copy {
        QString fileIdentity;
        quint32 changeCounter = 0;
        qint64 size = -1;
    };
    std::unique_ptr<QTemporaryDir> m_folder;
    QHash<QString, Copy> m_copies;  // by the copy's path
};

}  // namespace engine
