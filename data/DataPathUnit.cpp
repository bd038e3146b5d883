#include "data/DataPathUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QSet>
#include <QStatusTipEvent>
#include <algorithm>
#include <iterator>

#include "data/DMUnit.h"
#include "data/DatabaseScript.h"
#include "data/SettingsUnit.h"
#include "data/Setfonts.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/script.h"
#include "platform/ini/ini_file.h"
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

// The files a database consists of: the data files with the database engine's
// journals beside them, and the engine's hidden files (its anchor and locks).
bool isDatabaseFileName(const QString& name)
{
    if (name.startsWith(u'.')) return true;
    static const QRegularExpression journal(QStringLiteral("-(journal|wal|shm|mj[0-9A-Fa-f]+)$"));
    return isDataFileName(QString(name).remove(journal));
}

// Everything directly in a folder, hidden entries and broken links included.
QSet<QString> folderEntries(const QString& folder)
{
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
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

    const QSet<QString> before = folderEntries(folder);
    QString error;
    try {
        for (const QString& entry : before) {
            if (isDataFileName(entry))
                throw engine::EngineError(engine::TableExists,
                                          QStringLiteral("The folder %1 already holds the data file %2")
                                              .arg(folder, entry));
        }
        engine::Database database;
        database.setDirectory(folder);
        database.open();
        engine::runScript(database, NewDatabaseScript(),
                          {{QStringLiteral("TablePassword"), TSettingsForm::TablePassword()}});
        database.close();
        return true;
    } catch (const engine::EngineError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }

    // Half a database would be refused with 0004 from now on: what this creation
    // made goes again (the database is closed by now).
    for (const QString& entry : folderEntries(folder)) {
        if (before.contains(entry) || !isDatabaseFileName(entry)) continue;
        const QString path = QDir(folder).filePath(entry);
        if (!QFileInfo(path).isDir()) QFile::remove(path);
    }
    removeMadeFolders(madeFolders);
    // The engine's words, and where it failed.
    DM->ShowSystemMessage(QStringLiteral("%1\n\n(%2)").arg(error, QDir::toNativeSeparators(folder)));
    return false;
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
