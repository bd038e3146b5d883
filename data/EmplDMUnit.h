#pragma once

#include "data/TableModule.h"

class TEmplDM : public TTableModule {
    Q_OBJECT
public:
    explicit TEmplDM(QObject* parent = nullptr);
    ~TEmplDM() override;

    engine::Table Empl{QStringLiteral("DB")};
    engine::Table EmplDormantFiltered{QStringLiteral("DB")};

    // Exact search of any field; used by the reference checks of the lists.
    bool LocateEmpl(const QString& fieldName, const QString& value);
};

extern TEmplDM* EmplDM;
