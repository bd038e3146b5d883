/*
 * Builds engine result stores: an empty one with columns the caller names and types, or a full
 * copy of an open data set's rows taken by walking it from first to end. Before the walk the
 * cursor is recorded, and afterwards it is put back: by row id on a table, or by counted position
 * from the first row otherwise. Controls are disabled for the whole walk and enabled again on both
 * the normal and the throwing path.
 */
#include "platform/report/row_store.h"

#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

namespace report {

engine::ResultStore rowStore(const QList<QPair<QString, engine::FieldType>>& columns) {
    engine::ResultColumns described;
    for (const auto& [name, type] : columns) {
        engine::FieldDef def;
        def.name = name;
        def.type = type;
        described.add(def, false);
    }
    engine::ResultStore rows;
    rows.setColumns(described);
    return rows;
}

engine::ResultStore rowsOfDataSet(engine::DataSet& dataSet) {
    engine::ResultColumns columns;
    for (const auto& field : dataSet.fields()) columns.add(field->def(), true);
    engine::ResultStore rows;
    rows.setColumns(columns);

    auto* query = qobject_cast<engine::Query*>(&dataSet);
    auto* table = qobject_cast<engine::Table*>(&dataSet);
    const bool hadRow = dataSet.hasCurrentRow();
    const qint64 rowId = dataSet.currentRowId();
    // Only a query reports a position; any other data set gets -1, and restore then stops on the
    // first row.
    const int position = query ? query->currentPosition() : -1;
    if (query) rows.reserveRows(query->rowCount());

    auto restore = [&] {
        if (!hadRow) return;
        if (table) {
            table->gotoRow(rowId);
        } else {
            dataSet.first();
            // Position counts from the first row, so moving by it from first lands on the same
            // row; 0 or -1 stays on the first.
            if (position > 0) dataSet.moveBy(position);
        }
    };
    dataSet.disableControls();
    try {
        // The fields' values store as they are: flags as 0/1, date-times as day counts.
        for (dataSet.first(); !dataSet.eof(); dataSet.next())
            rows.appendRow(dataSet.currentValues());
        restore();
    } catch (...) {
        // Controls are enabled again before the exception goes on, so a failing walk does not
        // leave bound screens frozen.
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
    rows.squeeze();
    return rows;
}

}  // namespace report
