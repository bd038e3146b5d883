#pragma once

#include <QString>

#include "data/DataSource.h"
#include "data/ListModule.h"

// The employee list (table "EMPL"). `Empl` shows every employee; `EmplDormantFiltered`
// is a second cursor of its own showing those not flagged dormant (the employee ID
// lookups and the pickers read it). Each is one cursor shared by every screen bound to
// it. "Employee Password" holds a salted hash: it is never a column of any screen.
class TEmplDM : public TListModule {
    Q_OBJECT
public:
    explicit TEmplDM(QObject* parent = nullptr);
    ~TEmplDM() override;

    engine::Table Empl{QStringLiteral("DB")};
    TDataSource EmplSrc{Empl};
    engine::Table EmplDormantFiltered{QStringLiteral("DB")};

    // Makes current the employee whose ID equals the text exactly (case and whole
    // value); false leaves the cursor where it was.
    bool FindEmployee(const QString& ID);
    // Exact search of any field, with the bound screens holding still meanwhile; used
    // by the reference checks of the lists. Empl stays on the row it finds.
    bool LocateEmpl(const QString& fieldName, const QString& value);
    // Deletes the current employee unless a current or archived transaction refers to
    // it (message 0008). A refusal shows its message and keeps the row.
    void DeleteEmployee();

    // Dormant flag false unless set, and the user, workstation and time stamps.
    static void EmplBeforePost(engine::DataSet& DataSet);
    // A new employee is neither dormant, a Bastide user nor exempt from overtime; the
    // three override flags take the table's default, true.
    static void EmplNewRecord(engine::DataSet& DataSet);
    // Repair progress of "EMPL" for the utilities' progress bar; the step text is not
    // shown. The utilities hand it to the engine's repair:
    //   DM->DB.repairTable(QStringLiteral("Empl"), [](const QString& step, int percent) {
    //       EmplDM->EmplRepairProgress(&EmplDM->Empl, step, short(percent)); });
    void EmplRepairProgress(QObject* Sender, const QString& Step, short PercentDone);
};

extern TEmplDM* EmplDM;
