#pragma once

#include <QString>

#include "data/DataSource.h"
#include "data/TableModule.h"

// The transaction log (table "TrxLog"): one row per clock event posted while logging
// is on, read by a separate program. Screens bind to it through `TrxLogSrc`.
class TTrxLogDM : public TTableModule {
    Q_OBJECT
public:
    explicit TTrxLogDM(QObject* parent = nullptr);
    ~TTrxLogDM() override;

    engine::Table TrxLog{QStringLiteral("DB")};
    TDataSource TrxLogSrc{TrxLog};

    // Appends and posts the log row of the source's current transaction row: "I" with
    // its in time, or "O" with its out time once it has one. Called from a before-post
    // rule, it joins the post's database transaction, so the log row is stored with
    // the transaction row or not at all. On an error no log row is left pending.
    void LogTrx(engine::DataSet& Source);

    // After a post that failed and was rolled back: the log cursor may stand on the log
    // row it wrote, which is no longer stored. Reads it again so that it shows what is.
    void ForgetUnstoredRow();

    // Repair progress of "TrxLog" for the utilities' progress bar (see TTrxDM).
    void TrxLogRepairProgress(QObject* Sender, const QString& Step, short PercentDone);
};

extern TTrxLogDM* TrxLogDM;
