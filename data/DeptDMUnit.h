#pragma once

#include "data/TableModule.h"

class TDeptDM : public TTableModule {
    Q_OBJECT
public:
    explicit TDeptDM(QObject* parent = nullptr);
    ~TDeptDM() override;

    engine::Table Dept{QStringLiteral("DB")};
    engine::Table DeptDormantFiltered{QStringLiteral("DB")};
};

extern TDeptDM* DeptDM;
