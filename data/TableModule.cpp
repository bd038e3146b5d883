/*
 * Binds the module's table components to database "DB", opens and closes them as a group, and
 * searches one field with the bound controls switched off.
 */
#include "data/TableModule.h"

void TTableModule::OpenTables()
{
    for (engine::Table* table : m_tables)
        if (!table->isActive()) table->open();
}

void TTableModule::CloseTables()
{
    for (engine::Table* table : m_tables) table->close();
}

void TTableModule::Bind(engine::Table& table, const QString& tableName)
{
    table.setDatabaseName(QStringLiteral("DB"));
    table.setTableName(tableName);
}

void TTableModule::BindDormantView(engine::Table& view, const QString& tableName, const QString& dormantField)
{
    Bind(view, tableName);
    // For dormantField "Inactive" the filter reads NOT [Inactive], so the view keeps only the rows
    // whose flag is false.
    view.setFilter(QStringLiteral("NOT [%1]").arg(dormantField));
    view.setFiltered(true);
}

bool TTableModule::LocateQuietly(engine::Table& table, const QString& fieldName, const QString& value)
{
    table.disableControls();
    bool found = false;
    try {
        found = table.locate(fieldName, {value});
    } catch (...) {
        // The controls are switched on again before rethrowing, so a failed search does not leave
        // the bound screens switched off.
        table.enableControls();
        throw;
    }
    table.enableControls();
    return found;
}
