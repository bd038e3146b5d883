#include "data/MemoDMUnit.h"

TMemoDM* MemoDM = nullptr;

TMemoDM::TMemoDM(QObject* parent) : TTableModule(parent)
{
    Bind(Memo, QStringLiteral("Memo"));
    SetTables({&Memo});
}

TMemoDM::~TMemoDM()
{
    if (MemoDM == this) MemoDM = nullptr;
}
