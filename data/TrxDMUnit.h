#pragma once

#include "data/TableModule.h"

class TTrxDM : public TTableModule {
    Q_OBJECT
public:
    explicit TTrxDM(QObject* parent = nullptr);
    ~TTrxDM() override;

    engine::Table Trx{QStringLiteral("DB")};

    // First row whose field equals the value, exact and case-sensitive; no refresh.
    bool LocateTrx(const QString& fieldName, const QString& value);
};

extern TTrxDM* TrxDM;
