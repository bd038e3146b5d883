#include "data/JobDMUnit.h"

TJobDM* JobDM = nullptr;

TJobDM::TJobDM(QObject* parent) : TTableModule(parent)
{
    Bind(Job, QStringLiteral("Job"));
    BindDormantView(JobDormantFiltered, QStringLiteral("Job"), QStringLiteral("Job Title Dormant"));
    SetTables({&Job, &JobDormantFiltered});
}

TJobDM::~TJobDM()
{
    if (JobDM == this) JobDM = nullptr;
}
