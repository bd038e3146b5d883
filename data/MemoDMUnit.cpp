#include "data/MemoDMUnit.h"

#include "data/DMUnit.h"
#include "data/RepairProgress.h"
#include "platform/engine/engine_error.h"

TMemoDM* MemoDM = nullptr;

TMemoDM::TMemoDM(QObject* parent) : TTableModule(parent)
{
    Bind(Memo, QStringLiteral("Memo"));
    SetTables({&Memo});
    DeleteMemosQry.setSql(QStringLiteral("DELETE FROM \"MEMO\";"));
}

TMemoDM::~TMemoDM()
{
    if (MemoDM == this) MemoDM = nullptr;
}

void TMemoDM::AddMemo(const QString& Text)
{
    if (Text.trimmed().isEmpty()) return;
    try {
        Memo.append();
        Memo.fieldByName(QStringLiteral("Memo")).setValue(Text);
        Memo.post();
    } catch (const std::exception&) {
        // Most often the text is in the list already (a key violation).
        Memo.cancel();
    }
}

void TMemoDM::ResetMemoList()
{
    if (!DM->ConfirmAction(QStringLiteral("Delete previously saved memos from lookup list?"))) {
        DM->ShowSystemMessage(QStringLiteral("Memo lookup list was not emptied."));
        return;
    }
    DeleteMemosQry.execSql();
    // The table's cursor may stand on a text that is gone.
    if (Memo.isActive() && !Memo.isEditing()) Memo.refresh();
    DM->ShowSystemMessage(QStringLiteral("Memo lookup list has been emptied."));
}

void TMemoDM::MemoRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    ShowRepairProgress(PercentDone);
}
