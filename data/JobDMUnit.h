#pragma once

#include <QString>

#include "data/DataSource.h"
#include "data/ListModule.h"

// The job title list (table "Job"): `Job` shows every job title, `JobDormantFiltered`
// those not flagged dormant; each is one cursor shared by every screen bound to it.
// Repairing the job title table reports no progress.
class TJobDM : public TListModule {
    Q_OBJECT
public:
    explicit TJobDM(QObject* parent = nullptr);
    ~TJobDM() override;

    engine::Table Job{QStringLiteral("DB")};
    TDataSource JobSrc{Job};
    engine::Table JobDormantFiltered{QStringLiteral("DB")};

    // Deletes the current job title unless an employee holds it (0009); transactions
    // hold no job title. A refusal shows its message and keeps the row.
    void DeleteJobTitle();

    static void JobBeforePost(engine::DataSet& DataSet);
};

extern TJobDM* JobDM;
