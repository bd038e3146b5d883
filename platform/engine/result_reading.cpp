/*
 * Reads a whole statement result into a ResultStore. readStore first tries a direct read on the
 * database connection, stopped by DirectReadTimer once the direct read limit passes. When that
 * runs out, the same statement runs on a Snapshot of the tables. When no snapshot can be made or
 * prepared on, it falls back to a direct read with no limit. Each path then types the computed
 * columns from their values and squeezes the store.
 */
#include "platform/engine/result_reading.h"

#include <sqlcipher/sqlite3.h>

#include <QDeadlineTimer>

#include "platform/engine/engine_error.h"
#include "platform/engine/snapshot.h"

namespace engine {

ResultColumns describeColumns(const Statement::Run& run, const QList<TableHandle>& tables)
{
    ResultColumns columns;
    for (int c = 0; c < run.columnCount(); ++c) {
        const QString originTable = run.originTable(c);
        const QString originColumn = run.originColumn(c);
        FieldDef def;
        def.name = run.columnName(c);
        // A computed column starts as Float; typeComputedColumns may retype it from its values
        // once the rows are read.
        def.type = FieldType::Float;
        bool fromTable = false;
        if (!originTable.isEmpty()) {
            for (const auto& table : tables) {
                // The first held table whose name matches, ignoring case, and that has the origin
                // field supplies the definition.
                if (table->def().name.compare(originTable, Qt::CaseInsensitive) != 0) continue;
                const int i = table->def().fieldIndex(originColumn);
                if (i < 0) continue;
                def = table->def().fields[i];
                def.name = run.columnName(c);
                // The column keeps its result name, and the table's required flag is cleared in
                // the copied definition.
                def.required = false;
                fromTable = true;
                break;
            }
        }
        columns.add(def, fromTable);
    }
    return columns;
}

void collectRows(Statement::Run& run, ResultStore& store)
{
    sqlite3_stmt* stmt = run.handle();
    const int columns = store.columnCount();
    while (run.step()) {
        store.beginRow();
        for (int c = 0; c < columns; ++c) {
            // Each value is copied by its SQLite storage class, so the store holds what the file
            // holds, with no conversion.
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    store.addInteger(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    store.addReal(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    store.addText(text, sqlite3_column_bytes(stmt, c));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                    store.addBlob(data, sqlite3_column_bytes(stmt, c));
                    break;
                }
                default:
                    store.addNull();
                    break;
            }
        }
    }
}

namespace {

constexpr int kStepsBetweenChecks = 1000;  // virtual machine steps: some tens of microseconds

// Stops the connection's statement once the time runs out (SQLITE_INTERRUPT).
class DirectReadTimer {
public:
    DirectReadTimer(sqlite3* db, int milliseconds) : m_db(db), m_deadline(milliseconds)
    {
        // SQLite calls check about every kStepsBetweenChecks virtual machine steps while the
        // connection runs a statement.
        sqlite3_progress_handler(m_db, kStepsBetweenChecks, &DirectReadTimer::check, this);
    }
    ~DirectReadTimer() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
    DirectReadTimer(const DirectReadTimer&) = delete;
    DirectReadTimer& operator=(const DirectReadTimer&) = delete;
    bool ranOut() const { return m_ranOut; }

private:
    static int check(void* timer)
    {
        auto* self = static_cast<DirectReadTimer*>(timer);
        if (self->m_deadline.hasExpired()) self->m_ranOut = true;
        // A nonzero return makes SQLite interrupt the running statement; once the time has run
        // out, every later check keeps returning 1.
        return self->m_ranOut ? 1 : 0;
    }
    sqlite3* m_db;
    QDeadlineTimer m_deadline;
    bool m_ranOut = false;
};

void finish(ResultStore& store)
{
    typeComputedColumns(store);
    store.squeeze();
}

}  // namespace

std::optional<ResultStore> readDirectly(Database& database, const QString& sql, const QVariantMap& params,
                                        const QList<TableHandle>& tables, bool withinLimit)
{
    Statement& statement = database.prepare(sql);
    // The limit applies only to a read-only statement outside a transaction; any other statement
    // reads to its end.
    const bool limited = withinLimit && !database.inTransaction() && statement.readOnly();
    // A limit of zero or less gives up at once, so the read goes straight to a snapshot.
    if (limited && database.directReadLimit() <= 0) return std::nullopt;
    std::optional<DirectReadTimer> timer;
    if (limited) timer.emplace(database.handle(), database.directReadLimit());
    ResultStore store;
    try {
        Statement::Run run(statement);
        run.bindNamed(params);
        store.setColumns(describeColumns(run, tables));
        collectRows(run, store);
    } catch (const EngineError&) {
        // Only an error caused by the timer is turned into "no result"; any other error goes on to
        // the caller.
        if (timer && timer->ranOut()) return std::nullopt;
        throw;
    }  // the statement is reset here: its read locks go before the store is worked on
    return store;
}

ResultStore readStore(Database& database, const QString& sql, const QVariantMap& params,
                      const QList<TableHandle>& tables)
{
    std::optional<ResultStore> direct = readDirectly(database, sql, params, tables);
    if (direct) {
        finish(*direct);
        return std::move(*direct);
    }
    const std::unique_ptr<Snapshot> snapshot = trySnapshot(database, tables);
    const std::unique_ptr<Statement> statement = prepareOn(snapshot.get(), sql);
    // There is no snapshot, or the statement cannot be prepared on it, so the rows are read whole
    // from the database.
    if (!statement) {
        // With withinLimit false, readDirectly either returns a store or throws.
        ResultStore all = *readDirectly(database, sql, params, tables, false);
        finish(all);
        return all;
    }
    ResultStore store;
    {
        Statement::Run run(*statement);
        run.bindNamed(params);
        store.setColumns(describeColumns(run, tables));
        collectRows(run, store);
    }
    finish(store);
    return store;
}

std::unique_ptr<Snapshot> trySnapshot(Database& database, const QList<TableHandle>& tables)
{
    try {
        return std::make_unique<Snapshot>(database, tables);
    } catch (const EngineError& e) {
        // Only IoError falls back to a direct read; any other failure goes on to the caller.
        if (e.code() != IoError) throw;
        database.copiesUnavailable(e.message());  // nothing is held in the folder now
        return nullptr;
    }
}

std::unique_ptr<Statement> prepareOn(const Snapshot* snapshot, const QString& sql)
{
    if (!snapshot) return nullptr;
    try {
        return std::make_unique<Statement>(snapshot->handle(), sql);
    } catch (const EngineError&) {
        return nullptr;
    }
}

void typeComputedColumns(ResultStore& store)
{
    ResultColumns& columns = store.mutableColumns();
    for (int c = 0; c < columns.count(); ++c) {
        if (columns.isTableField(c)) continue;
        for (int row = 0; row < store.rowCount(); ++row) {
            const QVariant v = store.storedValue(row, c);
            // The first non-NULL value decides the type. A real value leaves Float as it is, and a
            // column holding only NULL stays Float.
            if (!v.isValid() || v.isNull()) continue;
            if (v.typeId() == QMetaType::QString) columns.setComputedType(c, FieldType::Memo);
            else if (v.typeId() == QMetaType::QByteArray) columns.setComputedType(c, FieldType::Blob);
            else if (v.typeId() == QMetaType::LongLong) columns.setComputedType(c, FieldType::Integer);
            break;
        }
    }
}

}  // namespace engine
