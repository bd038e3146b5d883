/*
 * Holds the plain SQLite helpers the benchmarks measure against. DirectConnection opens an anchor
 * file as the main database and attaches table files under quoted aliases. DirectStatement wraps
 * one prepared statement: bind, step, read the row into Cells, then reset before binding again.
 * Each failure becomes a std::runtime_error carrying SQLite's message, so a benchmark stops at the
 * first bad call instead of timing a half-done operation.
 */
#include "direct_sqlite.h"

#include <stdexcept>

namespace bench {

void failSqlite(sqlite3* db, const std::string& what)
{
    // A null handle gets "no connection" in place of sqlite3_errmsg, which needs a connection to
    // read from.
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// Doubles each embedded double quote and wraps the result, so a"b becomes "a""b" and any alias or
// column name is taken as one identifier.
std::string quoted(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

DirectStatement::DirectStatement(sqlite3* db, const std::string& sql) : m_db(db)
{
    // The full byte length is passed, so SQLite need not search for the terminator.
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        // Finalizing before the throw is needed because the destructor never runs for a
        // constructor that throws; finalizing a null statement does nothing.
        sqlite3_finalize(m_stmt);
        failSqlite(db, "prepare " + sql);
    }
}

DirectStatement::~DirectStatement()
{
    sqlite3_finalize(m_stmt);
}

void DirectStatement::bindText(int position, const std::string& utf8)
{
    // SQLITE_STATIC means SQLite keeps the pointer rather than a copy, which saves a copy on every
    // call.
    sqlite3_bind_text(m_stmt, position, utf8.data(), int(utf8.size()), SQLITE_STATIC);
}

void DirectStatement::bindReal(int position, double value)
{
    sqlite3_bind_double(m_stmt, position, value);
}

void DirectStatement::bindInteger(int position, sqlite3_int64 value)
{
    sqlite3_bind_int64(m_stmt, position, value);
}

void DirectStatement::bindNull(int position)
{
    sqlite3_bind_null(m_stmt, position);
}

// Picks the bind call from the type the Cell was read with. Blobs travel in the text string, and
// NULL or any unknown type binds NULL, so a row from readRow can be bound back column for column.
void DirectStatement::bindCell(int position, const Cell& cell)
{
    switch (cell.type) {
        case SQLITE_INTEGER:
            bindInteger(position, cell.integer);
            break;
        case SQLITE_FLOAT:
            bindReal(position, cell.real);
            break;
        case SQLITE_TEXT:
            bindText(position, cell.text);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(m_stmt, position, cell.text.data(), int(cell.text.size()), SQLITE_STATIC);
            break;
        default:
            bindNull(position);
            break;
    }
}

bool DirectStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    // Any code other than a row or done, such as SQLITE_BUSY after the busy timeout, throws with
    // the statement's SQL text.
    if (rc == SQLITE_DONE) return false;
    failSqlite(m_db, std::string("step ") + sqlite3_sql(m_stmt));
}

void DirectStatement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing the bindings as well means a parameter left unbound on the next run is NULL, not
    // the value of the previous run.
    sqlite3_clear_bindings(m_stmt);
}

void DirectStatement::readRow(CellRow& row) const
{
    const int columns = sqlite3_column_count(m_stmt);
    // Resizing keeps the existing Cells, so their text buffers are reused from row to row.
    row.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        Cell& cell = row[size_t(c)];
        cell.type = sqlite3_column_type(m_stmt, c);
        switch (cell.type) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(m_stmt, c);
                break;
            case SQLITE_FLOAT:
                cell.real = sqlite3_column_double(m_stmt, c);
                break;
            case SQLITE_TEXT:
                cell.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c)),
                                 size_t(sqlite3_column_bytes(m_stmt, c)));
                break;
            case SQLITE_BLOB:
                cell.text.assign(static_cast<const char*>(sqlite3_column_blob(m_stmt, c)),
                                 size_t(sqlite3_column_bytes(m_stmt, c)));
                break;
            // For NULL only the type changes; the Cell's old integer, real and text stay behind,
            // so readers must check type first.
            default:
                break;
        }
    }
}

DirectConnection::DirectConnection(const std::string& folder)
{
    const std::string anchor = folder + "/.bench-direct.db";
    // The anchor is created when missing and serves only as the main database the tables are
    // attached to.
    if (sqlite3_open_v2(anchor.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 usually returns a handle even when it fails, which must be closed; a
        // null handle there means the allocation itself failed.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("open " + anchor + ": " + message);
    }
    // Waits up to 15 seconds on a locked file before a statement returns SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 15000);
    exec("PRAGMA main.journal_mode = DELETE");
    exec("PRAGMA main.synchronous = FULL");
}

DirectConnection::~DirectConnection()
{
    // sqlite3_close_v2 defers the actual close until statements still open on the handle are
    // finalized.
    sqlite3_close_v2(m_db);
}

void DirectConnection::exec(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(sql + ": " + message);
    }
}

void DirectConnection::attach(const std::string& path, const std::string& alias)
{
    // Builds a SQL string literal by doubling single quotes, so a path like O'Brien becomes
    // 'O''Brien'.
    std::string literal = "'";
    for (char c : path) {
        if (c == '\'') literal += '\'';
        literal += c;
    }
    literal += '\'';
    exec("ATTACH DATABASE " + literal + " AS " + quoted(alias) + " KEY ''");
    exec("PRAGMA " + quoted(alias) + ".journal_mode = DELETE");
    exec("PRAGMA " + quoted(alias) + ".synchronous = FULL");
}

void DirectConnection::detach(const std::string& alias)
{
    exec("DETACH DATABASE " + quoted(alias));
}

}  // namespace bench
