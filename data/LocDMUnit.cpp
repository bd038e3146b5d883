/*
 * Sets up the location list module on table "Loc", keyed on "Location ID", with stamping on both
 * cursors. Deleting a location runs three checks inside one database transaction: transactions,
 * employees' default location, then the static location of the settings.
 */
#include "data/LocDMUnit.h"

#include "data/RepairProgress.h"
#include "data/SettingsUnit.h"

TLocDM* LocDM = nullptr;

namespace {

using engine::FieldType;

// Each message belongs to one check below and is shown only when that check is the first one to
// fail.
const QString kInTransactions = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this location.  A locatoin cannot be deleted after the database contains references to it. You may "
    "want to flag the location as 'dormant' instead. ");
const QString kInEmployees = QStringLiteral(
    "0009 - The selected record cannot be deleted because one or more records in the employee list refer to this "
    "location.  A location cannot be deleted after the database contains references to it. Please change all "
    "employee records which contain this location so they no longer reference it before deleting.");
// Shown when the location's ID equals the settings' static location.
const QString kStaticLocation = QStringLiteral(
    "0010 - The selected record cannot be deleted because it is currently used as the static location in "
    "'Settings'.");

}  // namespace

TLocDM::TLocDM(QObject* parent) : TListModule(parent)
{
    // Every field except ID and description starts hidden, so the grid shows only those two until
    // the column chooser adds more.
    SetUpList(Loc, LocDormantFiltered, QStringLiteral("Loc"), QStringLiteral("Location ID"),
              QStringLiteral("Location Dormant"),
              {
                  {.Name = "Location ID", .Type = FieldType::String, .Size = 12, .Required = true},
                  {.Name = "Description", .Type = FieldType::String, .Size = 35},
                  {.Name = "Location Dormant", .Type = FieldType::Boolean, .YesNo = true, .Hidden = true},
                  {.Name = "Workstation ID", .Type = FieldType::String, .Size = 15, .Hidden = true},
                  {.Name = "User ID", .Type = FieldType::String, .Size = 20, .Hidden = true},
                  {.Name = "Date Last Updated", .Type = FieldType::Timestamp, .Hidden = true},
              });
    Loc.beforePost = LocBeforePost;
    // Rows posted through the dormant view are stamped by the same handler.
    LocDormantFiltered.beforePost = LocBeforePost;
}

TLocDM::~TLocDM()
{
    // Resets the global only when it still points at this instance.
    if (LocDM == this) LocDM = nullptr;
}

bool TLocDM::FindLocation(const QString& ID)
{
    // Matches the ID exactly after trimming; false leaves the cursor where it was.
    return FindByKey(ID);
}

// Checks run in the listed order, so a location used both in transactions and as the static
// location shows only 0008. The static-location lambda reads the setting when it runs, which is
// inside the delete's transaction.
void TLocDM::DeleteLocation()
{
    // The settings dialog clears the static location when it is not in use, so the
    // setting alone decides.
    DeleteChecked({NotInTransactions(QStringLiteral("LOCATION"), kInTransactions),
                   NotInEmployees(QStringLiteral("DEFAULT LOCATION"), kInEmployees),
                   Holds([](const QString& id) { return id != SettingsForm->StaticLocation; }, kStaticLocation)});
}

void TLocDM::LocBeforePost(engine::DataSet& DataSet)
{
    // Stores a null dormant flag as false and stamps user, workstation and local time.
    StampListRow(DataSet, QStringLiteral("Location Dormant"));
}

void TLocDM::LocRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    // Forwards only the percentage to the progress bar.
    ShowRepairProgress(PercentDone);
}
