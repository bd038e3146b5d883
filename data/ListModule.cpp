#include "data/ListModule.h"

#include <QDateTime>
#include <algorithm>

#include "data/DMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"

namespace {

QString textOf(const char* text)
{
    return text ? QString::fromLatin1(text) : QString();
}

}  // namespace

void TListModule::SetUpList(engine::Table& Full, engine::Table& View, const QString& TableName,
                            const QString& KeyField, const QString& DormantField, std::vector<TListField> Fields)
{
    m_full = &Full;
    m_view = &View;
    m_keyField = KeyField;
    m_fields = std::move(Fields);
    Bind(Full, TableName);
    BindDormantView(View, TableName, DormantField);
    SetTables({&Full, &View});
}

void TListModule::OpenTables()
{
    if (!m_full->isActive()) {
        m_full->open();
        try {
            CheckFieldDefinitions(*m_full);
        } catch (...) {
            m_full->close();
            throw;
        }
    }
    ApplyFieldLayout(*m_full, m_knownFullFields);
    if (!m_view->isActive()) m_view->open();
    ApplyFieldLayout(*m_view, m_knownViewFields);
}

void TListModule::CheckFieldDefinitions(const engine::Table& Table) const
{
    for (const TListField& wanted : m_fields) {
        const engine::Field* field = Table.findField(textOf(wanted.Name));
        if (!field)
            throw engine::EngineError(engine::FieldNotFound, QStringLiteral("Table %1 has no field '%2'")
                                                                 .arg(Table.tableName(), textOf(wanted.Name)));
        if (field->type() != wanted.Type || (wanted.Size > 0 && field->size() != wanted.Size))
            throw engine::EngineError(engine::InvalidValue,
                                      QStringLiteral("Field '%1' of table %2 is %3(%4), expected %5(%6)")
                                          .arg(field->name(), Table.tableName(), engine::fieldTypeName(field->type()))
                                          .arg(field->size())
                                          .arg(engine::fieldTypeName(wanted.Type))
                                          .arg(wanted.Size));
    }
}

void TListModule::ApplyFieldLayout(engine::Table& Table, std::vector<std::pair<const void*, QString>>& Known)
{
    // The engine keeps a table's field objects, and what screens set on them, from one
    // opening to the next as long as the table's fields stay the same.
    std::vector<std::pair<const void*, QString>> current;
    for (const auto& field : Table.fields()) current.emplace_back(field.get(), field->name());
    if (current == Known) return;
    Known = std::move(current);

    int position = 0;
    std::vector<const engine::Field*> placed;
    for (const TListField& wanted : m_fields) {
        engine::Field* field = Table.findField(textOf(wanted.Name));
        if (!field) continue;
        field->displayLabel = wanted.Label ? textOf(wanted.Label) : field->name();
        field->displayFormat = textOf(wanted.Format);
        field->displayValues = wanted.YesNo ? QStringLiteral("Y;N") : QString();
        field->requiredMark = wanted.Required;
        field->displayWidth = wanted.NeverShown ? 0 : wanted.Size;
        field->visible = !wanted.Hidden && !wanted.NeverShown;
        field->displayIndex = wanted.NeverShown ? -1 : position++;
        placed.push_back(field);
    }
    // Fields that the list does not name come last, in the table's order.
    for (const auto& field : Table.fields())
        if (std::find(placed.begin(), placed.end(), field.get()) == placed.end()) field->displayIndex = position++;
}

bool TListModule::SetSortIndex(const QString& ColumnName)
{
    const QString column = ColumnName.toUpper();
    if (column.isEmpty() || column == m_keyField.toUpper()) {
        m_full->setIndexName(QString());
        return true;
    }
    const engine::TableDef def =
        m_full->isActive() ? m_full->def() : m_full->database().tableDef(m_full->tableName());
    for (const engine::IndexDef& index : def.indexes) {
        if (index.name.toUpper() == column) {
            m_full->setIndexName(column);
            return true;
        }
    }
    return false;
}

