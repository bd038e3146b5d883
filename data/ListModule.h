#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "data/TableModule.h"
#include "platform/engine/table_def.h"

// The refusal of an ID typed where an entry of a list must be chosen and that the
// list does not hold, "Location" or "Work Class" naming the list.
QString NotOnFileMessage(const QString& listName, const QString& id);

// One persistent field of a list table: what the table must hold and how screens show
// it. The order of a module's list is the order of the grid columns.
struct TListField {
    const char* Name;
    engine::FieldType Type;
    int Size = 0;                  // characters of a text field, also its display width
    const char* Label = nullptr;   // display label where it differs from the name
    bool Required = false;         // marked required for the edit dialogs
    bool YesNo = false;            // a flag shown "Y;N"
    const char* Format = nullptr;  // display format
    bool Hidden = false;           // not shown until the column chooser shows it
    bool NeverShown = false;       // never a column, never printed or exported
};

// What the five list modules share (employees, departments, locations, work classes
// and job titles): a full table and a dormant view, two cursors of their own on one
// list table, each shared by every screen bound to it; the persistent fields; the
// sort by grid column; the exact find by ID; the stamps of every post; and the delete
// that refuses an entry something still refers to.
class TListModule : public TTableModule {
    Q_OBJECT
public:
    explicit TListModule(QObject* parent = nullptr) : TTableModule(parent) {}

    // Opens the full table, then the dormant view, each only when it is not open, and
    // checks that the table holds every persistent field with its type and width (a
    // table that does not is closed again and the error reaches the caller). Fields
    // met for the first time get their labels, formats, order and marks; later
    // openings keep what the column chooser made of them.
    void OpenTables();

    // Orders the full table by a grid column: the primary order for an empty name or
    // the ID column, else the index named like the column (without regard to case).
    // False, with the order unchanged, when the table has no such index. The dormant
    // view keeps its own order.
    bool SetSortIndex(const QString& ColumnName);

protected:
    // Binds the full table and the dormant view (filtered "NOT [dormant field]") to
    // the list table, in the module's constructor.
    void SetUpList(engine::Table& Full, engine::Table& View, const QString& TableName, const QString& KeyField,
                   const QString& DormantField, std::vector<TListField> Fields);

    // Positions the full table on the row whose ID equals the text exactly (case and
    // whole value); false leaves the cursor where it was.
    bool FindByKey(const QString& ID);

    // The rule of every post to a list table: a dormant flag that is not true is
    // stored false, and the row is stamped with the user, the workstation and the
    // workstation's own clock.
    static void StampListRow(engine::DataSet& DataSet, const QString& DormantField);

    // One condition of a delete; the message is shown when it fails.
    struct TReferenceCheck {
        std::function<bool(const QString& ID)> Passes;
        QString Message;
        bool SearchesTransactions = false;
    };
    // The ID is found in no current or archived transaction's field.
    static TReferenceCheck NotInTransactions(const QString& FieldName, const QString& Message);
    // The ID is found in no employee's field.
    static TReferenceCheck NotInEmployees(const QString& FieldName, const QString& Message);
    static TReferenceCheck Holds(std::function<bool(const QString& ID)> Passes, const QString& Message);

    // Deletes the current row of the full table when every check passes, in order.
    // The checks and the delete run in one database transaction, so that a reference
    // stored by another workstation meanwhile waits for the delete to finish instead
    // of slipping in between. The first check that fails ends the transaction and
    // then shows its message; the row stays. Engine errors reach the caller with no
    // transaction left open.
    void DeleteChecked(std::initializer_list<TReferenceCheck> Checks);

private:
    // Gives fresh field objects their display settings; leaves known ones alone.
    void ApplyFieldLayout(engine::Table& Table, std::vector<std::pair<const void*, QString>>& Known);
    void CheckFieldDefinitions(const engine::Table& Table) const;

    engine::Table* m_full = nullptr;
    engine::Table* m_view = nullptr;
    QString m_keyField;
    std::vector<TListField> m_fields;
    std::vector<std::pair<const void*, QString>> m_knownFullFields;
    std::vector<std::pair<const void*, QString>> m_knownViewFields;
};
