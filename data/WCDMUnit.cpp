#include "data/WCDMUnit.h"

TWCDM* WCDM = nullptr;

TWCDM::TWCDM(QObject* parent) : TTableModule(parent)
{
    Bind(WC, QStringLiteral("Wc"));
    BindDormantView(WCDormantFiltered, QStringLiteral("Wc"), QStringLiteral("Work Class Dormant"));
    SetTables({&WC, &WCDormantFiltered});
}

TWCDM::~TWCDM()
{
    if (WCDM == this) WCDM = nullptr;
}
