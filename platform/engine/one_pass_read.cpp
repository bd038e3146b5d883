/*
 * Hands query results one row at a time to a handler, taking them either from rows read whole
 * beforehand or from the live SQLite statement. ResultRow serves both cases: with m_store set it
 * reads the stored rows, otherwise the current row of m_statement, so a row from a running
 * statement holds only until the next step. readEach goes through OnePassReader::run, and readAll
 * reads every row into a ResultStore.
 */
#include "platform/engine/one_pass_read.h"

#include <sqlcipher/sqlite3.h>

#include "platform/engine/database.h"
#include "platform/engine/result_reading.h"
#include "platform/engine/stored_text.h"
#include "platform/engine/snapshot.h"

namespace engine {

namespace {

sqlite3_stmt* stmtOf(void* statement)
{
    // ResultRow keeps the statement untyped; each reader casts it back here.
    return static_cast<sqlite3_stmt*>(statement);
}

}  // namespace

// Runs the statement of a one-pass read; the rows it hands out read the live statement.
class OnePassReader {
public:
    static qint64 run(Database& database, const QString& sql, const QVariantMap& params,
                      const ResultRowHandler& handler)
    {
        // The tables the SQL reads are acquired before any read and held in tables while this
        // runs, and are passed on to the reads and column descriptions.
        const auto tables = database.acquireTablesOf(sql);
        // Inside a transaction the rows come straight from the files, as they are read.
        const bool outside = !database.inTransaction();
        if (outside) {
            // When readDirectly returns rows, they are handed out from memory.
            if (const std::optional<ResultStore> rows = readDirectly(database, sql, params, tables))
                return handStored(*rows, handler);
        }
        // Otherwise a snapshot of the tables is tried, again only outside a transaction, and the
        // statement is prepared on it; own stays empty when no statement was prepared that way.
        const std::unique_ptr<Snapshot> snapshot = outside ? trySnapshot(database, tables) : nullptr;
        const std::unique_ptr<Statement> own = prepareOn(snapshot.get(), sql);
        // Without a copy the rows are read whole first, as a read within the limit is:
        // the caller's work on them must not keep other workstations waiting.
        if (outside && !own) return handStored(*readDirectly(database, sql, params, tables, false), handler);
        // Rows are stepped live within a transaction or on the snapshot's statement; own lives
        // through the whole loop.
        Statement::Run run(own ? *own : database.prepare(sql));
        run.bindNamed(params);
        const ResultColumns columns = describeColumns(run, tables);
        // A single ResultRow is reused for every step, and it reads whatever row the statement is
        // on.
        const ResultRow row(columns, run.handle());
        qint64 count = 0;
        while (run.step()) {
            ++count;
            // count includes the row at which the handler stopped, so stopping on the third row
            // returns 3.
            if (!handler(row)) break;
        }
        return count;
    }

private:
    // Hands the rows read before, with nothing held in the folder.
    static qint64 handStored(const ResultStore& rows, const ResultRowHandler& handler)
    {
        // row.m_row indexes the store. A handler that stops at index 2 gives 3, matching the live
        // count.
        ResultRow row(rows);
        for (row.m_row = 0; row.m_row < rows.rowCount(); ++row.m_row)
            if (!handler(row)) return row.m_row + 1;
        return rows.rowCount();
    }
};

QVariant ResultRow::storedValue(int column) const
{
    if (m_store) return m_store->storedValue(m_row, column);
    sqlite3_stmt* stmt = stmtOf(m_statement);
    // Follows the storage class of this row's value, not a declared column type, so one column can
    // give different types on different rows.
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            // The text is decoded by storedText using the byte count, not a terminating NUL.
            return QVariant(storedText(text, sqlite3_column_bytes(stmt, column)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
        }
        default:
            // SQLITE_NULL gives an invalid QVariant, the form fields use for NULL.
            return {};
    }
}

QVariant ResultRow::value(int column) const
{
    // Computed columns are returned as stored; table fields are converted by the column
    // description into their field's form.
    if (!m_columns->isTableField(column)) return storedValue(column);
    return m_columns->fieldValue(column, storedValue(column));
}

QVariant ResultRow::value(const QString& column) const
{
    return value(m_columns->require(column));
}

QByteArrayView ResultRow::storedBytes(int column, int* type) const
{
    if (m_store) {
        if (type) *type = m_store->storedType(m_row, column);
        // type receives the storage class only when the caller passes a pointer.
        return m_store->storedBytes(m_row, column);
    }
    sqlite3_stmt* stmt = stmtOf(m_statement);
    const int storage = sqlite3_column_type(stmt, column);
    if (type) *type = storage;
    switch (storage) {
        case SQLITE_TEXT:
            // The view points into SQLite's own buffer and holds only until the statement steps or
            // the column is read in another form.
            return {reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                    qsizetype(sqlite3_column_bytes(stmt, column))};
        case SQLITE_BLOB:
            return {static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                    qsizetype(sqlite3_column_bytes(stmt, column))};
        default:
            return {};
    }
}

bool ResultRow::isNull(int column) const
{
    if (m_store) return m_store->isNull(m_row, column);
    return sqlite3_column_type(stmtOf(m_statement), column) == SQLITE_NULL;
}

QString ResultRow::text(int column) const
{
    // A text as the file holds it, for a text or computed column, goes straight to the
    // string: the callers of big reads ask for every text of every row.
    if (m_store) {
        const QVariant stored = m_store->storedValue(m_row, column);
        const FieldType type = m_columns->def(column).type;
        // A stored text of a text or computed column is returned as it is. Other fields go through
        // value() to get their field's form, and NULL gives an empty string.
        if (stored.typeId() == QMetaType::QString &&
            (!m_columns->isTableField(column) || type == FieldType::String || type == FieldType::Memo))
            return stored.toString();
        return stored.isValid() ? value(column).toString() : QString();
    }
    sqlite3_stmt* stmt = stmtOf(m_statement);
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL) return {};
    const FieldType fieldType = m_columns->def(column).type;
    // The same rule for the live statement: text bytes are decoded directly, and other values go
    // through value().
    if (type == SQLITE_TEXT &&
        (!m_columns->isTableField(column) || fieldType == FieldType::String || fieldType == FieldType::Memo)) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return storedText(text, sqlite3_column_bytes(stmt, column));
    }
    return value(column).toString();
}

qint64 ResultRow::integer(int column) const
{
    if (m_store) return m_store->integer(m_row, column);
    // The store's or SQLite's own conversion is used; SQLite gives 0 for NULL.
    return sqlite3_column_int64(stmtOf(m_statement), column);
}

double ResultRow::number(int column) const
{
    if (m_store) return m_store->number(m_row, column);
    return sqlite3_column_double(stmtOf(m_statement), column);
}

bool ResultRow::flag(int column) const
{
    if (m_store) return m_store->flag(m_row, column);
    // Any non-zero integer is true, and NULL reads as false.
    return sqlite3_column_int64(stmtOf(m_statement), column) != 0;
}

qint64 readEach(Database& database, const QString& sql, const QVariantMap& params, const ResultRowHandler& handler)
{
    return OnePassReader::run(database, sql, params, handler);
}

ResultStore readAll(Database& database, const QString& sql, const QVariantMap& params)
{
    // Unlike readEach, every row is read into memory while the tables are held.
    const auto tables = database.acquireTablesOf(sql);
    return readStore(database, sql, params, tables);
}

}  // namespace engine
