#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>

#include "platform/engine/statement.h"
#include "platform/engine/table_def.h"
#include "platform/engine/table_lock.h"
#include "platform/engine/write_lock.h"

struct sqlite3;

namespace engine {

class Database;
class SnapshotCopies;

// One table file attached to the connection, shared by every data set and query
// that uses it; detached when the last of them lets go.
class AttachedTable {
public:
    AttachedTable(Database& database, QString alias, TableDef def, QString path);
    ~AttachedTable();
    AttachedTable(const AttachedTable&) = delete;
    AttachedTable& operator=(const AttachedTable&) = delete;

    const TableDef& def() const { return m_def; }
    // Every field's name quoted, in order, joined by ", ": what a statement of every
    // column lists.
    const QString& columnList() const { return m_columnList; }
    const QString& alias() const { return m_alias; }
    const QString& path() const { return m_path; }
    // The table's name as SQL may write it: "alias"."Name".
    QString qualifiedName() const;
    bool exclusive() const { return m_lock.mode() == TableLock::Mode::Exclusive; }
    bool encrypted() const { return m_encrypted; }
    // The file the connection has open (device and inode, taken when it was
    // attached): a file replaced under the same name is another file.
    const QString& fileIdentity() const { return m_fileIdentity; }
    // The identity of the file at the table's path now, in the same form; empty when
    // there is none.
    QString currentFileIdentity() const;
    // Ends the read in which the table's description was read, when its opener kept
    // it for reading its first rows (see Database::acquireTable).
    void endOpeningRead() { m_openingRead.reset(); }

private:
    friend class Database;
    Database& m_database;
    QString m_key;  // the table's name in lower case
    QString m_alias;
    TableDef m_def;
    QString m_columnList;
    QString m_path;
    TableLock m_lock;
    bool m_encrypted = false;
    QString m_fileIdentity;
    std::unique_ptr<Statement> m_openingRead;  // the description's statement, still on its row
};

using TableHandle = std::shared_ptr<AttachedTable>;

// The connection to one data folder. Each table is its own SQLCipher file in the
// folder, attached to this connection while some data set uses it. The main
// database is a small anchor file in the same folder, so that a transaction over
// several table files commits all or nothing, also after a crash.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Data sets bound by name find their database here.
    void setDatabaseName(const QString& name);
    QString databaseName() const { return m_name; }
    static Database* find(const QString& name);

    void setDirectory(const QString& directory);  // stored with a trailing "/"
    QString directory() const { return m_directory; }
    // Passwords tried, in order, on encrypted tables.
    void addPassword(const QByteArray& password);
    void clearPasswords() { m_passwords.clear(); }
    void setBusyTimeout(int milliseconds);
    // A read of many rows outside a transaction (Query, readAll, readEach) runs on the
    // folder's files while it takes no longer than this; one that needs longer is
    // stopped and run again on a snapshot of its tables (see Snapshot), so that it
    // keeps other workstations' commits waiting only for the copy of the files. 0
    // sends every such read to a snapshot.
    void setDirectReadLimit(int milliseconds) { m_directReadLimit = milliseconds; }
    int directReadLimit() const { return m_directReadLimit; }
    // Where the user is told, once per connection, that long reads run on the
    // folder's files because no private copy of them can be made (see Snapshot).
    using Notice = std::function<void(const QString& text)>;
    void setSlowReadNotice(Notice notice) { m_slowReadNotice = std::move(notice); }
    // Called with the reason when a read finds that no private copy can be made.
    void copiesUnavailable(const QString& reason);

    void open();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // The path of a table's data file: an existing file whose name matches without
    // regard to case, or the canonical name when there is none.
    QString dataFilePath(const QString& tableName) const;
    bool tableExists(const QString& tableName) const;
    // Creates the table's file, its indexes and its description. Refuses a table
    // whose data file exists under any case of its name.
    void createTable(const TableDef& def, const QByteArray& password = {});
    // Deletes the table's data file and its journal; the table must not be in use.
    void dropTable(const QString& tableName);
    TableDef tableDef(const QString& tableName);

    // What becomes of the read of the stored description of a table attached anew:
    // ended at once, or kept for the first rows, which an opener then reads in the
    // same read of the file (one read instead of two); it ends with
    // AttachedTable::endOpeningRead. Kept, it holds the file's read lock: the opener
    // must end it before anything else runs.
    enum class DescriptionRead { End, KeepForFirstRows };
    TableHandle acquireTable(const QString& tableName, bool exclusive,
                             DescriptionRead descriptionRead = DescriptionRead::End);
    bool isAttached(const QString& tableName) const;

    // Explicit transaction across any number of tables. It begins by taking the data
    // folder's write lock (see WriteLock), waiting for it within the busy timeout, so
    // that a transaction that checks and then writes cannot be overtaken between the
    // two and writers queue instead of waiting on each other; a wait that runs out is
    // RecordLocked. The lock is held until the commit or rollback.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Runs one statement with bound values (":name"). The tables it names are
    // attached for the time of the call; a statement that writes runs in a write
    // transaction of its own unless one is running. Returns the number of rows changed.
    int execute(const QString& sql, const QVariantMap& params = {});
    // Tables named after FROM, JOIN, INTO and UPDATE that exist in the folder.
    QList<TableHandle> acquireTablesOf(const QString& sql);

