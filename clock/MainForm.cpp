/*
 * Runs the clock screen: leaving the employee ID field loads the employee and prepares a clock-in
 * or clock-out entry, and the drawn In/Out button stores it through the transaction module after
 * the optional password and confirmation steps. A run state orders start and end: the first
 * setVisible loads the settings, a queued FormActivate opens the tables, and a maintenance lock or
 * failed open posts a queued close. Every child widget sends its keys, focus changes and mouse
 * presses to the form's event filter, which drives entering and leaving the ID and the In/Out
 * button. Supervisor buttons and tray menu items open dialogs through one shared lookup and
 * password gate. While the screen waits in the notification area the tables stay closed and are
 * opened only around a tray dialog or on restore.
 */
#include "clock/MainForm.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>


#include "clock/AboutUnit.h"
#include "clock/ChangePasswordUnit.h"
#include "clock/ConfirmClockInOutUnit.h"
#include "clock/EditUnit.h"
#include "clock/ProductLogo.h"
#include "clock/SplashUnit.h"
#include "clock/UtilitiesUnit.h"
#include "data/DMUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/PWUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/WCDMUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/help_router.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/lookup_list.h"
#include "platform/ui/select_text.h"
#include "reports/FileMaintUnit.h"
#include "reports/PrintSelUnit.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "ui_MainForm.h"


// The clock screen; the destructor sets it back to null, so the session-end handler never calls
// into a destroyed window.
TMain* Main = nullptr;

namespace {

// The answer of the password dialogs that lets a gated action go on; every other answer stops it.
constexpr int kGranted = 1;
// How long a hint tooltip stays shown, in milliseconds, the unit setToolTipDuration takes.
constexpr int kHintHidePause = 5000;

const QString kInvalidEmployee = QStringLiteral("Invalid Employee ID Selected.");
// Shown both when an entry is prepared and when it is stored; InOutButtonClick refuses every punch
// while the static location is unusable.
const QString kInvalidStaticLocation = QStringLiteral(
    "0006 - An invalid static location has been specified in 'Settings'.  You cannot clock in/out until this is "
    "corrected.");
const QString kInvalidWorkClass = QStringLiteral(
    "Default work class for this employee is invalid and is being ignored. Please choose a different work class.");
const QString kInvalidDepartment = QStringLiteral(
    "Default department for this employee is invalid and is being ignored. Please choose a different department.");
const QString kInvalidLocation = QStringLiteral(
    "Default location for this employee is invalid and is being ignored. Please choose a different location.");
// Times are day counts with the fraction as time of day: one day is 86,400,000 ms, and one minute
// of 60,000 ms is the least picker change that counts as a time override.
constexpr double kMsPerDay = 86400000.0;
constexpr qint64 kMsPerMinute = 60000;

// "Out-time must be after in-time ..." for a clock-out whose time lies before
// the clock-in.
QString OutBeforeInMessage(double inTime, double outTime, double pending)
{
    // Formats one day count in twelve-hour form with a or p after the minutes, so 13:05 prints as
    // 01:05p.
    const auto format = [](double days) {
        // mm/dd/yyyy hh:nna/p
        const QDateTime t = engine::fromDays(days);
        // Hours 0 and 12 both print as 12, so midnight reads 12:00a and noon 12:00p.
        const int hour = t.time().hour() % 12 == 0 ? 12 : t.time().hour() % 12;
        return t.toString(QStringLiteral("MM/dd/yyyy ")) + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) +
               t.toString(QStringLiteral(":mm")) + (t.time().hour() < 12 ? u'a' : u'p');
    };
    // The hours part is FormatElapsed of the negative difference, so the user sees how far before
    // the in-time the out-time lies.
    return QStringLiteral("Out-time must be after in-time.  Your in-time was ") + format(inTime) +
           QStringLiteral(".  Your out-time is ") + format(outTime) + QStringLiteral(", resulting in hours ") +
           QStringLiteral("worked of ") + FormatElapsed(pending) +
           QStringLiteral("; please override your out time to correct. ");
}

const QString kMaintenanceMessage = QStringLiteral(
    "0007 - The database is currently undergoing maintenance.  Please try again in a few minutes, or contact your "
    "network administrator if this condition persists.");

// The end of the session: nothing is closed, nothing is saved; only what is
// safe in a signal handler.
extern "C" void EndSessionSignal(int)
{
    ::_exit(0);
}

// Both the main Return key and the keypad Enter count.
bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The pressed look of the drawn In/Out button: Sunken while the left button is down, Raised again
// on release.
void setBevel(QFrame* panel, QFrame::Shadow shadow)
{
    panel->setFrameShadow(shadow);
}

}  // namespace

// Maps a one-letter pay period code to its display name by exact, case-sensitive match; any other
// code, an empty one included, reads "Other".
QString PayPeriodText(const QString& code)
{
    static const std::pair<const char*, const char*> kTexts[] = {
        {"W", "Weekly"},    {"B", "Biweeky"},   {"S", "Semi-monthly"}, {"M", "Monthly"},
        {"Q", "Quarterly"}, {"A", "Annually"},  {"D", "Daily"},
    };
    for (const auto& [c, text] : kTexts)
        if (code == QLatin1String(c)) return QString::fromLatin1(text);
    return QStringLiteral("Other");
}

