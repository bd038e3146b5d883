#include "data/DataPathUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <unistd.h>

#include <cstdio>

#include "data/DMUnit.h"
#include "data/DatabaseScript.h"
#include "data/SettingsUnit.h"
#include "data/Setfonts.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/script.h"
#include "platform/ini/ini_file.h"
#include "platform/os/exclusive_lock_file.h"
#include "platform/os/folder_rights.h"
#include "platform/os/folders.h"
#include "platform/ui/help_router.h"
#include "platform/ui/prompts.h"
#include "ui_DataPathUnit.h"

TDataPathForm* DataPathForm = nullptr;

const char* const TDataPathForm::DataFileNames[9] = {"EMPL.DAT", "DEPT.DAT", "LOC.DAT",    "TRX.DAT", "TRXHIST.DAT",
                                                     "WC.DAT",   "MEMO.DAT", "TRXLOG.DAT", "JOB.DAT"};

namespace {

const QString kBlankPathMessage = QStringLiteral(
    "Database creation cannot proceed with a blank pathname.  Please specify a valid pathname or cancel.");
const QString kRestartMessage =
    QStringLiteral("Changes to data path do not take effect until you exit the Quorvane program.");
const QString kPartialDatabaseMessage = QStringLiteral(
    "0004 - The selected folder contains only a portion of the required database. Please select a folder that has "
    "a complete database you wish to use, or an empty folder in which to create a new database.");
const QString kCreatedMessage = QStringLiteral(
    "Database created successfully.  Please go to 'Settings' and select the features you wish to use.");
const QString kCreationFailedMessage = QStringLiteral("Database creation failed.");
const QString kNotWrittenMessage = QStringLiteral(
    "0005 - Data path information could not be written.  You may not have sufficient access rights to the Program "
    "Files folder.  Please login as an administrator and try again.  IMPORTANT:  ALL USERS MUST HAVE FULL "
    "READ/WRITE ACCESS TO THE DATA FILES ON THE SPECIFIED PATHNAME.");

const QString kProposedFolderName = QStringLiteral("Quorvane");
const QString kPickerCaption = QStringLiteral("Select Data Path");

QString withTrailingSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// The folder a typed path names, with a trailing "/". A relative path (and "~")
// is resolved now, so that the folder written to the workstation file does not
// depend on the folder the program happens to be started from.
QString absoluteFolder(QString path)
{
    if (path == u'~' || path.startsWith(QStringLiteral("~/"))) path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path)) path = QDir::cleanPath(QDir::currentPath() + u'/' + path);
    return withTrailingSlash(path);
}

