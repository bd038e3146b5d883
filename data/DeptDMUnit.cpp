#include "data/DeptDMUnit.h"

TDeptDM* DeptDM = nullptr;

TDeptDM::TDeptDM(QObject* parent) : TTableModule(parent)
{
    Bind(Dept, QStringLiteral("Dept"));
    BindDormantView(DeptDormantFiltered, QStringLiteral("Dept"), QStringLiteral("Department Dormant"));
    SetTables({&Dept, &DeptDormantFiltered});
}

TDeptDM::~TDeptDM()
{
    if (DeptDM == this) DeptDM = nullptr;
}
