#pragma once

#include <QList>

#include "platform/engine/database.h"

struct sqlite3;

namespace engine {

// A private copy of the tables one read names, all of them as they stood at one
// moment, on a connection of its own.
//
// The data folder is shared and keeps a rollback journal: while a workstation reads
// a file, no other can commit to it. A big read therefore does not decode its rows
// from the folder's files. Under one read of all the files it names (so that the
// copies are one committed state of them all), their pages are copied, and the read
// then runs on the copies with nothing held in the folder: a commit elsewhere waits
// at most for the copy, not for the rows. A plain table is copied byte for byte
// into a file that only this user can open (see SnapshotCopies); an encrypted one
// page by page into memory, so that its rows are never written anywhere in clear.
// The copies are attached under the tables' own names, so the read's SQL runs on
// them unchanged.
class Snapshot {
public:
    Snapshot(Database& database, const QList<TableHandle>& tables);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    sqlite3* handle() const { return m_db; }

private:
    void exec(const QString& sql);
    void attach(const QString& path, const QString& alias);
    void copyEncrypted(Database& database, const AttachedTable& table);
    // Brings the table's copy up to date and attaches it while the caller holds the
    // files' read; a copy that vanished or was cut short before it was attached is
    // made again once, then the read falls back (IoError).
    void attachCopy(Database& database, const AttachedTable& table);
    // Whether the file attached under alias is as long as the copy was written.
    bool attachedWhole(const QString& alias, qint64 writtenSize) const;
    void detach(const QString& alias);
    void releaseCopies();

    sqlite3* m_db = nullptr;
    Database* m_database = nullptr;
    QStringList m_copies;  // held in SnapshotCopies for as long as this reads them
};

}  // namespace engine