TMain::TMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMain>())
{
    ui->setupUi(this);
    // No maximise button; together with the fixed size constraint below the window cannot be
    // resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    ui->HelpButton->setIcon(HelpIcon());
    ui->ChangePasswordButton->setIcon(KeyIcon(false));
    ui->CancelPasswordsButton->setIcon(KeyIcon(true));
    ui->AboutButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    ui->WebsiteButton->setIcon(GlobeIcon());
    ui->FullTextMemoButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ui->ViewTimeButton->setIcon(ProgramIcon());
    ui->Image1->setPixmap(DrawInOutButtonFace(ui->InOutButtonPanel->minimumSize()));
    // The label lies over the panel; letting mouse events through means a press on the text
    // reaches the panel and sinks the button.
    ui->InOutButtonLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Controls that come and go keep their place, so the screen does not jump.
    for (QWidget* w : {static_cast<QWidget*>(ui->CancelButton), static_cast<QWidget*>(ui->InOutPanel)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    // Each hint is remembered once, with its designed texts, so ApplyHints can blank and restore
    // it whenever the setting changes.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!w->toolTip().isEmpty() || !w->statusTip().isEmpty()) {
            m_hints.push_back({w, w->toolTip(), w->statusTip()});
            w->setToolTipDuration(kHintHidePause);
        }
        // The form sees every key first.
        w->installEventFilter(this);
    }

    connect(ui->ReportButton, &QPushButton::clicked, this, &TMain::ReportButtonClick);
    connect(ui->MaintainListsButton, &QPushButton::clicked, this, &TMain::MaintainListsButtonClick);
    connect(ui->SettingsButton, &QPushButton::clicked, this, &TMain::SettingsButtonClick);
    connect(ui->EditButton, &QPushButton::clicked, this, &TMain::EditButtonClick);
    connect(ui->UtilityButton, &QPushButton::clicked, this, &TMain::UtilityButtonClick);
    connect(ui->ExitButton, &QPushButton::clicked, this, &TMain::ExitButtonClick);
    connect(ui->ViewTimeButton, &QToolButton::clicked, this, &TMain::ViewTimeButtonClick);
    connect(ui->ChangePasswordButton, &QToolButton::clicked, this, &TMain::ChangePasswordButtonClick);
    connect(ui->CancelPasswordsButton, &QToolButton::clicked, this, &TMain::CancelPasswordsButtonClick);
    connect(ui->AboutButton, &QToolButton::clicked, this, &TMain::AboutButtonClick);
    connect(ui->WebsiteButton, &QToolButton::clicked, this, &TMain::WebsiteButtonClick);
    connect(ui->HelpButton, &QToolButton::clicked, this, &TMain::HelpButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TMain::CancelButtonClick);
    // Fires on every edit of the ID text, typed or set in code, which is how Cancel shows and
    // hides.
    connect(ui->EmployeeID, &QComboBox::editTextChanged, this, &TMain::EmployeeIDChange);
    // The entry gates and Ctrl+F: whatever the input path, a refused gate
    // leaves the control as it was.
    ui->WorkClass->setEntryGate([this] { return WorkClassEnter(); });
    ui->Department->setEntryGate([this] { return DepartmentEnter(); });
    ui->Location->setEntryGate([this] { return LocationEnter(); });
    ui->DateTimePicker->setEntryGate([this] { return DateTimePickerEnter(); });
    // One key handler for all lookup lists; the keys themselves are handled by the data module's
    // HandleLookupKey, which may change the key through the reference.
    const auto lookupKey = [this](int& key, QObject* sender) { return DBLookupKeyPress(key, sender); };
    for (ui::LookupCombo* combo : {ui->WorkClass, ui->Department, ui->Location}) combo->setLookupKey(lookupKey);
    ui->DateTimePicker->setLookupKey(lookupKey);
    // The description beside a list follows a choice made in its drop-down.
    connect(ui->WorkClass, &QComboBox::textActivated, this, [this](const QString& v) { ShowWorkClassDescription(v); });
    connect(ui->Department, &QComboBox::textActivated, this, [this](const QString& v) { ShowDeptDescription(v); });
    connect(ui->Location, &QComboBox::textActivated, this, [this](const QString& v) { ShowLocationDescription(v); });
    // When the memo edit ends, a non-empty trimmed memo not found in the list by exact,
    // case-sensitive match goes to MemoNotInList.
    connect(ui->Memo->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString text = EntryMemo();
        if (!text.isEmpty() && ui->Memo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            MemoNotInList(text);
    });

    // Ticks once a second; each tick adds one second to whatever the picker shows, so a time the
    // user typed keeps running too.
    TimeUpdateTimer = new QTimer(this);
    TimeUpdateTimer->setInterval(1000);
    connect(TimeUpdateTimer, &QTimer::timeout, this, &TMain::TimeUpdateTimerTimer);
    TimeUpdateTimer->start();

    MinimizedPopup = new QMenu(this);
    // Adds one tray menu action wired to its handler; Reports, Maintain Lists, Settings and
    // Utility start hidden, so only Restore, Edit and Exit are offered.
    const auto item = [this](const QString& caption, bool visible, void (TMain::*handler)()) {
        QAction* action = MinimizedPopup->addAction(caption);
        action->setVisible(visible);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    MenuRestore = item(QStringLiteral("Restore (Pop-up)"), true, &TMain::MenuRestoreClick);
    MenuReports = item(QStringLiteral("Reports"), false, &TMain::ReportTrayIconClick);
    MenuMaintainLists = item(QStringLiteral("Maintain Lists"), false, &TMain::MaintainListsTrayIconClick);
    MenuSettings = item(QStringLiteral("Settings"), false, &TMain::SettingsTrayIconClick);
    MenuEdit = item(QStringLiteral("Edit"), true, &TMain::MenuEditClick);
    MenuUtility = item(QStringLiteral("Utility"), false, &TMain::MenuUtilityClick);
    MenuExit = item(QStringLiteral("E&xit"), true, &TMain::ExitMenuClick);

    // Created hidden; FormActivate shows it only when the settings ask to minimise to the tray.
    TrayIcon = new QSystemTrayIcon(ProgramIcon(), this);
    TrayIcon->setToolTip(QStringLiteral("Quorvane"));
    TrayIcon->setContextMenu(MinimizedPopup);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &TMain::TrayIconActivated);

    // The screen starts with no entry prepared: the In/Out panel and Cancel hidden, the mode label
    // empty.
    ClearEntry();
    // The handle is kept for the window's whole life and given back in FormDestroy.
    DateTimeAppletHandle = LockDateTimeApplet();
}

TMain::~TMain()
{
    FormDestroy();
    if (Main == this) Main = nullptr;
}

void TMain::FormDestroy()
{
    // Cleared after release, so a second FormDestroy hands over a null handle instead of the old
    // one.
    ReleaseDateTimeApplet(DateTimeAppletHandle);
    DateTimeAppletHandle = nullptr;
}

// ---------------------------------------------------------------------------
// Start and end

void TMain::setVisible(bool visible)
{
    // Only the very first showing runs FormShow; later hides and shows, from the tray for
    // instance, go straight to the base class.
    if (visible && m_runState == TRunState::Starting) {
        // The first showing: without settings the program cannot run, and the
        // window does not appear at all.
        if (!FormShow()) return;
        // Shown, not yet Active: the tables are opened by the queued FormActivate, after the
        // window is on screen.
        m_runState = TRunState::Shown;
        // Becoming active happens once, at start; a modal dialog that closes over
        // the screen later is no new activation.
        QMetaObject::invokeMethod(this, &TMain::FormActivate, Qt::QueuedConnection);
    }
    QMainWindow::setVisible(visible);
}

bool TMain::FormShow()
{
    ui->FullTextMemoButton->hide();
    ui::setHelpFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/help"));
    ProgramTitle = QStringLiteral("Quorvane Professional");
    // Without settings the close is posted and false makes setVisible return before the window is
    // shown.
    if (!SettingsForm->LoadSettings()) {
        PostClose();
        return false;
    }
    ApplyFonts();
    setWindowTitle(ProgramTitle);
    UpdateDialogButtons();
    ApplyHints(SettingsForm->ShowHints);
    // The layout fixes the size, so it is computed first and the window is then centred on its
    // screen's available area.
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    return true;
}

void TMain::FormActivate()
{
    // Does nothing once a close is posted or when the state is already past Shown.
    if (m_runState != TRunState::Shown || m_closePosted) return;
    // The splash is modal: activation waits here until it is closed.
    if (SplashForm) SplashForm->exec();
    activateWindow();  // the clock screen takes over from the splash
    // A refusal ends the activation at once: nothing is opened for a program
    // that is about to end.
    if (IsDatabaseLocked()) {
        PostClose();
        return;
    }
    ApplyDisplaySettings();
    // A failed open and a lock that appeared after the first check end the program the same way;
    // ClosedForMaintenance also closes the opened tables.
    if (!DM->OpenAllTables() || ClosedForMaintenance()) {
        PostClose();
        return;
    }
    // Active only once the tables are open; minimising to the tray and the tray icon click look at
    // this state.
    m_runState = TRunState::Active;
    try {
        TrayIcon->setVisible(SettingsForm->MinimizeToTray);
    } catch (...) {
        // An icon that cannot be shown is no reason to stop.
    }
    // TrayMinimize goes to the tray only if the icon was made visible above; otherwise the window
    // is minimised to the taskbar with its tables open.
    if (SettingsForm->MinimizeOnStartup) TrayMinimize();
    FocusEmployeeID();
}

void TMain::FormClose()
{
    DM->CloseAllTables();
}

void TMain::closeEvent(QCloseEvent* event)
{
    // The tables are closed and the icon hidden once, however many close events arrive.
    if (m_runState != TRunState::Closed) {
        FormClose();
        m_runState = TRunState::Closed;
        TrayIcon->hide();
    }
    event->accept();
    QMainWindow::closeEvent(event);
    // Emitted on every close event, after the window has accepted it.
    emit Closed();
}

