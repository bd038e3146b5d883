#include "platform/engine/result_reading.h"

#include <sqlcipher/sqlite3.h>

namespace engine {

ResultColumns describeColumns(const Statement::Run& run, const QList<TableHandle>& tables)
{
    ResultColumns columns;
    for (int c = 0; c < run.columnCount(); ++c) {
        const QString originTable = run.originTable(c);
        const QString originColumn = run.originColumn(c);
        FieldDef def;
        def.name = run.columnName(c);
        def.type = FieldType::Float;
        bool fromTable = false;
        if (!originTable.isEmpty()) {
            for (const auto& table : tables) {
                if (table->def().name.compare(originTable, Qt::CaseInsensitive) != 0) continue;
                const int i = table->def().fieldIndex(originColumn);
                if (i < 0) continue;
                def = table->def().fields[i];
                def.name = run.columnName(c);
                def.required = false;
                fromTable = true;
                break;
            }
        }
        columns.add(def, fromTable);
    }
    return columns;
}

void collectRows(Statement::Run& run, ResultStore& store)
{
    sqlite3_stmt* stmt = run.handle();
    const int columns = store.columnCount();
    while (run.step()) {
        store.beginRow();
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    store.addInteger(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    store.addReal(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    store.addText(text, sqlite3_column_bytes(stmt, c));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                    store.addBlob(data, sqlite3_column_bytes(stmt, c));
                    break;
                }
                default:
                    store.addNull();
                    break;
            }
        }
    }
}

void typeComputedColumns(ResultStore& store)
{
    ResultColumns& columns = store.mutableColumns();
    for (int c = 0; c < columns.count(); ++c) {
        if (columns.isTableField(c)) continue;
        for (int row = 0; row < store.rowCount(); ++row) {
            const QVariant v = store.storedValue(row, c);
            if (!v.isValid() || v.isNull()) continue;
            if (v.typeId() == QMetaType::QString) columns.setComputedType(c, FieldType::Memo);
            else if (v.typeId() == QMetaType::QByteArray) columns.setComputedType(c, FieldType::Blob);
            else if (v.typeId() == QMetaType::LongLong) columns.setComputedType(c, FieldType::Integer);
            break;
        }
    }
}

}  // namespace engine
