#pragma once

#include <QStringList>
#include <vector>

#include "platform/engine/result_store.h"
#include "platform/export/row_source.h"

// The export's query: every current transaction, open and closed, with its
// employee's name and home department and location; no condition, no order.
// Rows whose employee is missing are left out by the join.
const QStringList& ExportQueryLines();

// The export's fixed column list: the 26 transaction fields in table order, then
// the three employee fields. Never the SSN.
const std::vector<exporter::Column>& TrxExportColumns();

// The rows of the export query, read in one pass, as the export writes them. The
// columns are found by name, so a table without one of them is refused at once.
// A date-time below 10 is the empty date-time (an open row's "Out Time" holds 0)
// and is handed on as NULL: an empty cell, not 30 December 1899.
class TTrxExportRows : public exporter::RowSource {
public:
    explicit TTrxExportRows(engine::ResultStore rows);

    int columnCount() const override { return int(TrxExportColumns().size()); }
    const exporter::Column& column(int index) const override {
        return TrxExportColumns().at(size_t(index));
    }
    qint64 rowCount() const override { return m_rows.rowCount(); }
    QVariant value(qint64 row, int column) const override;

private:
    engine::ResultStore m_rows;
    std::vector<int> m_storeColumn;  // the store's column of each export column
};
