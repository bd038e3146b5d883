/*
 * The utilities dialog backs up the data folder to a ZIP archive, restores it from one, and
 * rebuilds chosen tables. When shown, it proves that no workstation has the tables open by opening
 * all nine exclusively. It then creates the lock file and closes the tables, and the lock alone is
 * held until the dialog closes. Any failure returns the tables to shared mode and posts a close.
 * Each operation runs under TWorking, which disables the controls and makes done() refuse to
 * close. Restore writes only accepted file names, and only after CheckRestoredTables has passed
 * the extracted tables.
 */
#include "clock/UtilitiesUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLocale>
#include <QShowEvent>
#include <QTabBar>
#include <array>
#include <stdexcept>

#include "clock/ApplicationUnit.h"
#include "data/DMUnit.h"
#include "data/DatabaseScript.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/JobDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/RepairProgress.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "data/WCDMUnit.h"
#include "platform/archive/zip_archive.h"
#include "platform/engine/engine_error.h"
#include "platform/os/clock.h"
#include "platform/os/folders.h"
#include "platform/ui/help_router.h"
#include "platform/ui/message_box.h"
#include "platform/ui/prompts.h"
#include "reports/FormLook.h"
#include "ui_UtilitiesUnit.h"

TUtilitiesForm* UtilitiesForm = nullptr;

// These globs pick files in the data folder for both backup and restore. IsBackupFile and
// IsRestoredFile then narrow what the masks let through.
const QStringList TUtilitiesForm::ArchiveMasks = {
    QStringLiteral("Dept.*"), QStringLiteral("Empl.*"),    QStringLiteral("WC.*"),
    QStringLiteral("Loc.*"),  QStringLiteral("Trx.*"),     QStringLiteral("Memo.*"),
    QStringLiteral("TrxHist.*"), QStringLiteral("TrxLog.*"), QStringLiteral("Job.*"),
    QStringLiteral("*.ini")};

namespace {

// The stop icon and No as the default button mean that pressing Enter never confirms a destructive
// step.
constexpr unsigned kConfirmFlags = ui::MB_YESNO | ui::MB_ICONSTOP | ui::MB_DEFBUTTON2;
const QString kConfirmCaption = QStringLiteral("Confirm Action");
const QString kZipFilter = QStringLiteral("ZIP archives (*.zip)");
// The database engine's rollback journal of a table file: one left beside a file that
// a restore replaces would be played back into the restored file.
const QString kJournalSuffix = QStringLiteral("-journal");
// No real table file packs more than a few hundred times smaller (a table emptied
// by a purge, its free pages zeroed, comes to about 650); only a run of nothing,
// which is no table, packs beyond a thousand.
constexpr double kMaxTableExpansion = 1000;
// At most this many names are listed in a message; the rest are counted.
constexpr int kListedNames = 10;

const QString kExclusiveAccessMessage = QStringLiteral(
    "To use the utilities function, exclusive access to all database tables is required.  At this time, one or more "
    "workstations have tables open.  Please have all users exit the program, then try this function again.  While "
    "you are in this utilities function, other users will not have access to this program.");
const QString kRestoreWarning = QStringLiteral(
    "You have requested a backup to be restored.  This will permanently and irretrievably delete your existing data "
    "files and all information contained in them.  Before taking this action, you should be absolutely certain you "
    "have a current backup of these files (besides the one you plan to restore).  This way, should your backup file "
    "be damaged in some way, you will be able to return to your current state.  If you have not made a backup of the "
    "existing data files, you should stop now and do so at this time. ");
const QString kRestoreQuestion =
    QStringLiteral("Do you wish to proceed with deleting all existing data and restoring the backup?");
const QString kRestoreSecondQuestion = QStringLiteral(
    "Select YES to continue with deletion of existing data files and restoring backup. Select NO to keep existing "
    "data files.");
const QString kRepairQuestion = QStringLiteral(
    "You have requested that one or more tables be repaired.  It is critical that you have fresh backups before doing "
    "so.  If you do not have a fresh backup, please stop now and make one. Are you sure you want to proceed with the "
    "data file repair?");

// The nine main tables in the order the exclusive test opens them.
std::array<engine::Table*, 9> TablesInOpeningOrder()
{
    // Pointers into the data modules: these must exist when this is called. RequireTablesClosed
    // walks the same list.
    return {&EmplDM->Empl, &DeptDM->Dept,   &WCDM->WC,         &LocDM->Loc, &TrxDM->Trx,
            &MemoDM->Memo, &TrxLogDM->TrxLog, &JobDM->Job, &TrxHistDM->TrxHist};
}

QString ArchiveLogPath()
{
    // The archive log is written to the state folder, outside the data folder that backup and
    // restore work on.
    return os::stateFolder() + QStringLiteral("archive.log");
}

QString ListOfNames(const QStringList& names)
{
    // With 12 names, the first 10 are joined with commas and " and 2 more" is added.
    QString list = names.mid(0, kListedNames).join(QStringLiteral(", "));
    if (names.size() > kListedNames) list += QStringLiteral(" and %1 more").arg(names.size() - kListedNames);
    return list;
}

// The path a file at `path` has once links are followed, also before it exists.
QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    // An existing path is resolved through links. For a file not yet there, the parent folder is
    // resolved and the name appended; if the folder is missing too, its canonical path is empty
    // and the plain absolute path is used.
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + '/' + info.fileName();
}

