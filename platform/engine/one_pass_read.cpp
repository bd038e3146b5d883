#include "platform/engine/one_pass_read.h"

#include <sqlcipher/sqlite3.h>

#include "platform/engine/database.h"
#include "platform/engine/result_reading.h"
#include "platform/engine/stored_text.h"

namespace engine {

namespace {

sqlite3_stmt* stmtOf(void* statement)
{
    return static_cast<sqlite3_stmt*>(statement);
}

}  // namespace

// Runs the statement of a one-pass read; the rows it hands out read the live statement.
class OnePassReader {
public:
    static qint64 run(Database& database, const QString& sql, const QVariantMap& params,
                      const ResultRowHandler& handler)
    {
        const auto tables = database.acquireTablesOf(sql);
        Statement::Run run(database.prepare(sql));
        run.bindNamed(params);
        const ResultColumns columns = describeColumns(run, tables);
        const ResultRow row(columns, run.handle());
        qint64 count = 0;
        while (run.step()) {
            ++count;
            if (!handler(row)) break;
        }
        return count;  // leaving the scope resets the statement: its read locks go
    }
};

QVariant ResultRow::storedValue(int column) const
{
    sqlite3_stmt* stmt = stmtOf(m_statement);
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return QVariant(storedText(text, sqlite3_column_bytes(stmt, column)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
        }
        default:
            return {};
    }
}

QVariant ResultRow::value(int column) const
{
    if (!m_columns->isTableField(column)) return storedValue(column);
    return m_columns->fieldValue(column, storedValue(column));
}

QVariant ResultRow::value(const QString& column) const
{
    return value(m_columns->require(column));
}

bool ResultRow::isNull(int column) const
{
    return sqlite3_column_type(stmtOf(m_statement), column) == SQLITE_NULL;
}

QString ResultRow::text(int column) const
{
    // A text as the file holds it, for a text or computed column, goes straight to the
    // string: the callers of big reads ask for every text of every row.
    sqlite3_stmt* stmt = stmtOf(m_statement);
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL) return {};
    const FieldType fieldType = m_columns->def(column).type;
    if (type == SQLITE_TEXT &&
        (!m_columns->isTableField(column) || fieldType == FieldType::String || fieldType == FieldType::Memo)) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return storedText(text, sqlite3_column_bytes(stmt, column));
    }
    return value(column).toString();
}

qint64 ResultRow::integer(int column) const
{
    return sqlite3_column_int64(stmtOf(m_statement), column);
}

double ResultRow::number(int column) const
{
    return sqlite3_column_double(stmtOf(m_statement), column);
}

bool ResultRow::flag(int column) const
{
    return sqlite3_column_int64(stmtOf(m_statement), column) != 0;
}

qint64 readEach(Database& database, const QString& sql, const QVariantMap& params, const ResultRowHandler& handler)
{
    return OnePassReader::run(database, sql, params, handler);
}

ResultStore readAll(Database& database, const QString& sql, const QVariantMap& params)
{
    ResultStore store;
    {
        const auto tables = database.acquireTablesOf(sql);
        Statement::Run run(database.prepare(sql));
        run.bindNamed(params);
        store.setColumns(describeColumns(run, tables));
        collectRows(run, store);
    }  // the statement is reset here: its read locks go before the store is worked on
    typeComputedColumns(store);
    store.squeeze();
    return store;
}

}  // namespace engine
