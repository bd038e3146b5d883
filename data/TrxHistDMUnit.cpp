/*
 * Opens the archived-transaction table "TrxHist" as this module's only table. Before each post to
 * it, the row is stamped with who archived it, from which workstation and when.
 */
#include "data/TrxHistDMUnit.h"

#include "data/DMUnit.h"
#include "data/RepairProgress.h"
#include "data/TrxDMUnit.h"

TTrxHistDM* TrxHistDM = nullptr;

TTrxHistDM::TTrxHistDM(QObject* parent) : TTableModule(parent)
{
    Bind(TrxHist, QStringLiteral("TrxHist"));
    SetTables({&TrxHist});
    TrxHist.beforePost = [](engine::DataSet& dataSet) { TrxHistBeforePost(dataSet); };
}

TTrxHistDM::~TTrxHistDM()
{
    // The global is cleared only when it points at this instance, so destroying any other instance
    // leaves it set.
    if (TrxHistDM == this) TrxHistDM = nullptr;
}

bool TTrxHistDM::LocateTrxHist(const QString& fieldName, const QString& value)
{
    RequireNoPendingRow(TrxHist);
    return LocateQuietly(TrxHist, fieldName, value);
}

void TTrxHistDM::TrxHistBeforePost(engine::DataSet& DataSet)
{
    // The history keeps the stamps as wide as the transaction table does.
    DataSet.fieldByName(QStringLiteral("Archiving User ID")).setValue(TDM::GetUserID().left(kUserIDWidth));
    DataSet.fieldByName(QStringLiteral("Archiving Workstation ID"))
        .setValue(TDM::GetWorkstationID().left(kWorkstationIDWidth));
    DataSet.fieldByName(QStringLiteral("Date Updated")).setValue(WorkstationNow());
}

void TTrxHistDM::TrxHistRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    ShowRepairProgress(PercentDone);
}
