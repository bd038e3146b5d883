/*
 * Sets up the department list module. The constructor configures two cursors over table "Dept"
 * through SetUpList, and gives both the same before-post handler. It also provides a lookup by ID,
 * a delete guarded by reference checks, and a relay of repair progress.
 */
#include "data/DeptDMUnit.h"

#include "data/RepairProgress.h"

// Global instance; the destructor clears it only while it still points at that module.
TDeptDM* DeptDM = nullptr;

namespace {

using engine::FieldType;

const QString kInTransactions = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this Department.  A Department cannot be deleted after the database contains references to it. You "
    "may want to flag the Department as 'dormant' instead. ");
const QString kInEmployees = QStringLiteral(
    "0009 - The selected record cannot be deleted because one or more records in the employee list refer to this "
    "Department.  A Department cannot be deleted after the database contains references to it. Please change all "
    "employee records which contain this Department so they no longer reference it before deleting.");

}  // namespace

TDeptDM::TDeptDM(QObject* parent) : TListModule(parent)
{
    // Department ID is a required key of up to 12 characters. The dormant flag and the
    // workstation, user and timestamp columns are hidden from screens.
    SetUpList(Dept, DeptDormantFiltered, QStringLiteral("Dept"), QStringLiteral("Department ID"),
              QStringLiteral("Department Dormant"),
              {
                  {.Name = "Department ID", .Type = FieldType::String, .Size = 12, .Required = true},
                  {.Name = "Description", .Type = FieldType::String, .Size = 35, .Required = true},
                  {.Name = "Department Dormant", .Type = FieldType::Boolean, .YesNo = true, .Hidden = true},
                  {.Name = "Workstation ID", .Type = FieldType::String, .Size = 15, .Hidden = true},
                  {.Name = "User ID", .Type = FieldType::String, .Size = 20, .Hidden = true},
                  {.Name = "Date Last Updated", .Type = FieldType::Timestamp, .Hidden = true},
              });
    // Both cursors get the same handler, so a row posted through either one is stamped alike.
    Dept.beforePost = DeptBeforePost;
    DeptDormantFiltered.beforePost = DeptBeforePost;
}

TDeptDM::~TDeptDM()
{
    if (DeptDM == this) DeptDM = nullptr;
}

bool TDeptDM::FindDepartment(const QString& ID)
{
    return FindByKey(ID);
}

void TDeptDM::DeleteDepartment()
{
    // Transactions are checked through DEPARTMENT and employees through DEFAULT DEPARTMENT, each
    // paired with its refusal text.
    DeleteChecked({NotInTransactions(QStringLiteral("DEPARTMENT"), kInTransactions),
                   NotInEmployees(QStringLiteral("DEFAULT DEPARTMENT"), kInEmployees)});
}

void TDeptDM::DeptBeforePost(engine::DataSet& DataSet)
{
    // Passes this list's dormant field name to the stamping routine shared by the list modules.
    StampListRow(DataSet, QStringLiteral("Department Dormant"));
}

void TDeptDM::DeptRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    // Only the percentage reaches the bar; the sender and the step text are ignored.
    ShowRepairProgress(PercentDone);
}
