/*
 * Supplies the transaction export: a fixed query text, a fixed column list, and a row source that
 * turns each cell of a result store into a QVariant by the column's declared export type. The
 * constructor resolves every export column to a store column once, so value() only indexes into a
 * vector. value() reads each column's type back from the same static list, and the list's order is
 * what ties export column i to m_storeColumn[i]. Both lists are function-local statics, built on
 * first use and shared by reference with every caller.
 */
#include "reports/TrxExportRows.h"

using exporter::Column;
using exporter::ColumnType;

namespace {

// Below this a date-time is the empty one (the clock stores 0 for "no time yet").
constexpr double kEmptyDateTimeBelow = 10.0;

}  // namespace

const QStringList& ExportQueryLines() {
    // Each line carries the spaces it needs at its ends, so the lines still form valid SQL even
    // when joined with no separator.
    static const QStringList lines{
        QStringLiteral("SELECT T.*, "),
        QStringLiteral(" E.\"EMPLOYEE NAME\","),
        QStringLiteral(" E.\"DEFAULT DEPARTMENT\", "),
        QStringLiteral(" E.\"DEFAULT LOCATION\" "),
        QStringLiteral("   FROM \"TRX\" T "),
        QStringLiteral("     JOIN \"EMPL\" E ON E.\"EMPLOYEE ID\" = T.\"EMPLOYEE ID\""),
    };
    return lines;
}

const std::vector<Column>& TrxExportColumns() {
    // Position in this vector is the export column index: entry i is column i for value() and
    // column(), and m_storeColumn[i] holds its store column.
    static const std::vector<Column> columns{
        {QStringLiteral("Employee ID"), ColumnType::Text, 12},
        {QStringLiteral("In Time"), ColumnType::DateTime, 0},
        {QStringLiteral("In TimeZone"), ColumnType::Integer, 0},
        {QStringLiteral("Tiebreaker"), ColumnType::Integer, 0},
        {QStringLiteral("Out Time"), ColumnType::DateTime, 0},
        {QStringLiteral("Out TimeZone"), ColumnType::Integer, 0},
        {QStringLiteral("Elapsed"), ColumnType::Float, 0},
        {QStringLiteral("Overtime"), ColumnType::Float, 0},
        {QStringLiteral("Pay Period"), ColumnType::Text, 1},
        {QStringLiteral("Location"), ColumnType::Text, 12},
        {QStringLiteral("Work Class"), ColumnType::Text, 12},
        {QStringLiteral("Department"), ColumnType::Text, 12},
        {QStringLiteral("In Time Override"), ColumnType::Boolean, 0},
        {QStringLiteral("Out Time Override"), ColumnType::Boolean, 0},
        {QStringLiteral("Department Override"), ColumnType::Boolean, 0},
        {QStringLiteral("Location Override"), ColumnType::Boolean, 0},
        {QStringLiteral("Work Class Override"), ColumnType::Boolean, 0},
        {QStringLiteral("Record Edited"), ColumnType::Boolean, 0},
        {QStringLiteral("Memo"), ColumnType::Text, 35},
        {QStringLiteral("Long Memo"), ColumnType::Memo, 0},
        {QStringLiteral("Units Completed"), ColumnType::Float, 0},
        {QStringLiteral("Trx Open"), ColumnType::Boolean, 0},
        {QStringLiteral("Workstation ID"), ColumnType::Text, 15},
        {QStringLiteral("User ID"), ColumnType::Text, 20},
        {QStringLiteral("Date Updated"), ColumnType::DateTime, 0},
        {QStringLiteral("Source"), ColumnType::Text, 1},
        {QStringLiteral("EMPLOYEE NAME"), ColumnType::Text, 35},
        {QStringLiteral("DEFAULT DEPARTMENT"), ColumnType::Text, 12},
        {QStringLiteral("DEFAULT LOCATION"), ColumnType::Text, 12},
    };
    return columns;
}

// Columns are resolved in list order, so m_storeColumn ends up parallel to TrxExportColumns(). A
// failed require stops construction before any row is read.
TTrxExportRows::TTrxExportRows(engine::ResultStore rows) : m_rows(std::move(rows)) {
    // "EMPLOYEE NAME" and the like are found case-blind, as the engine names them.
    for (const Column& c : TrxExportColumns())
        m_storeColumn.push_back(m_rows.columns().require(c.name));
}

QVariant TTrxExportRows::value(qint64 row, int column) const {
    const int r = int(row);
    const int c = m_storeColumn[size_t(column)];
    // NULL is tested before the type is looked at, so every column type shares the same empty
    // result.
    if (m_rows.isNull(r, c)) return {};
    // The declared export type picks the reader, not the store's own type. Text and Memo are read
    // as text and Boolean as a flag, while DateTime and every other type (Float, by the default
    // branch) are read as a number.
    switch (TrxExportColumns()[size_t(column)].type) {
        case ColumnType::Text:
        case ColumnType::Memo:
            return m_rows.text(r, c);
        case ColumnType::Integer:
            return m_rows.integer(r, c);
        case ColumnType::Boolean:
            return m_rows.flag(r, c);
        case ColumnType::DateTime: {
            const double days = m_rows.number(r, c);
            // Example: an open row's Out Time of 0 comes back as an empty QVariant, while 45000.5
            // passes through unchanged as a double.
            return days < kEmptyDateTimeBelow ? QVariant() : QVariant(days);
        }
        default:
            return m_rows.number(r, c);
    }
}
