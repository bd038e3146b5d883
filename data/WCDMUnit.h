#pragma once

#include "data/TableModule.h"

class TWCDM : public TTableModule {
    Q_OBJECT
public:
    explicit TWCDM(QObject* parent = nullptr);
    ~TWCDM() override;

    engine::Table WC{QStringLiteral("DB")};
    engine::Table WCDormantFiltered{QStringLiteral("DB")};
};

extern TWCDM* WCDM;
