#pragma once

#include "data/TableModule.h"

class TMemoDM : public TTableModule {
    Q_OBJECT
public:
    explicit TMemoDM(QObject* parent = nullptr);
    ~TMemoDM() override;

    engine::Table Memo{QStringLiteral("DB")};
};

extern TMemoDM* MemoDM;