void TMain::PostClose()
{
    // Marks the close so a queued FormActivate opens nothing; the close itself runs after the
    // current event, once setVisible or FormActivate has returned.
    m_closePosted = true;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Ends the process at once, without closing the tables or asking the session to wait.
void TMain::WMQueryEndSession(QSessionManager&)
{
    ::_exit(0);
}

// SIGTERM and SIGHUP end the process through EndSessionSignal; a session manager's commit request
// ends it from the Qt side, with DirectConnection so the exit happens inside the request.
void TMain::InstallSessionEndHandlers()
{
    struct sigaction action {};
    action.sa_handler = EndSessionSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, qApp,
        [](QSessionManager& manager) {
            // Main is null once the window is destroyed; the exit that follows runs either way.
            if (Main) Main->WMQueryEndSession(manager);
            ::_exit(0);
        },
        Qt::DirectConnection);
}

// ---------------------------------------------------------------------------
// Settings on the screen

void TMain::ApplyFonts()
{
    // The caption font is optional; the field font always applies.
    if (SettingsForm->CaptionFont) ApplyFont(this, *SettingsForm->CaptionFont);
    SetFonts(this, SettingsForm->FieldFont);
}

void TMain::SettingsChanged()
{
    // The data folder goes first, so the tables are reopened where the new settings point before
    // the screen is redrawn with the new fonts and panels.
    FollowDataFolder();
    ApplyFonts();
    ApplyDisplaySettings();
}

void TMain::FollowDataFolder()
{
    if (!DM->DB.isOpen()) return;  // the next opening connects to the folder of the settings
    // Compares resolved paths: canonical when the folder exists, otherwise the cleaned absolute
    // path, so "/data/" and "/data/../data" count as one folder.
    const auto sameFolder = [](const QString& a, const QString& b) {
        const auto normal = [](const QString& path) {
            const QFileInfo info(path);
            const QString canonical = info.canonicalFilePath();
            return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
        };
        return normal(a) == normal(b);
    };
    if (sameFolder(DM->DB.directory(), SettingsForm->DataPath)) return;
    // Punches go where the settings, the maintenance lock and the next start look.
    DM->CloseAllTables();
    DM->DB.close();
    // The same three checks as at start; any of them failing posts the close.
    if (IsDatabaseLocked() || !DM->OpenAllTables() || ClosedForMaintenance())
        PostClose();  // as at start: the program cannot go on
}

void TMain::ApplyDisplaySettings()
{
    ApplyHints(SettingsForm->ShowHints);
    ui->DeptPanel->setVisible(SettingsForm->UseDepartments);
    ui->LocationPanel->setVisible(SettingsForm->UseLocations);
    ui->MemoPanel->setVisible(SettingsForm->MemosOnEntries);
    // With the memo lookup off the memo box has neither a drop-down nor completion, though typing
    // stays free.
    ui->Memo->setDropDownButtonVisible(SettingsForm->MemoLookup);
    ui->Memo->setCompletion(SettingsForm->MemoLookup);
}

void TMain::ApplyHints(bool on)
{
    // Blanks or restores every remembered hint; an entry whose widget pointer is null is skipped.
    for (const Hint& hint : m_hints) {
        if (!hint.widget) continue;
        hint.widget->setToolTip(on ? hint.toolTip : QString());
        hint.widget->setStatusTip(on ? hint.statusTip : QString());
    }
    // A status tip already showing would otherwise stay after hints are turned off.
    if (!on) statusBar()->clearMessage();
}

void TMain::UpdateDialogButtons()
{
    const std::pair<QWidget*, TClockDialog> buttons[] = {
        {ui->ReportButton, TClockDialog::Reports},   {ui->MaintainListsButton, TClockDialog::MaintainLists},
        {ui->SettingsButton, TClockDialog::Settings}, {ui->EditButton, TClockDialog::Edit},
        {ui->UtilityButton, TClockDialog::Utility},   {ui->ViewTimeButton, TClockDialog::ViewTime},
        {ui->ChangePasswordButton, TClockDialog::ChangePassword},
    };
    // A button is enabled only when DialogOf answers a dialog; the tray menu items then follow the
    // same rule.
    for (const auto& [button, dialog] : buttons) button->setEnabled(DialogOf(dialog) != nullptr);
    EnableTrayMenu(true);
}

QDialog* TMain::DialogOf(TClockDialog which) const
{
    // Dialogs not part of the program yet answer none; the report selection is
    // there once it has a report to offer.
    switch (which) {
        case TClockDialog::Reports:
            // Without a report to offer the Reports button and tray item stay disabled.
            return PrintSelForm && PrintSelForm->HasAvailableReport() ? PrintSelForm : nullptr;
        case TClockDialog::MaintainLists:
            return FileMaintForm;
        case TClockDialog::Settings:
            return SettingsForm;
        case TClockDialog::Utility:
            return UtilitiesForm;
        case TClockDialog::Edit:
            return EditForm;
        case TClockDialog::ChangePassword:
            return ChangePasswordForm;
        case TClockDialog::ViewTime:
            return ViewEmployeeTimeForm;
        default:
            return nullptr;
    }
}

bool TMain::IsTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TMain::IsDatabaseLocked()
{
    // A lock file means maintenance: every check that finds it shows the message again, and true
    // makes the caller stop.
    if (!DM->LockFileExists()) return false;
    DM->ShowSystemMessage(kMaintenanceMessage);
    return true;
}

bool TMain::ClosedForMaintenance()
{
    // Checked right after an open, so a lock that appears meanwhile closes the freshly opened
    // tables again.
    if (!IsDatabaseLocked()) return false;
    DM->CloseAllTables();
    return true;
}

void TMain::EnableTrayMenu(bool value)
{
    // An item whose dialog is not part of the program stays disabled, as its button does.
    const std::pair<QAction*, std::optional<TClockDialog>> items[] = {
        {MenuRestore, std::nullopt},
        {MenuReports, TClockDialog::Reports},
        {MenuMaintainLists, TClockDialog::MaintainLists},
        {MenuSettings, TClockDialog::Settings},
        {MenuEdit, TClockDialog::Edit},
        {MenuUtility, TClockDialog::Utility},
        {MenuExit, std::nullopt},
    };
    // With value false every item is disabled, Restore and Exit included, for as long as a tray
    // dialog runs.
    for (const auto& [action, dialog] : items) action->setEnabled(value && (!dialog || DialogOf(*dialog)));
}

void TMain::FocusEmployeeID()
{
    // Entering the ID prepares it for the next employee. The focus event does
    // that when the focus moves within the active window; otherwise it is done
    // here, for no event will come.
    const bool eventComes = isActiveWindow() && focusWidget() != ui->EmployeeID;
    ui->EmployeeID->setFocus(Qt::OtherFocusReason);
    if (!eventComes) EmployeeIDEnter();
}

// ---------------------------------------------------------------------------
// The employee ID and the entry

void TMain::EmployeeIDEnter()
{
    // The drop-down button and lookup keys follow the setting each time the ID is entered, so a
    // settings change takes effect at the next employee.
    const bool lookup = !SettingsForm->DisableEmployeeLookup;
    ui->EmployeeID->setDropDownButtonVisible(lookup);
    if (lookup)
        ui->EmployeeID->setLookupKey([this](int& key, QObject* sender) { return DBLookupKeyPress(key, sender); });
    else
        ui->EmployeeID->setLookupKey(nullptr);
    // The list offers the employees not flagged dormant; a dormant one's ID
    // is still taken when typed.
    if (lookup && EmplDM->EmplDormantFiltered.isActive()) {
        try {
            FillLookupList(ui->EmployeeID, EmplDM->EmplDormantFiltered,
                           {{"Employee ID", "Employee ID", 12}, {"Employee Name", "Employee Name", 35}});
        } catch (const engine::EngineError&) {
            // The list is a help for typing; the ID is checked when it is left.
        }
    }
    // Entering the ID drops the previous employee's entry and hides the In/Out panel.
    ClearEntry();
    // The last employee's ID is replaced by whatever the next one types.
    ui::selectWholeText(ui->EmployeeID);
}

