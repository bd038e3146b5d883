#pragma once

#include <QString>

#include "data/DataSource.h"
#include "data/ListModule.h"

// The work class list (table "Wc"): `WC` shows every work class, `WCDormantFiltered`
// those not flagged dormant; each is one cursor shared by every screen bound to it.
class TWCDM : public TListModule {
    Q_OBJECT
public:
    explicit TWCDM(QObject* parent = nullptr);
    ~TWCDM() override;

    engine::Table WC{QStringLiteral("DB")};
    TDataSource WCSrc{WC};
    engine::Table WCDormantFiltered{QStringLiteral("DB")};

    // Makes current the work class whose ID equals the text exactly; false leaves the
    // cursor where it was.
    bool FindWorkClass(const QString& ID);
    // Deletes the current work class unless a transaction (0008) or an employee's
    // default (0009) refers to it. A refusal shows its message and keeps the row.
    void DeleteWorkClass();

    static void WCBeforePost(engine::DataSet& DataSet);
    // Repair progress of "Wc" for the utilities' progress bar (see TEmplDM).
    void WCRepairProgress(QObject* Sender, const QString& Step, short PercentDone);
};

extern TWCDM* WCDM;