    // Why the table's file is not that table, whole and sound: empty when it opens
    // (encrypted ones with a password given), describes the table of that name and
    // passes the engine's integrity check; else the problem, in the engine's words.
    QString checkTable(const QString& tableName);

    // Integrity check and rebuild. The table must not be in use. A file that cannot be
    // read whole is reported with TableDamaged and left as it was.
    enum class RepairOutcome { Sound, Rebuilt };
    using ProgressCallback = std::function<void(const QString& step, int percent)>;
    RepairOutcome repairTable(const QString& tableName, const ProgressCallback& progress = {});
    // Test seam: called with a name for each step of a rebuild's file work once it is
    // done, so that a test can stop the process between two of them.
    static void setRepairStepHook(std::function<void(const QString& step)> hook);
    // Test seam: called with a name and a path at steps of a read where another
    // program may change the files ("attaching" a table file after its look at the
    // folder, "copied" a private copy before it is opened), so that a test can do so.
    using ReadStepHook = std::function<void(const QString& step, const QString& path)>;
    static void setReadStepHook(ReadStepHook hook);
    static void readStepDone(const QString& step, const QString& path);

    // Cached prepared statement; use through Statement::Run.
    Statement& prepare(const QString& sql);
    // The same for a caller that runs one text over and over: the statement found
    // last time is kept in `slot` and used again without looking its text up, as long
    // as the connection has finalized none of its statements since.
    struct PreparedSlot {
        Statement* statement = nullptr;
        quint64 generation = 0;
    };
    Statement& prepare(const QString& sql, PreparedSlot& slot);
    sqlite3* handle() const { return m_db; }
    // The private copies that snapshots of this connection's tables read.
    SnapshotCopies& snapshotCopies();
    qint64 lastInsertRowId() const;
    int changes() const;

private:
    friend class AttachedTable;
    friend class TransactionScope;
    void requireOpen() const;
    void settleFileReplacement(bool clearAbandoned);
    QString integrityProblem(const AttachedTable& table);
    QString canonicalDataFilePath(const QString& tableName) const;  // "NAME.DAT" in the folder
    // The names of a table's canonical data file and of its lock file, worked out
    // once per folder: every opening of the table looks at both.
    struct TableFileNames {
        QString dataFile;        // canonicalDataFilePath
        QByteArray encodedDataFile;
        QByteArray encodedLockFile;
    };
    const TableFileNames& tableFileNames(const QString& tableName) const;
    void detach(AttachedTable& table);
    void attachFile(const QString& path, const QString& alias, const QByteArray& key);
    // Returns true when the file took one of the passwords.
    bool attachWithPasswords(const QString& path, const QString& alias);
    void execPlain(const QString& sql);
    void clearStatementCache();
    QString uniqueAlias(const QString& base) const;
    // The statement texts that attach a table file under an alias, set it up, read
    // its description and detach it: the same alias comes back at every opening.
    struct AliasTexts {
        QString attach;  // ?1 the path, ?2 the key
        QString setUp;
        QString description;
        QByteArray detach;
    };
    const AliasTexts& aliasTexts(const QString& alias);
    void detachPending();
    void beginWrite();
    void endWrite();
    static int waitWhileBusy(void* database, int count);

    // A file cannot leave the connection while a transaction runs: tables let go
    // during one stay attached (and locked) until it ends.
    struct PendingDetach {
        QString alias;
        TableDef def;
        QString columnList;
        QString path;
        TableLock lock;
        bool encrypted = false;
        QString fileIdentity;
    };

    sqlite3* m_db = nullptr;
    QString m_name;
    QString m_directory;
    QByteArray m_encodedDirectory;         // as the file system takes it
    QByteArray m_replacementJournalName;   // see os::replacementJournalName
    mutable QHash<QString, TableFileNames> m_tableFileNames;  // by table name as given
    QHash<QString, AliasTexts> m_aliasTexts;
    QList<QByteArray> m_passwords;
    int m_busyTimeout = 15000;
    int m_directReadLimit = 20;
    Notice m_slowReadNotice;
    bool m_slowReadsTold = false;
    std::unique_ptr<SnapshotCopies> m_snapshotCopies;
    QHash<QString, std::weak_ptr<AttachedTable>> m_attached;  // by lower-case table name
    std::map<QString, PendingDetach> m_pendingDetach;          // likewise
    QHash<QString, Statement*> m_statements;
    QList<Statement*> m_statementOrder;
    quint64 m_statementGeneration = 1;  // counts the finalizations of the cache
    struct Description {
        TableDef def;
        QString columnList;
    };
    QHash<QByteArray, Description> m_descriptions;  // parsed table descriptions, by their stored text
    QHash<QString, QStringList> m_tablesNamed;  // the tables each statement text names
    // Held from a write transaction's beginning to its end; also let go when the
    // engine itself ended the transaction (an I/O error rolls back on its own).
    mutable WriteLock m_writeLock;
    qint64 m_busySince = 0;  // when the current wait for a lock began, ms of a steady clock
};

// Begins a transaction unless one is running; rolls back on scope exit unless committed.
class TransactionScope {
public:
    explicit TransactionScope(Database& database);
    ~TransactionScope();
    void commit();

private:
    Database& m_database;
    bool m_own = false;
    bool m_done = false;
};

}  // namespace engine