void TMain::EmployeeIDChange(const QString& text)
{
    statusBar()->clearMessage();
    // Clearing the text hides Cancel; focus on a hidden button would be lost, so it goes back to
    // the ID.
    if (text.isEmpty()) {
        ui->CancelButton->hide();
        if (QApplication::focusWidget() == ui->CancelButton || focusWidget() == ui->CancelButton)
            FocusEmployeeID();
    } else if (text.size() == 1) {
        ui->CancelButton->show();
    }
}

bool TMain::DBLookupKeyPress(int& key, QObject* sender)
{
    // True when the data module handled the key.
    return DM->HandleLookupKey(key, sender);
}

QString TMain::EntryMemo() const
{
    // Blanks typed around a memo are no part of it, in the row as in the list.
    return ui->Memo->currentText().trimmed();
}

void TMain::MemoNotInList(const QString& text)
{
    // A typed memo is always taken; the list remembers it only when it is in use.
    if (SettingsForm->MemoLookup) MemoDM->AddMemo(text);
}

void TMain::EmployeeIDExit(QWidget* next)
{
    // The focus that the preparation moves away from the ID is no second leaving.
    if (m_leavingEmployeeID) return;
    // Set for the whole call and reset on every return and exception, so clearing the ID below,
    // which can move the focus, does not run this again.
    const QScopedValueRollback leaving(m_leavingEmployeeID, true);
    // Towards the Cancel button or a supervisor button the ID is dropped.
    for (QWidget* w : {static_cast<QWidget*>(ui->CancelButton), static_cast<QWidget*>(ui->ReportButton),
                       static_cast<QWidget*>(ui->MaintainListsButton), static_cast<QWidget*>(ui->SettingsButton),
                       static_cast<QWidget*>(ui->EditButton), static_cast<QWidget*>(ui->UtilityButton),
                       static_cast<QWidget*>(ui->ExitButton)}) {
        // Clearing the ID also hides Cancel, through EmployeeIDChange.
        if (next == w) {
            ui->EmployeeID->setEditText(QString());
            return;
        }
    }
    // Without the tables (in the notification area, during start-up) there is
    // nothing to look up.
    if (!TrxDM->Trx.isActive() || !EmplDM->Empl.isActive()) return;
    try {
        // An unknown ID keeps the focus in the ID with its text selected, ready to be typed over.
        if (!LoadEmployee()) {
            statusBar()->showMessage(kInvalidEmployee);
            FocusEmployeeID();
            return;
        }
        // An open row found for the employee decides the mode: clock-out when there is one,
        // clock-in otherwise.
        if (IsClockedIn())
            PrepareClockOut();
        else
            PrepareClockIn();
    } catch (const engine::EngineError& error) {
        // An engine failure leaves no half-prepared entry on screen.
        ClearEntry();
        DM->HandleEngineError(error.code(), error.message());
        FocusEmployeeID();
        return;
    }
    // The focus moves to the drawn button, so the next Enter stores the entry.
    ui->InOutButtonPanel->setFocus(Qt::OtherFocusReason);
}

bool TMain::LoadEmployee()
{
    // FindEmployee leaves Empl on the employee's row; every field below is read from that row.
    if (!EmplDM->FindEmployee(ui->EmployeeID->currentText())) return false;
    const engine::Table& empl = EmplDM->Empl;
    const auto text = [&](const char* name) { return empl.fieldByName(QString::fromLatin1(name)).asString(); };
    const auto flag = [&](const char* name) { return empl.fieldByName(QString::fromLatin1(name)).asBoolean(); };
    ui->CancelButton->show();
    ui->EmployeeName->setText(text("Employee Name"));
    ui->PayPeriod->setText(PayPeriodText(text("Pay Period")));
    // Kept for the employee password check at clock-in, clock-out and the time view.
    EmplPassword = text("Employee Password");
    m_employee.payPeriod = text("Pay Period");
    // The defaults are kept for the override flags stored with each row and for the clock-in
    // defaults.
    m_employee.workClass = text("Default Work Class");
    m_employee.department = text("Default Department");
    m_employee.location = text("Default Location");
    m_employee.canOverrideWorkClass = flag("Can Override Work Class");
    m_employee.canOverrideDept = flag("Can Override Dept");
    m_employee.canOverrideLocation = flag("Can Override Location");
    return true;
}

bool TMain::IsClockedIn()
{
    // A row left pending by a failed store is never posted by the search.
    if (TrxDM->Trx.isEditing()) TrxDM->Trx.cancel();
    return TrxDM->FindOpenTrx(ui->EmployeeID->currentText());
}

void TMain::SetInOutMode(const QString& mode)
{
    FillEntryLists();
    ui->InOutPanel->show();
    double clockTime = 0.0;
    qint32 zoneHours = 0;
    // The clock time and the workstation's zone hours are read once; the zone is stored with the
    // row.
    GetClockTime(clockTime, zoneHours);
    ui->DateTimePicker->setDateTime(engine::fromDays(clockTime));
    EntryTimeZone = zoneHours;
    // Restarted when it had stopped, so the picker runs on from the clock time.
    if (!TimeUpdateTimer->isActive()) TimeUpdateTimer->start();
    // Any mode other than "IN" shows OUT.
    ui->InOutButtonLabel->setText(mode == QLatin1String("IN") ? QStringLiteral("IN") : QStringLiteral("OUT"));
}

namespace {

// Puts the focus on a list combo after its default failed; a combo on a hidden
// panel (the list not in use) is left alone.
void focusCombo(QWidget* combo)
{
    // isVisibleTo the window still answers for a screen that is hidden at the moment, so only a
    // hidden panel or a disabled combo is skipped.
    if (combo->isVisibleTo(combo->window()) && combo->isEnabled()) combo->setFocus(Qt::OtherFocusReason);
}

}  // namespace

bool TMain::UsableWorkClass(const QString& value)
{
    // Usable means found and not flagged dormant; a value that is not found is unusable whatever
    // its flag.
    return WCDM->FindWorkClass(value) && !WCDM->WC.fieldByName(QStringLiteral("Work Class Dormant")).asBoolean();
}

bool TMain::UsableDepartment(const QString& value)
{
    return DeptDM->FindDepartment(value) &&
           !DeptDM->Dept.fieldByName(QStringLiteral("Department Dormant")).asBoolean();
}

bool TMain::UsableLocation(const QString& value)
{
    return LocDM->FindLocation(value) && !LocDM->Loc.fieldByName(QStringLiteral("Location Dormant")).asBoolean();
}

void TMain::LoadDefaultWorkClass()
{
    const QString value = m_employee.workClass;
    if (UsableWorkClass(value)) {
        ui->WorkClass->setEditText(value);
        ui->WorkClassDescription->setText(WCDM->WC.fieldByName(QStringLiteral("Description")).asString());
        // A usable default is shown and the combo locked unless the employee may override the work
        // class.
        ui->WorkClass->setEnabled(m_employee.canOverrideWorkClass);
        return;
    }
    // An unusable default leaves the combo empty and takes the focus there for a choice.
    DM->ShowSystemMessage(kInvalidWorkClass);
    focusCombo(ui->WorkClass);
}

