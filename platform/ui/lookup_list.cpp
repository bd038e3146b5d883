/*
 * Copies every row of a data set into a LookupCombo's drop-down, each LookupField giving a
 * column's title and width and the field read as text.
 */
#include "platform/ui/lookup_list.h"

#include "platform/engine/data_set.h"

namespace ui {

void fillLookupList(LookupCombo& combo, engine::DataSet& rows, const QList<LookupField>& fields)
{
    QList<LookupCombo::Column> columns;
    for (const LookupField& field : fields) columns.push_back({field.title, field.width});
    QList<QStringList> list;
    for (rows.first(); !rows.eof(); rows.next()) {
        QStringList row;
        for (const LookupField& field : fields) row << rows.fieldByName(field.field).asString();
        list.push_back(row);
    }
    combo.setColumns(columns);
    combo.setRows(list);
}

}  // namespace ui
