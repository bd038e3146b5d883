/*
 * Gives each column type its lower-case name, and keeps MemoryRowSource's cells in memory, where
 * they are read by row and column number.
 */
#include "platform/export/row_source.h"

namespace exporter {

QString columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Text: return QStringLiteral("text");
    case ColumnType::Memo: return QStringLiteral("memo");
    case ColumnType::Integer: return QStringLiteral("integer");
    case ColumnType::Float: return QStringLiteral("float");
    case ColumnType::Currency: return QStringLiteral("currency");
    case ColumnType::Boolean: return QStringLiteral("boolean");
    case ColumnType::DateTime: return QStringLiteral("datetime");
    case ColumnType::Date: return QStringLiteral("date");
    case ColumnType::Time: return QStringLiteral("time");
    }
    return {};
}

MemoryRowSource::MemoryRowSource(std::vector<Column> columns, std::vector<std::vector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

void MemoryRowSource::appendRow(std::vector<QVariant> row)
{
    // Pads with invalid cells, or cuts, so that a row added here has one cell per column; rows
    // passed to the constructor keep their own length.
    row.resize(m_columns.size());
    m_rows.push_back(std::move(row));
}

QVariant MemoryRowSource::value(qint64 row, int column) const
{
    // at() throws std::out_of_range for a row outside the source, while a column outside the row
    // only gives an invalid value.
    const auto& cells = m_rows.at(std::size_t(row));
    if (column < 0 || std::size_t(column) >= cells.size()) return {};
    return cells[std::size_t(column)];
}

}  // namespace exporter
