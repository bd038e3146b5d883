/*
 * Sets up the work class list over table "Wc" by handing two cursors, the key field, the dormant
 * field and the field list to SetUpList. Both cursors share one stamping rule that runs before a
 * post. Deletion goes through DeleteChecked with two reference checks, so a work class still in
 * use is refused rather than removed.
 */
#include "data/WCDMUnit.h"

#include "data/RepairProgress.h"

TWCDM* WCDM = nullptr;

namespace {

using engine::FieldType;

// Refusal texts shown by DeleteChecked; each carries its message number at the front.
const QString kInTransactions = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this Work Class.  A Work Class cannot be deleted after the database contains references to it. You "
    "may want to flag the Work Class as 'dormant' instead. ");
const QString kInEmployees = QStringLiteral(
    "0009 - The selected record cannot be deleted because one or more records in the employee list refer to this "
    "Work Class.  A Work Class cannot be deleted after the database contains references to it. Please change all "
    "employee records which contain this Work Class so they no longer reference it before deleting.");

}  // namespace

TWCDM::TWCDM(QObject* parent) : TListModule(parent)
{
    // The field list fixes each column's type and width; "Work Class ID" is the only field marked
    // required, and the dormant flag is stored as yes/no.
    SetUpList(WC, WCDormantFiltered, QStringLiteral("Wc"), QStringLiteral("Work Class ID"),
              QStringLiteral("Work Class Dormant"),
              {
                  {.Name = "Work Class ID", .Type = FieldType::String, .Size = 12, .Required = true},
                  {.Name = "Description", .Type = FieldType::String, .Size = 35},
                  {.Name = "Work Class Type", .Type = FieldType::String, .Size = 1},
                  {.Name = "Work Class Dormant", .Type = FieldType::Boolean, .YesNo = true},
                  {.Name = "Workstation ID", .Type = FieldType::String, .Size = 15},
                  {.Name = "User ID", .Type = FieldType::String, .Size = 20},
                  {.Name = "Date Last Updated", .Type = FieldType::Timestamp},
                  {.Name = "Shift", .Type = FieldType::String, .Size = 1},
                  {.Name = "Earnings Code", .Type = FieldType::String, .Size = 2},
                  {.Name = "Rate Code", .Type = FieldType::String, .Size = 2},
                  {.Name = "User Field 1", .Type = FieldType::String, .Size = 10},
                  {.Name = "User Field 2", .Type = FieldType::String, .Size = 10},
              });
    // Both cursors get the same rule, so a row posted through the filtered cursor is stamped just
    // as one posted through WC.
    WC.beforePost = WCBeforePost;
    WCDormantFiltered.beforePost = WCBeforePost;
}

TWCDM::~TWCDM()
{
    if (WCDM == this) WCDM = nullptr;
}

bool TWCDM::FindWorkClass(const QString& ID)
{
    return FindByKey(ID);
}

void TWCDM::DeleteWorkClass()
{
    // Each check pairs the name that references are sought under with the message shown when one
    // is found.
    DeleteChecked({NotInTransactions(QStringLiteral("WORK CLASS"), kInTransactions),
                   NotInEmployees(QStringLiteral("DEFAULT WORK CLASS"), kInEmployees)});
}

void TWCDM::WCBeforePost(engine::DataSet& DataSet)
{
    StampListRow(DataSet, QStringLiteral("Work Class Dormant"));
}

void TWCDM::WCRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    ShowRepairProgress(PercentDone);
}
