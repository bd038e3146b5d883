#include "data/EmplDMUnit.h"

TEmplDM* EmplDM = nullptr;

TEmplDM::TEmplDM(QObject* parent) : TTableModule(parent)
{
    Bind(Empl, QStringLiteral("Empl"));
    BindDormantView(EmplDormantFiltered, QStringLiteral("Empl"), QStringLiteral("Employee Dormant"));
    SetTables({&Empl, &EmplDormantFiltered});
}

TEmplDM::~TEmplDM()
{
    if (EmplDM == this) EmplDM = nullptr;
}

bool TEmplDM::LocateEmpl(const QString& fieldName, const QString& value)
{
    return LocateQuietly(Empl, fieldName, value);
}
