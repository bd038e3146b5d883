/*
 * Sets up the employee list module. The constructor hands TListModule the "Empl" table, its key
 * "Employee ID", its dormant flag and the persistent fields, then hooks the post and new-record
 * handlers onto the two cursors. Finding, locating and deleting an employee all go through the
 * shared list machinery, keyed on the employee ID.
 */
#include "data/EmplDMUnit.h"

#include "data/RepairProgress.h"

// Starts null; the destructor resets it only while it still points at the module being destroyed.
TEmplDM* EmplDM = nullptr;

namespace {

using engine::FieldType;

// Shown by DeleteChecked when the transaction check finds the ID in a current or archived
// transaction; the row stays.
const QString kEmployeeReferenced = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this employee's ID.  An employee cannot be deleted after the database contains references to it. You "
    "may want to flag the employee as 'dormant' instead. ");

}  // namespace

TEmplDM::TEmplDM(QObject* parent) : TListModule(parent)
{
    // This order is the grid's column order. OpenTables checks the stored table against it: a
    // field that is missing, of another type or, where Size is given, of another width makes the
    // opening fail.
    SetUpList(Empl, EmplDormantFiltered, QStringLiteral("Empl"), QStringLiteral("Employee ID"),
              QStringLiteral("Employee Dormant"),
              {
                  {.Name = "Employee ID", .Type = FieldType::String, .Size = 12, .Required = true},
                  {.Name = "Employee Name", .Type = FieldType::String, .Size = 35, .Required = true},
                  {.Name = "SSN", .Type = FieldType::String, .Size = 11},
                  {.Name = "Pay Period", .Type = FieldType::String, .Size = 1},
                  {.Name = "Default Location", .Type = FieldType::String, .Size = 12},
                  {.Name = "Default Department", .Type = FieldType::String, .Size = 12},
                  {.Name = "Default Work Class", .Type = FieldType::String, .Size = 12},
                  {.Name = "Date Last Updated", .Type = FieldType::Timestamp},
                  {.Name = "User ID", .Type = FieldType::String, .Size = 20},
                  {.Name = "Workstation ID", .Type = FieldType::String, .Size = 15},
                  {.Name = "Can Override Dept", .Type = FieldType::Boolean, .Label = "Dept OR?", .YesNo = true},
                  {.Name = "Can Override Location", .Type = FieldType::Boolean, .Label = "OR Loc?", .YesNo = true},
                  {.Name = "Can Override Work Class", .Type = FieldType::Boolean, .Label = "OR W/C?", .YesNo = true},
                  {.Name = "Employee Dormant", .Type = FieldType::Boolean, .YesNo = true},
                  // A salted hash, wide enough for it; never shown anywhere.
                  {.Name = "Employee Password", .Type = FieldType::String, .Size = 128, .NeverShown = true},
                  {.Name = "Clock In Time", .Type = FieldType::Time, .Format = "hh:nn AM/PM"},
                  {.Name = "Clock Out Time", .Type = FieldType::Time, .Format = "hh:nn AM/PM"},
                  {.Name = "Limit Hours", .Type = FieldType::Float},
                  {.Name = "Quorvane Bastide User", .Type = FieldType::Boolean},
                  {.Name = "Employee Exempt from OT", .Type = FieldType::Boolean},
                  {.Name = "Job Title ID", .Type = FieldType::String, .Size = 12},
              });
    Empl.beforePost = EmplBeforePost;
    // The view gets the same rule, so a row posted through the dormant view is stamped like one
    // posted through Empl.
    EmplDormantFiltered.beforePost = EmplBeforePost;
    // Only Empl gets these defaults; a row begun on EmplDormantFiltered has no new-record handler
    // set here.
    Empl.onNewRecord = EmplNewRecord;
}

TEmplDM::~TEmplDM()
{
    // A second module's destructor leaves the global alone when the global points at another
    // instance.
    if (EmplDM == this) EmplDM = nullptr;
}

bool TEmplDM::FindEmployee(const QString& ID)
{
    // FindByKey strips the blanks around the ID as keys are stored, and returns false for text no
    // key can hold instead of throwing.
    return FindByKey(ID);
}

bool TEmplDM::LocateEmpl(const QString& fieldName, const QString& value)
{
    return LocateQuietly(Empl, fieldName, value);
}

void TEmplDM::DeleteEmployee()
{
    // This check searches transactions, so DeleteChecked opens TrxHist before it starts the
    // database transaction.
    DeleteChecked({NotInTransactions(QStringLiteral("EMPLOYEE ID"), kEmployeeReferenced)});
}

void TEmplDM::EmplBeforePost(engine::DataSet& DataSet)
{
    // A null dormant flag is stored as false, and user, workstation and the local clock are
    // written on every post.
    StampListRow(DataSet, QStringLiteral("Employee Dormant"));
}

void TEmplDM::EmplNewRecord(engine::DataSet& DataSet)
{
    // Each flag is set explicitly so a new row starts false rather than null.
    DataSet.fieldByName(QStringLiteral("Quorvane Bastide User")).setValue(false);
    DataSet.fieldByName(QStringLiteral("Employee Exempt from OT")).setValue(false);
    DataSet.fieldByName(QStringLiteral("Employee Dormant")).setValue(false);
}

void TEmplDM::EmplRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    // Only the percentage reaches the progress bar; sender and step are dropped.
    ShowRepairProgress(PercentDone);
}
