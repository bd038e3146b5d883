#pragma once

#include <QString>

#include "data/DataSource.h"
#include "data/ListModule.h"

// The department list (table "Dept"): `Dept` shows every department,
// `DeptDormantFiltered` those not flagged dormant; each is one cursor shared by every
// screen bound to it.
class TDeptDM : public TListModule {
    Q_OBJECT
public:
    explicit TDeptDM(QObject* parent = nullptr);
    ~TDeptDM() override;

    engine::Table Dept{QStringLiteral("DB")};
    TDataSource DeptSrc{Dept};
    engine::Table DeptDormantFiltered{QStringLiteral("DB")};

    // Makes current the department whose ID equals the text exactly; false leaves the
    // cursor where it was.
    bool FindDepartment(const QString& ID);
    // Deletes the current department unless a transaction (0008) or an employee's
    // default (0009) refers to it. A refusal shows its message and keeps the row.
    void DeleteDepartment();

    static void DeptBeforePost(engine::DataSet& DataSet);
    // Repair progress of "Dept" for the utilities' progress bar (see TEmplDM).
    void DeptRepairProgress(QObject* Sender, const QString& Step, short PercentDone);
};

extern TDeptDM* DeptDM;
