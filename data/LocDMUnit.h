#pragma once

#include <QString>

#include "data/DataSource.h"
#include "data/ListModule.h"

// The location list (table "Loc"): `Loc` shows every location, `LocDormantFiltered`
// those not flagged dormant; each is one cursor shared by every screen bound to it.
class TLocDM : public TListModule {
    Q_OBJECT
public:
    explicit TLocDM(QObject* parent = nullptr);
    ~TLocDM() override;

    engine::Table Loc{QStringLiteral("DB")};
    TDataSource LocSrc{Loc};
    engine::Table LocDormantFiltered{QStringLiteral("DB")};

    // Makes current the location whose ID equals the text exactly; false leaves the
    // cursor where it was.
    bool FindLocation(const QString& ID);
    // Deletes the current location unless a transaction (0008) or an employee's
    // default (0009) refers to it or it is the static location of the settings (0010),
    // whether or not the static location is in use. A refusal shows its message and
    // keeps the row.
    void DeleteLocation();

    static void LocBeforePost(engine::DataSet& DataSet);
    // Repair progress of "Loc" for the utilities' progress bar (see TEmplDM).
    void LocRepairProgress(QObject* Sender, const QString& Step, short PercentDone);
};

extern TLocDM* LocDM;
