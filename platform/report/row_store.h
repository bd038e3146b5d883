#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace engine {
class DataSet;
}

namespace report {

// The rows a report lays out, read to their end before the first page: columns by
// name, each cell a null, a flag, an integer, a number or a text. Texts share one
// buffer, so a row costs a few words per column whatever its texts hold.
class RowStore {
public:
    RowStore() = default;
    explicit RowStore(const QStringList& columns);

    const QStringList& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Without regard to case; -1 when the rows have no such column.
    int columnIndex(const QString& name) const;

    int rowCount() const { return m_columns.isEmpty() ? 0 : int(m_cells.size() / size_t(m_columns.size())); }
    bool isEmpty() const { return rowCount() == 0; }
    void reserve(int rows);

    // One value per column, in column order.
    void appendRow(const QVariant* values);
    void appendRow(const QVariantList& values);

    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;

private:
    enum class Kind : quint8 { Null, Bool, Integer, Number, Text };
    struct Cell {
        union {
            qint64 integer;
            double number;
            struct {
                quint32 offset;
                quint32 length;
            } text;
        };
        Kind kind;
    };

    const Cell& cell(int row, int column) const { return m_cells[size_t(row) * size_t(m_columns.size()) + size_t(column)]; }

    QStringList m_columns;
    QHash<QString, int> m_index;  // lower-case name -> column
    std::vector<Cell> m_cells;    // row after row
    std::u16string m_texts;
};

// Every row of an open data set, from its first to its end, with every field the
// data set offers. The data set's own cursor is put back where it stood, and the
// screens bound to it do not follow the walk.
RowStore rowsOfDataSet(engine::DataSet& dataSet);

}  // namespace report