void TMain::LoadDefaultDepartment()
{
    const QString value = m_employee.department;
    if (UsableDepartment(value)) {
        ui->Department->setEditText(value);
        ui->DeptDescription->setText(DeptDM->Dept.fieldByName(QStringLiteral("Description")).asString());
        ui->Department->setEnabled(m_employee.canOverrideDept);
        return;
    }
    DM->ShowSystemMessage(kInvalidDepartment);
    focusCombo(ui->Department);
}

void TMain::LoadDefaultLocation()
{
    // A static location from the settings overrides the employee's default and can never be
    // changed at this screen.
    const bool isStatic = SettingsForm->UseStaticLocation && !SettingsForm->StaticLocation.isEmpty();
    const QString value = isStatic ? SettingsForm->StaticLocation : m_employee.location;
    const bool mayChange = isStatic ? false : m_employee.canOverrideLocation;
    if (UsableLocation(value)) {
        ui->Location->setEditText(value);
        ui->LocationDescription->setText(LocDM->Loc.fieldByName(QStringLiteral("Description")).asString());
        ui->Location->setEnabled(mayChange);
        return;
    }
    // An unusable static location gets its own message and no focus; InOutButtonClick refuses
    // every punch until it is corrected.
    if (isStatic) {
        DM->ShowSystemMessage(kInvalidStaticLocation);
        return;
    }
    DM->ShowSystemMessage(kInvalidLocation);
    focusCombo(ui->Location);
}

void TMain::FillLookupList(ui::LookupCombo* combo, engine::Table& table, std::initializer_list<TListColumn> columns)
{
    QList<ui::LookupField> fields;
    for (const TListColumn& column : columns)
        fields.push_back({QString::fromLatin1(column.field), QString::fromLatin1(column.title), column.width});
    ui::fillLookupList(*combo, table, fields);
}

void TMain::FillEntryLists()
{
    try {
        FillLookupList(ui->WorkClass, WCDM->WC,
                       {{"Work Class ID", "Work Class ID", 12}, {"Description", "Description", 35},
                        {"Work Class Type", "Type", 1}});
        FillLookupList(ui->Department, DeptDM->Dept,
                       {{"Department ID", "Department ID", 12}, {"Description", "Description", 35}});
        FillLookupList(ui->Location, LocDM->Loc,
                       {{"Location ID", "Location ID", 12}, {"Description", "Description", 35}});
        // The memo list has a single column, the memo itself.
        FillLookupList(ui->Memo, MemoDM->Memo, {{"Memo", "Memo", 35}});
    } catch (const engine::EngineError&) {
        // The lists help choosing; the entry is stored as typed whatever they hold.
    }
}

void TMain::PrepareClockIn()
{
    SetInOutMode(QStringLiteral("IN"));
    LoadDefaultWorkClass();
    LoadDefaultDepartment();
    LoadDefaultLocation();
}

void TMain::ShowWorkClassDescription(const QString& value)
{
    // A value not on file shows an empty description.
    ui->WorkClassDescription->setText(
        WCDM->FindWorkClass(value) ? WCDM->WC.fieldByName(QStringLiteral("Description")).asString() : QString());
}

void TMain::ShowDeptDescription(const QString& value)
{
    ui->DeptDescription->setText(
        DeptDM->FindDepartment(value) ? DeptDM->Dept.fieldByName(QStringLiteral("Description")).asString()
                                      : QString());
}

void TMain::ShowLocationDescription(const QString& value)
{
    ui->LocationDescription->setText(
        LocDM->FindLocation(value) ? LocDM->Loc.fieldByName(QStringLiteral("Description")).asString() : QString());
}

void TMain::LoadTrxWorkClass()
{
    // The open row's values are shown as stored, even one since made dormant; a value no longer on
    // file shows an empty description.
    const QString value = TrxDM->TrxWorkClass->asString();
    ui->WorkClass->setEditText(value);
    ShowWorkClassDescription(value);
}

void TMain::LoadTrxDepartment()
{
    const QString value = TrxDM->TrxDepartment->asString();
    ui->Department->setEditText(value);
    ShowDeptDescription(value);
}

void TMain::LoadTrxLocation()
{
    const QString value = TrxDM->TrxLocation->asString();
    ui->Location->setEditText(value);
    ShowLocationDescription(value);
}

void TMain::PrepareClockOut()
{
    // The transaction table stands on the open row.
    m_openInTime = TrxDM->TrxInTime->asFloat();
    const QString memo = TrxDM->TrxMemo->asString();
    const QString longMemo = TrxDM->TrxLongMemo->asString();
    SetInOutMode(QStringLiteral("OUT"));
    LoadTrxWorkClass();
    LoadTrxDepartment();
    LoadTrxLocation();
    // The clock-in's memos are shown, so the clock-out stores them again unless they are changed
    // here.
    ui->Memo->setEditText(memo);
    ui->FullText->setPlainText(longMemo);
    // The employee's own rights apply at clock-out too, and a static location
    // is never changed at the screen.
    const bool isStatic = SettingsForm->UseStaticLocation && !SettingsForm->StaticLocation.isEmpty();
    ui->WorkClass->setEnabled(m_employee.canOverrideWorkClass);
    ui->Department->setEnabled(m_employee.canOverrideDept);
    ui->Location->setEnabled(!isStatic && m_employee.canOverrideLocation);
}

void TMain::ClearEntry()
{
    ui->EmployeeName->clear();
    ui->PayPeriod->clear();
    ui->WorkClass->setEditText(QString());
    ui->WorkClassDescription->clear();
    ui->Location->setEditText(QString());
    ui->LocationDescription->clear();
    ui->Department->setEditText(QString());
    ui->DeptDescription->clear();
    ui->Memo->setEditText(QString());
    ui->FullText->clear();
    // An empty label marks that no entry is prepared; InOutButtonClick ignores presses until a
    // mode is set.
    ui->InOutButtonLabel->clear();
    ui->CancelButton->hide();
    ui->InOutPanel->hide();
}

double TMain::PickerTime() const
{
    // As a day count, the same unit as the clock time and the stored in- and out-times.
    return engine::toDays(ui->DateTimePicker->dateTime());
}

bool TMain::IsTimeOverridden()
{
    double clockTime = 0.0;
    qint32 zoneHours = 0;
    GetClockTime(clockTime, zoneHours);
    // Compared in whole milliseconds, so that a change of exactly one minute
    // counts whatever the rounding of the day counts.
    const qint64 ms = std::llround(std::abs(PickerTime() - clockTime) * kMsPerDay);
    return ms >= kMsPerMinute;
}

bool TMain::IsDepartmentOverridden()
{
    // An employee with no default never overrides; any other differing text counts, upper or lower
    // case included.
    return !m_employee.department.isEmpty() && m_employee.department != ui->Department->currentText();
}

bool TMain::IsLocationOverridden()
{
    return !m_employee.location.isEmpty() && m_employee.location != ui->Location->currentText();
}

bool TMain::IsWorkClassOverridden()
{
    return !m_employee.workClass.isEmpty() && m_employee.workClass != ui->WorkClass->currentText();
}

double TMain::GetPendingElapsed()
{
    // In day counts: in at 0.25 and out at 0.5 gives 0.25, six hours; a picker before the clock-in
    // gives a negative value.
    return PickerTime() - m_openInTime;
}

bool TMain::StaticLocationInvalid()
{
    if (!SettingsForm->UseStaticLocation || SettingsForm->StaticLocation.isEmpty()) return false;
    return !UsableLocation(SettingsForm->StaticLocation);
}

