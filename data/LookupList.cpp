/*
 * Copies every row of a data set into a lookup combo, one text per column read from the named
 * field, then gives the combo its column titles and rows together.
 */
#include "data/LookupList.h"

#include "platform/engine/data_set.h"
#include "platform/engine/field.h"
#include "platform/ui/lookup_combo.h"

void FillLookupList(ui::LookupCombo* combo, engine::DataSet& table,
                    std::initializer_list<TLookupColumn> columns) {
    QList<ui::LookupCombo::Column> titles;
    for (const TLookupColumn& column : columns)
        titles.push_back({QString::fromLatin1(column.title), column.width});
    QList<QStringList> rows;
    // Walks from the first row until eof, so the table's cursor is left after this loop rather
    // than where it stood.
    for (table.first(); !table.eof(); table.next()) {
        QStringList row;
        for (const TLookupColumn& column : columns)
            row << table.fieldByName(QString::fromLatin1(column.field)).asString();
        rows.push_back(row);
    }
    combo->setColumns(titles);
    // Rows are set after the columns, so each row has as many texts as there are titles.
    combo->setRows(rows);
}
