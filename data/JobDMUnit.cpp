/*
 * Sets up the job title list module on table "Job", keyed on "Job Title ID", with the same
 * stamping handler on both cursors. Deleting a job title is refused only while an employee record
 * still refers to it.
 */
#include "data/JobDMUnit.h"

TJobDM* JobDM = nullptr;

namespace {

using engine::FieldType;

const QString kInEmployees = QStringLiteral(
    "0009 - The selected record cannot be deleted because one or more records in the employee list refer to this "
    "Job Title.  A Job Title cannot be deleted after the database contains references to it. Please change all "
    "employee records which contain this Job Title so they no longer reference it before deleting.");

}  // namespace

// No field here is marked Required or YesNo, so the dormant flag is shown without the "Y;N"
// display values.
TJobDM::TJobDM(QObject* parent) : TListModule(parent)
{
    SetUpList(Job, JobDormantFiltered, QStringLiteral("Job"), QStringLiteral("Job Title ID"),
              QStringLiteral("Job Title Dormant"),
              {
                  {.Name = "Job Title ID", .Type = FieldType::String, .Size = 12},
                  {.Name = "Job Title", .Type = FieldType::String, .Size = 30},
                  {.Name = "Job Description", .Type = FieldType::Memo},
                  {.Name = "Job Title Dormant", .Type = FieldType::Boolean},
                  {.Name = "Workstation ID", .Type = FieldType::String, .Size = 15},
                  {.Name = "User ID", .Type = FieldType::String, .Size = 20},
                  {.Name = "Date Last Updated", .Type = FieldType::Timestamp},
              });
    // Every row posted to a list table is stamped, through the view as well.
    Job.beforePost = JobBeforePost;
    // Without this, rows posted through the dormant view would go unstamped.
    JobDormantFiltered.beforePost = JobBeforePost;
}

TJobDM::~TJobDM()
{
    // Resets the global only when it still points at this instance.
    if (JobDM == this) JobDM = nullptr;
}

void TJobDM::DeleteJobTitle()
{
    // This check does not search transactions, so DeleteChecked never opens TrxHist for a job
    // title delete.
    DeleteChecked({NotInEmployees(QStringLiteral("JOB TITLE ID"), kInEmployees)});
}

void TJobDM::JobBeforePost(engine::DataSet& DataSet)
{
    // Stamps user, workstation and time, and stores a null dormant flag as false.
    StampListRow(DataSet, QStringLiteral("Job Title Dormant"));
}