void TMain::InOutButtonClick()
{
    const QString mode = ui->InOutButtonLabel->text();
    // While no entry is prepared a press does nothing.
    if (mode.isEmpty()) return;
    // The time stored is the time the picker shows; one it cannot read is refused there.
    if (!ui->DateTimePicker->acceptInput()) return;
    // An unusable static location blocks both clock-in and clock-out, before any password is
    // asked.
    if (StaticLocationInvalid()) {
        DM->ShowSystemMessage(kInvalidStaticLocation);
    } else {
        // The employee's own password gates the store when that setting is on; a refusal returns
        // without moving the focus.
        if (SettingsForm->GateOn(&TSettingsRecord::EmployeeInOut) &&
            PasswordForm->RequireEmployee(EmplPassword) != kGranted)
            return;
        const QString id = ui->EmployeeID->currentText();
        const QString name = ui->EmployeeName->text();
        const QString workClass = ui->WorkClass->currentText();
        const QString department = ui->Department->currentText();
        const QString location = ui->Location->currentText();
        if (mode == QLatin1String("IN")) {
            if (SettingsForm->ConfirmInOut &&
                ConfirmClockInOutForm->ConfirmClockIn(id, name, workClass, department, location, PickerTime()) ==
                    TConfirmClockInOutForm::kCancel)
                DM->ShowSystemMessage(QStringLiteral("Clock-in was cancelled by user."));
            else
                ClockIn();
        } else {
            const double pending = GetPendingElapsed();
            // Zero hours is accepted; a negative difference, and a NaN one, which fails the
            // comparison, gets the out-before-in message.
            if (!(pending >= 0.0)) {
                DM->ShowSystemMessage(OutBeforeInMessage(m_openInTime, PickerTime(), pending));
            } else if (SettingsForm->ConfirmInOut &&
                       ConfirmClockInOutForm->ConfirmClockOut(id, name, workClass, department, location,
                                                              m_openInTime, PickerTime(),
                                                              pending) == TConfirmClockInOutForm::kCancel) {
                DM->ShowSystemMessage(QStringLiteral("Clock-out was cancelled by user."));
            } else {
                ClockOut();
            }
        }
    }
    // Whatever the outcome, the ID takes the focus and is cleared for the next employee.
    FocusEmployeeID();
    QCoreApplication::processEvents();
}

bool TMain::ClockIn()
{
    return StoreClockEvent(true);
}

bool TMain::ClockOut()
{
    return StoreClockEvent(false);
}

void TMain::WriteEntryFields(bool clockOut, bool timeOverridden)
{
    TTrxDM& trx = *TrxDM;
    const double time = TruncateToMinute(PickerTime());
    // A clock-in fills a new row; a clock-out leaves the employee, in-time, in-zone and pay period
    // of the open row as they stand.
    if (!clockOut) {
        trx.TrxEmployeeID->setValue(ui->EmployeeID->currentText());
        trx.TrxInTime->setValue(time);
        trx.TrxInTimeZone->setValue(EntryTimeZone);
        // Out-time 0 together with TrxOpen true marks a row that has not been clocked out.
        trx.TrxOutTime->setValue(0.0);
        trx.TrxOutTimeZone->setValue(0);
        trx.TrxPayPeriod->setValue(m_employee.payPeriod);
    } else {
        trx.TrxOutTime->setValue(time);
        trx.TrxOutTimeZone->setValue(EntryTimeZone);
    }
    trx.TrxLocation->setValue(ui->Location->currentText());
    trx.TrxWorkClass->setValue(ui->WorkClass->currentText());
    trx.TrxDepartment->setValue(ui->Department->currentText());
    if (!clockOut) {
        trx.TrxInTimeOverride->setValue(timeOverridden);
        trx.TrxOutTimeOverride->setValue(false);
    } else {
        trx.TrxOutTimeOverride->setValue(timeOverridden);
    }
    // The list overrides are worked out again at every store, against the employee's defaults.
    trx.TrxDepartmentOverride->setValue(IsDepartmentOverridden());
    trx.TrxLocationOverride->setValue(IsLocationOverridden());
    trx.TrxWorkClassOverride->setValue(IsWorkClassOverridden());
    // Set false only on a new row; a clock-out keeps the flag the open row already holds.
    if (!clockOut) trx.TrxRecordEdited->setValue(false);
    trx.TrxMemo->setValue(EntryMemo());
    trx.TrxLongMemo->setValue(ui->FullText->toPlainText());
    trx.TrxTrxOpen->setValue(!clockOut);
    // "C" is written as the source of every row stored from this screen.
    trx.TrxSource->setValue(QStringLiteral("C"));
}

bool TMain::StoreClockEvent(bool clockIn)
{
    // The clock may be a time server: it is asked before the transaction
    // starts, so that no other workstation waits on the network.
    const bool timeOverridden = IsTimeOverridden();
    QString message;
    try {
        // The transaction module runs the store; the two callbacks let it fill the row and check
        // the list references, and its outcome chooses the message below.
        switch (TrxDM->StoreClockEvent(ui->EmployeeID->currentText(), clockIn, PickerTime(),
                                       [&] { WriteEntryFields(!clockIn, timeOverridden); },
                                       [&] { return MissingListEntry(clockIn); })) {
            case TClockEventOutcome::Stored:
                return true;
            case TClockEventOutcome::AlreadyClockedIn:
                message = QStringLiteral("Employee is already clocked in.");
                break;
            case TClockEventOutcome::AlreadyClockedOut:
                message = QStringLiteral("Employee is already clocked out.");
                break;
            case TClockEventOutcome::ClosedMeanwhile:
                message = QStringLiteral("Employee is already clocked out");
                break;
            case TClockEventOutcome::MissingWorkClass:
                message = kInvalidWorkClass;
                break;
            case TClockEventOutcome::MissingDepartment:
                message = kInvalidDepartment;
                break;
            case TClockEventOutcome::MissingLocation: {
                const bool isStatic = SettingsForm->UseStaticLocation && !SettingsForm->StaticLocation.isEmpty();
                message = isStatic ? kInvalidStaticLocation : kInvalidLocation;
                break;
            }
            case TClockEventOutcome::OutBeforeIn: {
                // Uses the in-time that Trx holds at this point, not the one remembered at
                // preparation.
                const double inTime = TrxDM->TrxInTime->asFloat();
                message = OutBeforeInMessage(inTime, PickerTime(), PickerTime() - inTime);
                break;
            }
        }
    } catch (const engine::EngineError& error) {
        DM->HandleEngineError(error.code(), error.message());
        FocusEmployeeID();
        return false;
    }
    // Every outcome other than Stored ends here, with its message.
    DM->ShowSystemMessage(message);
    FocusEmployeeID();
    return false;
}

TClockEventOutcome TMain::MissingListEntry(bool clockIn)
{
    // An empty value refers to nothing. A new reference must be usable, as a
    // default must: on file and not dormant. At a clock-out, a value the open row
    // already holds is no new reference: the lists refuse to delete what a row
    // refers to, and an entry made dormant since the clock-in still closes it.
    const auto unusable = [&](const QString& value, const TPersistentField& stored, bool (*usable)(const QString&)) {
        if (value.isEmpty()) return false;
        // A clock-out that keeps the stored work class passes even if it has become dormant; a
        // changed value must be usable.
        if (!clockIn && value == stored->asString()) return false;
        return !usable(value);
    };
    if (unusable(ui->WorkClass->currentText(), TrxDM->TrxWorkClass, &TMain::UsableWorkClass))
        return TClockEventOutcome::MissingWorkClass;
    if (unusable(ui->Department->currentText(), TrxDM->TrxDepartment, &TMain::UsableDepartment))
        return TClockEventOutcome::MissingDepartment;
    if (unusable(ui->Location->currentText(), TrxDM->TrxLocation, &TMain::UsableLocation))
        return TClockEventOutcome::MissingLocation;
    // Stored here means no list entry is missing, and the store may go on.
    return TClockEventOutcome::Stored;
}

