#pragma once

// The plain SQLite side of each comparison: what a program without the table
// layer would write for the same work. Only what the timings need.

#include <sqlcipher/sqlite3.h>

#include <string>
#include <vector>

namespace bench {

// One column as a plain program copies it out of a result row.
struct Cell {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};
using CellRow = std::vector<Cell>;  // rowid first, then the table's columns

[[noreturn]] void failSqlite(sqlite3* db, const std::string& what);

class DirectStatement {
public:
    DirectStatement(sqlite3* db, const std::string& sql);
    ~DirectStatement();
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    void bindText(int position, const std::string& utf8);  // the text must outlive the step
    void bindReal(int position, double value);
    void bindInteger(int position, sqlite3_int64 value);
    void bindNull(int position);
    void bindCell(int position, const Cell& cell);
    bool step();   // true while a row is available; throws on errors
    void reset();  // reset and clear the bindings
    void readRow(CellRow& row) const;  // every result column, reusing the row's buffers

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A connection laid out like the engine's: a small anchor file as the main
// database in the data folder, rollback journal, synchronous FULL.
class DirectConnection {
public:
    explicit DirectConnection(const std::string& folder);
    ~DirectConnection();
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    sqlite3* handle() const { return m_db; }
    void exec(const std::string& sql);
    // Attaches a table file unencrypted (KEY '') with the engine's durability settings.
    void attach(const std::string& path, const std::string& alias);
    void detach(const std::string& alias);

private:
    sqlite3* m_db = nullptr;
};

std::string quoted(const std::string& identifier);

}  // namespace bench