bool TListModule::FindByKey(const QString& ID)
{
    // A typed ID is looked up as a key is stored: without the blanks around it. One
    // that no key can hold (a control character) is on file nowhere.
    QString key;
    try {
        key = engine::keyText(m_full->fieldByName(m_keyField).def(), ID);
    } catch (const engine::EngineError&) {
        return false;
    }
    return m_full->locate(m_keyField, {key});
}

void TListModule::StampListRow(engine::DataSet& DataSet, const QString& DormantField)
{
    engine::Field& dormant = DataSet.fieldByName(DormantField);
    if (!dormant.asBoolean()) dormant.setValue(false);
    DataSet.fieldByName(QStringLiteral("User ID")).setValue(TDM::GetUserID());
    DataSet.fieldByName(QStringLiteral("Workstation ID")).setValue(TDM::GetWorkstationID());
    // The workstation's own clock, not the clock-time service.
    DataSet.fieldByName(QStringLiteral("Date Last Updated")).setValue(engine::toDays(QDateTime::currentDateTime()));
}

TListModule::TReferenceCheck TListModule::NotInTransactions(const QString& FieldName, const QString& Message)
{
    return {[FieldName](const QString& id) { return DM->IsUnreferencedInTrx(FieldName, id); }, Message, true};
}

TListModule::TReferenceCheck TListModule::NotInEmployees(const QString& FieldName, const QString& Message)
{
    return {[FieldName](const QString& id) { return DM->IsUnreferencedInEmpl(FieldName, id); }, Message, false};
}

TListModule::TReferenceCheck TListModule::Holds(std::function<bool(const QString& ID)> Passes, const QString& Message)
{
    return {std::move(Passes), Message, false};
}

void TListModule::DeleteChecked(std::initializer_list<TReferenceCheck> Checks)
{
    engine::Table& table = *m_full;
    // The delete drops a pending edit: the checks look at the row as it is stored.
    if (table.state() == engine::DataSet::State::Edit) table.cancel();
    // Nothing stored to refer to (a new row not yet posted, an empty or closed table):
    // the engine does what a delete does there.
    if (table.state() != engine::DataSet::State::Browse || !table.hasCurrentRow()) {
        table.deleteRecord();
        return;
    }

    const QString id = table.fieldByName(m_keyField.toUpper()).asString();
    // No table can be opened once the transaction runs.
    for (const TReferenceCheck& check : Checks)
        if (check.SearchesTransactions && !TrxHistDM->TrxHist.isActive()) TrxHistDM->OpenTables();

    engine::Database& db = table.database();
    const qint64 rowId = table.currentRowId();
    const TReferenceCheck* refused = nullptr;
    bool deleted = false;
    db.startTransaction();
    try {
        for (const TReferenceCheck& check : Checks) {
            if (!check.Passes(id)) {
                refused = &check;
                break;
            }
        }
        if (!refused) {
            table.deleteRecord();
            deleted = true;
            db.commit();
        }
    } catch (...) {
        try {
            db.rollback();
        } catch (const engine::EngineError&) {
            // The original error is the one the caller needs.
        }
        // The delete was undone with its transaction: show the row again.
        if (deleted) {
            try {
                table.gotoRow(rowId);
            } catch (const engine::EngineError&) {
                // Still the original error is the one the caller needs.
            }
        }
        throw;
    }

    if (refused) {
        // Only reads ran; ending the transaction releases them before the box is shown,
        // so no other workstation waits on this one while the message is on screen.
        db.rollback();
        DM->ShowSystemMessage(refused->Message);
        return;
    }

    if (m_view->isActive() && !m_view->isEditing()) {
        try {
            m_view->refresh();
        } catch (const engine::EngineError&) {
            // The row is gone; the view shows so at its next refresh.
        }
    }
}

QString NotOnFileMessage(const QString& listName, const QString& id)
{
    return QStringLiteral("%1 \"%2\" is not on file.  Please choose one from the list (Ctrl+F).").arg(listName, id);
}
