#include "data/TrxHistDMUnit.h"

TTrxHistDM* TrxHistDM = nullptr;

TTrxHistDM::TTrxHistDM(QObject* parent) : TTableModule(parent)
{
    Bind(TrxHist, QStringLiteral("TrxHist"));
    SetTables({&TrxHist});
}

TTrxHistDM::~TTrxHistDM()
{
    if (TrxHistDM == this) TrxHistDM = nullptr;
}

bool TTrxHistDM::LocateTrxHist(const QString& fieldName, const QString& value)
{
    return LocateQuietly(TrxHist, fieldName, value);
}
