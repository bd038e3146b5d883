#pragma once

#include "data/TableModule.h"

class TTrxHistDM : public TTableModule {
    Q_OBJECT
public:
    explicit TTrxHistDM(QObject* parent = nullptr);
    ~TTrxHistDM() override;

    engine::Table TrxHist{QStringLiteral("DB")};

    bool LocateTrxHist(const QString& fieldName, const QString& value);
};

extern TTrxHistDM* TrxHistDM;
