#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

#include "platform/engine/result_columns.h"

namespace engine {

// Rows of a result kept compactly: each row is one encoded run of its values (a type
// byte, then a variable-length integer, an 8-byte real or a counted run of UTF-8 or
// blob bytes), the rows packed into chunks of a megabyte. Memory stays near the raw
// size of the values, also while the store fills (chunks are never copied to grow).
// Values are read by (row, column) in the form the column's field gives them; reading
// a column costs at most one pass over the row's values before it.
class ResultStore {
public:
    ResultStore() = default;

    int rowCount() const { return int(m_rowStart.size()); }
    int columnCount() const { return m_columns.count(); }
    bool isEmpty() const { return m_rowStart.empty(); }
    const ResultColumns& columns() const { return m_columns; }
    int columnIndex(const QString& name) const { return m_columns.indexOf(name); }  // -1 when absent

    // The value as the column's field gives it (see ResultColumns::fieldValue).
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;  // throws FieldNotFound
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;    // empty for NULL
    qint64 integer(int row, int column) const;  // 0 for NULL
    double number(int row, int column) const;   // 0 for NULL; date-times as day counts
    bool flag(int row, int column) const;       // false for NULL

    // Every value of a row as stored (qint64, double, QString, QByteArray; invalid for NULL).
    QVector<QVariant> storedRow(int row) const;
    // The row's values as its columns' fields give them, written over `values` in one
    // decode (no stored form in between): what a walk over a query's rows reads.
    void fieldRow(int row, QVector<QVariant>& values) const;
    QVariant storedValue(int row, int column) const;
    // The value's storage class as SQLite numbers them (SQLITE_INTEGER ... SQLITE_NULL)
    // and a text's or blob's bytes as stored (UTF-8 for a text; empty for others),
    // valid while the store is unchanged.
    int storedType(int row, int column) const;
    QByteArrayView storedBytes(int row, int column) const;

    // Bytes held for the rows (buffer and row index), for measuring.
    qint64 memoryBytes() const;

    // Filling and changing, for the engine's readers and its live query.
    void setColumns(const ResultColumns& columns) { m_columns = columns; }
    ResultColumns& mutableColumns() { return m_columns; }
    void reserveRows(qint64 rows) { m_rowStart.reserve(size_t(rows)); }
    void beginRow();                        // appends a row; its values follow in column order
    void addNull();
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(const char* utf8, qint64 size);
    void addBlob(const char* data, qint64 size);
    void addStored(const QVariant& value);  // a stored form as storedRow gives it
    void appendRow(const QVector<QVariant>& stored);
    void insertRow(int row, const QVector<QVariant>& stored);
    void replaceRow(int row, const QVector<QVariant>& stored);
    void removeRow(int row);
    void clear();
    void squeeze();  // gives back what the buffer reserved beyond its content

private:
    struct Chunk {
        std::unique_ptr<char[]> data;
        size_t capacity = 0;
        size_t used = 0;
    };
    const char* seek(int row, int column) const;
    // Room for `bytes` more of the row being written; the usual case inline, as the
    // store fills value by value.
    char* extend(size_t bytes)
    {
        if (!m_chunks.empty()) {
            Chunk& last = m_chunks.back();
            if (last.capacity - last.used >= bytes) {
                char* at = last.data.get() + last.used;
                last.used += bytes;
                return at;
            }
        }
        return extendIntoNewChunk(bytes);
    }
    char* extendIntoNewChunk(size_t bytes);
    void append(const char* data, size_t bytes);
    void appendVarint(quint64 value);
    std::vector<Chunk> m_chunks;
    std::vector<quint64> m_rowStart;  // each row's chunk (high 32 bits) and offset in it
    ResultColumns m_columns;
};

}  // namespace engine
