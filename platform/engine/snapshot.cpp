#include "platform/engine/snapshot.h"

#include <sqlcipher/sqlite3.h>


#include "platform/engine/copy_folder.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/snapshot_copies.h"
#include "platform/engine/sql_text.h"
#include "platform/engine/statement.h"

namespace engine {

namespace {

// A statement that reads every one of the tables' files: while it stands on its
// first row, the connection holds a read of them all, taken at one moment.
QString readOfAll(const QList<TableHandle>& tables)
{
    QStringList counts;
    for (const auto& table : tables)
        counts << QStringLiteral("(SELECT count(*) FROM %1.sqlite_master)").arg(quoteIdentifier(table->alias()));
    return QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + "));
}

}  // namespace

Snapshot::Snapshot(Database& database, const QList<TableHandle>& tables) : m_database(&database)
{
    // Only the reading thread uses the private connection: no mutex around each call.
    const int rc = sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EngineError(IoError, QStringLiteral("A private connection cannot be opened: %1")
                                       .arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // A sort of decrypted rows never goes to a file, whatever the library was built with.
        exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        for (const auto& table : tables)
            if (table->encrypted()) attach(QStringLiteral(":memory:"), table->alias());
        for (const auto& table : tables)
            if (!table->encrypted()) database.snapshotCopies().prepare(database.handle(), *table);
        if (!tables.isEmpty()) {
            // The files' reads are taken (waiting, with none held, while a commit runs)
            // and let go again as soon as the pages are copied and the copies opened:
            // once open, a copy removed from outside is still read whole.
            Statement::Run hold(database.prepare(readOfAll(tables)));
            if (!hold.step()) throw EngineError(SqlError, QStringLiteral("The tables cannot be read"));
            for (const auto& table : tables) {
                if (table->encrypted()) copyEncrypted(database, *table);
                else attachCopy(database, *table);
            }
        }
        exec(QStringLiteral("PRAGMA query_only = 1"));
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        releaseCopies();
        throw;
    }
}

Snapshot::~Snapshot()
{
    sqlite3_close(m_db);
    releaseCopies();
}

void Snapshot::attachCopy(Database& database, const AttachedTable& table)
{
    SnapshotCopies& copies = database.snapshotCopies();
    for (int attempt = 1;; ++attempt) {
        const QString path = copies.refresh(database.handle(), table);
        Database::readStepDone(QStringLiteral("copied"), path);
        try {
            attach(path, table.alias());
            if (attachedWhole(table.alias(), copies.writtenSize(path))) {
                copies.hold(path);
                m_copies << path;
                return;
            }
            detach(table.alias());
        } catch (const EngineError&) {
            // The folder went between the copy and its opening.
        }
        copies.discard(path);
        if (attempt == 2)
            throw EngineError(IoError, QStringLiteral("The private copy of table %1 was removed or cut short in %2 "
                                                      "as it was made")
                                           .arg(table.def().name, CopyFolder::temporaryFolder()));
    }
}

bool Snapshot::attachedWhole(const QString& alias, qint64 writtenSize) const
{
    sqlite3_file* file = attachedFile(m_db, alias);
    sqlite3_int64 size = -1;
    return file && file->pMethods->xFileSize(file, &size) == SQLITE_OK && size == writtenSize;
}

void Snapshot::detach(const QString& alias)
{
    Statement statement(m_db, QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(alias)));
    Statement::Run run(statement);
    run.execute();
}

void Snapshot::releaseCopies()
{
    for (const QString& path : std::as_const(m_copies)) m_database->snapshotCopies().release(path);
    m_copies.clear();
}

void Snapshot::exec(const QString& sql)
{
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throwSqliteError(m_db, sqlite3_extended_errcode(m_db), sql.section(' ', 0, 1));
}

void Snapshot::attach(const QString& path, const QString& alias)
{
    Statement statement(m_db, QStringLiteral("ATTACH DATABASE ?1 AS %1 KEY ''").arg(quoteIdentifier(alias)));
    Statement::Run run(statement);
    run.bind(1, path);
    run.execute();
}

void Snapshot::copyEncrypted(Database& database, const AttachedTable& table)
{
    // The source's pages come decrypted from its page cache into a plain database in
    // this process's memory.
    const QByteArray schema = table.alias().toUtf8();
    sqlite3_backup* backup = sqlite3_backup_init(m_db, schema.constData(), database.handle(), schema.constData());
    if (!backup) throwSqliteError(m_db, sqlite3_extended_errcode(m_db), QStringLiteral("copy %1").arg(table.def().name));
    sqlite3_backup_step(backup, -1);
    const int rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK) throwSqliteError(m_db, rc, QStringLiteral("copy %1").arg(table.def().name));
}

}  // namespace engine
