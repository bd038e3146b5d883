#include "data/TrxDMUnit.h"

TTrxDM* TrxDM = nullptr;

TTrxDM::TTrxDM(QObject* parent) : TTableModule(parent)
{
    Bind(Trx, QStringLiteral("Trx"));
    SetTables({&Trx});
}

TTrxDM::~TTrxDM()
{
    if (TrxDM == this) TrxDM = nullptr;
}

bool TTrxDM::LocateTrx(const QString& fieldName, const QString& value)
{
    return LocateQuietly(Trx, fieldName, value);
}
