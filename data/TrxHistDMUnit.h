#pragma once

#include <QString>

#include "data/TableModule.h"

// The archived transactions (table "TrxHist"); the archive appends to it.
class TTrxHistDM : public TTableModule {
    Q_OBJECT
public:
    explicit TTrxHistDM(QObject* parent = nullptr);
    ~TTrxHistDM() override;

    engine::Table TrxHist{QStringLiteral("DB")};

    // First row whose field equals the value, exact and case-sensitive; no refresh.
    // Refused while a row is pending (see RequireNoPendingRow).
    bool LocateTrxHist(const QString& fieldName, const QString& value);

    // The rule of every post of a history row: who archived it, where, and when (the
    // time of archiving replaces the transaction's own "Date Updated"). Fields are
    // addressed by name on the data set being posted.
    static void TrxHistBeforePost(engine::DataSet& DataSet);

    // Repair progress of "TrxHist" for the utilities' progress bar (see TTrxDM).
    void TrxHistRepairProgress(QObject* Sender, const QString& Step, short PercentDone);
};

extern TTrxHistDM* TrxHistDM;