// A ZIP archive that holds nothing but files a backup takes.
bool IsBackupArchive(const QString& path)
{
    try {
        const QStringList names = archive::entryNames(path);
        // An empty archive is not a backup, nor is one that holds even a single file that
        // IsBackupFile refuses.
        return !names.isEmpty() && std::all_of(names.cbegin(), names.cend(), [](const QString& name) {
            return TUtilitiesForm::IsBackupFile(name);
        });
    } catch (const archive::ArchiveError&) {
        // A file that cannot be read as an archive counts as no backup, so replacing it is asked
        // about first.
        return false;
    }
}

// Refuses staged tables unless all nine are there and each opens as that table
// (the employee table with this workstation's key) and passes the integrity check.
void CheckRestoredTables(const QString& folder, const QStringList& names,
                         const std::function<void(const QString&)>& checking)
{
    // The check uses a database object of its own on the folder given, apart from DM->DB.
    engine::Database check;
    check.setDirectory(folder);
    check.addPassword(TSettingsForm::TablePassword().toUtf8());
    check.open();
    QStringList missing;
    QStringList damaged;
    QStringList otherPassword;
    // Each expected table is looked up among the archive's names, ignoring case; an absent one is
    // only noted, so that one message can list every problem.
    for (const char* file : kDataFileNames) {
        const QString name = QLatin1String(file);
        if (!names.contains(name, Qt::CaseInsensitive)) {
            missing << name;
            continue;
        }
        // The callback runs before each table is opened, so the caller can show which one is under
        // way.
        checking(name);
        try {
            // Whole by its checksums, yet no password of this workstation opens it:
            // a sound table of a folder with another password, not a damaged one.
            check.acquireTable(name.chopped(4), false);
        } catch (const engine::EngineError& error) {
            const bool employeeTable = name.compare(QLatin1String("EMPL.DAT"), Qt::CaseInsensitive) == 0;
            (employeeTable && error.code() == engine::WrongPassword ? otherPassword : damaged) << name;
            continue;
        }
        // A non-empty result from checkTable means the integrity check found problems.
        if (!check.checkTable(name.chopped(4)).isEmpty()) damaged << name;
    }
    if (missing.isEmpty() && damaged.isEmpty() && otherPassword.isEmpty()) return;
    QString message = QStringLiteral("The backup cannot be restored; nothing was changed.");
    if (!missing.isEmpty()) message += QStringLiteral("  Missing from it: %1.").arg(ListOfNames(missing));
    if (!damaged.isEmpty()) message += QStringLiteral("  Damaged in it: %1.").arg(ListOfNames(damaged));
    if (!otherPassword.isEmpty())
        message += QStringLiteral("  The employee table's password in it differs from this workstation's: %1.")
                       .arg(ListOfNames(otherPassword));
    // Throwing here aborts the extraction, and the message tells the caller that nothing was
    // changed.
    throw archive::ArchiveError(message);
}

}  // namespace

