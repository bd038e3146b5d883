#pragma once

#include <QObject>
#include <QString>
#include <initializer_list>
#include <vector>

#include "platform/engine/table.h"

// What every table module shares: its tables, opened in a fixed order and each only
// when it is not open, and closed in the same order.
class TTableModule : public QObject {
    Q_OBJECT
public:
    explicit TTableModule(QObject* parent = nullptr) : QObject(parent) {}

    void OpenTables();
    void CloseTables();

protected:
    void SetTables(std::initializer_list<engine::Table*> tables) { m_tables = tables; }
    // Binds a table component to its table of the database "DB".
    static void Bind(engine::Table& table, const QString& tableName);
    // A second cursor on a list table that shows only the entries not flagged dormant.
    static void BindDormantView(engine::Table& view, const QString& tableName, const QString& dormantField);
    // Exact, case-sensitive search of one field, with the bound controls switched off.
    static bool LocateQuietly(engine::Table& table, const QString& fieldName, const QString& value);

private:
    std::vector<engine::Table*> m_tables;
};