bool isDataFileName(const QString& name)
{
    for (const char* dataFile : TDataPathForm::DataFileNames)
        if (name.compare(QLatin1String(dataFile), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A data file or the journal the database engine keeps beside one. A journal left
// from a database that is gone would be played back into a new table of that name.
bool isDataOrJournalFileName(const QString& name)
{
    static const QRegularExpression journal(QStringLiteral("-(journal|wal|shm|mj[0-9A-Fa-f]+)$"));
    return isDataFileName(QString(name).remove(journal));
}

// Everything directly in a folder, hidden entries and broken links included.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A new database is made whole in a hidden folder inside the data folder, marked
// complete, and only then are its files moved into place. The creation lock is held
// the whole time, so that two workstations never build in one folder at once; a
// creation cut short by a crash is finished (when it was complete) or taken away
// (when not) by the next one that takes the lock.
const QString kCreationLockName = QStringLiteral(".creating.lck");
const QString kStagingName = QStringLiteral(".creating");
const QString kCompleteMarker = QStringLiteral("complete");
constexpr int kCreationLockWaitMs = 20000;  // a creation takes about a second
constexpr int kLockPollMs = 50;

enum class CreationLock { Taken, HeldElsewhere, NoFolder, Unwritable };

// Waits for the creation lock of a folder while another workstation holds it. With
// makeFolder the folder is made again at each try: a creation that failed
// meanwhile may have removed it.
CreationLock lockFolderForCreation(os::ExclusiveLockFile& lock, const QString& folder, bool makeFolder,
                                   QString* reason = nullptr)
{
    const QString path = folder + kCreationLockName;
    for (int waited = 0;; waited += kLockPollMs) {
        if (makeFolder) QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir()) return CreationLock::NoFolder;
        if (lock.create(path, reason)) return CreationLock::Taken;
        if (!os::ExclusiveLockFile::existsHeld(path)) return CreationLock::Unwritable;  // nobody to wait for
        if (waited >= kCreationLockWaitMs) return CreationLock::HeldElsewhere;
        QThread::msleep(kLockPollMs);
    }
}

// The system's words for a write that failed.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Empty when written; else the system's reason.
QString writeCompleteMarker(const QString& staging)
{
    QFile marker(staging + kCompleteMarker);
    if (!marker.open(QIODevice::WriteOnly)) return marker.errorString();
    errno = 0;
    const bool synced = marker.write("complete\n") > 0 && marker.flush() && ::fsync(marker.handle()) == 0;
    const int error = errno;
    const QString written = marker.errorString();
    marker.close();
    os::syncFolder(staging);
    if (synced) return {};
    return error ? systemReason(error) : written;
}

QString FolderNotWrittenMessage(const QString& folder, const QString& reason)
{
    return QStringLiteral("The folder %1 cannot be written: %2.").arg(QDir::toNativeSeparators(folder), reason);
}

// Moves the data files of a complete new database into the folder; the rest of the
// staging folder (the engine's anchor and lock files) goes.
bool moveStagedFiles(const QString& staging, const QString& folder)
{
    for (const char* dataFile : TDataPathForm::DataFileNames) {
        const QString name = QLatin1String(dataFile);
        if (!QFileInfo(staging + name).isFile()) continue;  // moved before a crash
        if (std::rename(QFile::encodeName(staging + name).constData(), QFile::encodeName(folder + name).constData()))
            return false;
    }
    os::syncFolder(folder);
    QDir(staging).removeRecursively();
    return true;
}

// Under the creation lock: what a creation cut short left behind.
void settleInterruptedCreation(const QString& folder)
{
    const QString staging = folder + kStagingName + u'/';
    if (!QFileInfo(staging).isDir()) return;
    if (QFileInfo(staging + kCompleteMarker).isFile()) moveStagedFiles(staging, folder);
    else QDir(staging).removeRecursively();
}

// The table-creation script for a folder that holds no table. The script clears
// each table before it creates it; those statements are left out, so that a new
// database never deletes a file, whatever appears in the folder meanwhile: making
// a table whose file exists fails instead.
QString NewDatabaseScript()
{
    static const QRegularExpression dropTable(QStringLiteral(R"(^\s*DROP\s+TABLE\b[^;]*;)"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::MultilineOption);
    QString script = DatabaseCreationScript();
    script.remove(dropTable);
    return script;
}

// Removes the folders made for a new database, innermost first, as far as they
// are empty.
void removeMadeFolders(const QStringList& outermostFirst)
{
    for (auto it = outermostFirst.crbegin(); it != outermostFirst.crend(); ++it) QDir().rmdir(*it);
}

}  // namespace

TDataPathForm::TDataPathForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TDataPathForm>())
{
    m_ui->setupUi(this);

    TFont pathFont;
    pathFont.Name = QStringLiteral("Courier New");
    pathFont.Pitch = 2;  // fixed
    m_ui->PathName->setFont(ToQFont(pathFont));

    connect(m_ui->SingleUser, &QRadioButton::clicked, this, &TDataPathForm::InstallTypeRadiosClick);
    connect(m_ui->Multiuser, &QRadioButton::clicked, this, &TDataPathForm::InstallTypeRadiosClick);
    connect(m_ui->Network, &QRadioButton::clicked, this, &TDataPathForm::InstallTypeRadiosClick);
    connect(m_ui->FindButton, &QPushButton::clicked, this, &TDataPathForm::FindButtonClick);
    connect(m_ui->OKButton, &QPushButton::clicked, this, &TDataPathForm::accept);
    connect(m_ui->CloseButton, &QPushButton::clicked, this, &TDataPathForm::reject);
    connect(m_ui->HelpButton, &QPushButton::clicked, this, &TDataPathForm::HelpButtonClick);
    m_ui->PathName->installEventFilter(this);

    for (QWidget* widget : findChildren<QWidget*>())
        if (!widget->toolTip().isEmpty() || !widget->statusTip().isEmpty())
            m_hints.append({widget, widget->toolTip(), widget->statusTip()});
}

TDataPathForm::~TDataPathForm()
{
    if (DataPathForm == this) DataPathForm = nullptr;
}

int TDataPathForm::Execute(const QString& path)
{
    m_ui->PathName->setText(path);
    PreviousPath = path;
    for (QRadioButton* choice : {m_ui->SingleUser, m_ui->Multiuser, m_ui->Network}) {
        // A ticked choice of an exclusive group cannot be unticked by itself.
        choice->setAutoExclusive(false);
        choice->setChecked(false);
        choice->setAutoExclusive(true);
    }
    // The choices propose folders only when no data folder is set yet.
    m_ui->InstallTypeRadios->setEnabled(path.isEmpty());
    m_ui->StatusBar1->clearMessage();
    // The caret waits in the path, so that typing starts at once.
    m_ui->PathName->setFocus();
    return exec() == QDialog::Accepted ? 1 : 2;
}

QString TDataPathForm::GetPathName() const
{
    return m_ui->PathName->text();
}

void TDataPathForm::accept()
{
    if (AcceptPathName()) QDialog::accept();
}

bool TDataPathForm::AcceptPathName()
{
    QString path = m_ui->PathName->text().trimmed();
    if (path.isEmpty()) {
        DM->ShowSystemMessage(kBlankPathMessage);
        return false;
    }
    path = absoluteFolder(path);
    m_ui->PathName->setText(path);

    // A creation running on another workstation is waited for, and one cut short
    // is finished or taken away, before the data files are counted.
    SettleCreation(path);
    switch (CheckDatabaseFiles(path)) {
        case 2:
            SetDataPathSetting(SettingsForm, path);
            WriteDataPathToIni();
            DM->ShowSystemMessage(kRestartMessage);
            return true;
        case 1:
            DM->ShowSystemMessage(kPartialDatabaseMessage);
            return false;
        default:
            if (!CreateDatabase()) {
                DM->ShowSystemMessage(kCreationFailedMessage);
                return false;
            }
            DM->ShowSystemMessage(kCreatedMessage);
            WriteDataPathToIni();  // the caller sets the data path of this run
            return true;
    }
}

int TDataPathForm::CheckDatabaseFiles(const QString& folder)
{
    if (folder.isEmpty()) return 0;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    int present = 0;
    for (const char* dataFile : DataFileNames) {
        const QString name = QLatin1String(dataFile);
        if (std::any_of(files.begin(), files.end(),
                        [&](const QString& file) { return file.compare(name, Qt::CaseInsensitive) == 0; }))
            ++present;
    }
    if (present == 0) return 0;
    return present == int(std::size(DataFileNames)) ? 2 : 1;
}

bool TDataPathForm::CreateDatabase()
{
    const QString typed = m_ui->PathName->text().trimmed();
    if (typed.isEmpty()) return false;
    const QString folder = absoluteFolder(typed);
    QString error;
    if (CreateDatabaseIn(folder, TSettingsForm::TablePassword(), &error)) return true;
    // The system's words, and where it failed.
    if (!error.isEmpty()) {
        if (!error.contains(folder)) error += QStringLiteral("\n\n(%1)").arg(QDir::toNativeSeparators(folder));
        DM->ShowSystemMessage(error);
    }
    return false;
}

bool TDataPathForm::CreateDatabaseIn(const QString& folder, const QString& tablePassword, QString* error)
{
    // The folders that do not exist yet, outermost first.
    QStringList madeFolders;
    for (QString dir = QDir::cleanPath(folder);;) {
        const QFileInfo info(dir);
        if (info.exists() || info.isSymLink()) break;
        madeFolders.prepend(dir);
        const QString parent = info.path();
        if (parent == dir) break;
        dir = parent;
    }
    QString reason;
    if (!os::createFolder(folder, &reason)) {
        removeMadeFolders(madeFolders);
        DM->ShowSystemMessage(FolderNotCreatedMessage(folder, reason));
        return false;
    }

    {
        os::ExclusiveLockFile lock;
        QString lockReason;
        switch (lockFolderForCreation(lock, folder, true, &lockReason)) {
            case CreationLock::Taken:
                settleInterruptedCreation(folder);
                reason = CreateDatabaseLocked(folder, tablePassword);
                break;
            case CreationLock::HeldElsewhere:
                reason = QStringLiteral("Another workstation is creating a database in %1.  Please try again in a "
                                        "moment.")
                             .arg(folder);
                break;
            case CreationLock::Unwritable:
                reason = FolderNotWrittenMessage(folder, lockReason);
                break;
            case CreationLock::NoFolder:
                reason = QStringLiteral("");  // as a folder that cannot be made: no message of its own
                break;
        }
    }  // the lock goes before the folders it was in
    if (reason.isNull()) return true;
    removeMadeFolders(madeFolders);
    if (error) *error = reason;
    return false;
}

QString TDataPathForm::CreateDatabaseLocked(const QString& folder, const QString& tablePassword)
{
    const QStringList entries = folderEntries(folder);
    if (CheckDatabaseFiles(folder) == 2)
        return QStringLiteral("The folder %1 already holds a database, created meanwhile by another workstation.")
            .arg(folder);
    for (const QString& entry : entries) {
        if (isDataOrJournalFileName(entry))
            return QStringLiteral("The folder %1 already holds the data file %2").arg(folder, entry);
    }

    const QString staging = folder + kStagingName + u'/';
    QDir(staging).removeRecursively();
    if (QString why; !os::createFolder(staging, &why)) return FolderNotWrittenMessage(folder, why);
    // The tables are made there: they take its rights, which are the folder's.
    os::shareFolderLikeItsParent(staging);
    QString reason;
    try {
        engine::Database database;
        database.setDirectory(staging);
        database.open();
        engine::runScript(database, NewDatabaseScript(), {{QStringLiteral("TablePassword"), tablePassword}});
        database.close();
        if (const QString why = writeCompleteMarker(staging); !why.isEmpty()) reason = FolderNotWrittenMessage(folder, why);
        else if (!moveStagedFiles(staging, folder))
            reason = QStringLiteral("The new tables cannot be moved into %1").arg(folder);
        else return QString();
    } catch (const engine::EngineError& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    // Only the staging folder of this creation goes: nothing in the folder itself.
    if (!QFileInfo(staging + kCompleteMarker).isFile()) QDir(staging).removeRecursively();
    return reason.isNull() ? QStringLiteral("") : reason;
}

bool TDataPathForm::SettleCreation(const QString& folder)
{
    // Most folders hold no trace of a creation, running or cut short: nothing to wait for.
    if (!QFileInfo(folder + kStagingName).isDir() && !QFileInfo::exists(folder + kCreationLockName)) return true;
    os::ExclusiveLockFile lock;
    if (lockFolderForCreation(lock, folder, false) != CreationLock::Taken) return false;
    settleInterruptedCreation(folder);
    return true;
}

void TDataPathForm::SetDataPathSetting(TSettingsForm* settings, const QString& path)
{
    if (settings) settings->DataPath = path;
}

void TDataPathForm::WriteDataPathToIni()
{
    const QString fileName = TSettingsForm::WorkstationFileName();
    try {
        ini::IniFile file(fileName);
        // A file that is there but cannot be read is not written over: it may hold
        // more than the data path.
        if (!file.load() && QFileInfo::exists(fileName))
            throw ini::IniError(fileName, QStringLiteral("the file cannot be read"));
        file.writeString(QStringLiteral("QVNE"), QStringLiteral("DP"), withTrailingSlash(m_ui->PathName->text()));
        file.save();
    } catch (const std::exception&) {
        DM->ShowSystemMessage(kNotWrittenMessage);
    }
}

QString TDataPathForm::BrowseForDataPath()
{
    const QString current = m_ui->PathName->text().trimmed();
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QDir::homePath();
    const std::optional<QString> chosen = ui::pickFolder(kPickerCaption, start, this);
    if (!chosen || chosen->isEmpty()) return {};
    return withTrailingSlash(*chosen);
}

void TDataPathForm::InstallTypeRadiosClick()
{
    if (!PreviousPath.isEmpty()) return;
    if (m_ui->SingleUser->isChecked())
        m_ui->PathName->setText(TDM::GetMyDocumentsPath() + kProposedFolderName);
    else if (m_ui->Multiuser->isChecked())
        ProposeSharedFolder(TDM::GetCommonAppDataPath() + kProposedFolderName);
    else if (m_ui->Network->isChecked())
        m_ui->PathName->clear();
}

void TDataPathForm::ProposeSharedFolder(const QString& folder)
{
    m_ui->PathName->setText(folder);
    // The folder for every user of this computer is the administrator's to
    // make: an ordinary user learns why before OK fails.
    const QString problem = os::folderCreationProblem(folder);
    if (!problem.isEmpty())
        DM->ShowSystemMessage(FolderNotCreatedMessage(folder, problem) +
                              QStringLiteral("  Ask your administrator to create it, readable and writable by every "
                                             "user of the program, or choose another folder."));
}

QString TDataPathForm::FolderNotCreatedMessage(const QString& folder, const QString& reason)
{
    return QStringLiteral("The folder %1 cannot be created: %2.").arg(QDir::toNativeSeparators(folder), reason);
}

void TDataPathForm::PathNameExit()
{
    QString path = m_ui->PathName->text().trimmed();
    if (path.size() < 2) path = TDM::GetMyDocumentsPath() + kProposedFolderName;
    m_ui->PathName->setText(withTrailingSlash(path));
}

void TDataPathForm::FindButtonClick()
{
    const QString path = BrowseForDataPath();
    if (!path.isEmpty()) m_ui->PathName->setText(path);
}

void TDataPathForm::FormActivate()
{
    SetHints(!SettingsForm || SettingsForm->ShowHints);
}

void TDataPathForm::HelpButtonClick()
{
    ui::showHelpContext(HelpContext, this);
}

void TDataPathForm::SetHints(bool on)
{
    for (const Hint& hint : std::as_const(m_hints)) {
        if (!hint.widget) continue;
        hint.widget->setToolTip(on ? hint.toolTip : QString());
        hint.widget->setStatusTip(on ? hint.statusTip : QString());
    }
    if (!on) m_ui->StatusBar1->clearMessage();
}

bool TDataPathForm::event(QEvent* event)
{
    // The long part of a hint goes to the status bar.
    if (event->type() == QEvent::StatusTip) {
        m_ui->StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool TDataPathForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the path edit for another control of the dialog; switching to another
    // window, a message box included, is no exit.
    if (watched == m_ui->PathName && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) PathNameExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TDataPathForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TDataPathForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}
