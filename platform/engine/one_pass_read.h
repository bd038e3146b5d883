#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

#include "platform/engine/result_columns.h"
#include "platform/engine/result_store.h"

namespace engine {

class Database;

// One row of a one-pass read, handed to the caller's callback. It reads the
// statement's current row directly (or a row of a short result already read) and is
// valid only during the call.
class ResultRow {
public:
    const ResultColumns& columns() const { return *m_columns; }
    int columnCount() const { return m_columns->count(); }
    int columnIndex(const QString& name) const { return m_columns->indexOf(name); }  // -1 when absent

    // The value as the column's field gives it (see ResultColumns::fieldValue); a
    // computed column gives what it holds (qint64, double, QString, QByteArray).
    QVariant value(int column) const;
    QVariant value(const QString& column) const;  // throws FieldNotFound
    bool isNull(int column) const;
    QString text(int column) const;    // empty for NULL
    qint64 integer(int column) const;  // 0 for NULL
    double number(int column) const;   // 0 for NULL; date-times as day counts
    bool flag(int column) const;       // false for NULL
    QVariant storedValue(int column) const;  // as the file holds it

    // For a text or blob, its bytes as the file holds them (UTF-8 for a text), valid
    // only during the call; empty for other values. `type`, when given, receives the
    // value's storage class (SQLITE_INTEGER, _FLOAT, _TEXT, _BLOB or _NULL). For keys
    // compared and hashed without making a string of every value of every row.
    QByteArrayView storedBytes(int column, int* type = nullptr) const;

private:
    friend class OnePassReader;
    ResultRow(const ResultColumns& columns, void* statement) : m_columns(&columns), m_statement(statement) {}
    explicit ResultRow(const ResultStore& store) : m_columns(&store.columns()), m_store(&store) {}
    const ResultColumns* m_columns;
    void* m_statement = nullptr;  // the running sqlite3_stmt, or
    const ResultStore* m_store = nullptr;  // the rows read
    int m_row = 0;                         // and the one handed now
};

// The caller's handler of each row; returning false ends the read early.
using ResultRowHandler = std::function<bool(const ResultRow& row)>;

// One-pass reads for big results (reports, export, archive selection). The statement
// runs once with its ":name" values bound, stepped straight through: the rows come
// from one committed state of every table it reads. The tables it names are attached
// for the call. Outside an explicit transaction a read that takes longer than the
// database's direct read limit runs on a snapshot of its tables (see Snapshot), so
// that other workstations' commits wait at most for the copy of the files, and every
// file lock is released before the function returns: the caller lays out, shows,
// writes or waits for a user with nothing held. Inside a transaction the statement
// runs on the files and the locks stay with the transaction.
// A parameter without a value is refused with SqlError; values no parameter names are ignored.

// Hands each row to `handler` as the statement runs (a short result once it is read
// whole); memory stays flat whatever the size of the result, except when no private
// copy can be made: the rows are then read whole first. Outside a transaction
// the handler runs with nothing held in the data folder; inside one it holds up
// other workstations until it returns for the last row. Returns the rows handed.
qint64 readEach(Database& database, const QString& sql, const QVariantMap& params,
                const ResultRowHandler& handler);

// Reads every row into a compact store, readable as QVariant by (row, column).
ResultStore readAll(Database& database, const QString& sql, const QVariantMap& params = {});

}  // namespace engine