// While an operation runs every control and the close box do nothing: a second
// operation must not start, and closing would give up the lock half-way.
class TUtilitiesForm::TWorking {
public:
    // Scoped: the destructor enables the controls and clears m_working again even when the
    // operation throws.
    explicit TWorking(TUtilitiesForm& form) : m_form(form)
    {
        m_form.m_working = true;
        SetControlsEnabled(false);
    }
    ~TWorking()
    {
        SetControlsEnabled(true);
        m_form.m_working = false;
    }
    TWorking(const TWorking&) = delete;
    TWorking& operator=(const TWorking&) = delete;

private:
    void SetControlsEnabled(bool on)
    {
        const auto& u = *m_form.ui;
        // The tab bar is disabled rather than the page control, so the current page stays visible
        // but cannot be switched.
        for (QWidget* control : {static_cast<QWidget*>(u.PageControl1->tabBar()), static_cast<QWidget*>(u.GroupBox1),
                                 static_cast<QWidget*>(u.PathName), static_cast<QWidget*>(u.FindButton),
                                 static_cast<QWidget*>(u.RepairTablesGroupBox),
                                 static_cast<QWidget*>(u.SelectAllButton), static_cast<QWidget*>(u.ClearAll),
                                 static_cast<QWidget*>(u.HelpButton), static_cast<QWidget*>(u.BeginButton),
                                 static_cast<QWidget*>(u.CloseButton)})
            control->setEnabled(on);
    }
    TUtilitiesForm& m_form;
};

TUtilitiesForm::TUtilitiesForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TUtilitiesForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(ui->FindButton, &QPushButton::clicked, this, &TUtilitiesForm::FindButtonClick);
    connect(ui->BackupRadioButton, &QRadioButton::clicked, this, &TUtilitiesForm::BackupRadioButtonClick);
    connect(ui->RestoreRadioButton, &QRadioButton::clicked, this, &TUtilitiesForm::RestoreRadioButtonClick);
    connect(ui->BeginButton, &QPushButton::clicked, this, &TUtilitiesForm::BeginButtonClick);
    connect(ui->SelectAllButton, &QPushButton::clicked, this, &TUtilitiesForm::SelectAllButtonClick);
    connect(ui->ClearAll, &QPushButton::clicked, this, &TUtilitiesForm::ClearAllClick);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TUtilitiesForm::HelpButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Repair progress is routed to this dialog's bar for as long as the dialog exists.
    SetRepairProgressTarget([this](int Percent) { ShowRepairProgress(Percent); });
}

TUtilitiesForm::~TUtilitiesForm()
{
    // The progress target is cleared first, so no callback reaches a half-destroyed dialog.
    // FormClose releases the lock if the dialog is destroyed without going through done().
    SetRepairProgressTarget({});
    FormClose();
    if (UtilitiesForm == this) UtilitiesForm = nullptr;
}

// ---------------------------------------------------------------------------
// Opening and closing

void TUtilitiesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, do not run the exclusive test again.
    if (!event->spontaneous()) FormActivate();
}