bool TMain::WorkClassEnter()
{
    return EntryGate(&TSettingsRecord::OverrideWorkClass, QStringLiteral("Work Class Override"));
}

bool TMain::DepartmentEnter()
{
    return EntryGate(&TSettingsRecord::OverrideDept, QStringLiteral("Department Override"));
}

bool TMain::LocationEnter()
{
    return EntryGate(&TSettingsRecord::OverrideLoc, QStringLiteral("Locaton Override"));
}

bool TMain::DateTimePickerEnter()
{
    return EntryGate(&TSettingsRecord::OverrideTime, QStringLiteral("Override Time"));
}

bool TMain::EntryGate(bool TSettingsRecord::*gate, const QString& actionName)
{
    // Open when its setting is off or the supervisor is granted; a refusal sends the focus to the
    // In/Out button, so the gated control is not entered.
    if (!SettingsForm->GateOn(gate) || PasswordForm->RequireSupervisor(actionName) == kGranted) return true;
    ui->InOutButtonPanel->setFocus(Qt::OtherFocusReason);
    return false;
}

void TMain::FullTextMemoButtonClick()
{
    // The long memo has no editor at this screen; the button stays hidden.
}

void TMain::CancelButtonClick()
{
    FocusEmployeeID();
}

void TMain::TimeUpdateTimerTimer()
{
    // The clock runs in the workstation's zone, as the clock read does (1:59:59 AM
    // goes on to 3:00:00 when daylight saving begins); a time typed into the
    // skipped hour runs on as a wall clock.
    const QDateTime shown = ui->DateTimePicker->dateTime();
    // A time that is not valid in the workstation's zone is advanced from its wall-clock reading
    // instead, so the picker keeps ticking.
    ui->DateTimePicker->setDateTime(shown.isValid() ? shown.addSecs(1)
                                                    : ui::DateTimePicker::wallClock(shown).addSecs(1));
}

// ---------------------------------------------------------------------------
// The look of the In/Out button

void TMain::InOutButtonPanelMouseDown()
{
    setBevel(ui->InOutButtonPanel, QFrame::Sunken);
}

void TMain::InOutButtonPanelMouseUp()
{
    setBevel(ui->InOutButtonPanel, QFrame::Raised);
}

void TMain::Image1MouseDown()
{
    // The image covers the panel, so a press on it sinks the panel too.
    setBevel(ui->InOutButtonPanel, QFrame::Sunken);
}

void TMain::Image1MouseUp()
{
    setBevel(ui->InOutButtonPanel, QFrame::Raised);
}

void TMain::InOutButtonPanelEnter()
{
    QPalette look = ui->InOutButtonPanel->palette();
    // A focused In/Out button shows in the highlight colour; losing the focus brings back the
    // button colour.
    look.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    ui->InOutButtonPanel->setPalette(look);
}

void TMain::InOutButtonPanelExit()
{
    QPalette look = ui->InOutButtonPanel->palette();
    look.setColor(QPalette::Window, palette().color(QPalette::Button));
    ui->InOutButtonPanel->setPalette(look);
}

// ---------------------------------------------------------------------------
// Keys and mouse

