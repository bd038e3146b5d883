#include "data/TrxLogDMUnit.h"

TTrxLogDM* TrxLogDM = nullptr;

TTrxLogDM::TTrxLogDM(QObject* parent) : TTableModule(parent)
{
    Bind(TrxLog, QStringLiteral("TrxLog"));
    SetTables({&TrxLog});
}

TTrxLogDM::~TTrxLogDM()
{
    if (TrxLogDM == this) TrxLogDM = nullptr;
}
