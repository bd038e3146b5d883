#include "platform/engine/snapshot.h"

#include <sqlcipher/sqlite3.h>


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

Snapshot::Snapshot(Database& database, const QList<TableHandle>& tables)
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
        for (const auto& table : tables)
            if (table->encrypted()) attach(QStringLiteral(":memory:"), table->alias());
        for (const auto& table : tables)
            if (!table->encrypted()) database.snapshotCopies().prepare(database.handle(), *table);
        QStringList copies;
        if (!tables.isEmpty()) {
            // The files' reads are taken (waiting, with none held, while a commit runs)
            // and let go again as soon as the pages are copied.
            Statement::Run hold(database.prepare(readOfAll(tables)));
            if (!hold.step()) throw EngineError(SqlError, QStringLiteral("The tables cannot be read"));
            for (const auto& table : tables) {
                if (table->encrypted()) copyEncrypted(database, *table);
                else copies << database.snapshotCopies().refresh(database.handle(), *table);
            }
        }
        int next = 0;
        for (const auto& table : tables)
            if (!table->encrypted()) attach(copies[next++], table->alias());
        exec(QStringLiteral("PRAGMA query_only = 1"));
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

Snapshot::~Snapshot()
{
    sqlite3_close(m_db);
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