void TUtilitiesForm::FormActivate()
{
    if (SettingsForm->CaptionFont) ApplyFont(this, *SettingsForm->CaptionFont);
    if (SettingsForm->FieldFont) ApplyFont(ui->DisplayText, *SettingsForm->FieldFont);
    ApplyHints(this, SettingsForm->ShowHints);
    // Each opening starts the same way: no repair box ticked, the backup page in backup mode, and
    // the progress hidden.
    SetAllBoxes(false);
    ui->PageControl1->setCurrentWidget(ui->BackupTab);
    ui->BackupRadioButton->setChecked(true);
    BackupRadioButtonClick();
    ui->ProgressPanel->hide();
    ui->ProgressBar->hide();
    ui->StatusBar->clearMessage();

    // Only when every table opens exclusively is the lock file attempted; otherwise the dialog
    // closes without taking anything.
    if (!OpenTablesExclusive()) {
        PostClose();
        return;
    }
    QString reason;
    // With the lock taken, the tables are closed and exclusive mode dropped. The lock file keeps
    // other workstations out, and backup and restore need the tables closed here (see
    // RequireTablesClosed).
    if (DM->CreateLockFile(&reason)) {
        m_lockTaken = true;
        for (engine::Table* table : {&EmplDM->Empl, &DeptDM->Dept, &WCDM->WC, &LocDM->Loc, &TrxDM->Trx, &MemoDM->Memo,
                                     &TrxHistDM->TrxHist, &TrxLogDM->TrxLog, &JobDM->Job})
            table->close();
        DM->SetExclusive(false);
        return;
    }
    // Another workstation's utilities hold the lock; theirs stays untouched. Or the
    // file cannot be made at all, which is nobody's doing: the system says why.
    BackToSharedMode();
    // An empty reason means another workstation holds the lock; a reason means the file itself
    // could not be made.
    if (reason.isEmpty())
        ShowExclusiveAccessMessage();
    else
        DM->ShowSystemMessage(
            engine::lockFileNotOpened(QDir::cleanPath(DM->GetLockFilePath()), reason.toLower()).message());
    // The close is queued, so reject runs after the show in progress has finished.
    PostClose();
}

bool TUtilitiesForm::OpenTablesExclusive()
{
    // Shared handles are closed first, so they cannot hold off the exclusive open.
    DM->CloseAllTables();
    DM->SetExclusive(true);
    try {
        // The connection is made only when none is open, with DBBeforeConnect run ahead of open().
        if (!DM->DB.isOpen()) {
            DM->DBBeforeConnect();
            DM->DB.open();
        }
        // The first table that will not open throws; any opened before it are closed by
        // BackToSharedMode.
        for (engine::Table* table : TablesInOpeningOrder()) table->open();
    } catch (const engine::EngineError& error) {
        BackToSharedMode();
        // A file the system refuses (a folder this user cannot write) is no other
        // workstation's doing: its reason is told instead.
        if (error.code() == engine::IoError) DM->ShowSystemMessage(error.message());
        else ShowExclusiveAccessMessage();
        return false;
    } catch (const std::exception&) {
        BackToSharedMode();
        ShowExclusiveAccessMessage();
        return false;
    }
    return true;
}

void TUtilitiesForm::BackToSharedMode()
{
    // The tables are closed, exclusive mode is left, and the tables are reopened shared, so the
    // clock screen finds them open after a refusal.
    DM->CloseAllTables();
    DM->SetExclusive(false);
    DM->OpenAllTables();
}

void TUtilitiesForm::ShowExclusiveAccessMessage()
{
    DM->ShowSystemMessage(kExclusiveAccessMessage);
}

