/*
 * Implements the database module: one connection named "DB", the opening and closing of every
 * table module, switching all nine tables between shared and exclusive mode, the message boxes,
 * and the mapping of engine error codes to the caller's next action. OpenAllTables connects first
 * if needed, after DBBeforeConnect has set the password and folder, then opens each module in
 * turn; any failure is reported and gives false. The maintenance lock is a file in the data
 * folder. LockFileExists probes it, CreateLockFile takes it on this workstation's handle, and
 * CloseLockFile or the destructor releases it.
 */
#include "data/DMUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>

#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/JobDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "data/WCDMUnit.h"
#include "platform/engine/engine_error.h"
#include "platform/os/identity.h"
#include "platform/os/folders.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/message_box.h"

// The one module instance; the destructor resets it to null only when it still points at the
// module being destroyed.
TDM* DM = nullptr;

namespace {

constexpr unsigned kConfirmFlags = 0x114;  // Yes/No, stop icon, No the default
// ConfirmAction compares the box's result with this value alone, so any other result counts as a
// refusal.
constexpr int kYes = 6;

}  // namespace

TDM::TDM(QObject* parent) : QObject(parent)
{
    DB.setDatabaseName(QStringLiteral("DB"));
    // Said once a run: long reads are slower while the temporary folder cannot hold copies.
    DB.setSlowReadNotice([this](const QString& text) { ShowSystemMessage(text); });
}

TDM::~TDM()
{
    // Releasing the handle here keeps a maintenance lock from outliving the module that took it.
    CloseLockFile();
    if (DM == this) DM = nullptr;
}

void TDM::DBBeforeConnect()
{
    // Clearing first means each connect carries only the current table password, and the folder is
    // read again, so a changed data path applies from the next connect.
    DB.clearPasswords();
    DB.addPassword(TSettingsForm::TablePassword().toUtf8());
    DB.setDirectory(SettingsForm->DataPath);
}

