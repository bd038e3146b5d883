#include "data/LocDMUnit.h"

TLocDM* LocDM = nullptr;

TLocDM::TLocDM(QObject* parent) : TTableModule(parent)
{
    Bind(Loc, QStringLiteral("Loc"));
    BindDormantView(LocDormantFiltered, QStringLiteral("Loc"), QStringLiteral("Location Dormant"));
    SetTables({&Loc, &LocDormantFiltered});
}

TLocDM::~TLocDM()
{
    if (LocDM == this) LocDM = nullptr;
}
