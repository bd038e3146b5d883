#pragma once

#include "data/TableModule.h"

class TLocDM : public TTableModule {
    Q_OBJECT
public:
    explicit TLocDM(QObject* parent = nullptr);
    ~TLocDM() override;

    engine::Table Loc{QStringLiteral("DB")};
    engine::Table LocDormantFiltered{QStringLiteral("DB")};
};

extern TLocDM* LocDM;