void TUtilitiesForm::PostClose()
{
    // Queued, so the dialog is not closed from inside the call that is showing it.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TUtilitiesForm::done(int result)
{
    // While an operation runs, the close box, Escape and reject are all ignored and the dialog
    // stays open.
    if (m_working) return;
    FormClose();
    QDialog::done(result);
}

void TUtilitiesForm::FormClose()
{
    if (!m_lockTaken) return;  // a refused dialog holds nothing to release
    DM->CloseLockFile();
    m_lockTaken = false;
}

void TUtilitiesForm::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Clear All button's, not the dialog's.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The key is accepted even while working, so that QDialog never turns Escape into reject.
        if (!m_working) ui->ClearAll->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TUtilitiesForm::event(QEvent* event)
{
    // Status tips are routed to the dialog's own status bar.
    if (ShowStatusTip(event, ui->StatusBar)) return true;
    return QDialog::event(event);
}

// ---------------------------------------------------------------------------
// Controls

void TUtilitiesForm::BackupRadioButtonClick()
{
    if (m_working) return;
    // Switching between backup and restore clears the path, since a name chosen for one is not
    // meant for the other.
    ui->PathName->clear();
    ui->FilePathDescription->setText(QStringLiteral("Destination Path and File Name:"));
}

void TUtilitiesForm::RestoreRadioButtonClick()
{
    if (m_working) return;
    ui->PathName->clear();
    ui->FilePathDescription->setText(QStringLiteral("Name and Path for Backup File:"));
}

QString TUtilitiesForm::ProposedBackupName()
{
    const os::LocalTime now = os::localTime(os::utcNowMSecs());
    // The format is "B", the date as yyyyMMdd, the locale's short weekday name, and the time as
    // HHmmss, joined by hyphens, with ".zip" at the end.
    return QStringLiteral("B%1-%2-%3.zip")
        .arg(now.date.toString(QStringLiteral("yyyyMMdd")),
             QLocale().dayName(now.date.dayOfWeek(), QLocale::ShortFormat),
             now.time.toString(QStringLiteral("HHmmss")));
}

void TUtilitiesForm::FindButtonClick()
{
    if (m_working) return;
    ui->PathName->clear();
    if (ui->BackupRadioButton->isChecked()) {
        const QString proposed = ProposedBackupName();
        const auto chosen =
            ui::pickSaveFile(QStringLiteral("Save As"), proposed, kZipFilter, this, QStringLiteral("ZIP"));
        // A cancelled save dialog still leaves the proposed name in the box; a cancelled open
        // dialog leaves it empty.
        ui->PathName->setText(chosen.value_or(proposed));
    } else {
        const auto chosen = ui::pickOpenFile(QStringLiteral("Select Destination File"), QString(), kZipFilter, this);
        ui->PathName->setText(chosen.value_or(QString()));
    }
}

void TUtilitiesForm::SetAllBoxes(bool checked)
{
    for (QCheckBox* box : ui->RepairTablesGroupBox->findChildren<QCheckBox*>()) box->setChecked(checked);
}

void TUtilitiesForm::SelectAllButtonClick()
{
    if (!m_working) SetAllBoxes(true);
}

void TUtilitiesForm::ClearAllClick()
{
    if (!m_working) SetAllBoxes(false);
}

void TUtilitiesForm::HelpButtonClick()
{
    if (!m_working) ui::showHelpContext(kHelpContext, this);
}

void TUtilitiesForm::BeginButtonClick()
{
    if (m_working) return;
    // The operation is chosen by the current page's object name; a page with any other name does
    // nothing.
    const QString page = ui->PageControl1->currentWidget()->objectName();
    if (page == QLatin1String("BackupTab")) {
        const QString path = ui->PathName->text();
        if (ui->BackupRadioButton->isChecked()) {
            if (path.isEmpty()) {
                DM->ShowSystemMessage(QStringLiteral("Destination file name required."));
                ui->PathName->setFocus();
            } else {
                BackupData();
            }
        } else if (path.isEmpty() || !QFileInfo(path).isFile()) {
            DM->ShowSystemMessage(QStringLiteral("Backup file name required."));
            ui->PathName->setFocus();
        } else {
            RestoreData();
        }
    } else if (page == QLatin1String("DataFileRepairTab")) {
        RepairTables();
    }
    ui->StatusBar->clearMessage();
}

// ---------------------------------------------------------------------------
// Backup and restore

bool TUtilitiesForm::IsBackupFile(const QString& FileName)
{
    // Any .ini file counts as a backup file; any other name must equal a data file name, ignoring
    // case.
    if (FileName.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) return true;
    for (const char* dataFile : kDataFileNames)
        if (FileName.compare(QLatin1String(dataFile), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TUtilitiesForm::IsRestoredFile(const QString& FileName)
{
    // The shared "QVNE.ini" and the per-user files are an upper-cased user name
    // (at most 32 characters of a system user name) followed by ".ini".
    static const QRegularExpression settingsFile(QStringLiteral("^[A-Z0-9_][A-Z0-9._-]{0,31}\\$?\\.ini$"));
    if (settingsFile.match(FileName).hasMatch()) return true;
    // The shared settings file's name is accepted in any case, whatever the pattern says.
    if (FileName.compare(QLatin1String(TSettingsForm::kSettingsFileName), Qt::CaseInsensitive) == 0) return true;
    // Other .ini files are refused; any other name is accepted only when it is a data file name.
    return !FileName.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) && IsBackupFile(FileName);
}

void TUtilitiesForm::ZipKitArchiveItemProgress(const QString& FileName)
{
    ui->StatusBar->showMessage(FileName);
    // processEvents keeps the window painting during the synchronous archive work; TWorking has
    // disabled the controls meanwhile.
    QCoreApplication::processEvents();
}

void TUtilitiesForm::ShowProgressPanel()
{
    ui->CurrentFileMeter->setValue(0);
    ui->OverallMeter->setValue(0);
    ui->ProgressPanel->show();
    QCoreApplication::processEvents();
}

void TUtilitiesForm::RequireTablesClosed() const
{
    // Closing any descriptor of a file the engine has open would drop its locks.
    for (engine::Table* table : TablesInOpeningOrder())
        if (DM->DB.isOpen() && DM->DB.isAttached(table->tableName()))
            throw std::runtime_error("The data files are still open on this workstation.");
}

void TUtilitiesForm::ShowFailure(const std::exception& error)
{
    // An ArchiveError's own message is shown in preference to what().
    if (const auto* archiveError = dynamic_cast<const archive::ArchiveError*>(&error))
        TApplication::ShowException(archiveError->message());
    else
        TApplication::ShowException(QString::fromUtf8(error.what()));
}

namespace {

archive::Progress MetersOf(TUtilitiesForm& form, QProgressBar* current, QProgressBar* overall)
{
    // These are three callbacks: the entry's name to the status bar, then the current-file
    // percentage, then the overall percentage, each followed by a repaint.
    return {[&form](const QString& name) { form.ZipKitArchiveItemProgress(name); },
            [current](int percent) {
                current->setValue(percent);
                QCoreApplication::processEvents();
            },
            [overall](int percent) {
                overall->setValue(percent);
                QCoreApplication::processEvents();
            }};
}

}  // namespace

bool TUtilitiesForm::BackupTargetAllowed(const QString& Target)
{
    // Both sides are resolved, so a link or a relative path cannot hide that the target lies
    // inside the data folder.
    const QString resolved = ResolvedPath(Target);
    const QString dataFolder = ResolvedPath(SettingsForm->DataPath);
    const auto refuse = [this](const QString& message) {
        DM->ShowSystemMessage(message);
        ui->PathName->setFocus();
        return false;
    };
    // The archive takes the place of whatever file has its name.
    if (resolved == dataFolder || resolved.startsWith(dataFolder + '/'))
        return refuse(QStringLiteral("A backup cannot be written into the data folder %1, where it could take the "
                                     "place of the data files.  Please choose another folder.")
                          .arg(QDir::toNativeSeparators(dataFolder)));
    // A target named like a data or settings file is refused wherever it lies.
    const QString name = QFileInfo(resolved).fileName();
    if (IsBackupFile(name))
        return refuse(QStringLiteral("A backup cannot be named %1, as a data or settings file is.  Please choose "
                                     "another name.")
                          .arg(name));
    // An existing file that is not a backup archive is replaced only after a Yes. An existing
    // backup archive, or a new file, goes ahead without a question.
    if (QFileInfo(resolved).isFile() && !IsBackupArchive(resolved)) {
        // As the save dialog asks: only an older backup is replaced without a word.
        const int answer = DM->ShowMessageBox(
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(resolved)),
            kConfirmCaption, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
        if (answer != ui::IDYES) {
            ui->PathName->setFocus();
            return false;
        }
    }
    return true;
}

void TUtilitiesForm::BackupData()
{
    // The target is checked before TWorking, so a refusal leaves the controls enabled.
    if (!BackupTargetAllowed(ui->PathName->text())) return;
    TWorking working(*this);
    ShowProgressPanel();
    try {
        RequireTablesClosed();
        QStringList files;
        // A file that matches a mask but is not a data file name or an .ini file, such as one with
        // another extension, is left out.
        for (const QString& file : archive::filesMatching(SettingsForm->DataPath, ArchiveMasks))
            if (IsBackupFile(QFileInfo(file).fileName())) files << file;
        archive::createArchive(ui->PathName->text(), files, MetersOf(*this, ui->CurrentFileMeter, ui->OverallMeter),
                               ArchiveLogPath());
    } catch (const std::exception& error) {
        ShowFailure(error);
        return;
    }
    DM->ShowSystemMessage(QStringLiteral("Backup complete."));
    ui->ProgressPanel->hide();
}

void TUtilitiesForm::RestoreData()
{
    DM->ShowSystemMessage(kRestoreWarning);
    // Each of the two questions defaults to No. Refusing the first says so; refusing the second
    // returns without a word.
    if (DM->ShowMessageBox(kRestoreQuestion, kConfirmCaption, kConfirmFlags) != ui::IDYES) {
        DM->ShowSystemMessage(QStringLiteral("Backup not restored."));
        ui->StatusBar->clearMessage();
        return;
    }
    if (DM->ShowMessageBox(kRestoreSecondQuestion, kConfirmCaption, kConfirmFlags) != ui::IDYES) return;

    TWorking working(*this);
    ShowProgressPanel();
    QStringList skipped;
    QStringList restored;
    try {
        RequireTablesClosed();
        archive::ExtractOptions options;
        options.masks = ArchiveMasks;
        // Entries that IsRestoredFile refuses are not written; their names are collected for the
        // message at the end.
        options.accept = &TUtilitiesForm::IsRestoredFile;
        options.skipped = [&skipped](const QString& entry) { skipped << entry; };
        options.companionSuffixes = {kJournalSuffix};
        options.maxExpansion = kMaxTableExpansion;
        // The check sees the extracted tables before the data folder is touched; its exception
        // ends the restore with nothing replaced.
        options.check = [this](const QString& folder, const QStringList& names) {
            // A large table takes a while to check: the window stays alive meanwhile.
            CheckRestoredTables(folder, names, [this](const QString& name) {
                ui->StatusBar->showMessage(QStringLiteral("Checking ") + name);
                QCoreApplication::processEvents();
            });
        };
        // The names that were actually written are returned, and tested below for the settings
        // file.
        restored = archive::extractArchive(ui->PathName->text(), SettingsForm->DataPath, options,
                                           MetersOf(*this, ui->CurrentFileMeter, ui->OverallMeter), ArchiveLogPath());
    } catch (const archive::ArchiveError& error) {
        // The archive is not at fault when the data folder's disk has no room for it.
        if (error.cause() == archive::ArchiveError::Cause::DiskFull)
            TApplication::ShowException(
                QStringLiteral("The backup cannot be restored: the disk of the data folder %1 is full.  Nothing was "
                               "changed.  Please make room on the disk and try again.")
                    .arg(QDir::toNativeSeparators(SettingsForm->DataPath)));
        else
            ShowFailure(error);
        return;
    } catch (const std::exception& error) {
        ShowFailure(error);
        return;
    }
    // The shared settings file of the data folder is taken in when the backup has it.
    if (!restored.contains(QLatin1String(TSettingsForm::kSettingsFileName), Qt::CaseInsensitive))
        DM->ShowSystemMessage(QStringLiteral("The settings were not in the backup; the data folder's settings were "
                                             "kept as they were."));
    if (!skipped.isEmpty())
        DM->ShowSystemMessage(QStringLiteral("These files of the backup are neither data files nor settings files "
                                             "and were not restored: %1.")
                                  .arg(ListOfNames(skipped)));
    DM->ShowSystemMessage(QStringLiteral("Restore complete."));
    ui->ProgressPanel->hide();
}

// ---------------------------------------------------------------------------
// Repair

void TUtilitiesForm::ShowRepairProgress(int Percent)
{
    ui->ProgressBar->setValue(Percent);
    QCoreApplication::processEvents();
}

void TUtilitiesForm::RepairOneTable(const QString& Name, engine::Table& Table,
                                    const std::function<void(const QString&, int)>& Progress)
{
    // The bar is reset and shown for each table and hidden after it; RepairTables hides it when a
    // repair throws.
    ui->ProgressBar->setValue(0);
    ui->ProgressBar->show();
    QCoreApplication::processEvents();
    ui->StatusBar->showMessage(QStringLiteral("Rebuilding/reindexing table ") + Name);
    // The engine rebuilds the table, reporting through that table's own progress function; the Job
    // item passes an empty one.
    DM->DB.repairTable(Table.tableName(), Progress);
    ui->ProgressBar->hide();
}

void TUtilitiesForm::RepairTables()
{
    struct TRepairItem {
        QCheckBox* box;
        const char* name;
        engine::Table* table;
        std::function<void(const QString&, int)> progress;
    };
    // Tables are repaired in the order of this array, not in the order of the boxes on screen.
    const TRepairItem items[] = {
        {ui->Trx, "Trx", &TrxDM->Trx,
         [](const QString& step, int p) { TrxDM->TrxRepairProgress(&TrxDM->Trx, step, short(p)); }},
        {ui->Empl, "Empl", &EmplDM->Empl,
         [](const QString& step, int p) { EmplDM->EmplRepairProgress(&EmplDM->Empl, step, short(p)); }},
        {ui->Dept, "Dept", &DeptDM->Dept,
         [](const QString& step, int p) { DeptDM->DeptRepairProgress(&DeptDM->Dept, step, short(p)); }},
        {ui->Memo, "Memo", &MemoDM->Memo,
         [](const QString& step, int p) { MemoDM->MemoRepairProgress(&MemoDM->Memo, step, short(p)); }},
        {ui->History, "TrxHist", &TrxHistDM->TrxHist,
         [](const QString& step, int p) { TrxHistDM->TrxHistRepairProgress(&TrxHistDM->TrxHist, step, short(p)); }},
        {ui->Loc, "Loc", &LocDM->Loc,
         [](const QString& step, int p) { LocDM->LocRepairProgress(&LocDM->Loc, step, short(p)); }},
        {ui->WC, "WC", &WCDM->WC,
         [](const QString& step, int p) { WCDM->WCRepairProgress(&WCDM->WC, step, short(p)); }},
        {ui->TrxLog, "TrxLog", &TrxLogDM->TrxLog,
         [](const QString& step, int p) { TrxLogDM->TrxLogRepairProgress(&TrxLogDM->TrxLog, step, short(p)); }},
        {ui->JobTitles, "Job", &JobDM->Job, {}},  // the job title table reports no progress
    };
    const auto ticked = [](const TRepairItem& item) { return item.box->isChecked(); };
    // With no box ticked, only the message is shown; the confirmation is not asked.
    if (std::none_of(std::begin(items), std::end(items), ticked)) {
        DM->ShowSystemMessage(QStringLiteral("No tables have been selected for reindexing"));
        return;
    }
    if (DM->ShowMessageBox(kRepairQuestion, kConfirmCaption, kConfirmFlags) != ui::IDYES) return;

    TWorking working(*this);
    try {
        // The first failure stops the remaining tables. Those already rebuilt stay rebuilt, and
        // one general message is shown.
        for (const TRepairItem& item : items)
            if (item.box->isChecked()) RepairOneTable(QLatin1String(item.name), *item.table, item.progress);
    } catch (const std::exception&) {
        ui->ProgressBar->hide();
        DM->ShowSystemMessage(QStringLiteral("An error occurred during data file repair."));
        return;
    }
    DM->ShowSystemMessage(QStringLiteral("Data file repair is complete."));
}
