#pragma once

#include "data/TableModule.h"

class TJobDM : public TTableModule {
    Q_OBJECT
public:
    explicit TJobDM(QObject* parent = nullptr);
    ~TJobDM() override;

    engine::Table Job{QStringLiteral("DB")};
    engine::Table JobDormantFiltered{QStringLiteral("DB")};
};

extern TJobDM* JobDM;