bool TMain::FormKeyPress(QObject* receiver, int key, Qt::KeyboardModifiers modifiers)
{
    // Keys with Ctrl, Alt or Meta are left to the controls, so shortcuts such as Ctrl+F reach
    // them.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (isEnterKey(key) && receiver == ui->EmployeeID) {
        // Enter leaves the ID and prepares the entry, whichever control would
        // be the next tab stop (a disabled list can make it a supervisor
        // button, and leaving towards one of those drops the ID).
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Queued so the key event finishes first; if the focus has moved meanwhile, the
                // focus-out path has done the leaving.
                if (focusWidget() == ui->EmployeeID) EmployeeIDExit(nullptr);
            },
            Qt::QueuedConnection);
        // Consumed, so the key does not also move the focus on.
        return true;
    }
    if (isEnterKey(key) && receiver == ui->InOutButtonPanel) {
        InOutButtonClick();
        return true;
    }
    // Escape acts only while Cancel shows, that is while an ID is typed or an employee is loaded.
    if (key == Qt::Key_Escape && ui->CancelButton->isVisible()) {
        ui->CancelButton->click();
        return true;
    }
    if (key == Qt::Key_F1) {
        // Help for the control that received the key.
        ui::showHelpContext(ui::helpContextOf(qobject_cast<QWidget*>(receiver)), this);
        return true;
    }
    return false;
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Widgets of any other window, popups included, are passed on unchanged.
    if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);

    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            QObject* receiver = watched;
            // Keys typed into the ID's line edit count as keys of the ID combo.
            if (watched == ui->EmployeeID->lineEdit()) receiver = ui->EmployeeID;
            if (FormKeyPress(receiver, keyEvent->key(), keyEvent->modifiers())) return true;
            break;
        }
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Coming back from another window is no entering of a control.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            if (watched == ui->EmployeeID) EmployeeIDEnter();
            if (watched == ui->InOutButtonPanel) InOutButtonPanelEnter();
            break;
        }
        case QEvent::FocusOut: {
            if (watched == ui->InOutButtonPanel) InOutButtonPanelExit();
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (watched == ui->EmployeeID && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason) {
                // The control that gets the focus is known by now; one outside the
                // screen is no leaving of the ID.
                QWidget* next = QApplication::focusWidget();
                // Leaving runs only when another control of this window took the focus; losing it
                // to another window does nothing.
                if (next && next->window() == this && next != ui->EmployeeID) EmployeeIDExit(next);
            }
            break;
        }
        case QEvent::MouseButtonPress:
            // Only the left button presses the drawn button.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            if (watched == ui->Image1) {
                Image1MouseDown();
                return true;
            }
            if (watched == ui->InOutButtonPanel) {
                InOutButtonPanelMouseDown();
                // The panel takes the focus as a real button would, which also lights it.
                ui->InOutButtonPanel->setFocus(Qt::MouseFocusReason);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            if (watched == ui->Image1 || watched == ui->InOutButtonPanel) {
                if (watched == ui->Image1)
                    Image1MouseUp();
                else
                    InOutButtonPanelMouseUp();
                // A release outside the pressed widget only raises the bevel, so dragging off
                // cancels the press.
                if (widget->rect().contains(mouse->position().toPoint())) InOutButtonClick();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Buttons

bool TMain::RunSupervisorDialog(TClockDialog which, bool TSettingsRecord::*gate, const QString& actionName)
{
    QDialog* dialog = DialogOf(which);
    if (!dialog) return false;
    // False for a missing dialog or a refused supervisor; the callers then leave the focus where
    // it is.
    if (SettingsForm->GateOn(gate) && PasswordForm->RequireSupervisor(actionName) != kGranted) return false;
    dialog->exec();
    return true;
}

void TMain::ReportButtonClick()
{
    if (!RunSupervisorDialog(TClockDialog::Reports, &TSettingsRecord::Printing, QStringLiteral("Reports"))) return;
    FocusEmployeeID();
}

void TMain::MaintainListsButtonClick()
{
    if (!RunSupervisorDialog(TClockDialog::MaintainLists, &TSettingsRecord::MaintainLists,
                             QStringLiteral("List Maintenance")))
        return;
    FocusEmployeeID();
}

void TMain::SettingsButtonClick()
{
    // The settings dialog is gated by the password setting itself.
    if (!RunSupervisorDialog(TClockDialog::Settings, &TSettingsRecord::UsePassword, QStringLiteral("Settings"))) return;
    // Applied after every run of the dialog, whether anything was changed or not.
    SettingsChanged();
    FocusEmployeeID();
}

void TMain::EditButtonClick()
{
    if (!RunSupervisorDialog(TClockDialog::Edit, &TSettingsRecord::EditTime, QStringLiteral("Editing"))) return;
    FocusEmployeeID();
}

void TMain::UtilityButtonClick()
{
    if (!RunSupervisorDialog(TClockDialog::Utility, &TSettingsRecord::Utilities, QStringLiteral("Utilities"))) return;
    // The utilities close the tables while they work.
    DM->OpenAllTables();
    FocusEmployeeID();
}

void TMain::ExitButtonClick()
{
    // With the tray setting on, Exit only minimises; the program ends through the tray menu or the
    // window close.
    if (SettingsForm->MinimizeToTray)
        TrayMinimize();
    else
        close();
}

void TMain::ViewTimeButtonClick()
{
    QDialog* view = DialogOf(TClockDialog::ViewTime);
    if (!view) return;
    // Looks the typed ID up again, so the view works even when no entry has been prepared.
    if (!LoadEmployee()) {
        statusBar()->showMessage(kInvalidEmployee);
        FocusEmployeeID();
        return;
    }
    if (SettingsForm->GateOn(&TSettingsRecord::ViewTime) && PasswordForm->RequireEmployee(EmplPassword) != kGranted)
        return;
    // The employee time view is handed the employee's ID, name and pay period; any other dialog is
    // only run.
    if (auto* employeeTime = qobject_cast<TViewEmployeeTimeForm*>(view)) {
        const engine::Table& empl = EmplDM->Empl;
        const auto text = [&](const char* name) { return empl.fieldByName(QString::fromLatin1(name)).asString(); };
        employeeTime->ShowCurrentPeriod(text("Employee ID"), text("Employee Name"), text("Pay Period"));
    } else {
        view->exec();
    }
    FocusEmployeeID();
}

void TMain::ChangePasswordButtonClick()
{
    // Runs without any password gate.
    if (QDialog* dialog = DialogOf(TClockDialog::ChangePassword)) dialog->exec();
}

void TMain::CancelPasswordsButtonClick()
{
    PasswordForm->ResetPasswords();
}

void TMain::AboutButtonClick()
{
    AboutForm->exec();
    FocusEmployeeID();
}

void TMain::WebsiteButtonClick()
{
    ui::shellOpen(QUrl(TAboutForm::MakerWebAddress));
}

void TMain::HelpButtonClick()
{
    ui::showHelpContents(this);
}

// ---------------------------------------------------------------------------
// The notification area

bool TMain::TrayInUse() const
{
    // The icon must be shown by the settings and a tray must be present on the desktop.
    return TrayIcon->isVisible() && IsTrayAvailable();
}

void TMain::TrayMinimize()
{
    if (!TrayInUse()) {
        // Without an icon to come back through, the window goes to the taskbar
        // and keeps its tables.
        showMinimized();
        return;
    }
    m_runState = TRunState::InTray;
    hide();
    TrayIconMinimize();
}

void TMain::TrayIconMinimize()
{
    // The window is hidden, so FocusEmployeeID calls EmployeeIDEnter itself, which clears the
    // entry before the tables close.
    FocusEmployeeID();
    // Tables stay closed while in the tray; a restore or a tray dialog opens them again.
    DM->CloseAllTables();
    QCoreApplication::processEvents();
}

void TMain::RestoreWindow()
{
    m_runState = TRunState::Active;
    showNormal();
    raise();
    activateWindow();
}

void TMain::TrayRestore()
{
    RestoreWindow();
    TrayIconRestore();
}

void TMain::TrayIconRestore()
{
    DM->OpenAllTables();
    if (ClosedForMaintenance()) {
        // Back to the notification area, to wait for the end of the maintenance.
        m_runState = TRunState::InTray;
        hide();
        return;
    }
    // The entry is cleared, since anything shown before the window was hidden is stale now.
    ClearEntry();
    QCoreApplication::processEvents();
}

void TMain::TrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a single click restores; the context menu comes through the menu set on the icon.
    if (reason != QSystemTrayIcon::Trigger) return;
    if (m_runState != TRunState::InTray) {
        // Outside the tray, a click only brings an active window forward; during start or after
        // close it does nothing.
        if (m_runState == TRunState::Active) {
            showNormal();
            raise();
            activateWindow();
        }
        return;
    }
    // Another workstation may be restoring the data files: the tables stay
    // closed until it has finished.
    if (IsDatabaseLocked()) return;
    TrayRestore();
}

void TMain::MenuRestoreClick()
{
    // Works in every state except Closed; the tables are opened before the window is shown, and a
    // new lock stops the restore.
    if (m_runState == TRunState::Closed || IsDatabaseLocked()) return;
    DM->OpenAllTables();
    if (ClosedForMaintenance()) return;
    RestoreWindow();
}

void TMain::ExitMenuClick()
{
    close();
}

void TMain::RunTrayDialog(TClockDialog which, bool TSettingsRecord::*gate, const QString& actionName,
                          void (TMain::*afterwards)())
{
    QDialog* dialog = DialogOf(which);
    if (!dialog) return;
    if (IsDatabaseLocked()) return;
    // A null gate always asks for the supervisor.
    const bool asked = !gate || SettingsForm->GateOn(gate);
    if (asked && PasswordForm->RequireSupervisor(actionName) != kGranted) return;
    // The menu is disabled while the dialog runs, so no second tray action can start over it.
    EnableTrayMenu(false);
    DM->OpenAllTables();
    if (ClosedForMaintenance()) {
        EnableTrayMenu(true);
        return;
    }
    dialog->exec();
    if (afterwards) (this->*afterwards)();
    // Tables are closed again only for a screen that waits in the notification
    // area; one that is on the desktop keeps them open.
    if (m_runState == TRunState::InTray) DM->CloseAllTables();
    EnableTrayMenu(true);
}

void TMain::MenuEditClick()
{
    RunTrayDialog(TClockDialog::Edit, &TSettingsRecord::EditTime, QStringLiteral("Editing"));
}

void TMain::ReportTrayIconClick()
{
    RunTrayDialog(TClockDialog::Reports, &TSettingsRecord::Printing, QStringLiteral("Reports"));
}

void TMain::MaintainListsTrayIconClick()
{
    RunTrayDialog(TClockDialog::MaintainLists, &TSettingsRecord::MaintainLists,
                  QStringLiteral("List Maintenance"));
}

void TMain::SettingsTrayIconClick()
{
    // From the notification area the settings always ask for the supervisor password.
    RunTrayDialog(TClockDialog::Settings, nullptr, QStringLiteral("Settings"), &TMain::SettingsChanged);
}

void TMain::MenuUtilityClick()
{
    RunTrayDialog(TClockDialog::Utility, &TSettingsRecord::Utilities, QStringLiteral("Utilities"));
}

void TMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only window state changes matter; the tray minimise is queued so the state change completes
    // before the window is hidden.
    if (event->type() != QEvent::WindowStateChange) return;
    // While the icon is shown it takes over the window's own minimise.
    if (isMinimized() && m_runState == TRunState::Active && TrayInUse())
        QMetaObject::invokeMethod(this, &TMain::TrayMinimize, Qt::QueuedConnection);
}