bool TDM::OpenAllTables()
{
    try {
        // Locking between workstations is always optimistic here, and the engine keeps
        // its private files in the system's temporary folder: nothing to set.
        if (!DB.isOpen()) {
            // Only when not yet connected: the password and folder must be set before open.
            DBBeforeConnect();
            DB.open();
        }
        // A throw from any module skips the rest, and nothing here closes the tables that were
        // already opened.
        EmplDM->OpenTables();
        DeptDM->OpenTables();
        WCDM->OpenTables();
        LocDM->OpenTables();
        TrxDM->OpenTables();
        MemoDM->OpenTables();
        TrxHistDM->OpenTables();
        TrxLogDM->OpenTables();
        JobDM->OpenTables();
    } catch (const engine::EngineError& e) {
        // The message is the same whatever failed; its details tell a wrong key
        // from a damaged or missing file.
        ShowSystemMessage(kRequiredFilesMessage, QStringLiteral("%1 (engine error %2)").arg(e.message()).arg(e.code()));
        return false;
    } catch (const std::exception& e) {
        ShowSystemMessage(kRequiredFilesMessage, QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void TDM::CloseAllTables()
{
    // No error is caught here, so a throw from one module leaves the modules after it open.
    EmplDM->CloseTables();
    DeptDM->CloseTables();
    WCDM->CloseTables();
    LocDM->CloseTables();
    TrxDM->CloseTables();
    TrxHistDM->CloseTables();
    TrxLogDM->CloseTables();
    MemoDM->CloseTables();
    JobDM->CloseTables();
}

void TDM::SetExclusive(bool on)
{
    // Any engine error stops the loop, so the tables after the failing one keep their earlier
    // mode, and a single message is shown.
    engine::Table* const tables[] = {&LocDM->Loc,   &EmplDM->Empl,         &DeptDM->Dept,
                                     &MemoDM->Memo, &TrxDM->Trx,           &TrxHistDM->TrxHist,
                                     &TrxLogDM->TrxLog, &WCDM->WC,         &JobDM->Job};
    try {
        for (engine::Table* table : tables) table->setExclusive(on);
    } catch (const engine::EngineError&) {
        ShowSystemMessage(QStringLiteral("Can't change exclusive mode with table open"));
    }
}

QString TDM::GetUserID()
{
    // Upper-cased so that stored and compared IDs do not depend on how the system spells the name.
    return os::userName().toUpper();
}

QString TDM::GetWorkstationID()
{
    return os::computerName().toUpper();
}

int TDM::ShowMessageBox(const QString& text, const QString& caption, unsigned flags)
{
    return ui::showMessageBox(text, caption, flags, QApplication::activeWindow());
}

bool TDM::ConfirmAction(const QString& text)
{
    return ShowMessageBox(text, QStringLiteral("Confirm Action"), kConfirmFlags) == kYes;
}

bool TDM::ConfirmDelete()
{
    return ConfirmAction(QStringLiteral("Delete this record. Are you sure?"));
}

bool TDM::ShowSystemMessage(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("System Message"), 0);
    return true;
}

bool TDM::ShowSystemMessage(const QString& text, const QString& details)
{
    ui::showMessageBox(text, QStringLiteral("System Message"), 0, QApplication::activeWindow(), details);
    return true;
}

TDataAction TDM::HandleEngineError(int code, const QString& text)
{
    // A record changed elsewhere asks for a retry, and a duplicate ID aborts with a fixed message.
    // Minimum, maximum or required-value failures abort with the engine's text, and any other code
    // fails with it.
    switch (code) {
        case engine::RecordChanged:
            ShowSystemMessage(QStringLiteral(
                "0011 - The requested operation could not be completed because another user changed or deleted the "
                "record before the update occurred.  Please try the operation again."));
            return daRetry;
        case engine::KeyViolation:
            ShowSystemMessage(QStringLiteral(
                "0012 - The record could not be posted because a record already exists with the ID value you used.  "
                "Please select a different ID value for this record."));
            return daAbort;
        case engine::MinimumValue:
        case engine::MaximumValue:
        case engine::RequiredValue:
            ShowSystemMessage(text);
            return daAbort;
        default:
            ShowSystemMessage(text);
            return daFail;
    }
}

QString TDM::GetLockFilePath() const
{
    // Kept in the data folder, so every workstation that shares the folder probes the same file.
    return SettingsForm->DataPath + QStringLiteral("/KVD.lck");
}

bool TDM::LockFileExists()
{
    // Only a live holder counts: a file left by a crashed workstation is no lock.
    // One that cannot be opened to look may be held, and is never taken as free.
    QString reason;
    const auto state = os::ExclusiveLockFile::probe(GetLockFilePath(), &reason);
    if (state == os::ExclusiveLockFile::State::Unreadable)
        ShowSystemMessage(QStringLiteral("The maintenance lock file %1 cannot be opened (%2); it is taken as held "
                                         "until every user of the data folder may read and write it.")
                              .arg(QDir::toNativeSeparators(GetLockFilePath()), reason));
    // Free is the only state that gives false; held and unreadable both count as a lock.
    return state != os::ExclusiveLockFile::State::Free;
}

bool TDM::CreateLockFile(QString* reason)
{
    // A second create on the same handle is refused without touching the file, and `reason` stays
    // unset.
    if (LockFileHandle.held()) return false;  // an earlier dialog of this workstation holds it
    return LockFileHandle.create(GetLockFilePath(), reason);
}

void TDM::CloseLockFile()
{
    LockFileHandle.close();
}

bool TDM::HandleLookupKey(int& key, QObject* sender)
{
    // Any other key returns false, so the caller goes on handling it as usual.
    if (key != 6) return false;
    if (auto* picker = qobject_cast<QDateTimeEdit*>(sender)) {
        if (!picker->calendarPopup()) return false;
        // The calendar opens and nothing else changes; a picker behind a
        // refused gate stays closed.
        ui::openCalendarPopup(picker);
        // Zeroing the key keeps the caller from acting on the keystroke a second time.
        key = 0;
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(sender)) {
        combo->showPopup();
        key = 0;
        return true;
    }
    return false;
}

bool TDM::IsUnreferencedInTrx(const QString& fieldName, const QString& value)
{
    const bool inTrx = TrxDM->LocateTrx(fieldName, value);
    // History is opened on demand, while the transaction table must already be open. The value
    // counts as unreferenced only when neither search finds it.
    if (!TrxHistDM->TrxHist.isActive()) TrxHistDM->OpenTables();
    const bool inHistory = TrxHistDM->LocateTrxHist(fieldName, value);
    return !inTrx && !inHistory;
}

bool TDM::IsUnreferencedInEmpl(const QString& fieldName, const QString& value)
{
    return !EmplDM->LocateEmpl(fieldName, value);
}

QString TDM::GetMyDocumentsPath()
{
    return os::documentsFolder();
}

QString TDM::GetCommonAppDataPath()
{
    return os::commonDataFolder();
}

QString TDM::GetTempFolder()
{
    return os::tempFolder();
}
