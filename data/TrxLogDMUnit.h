#pragma once

#include "data/TableModule.h"

class TTrxLogDM : public TTableModule {
    Q_OBJECT
public:
    explicit TTrxLogDM(QObject* parent = nullptr);
    ~TTrxLogDM() override;

    engine::Table TrxLog{QStringLiteral("DB")};
};

extern TTrxLogDM* TrxLogDM;
