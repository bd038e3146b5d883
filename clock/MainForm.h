#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <initializer_list>
#include <memory>
#include <vector>

#include "data/Timeutilities.h"
#include "data/TrxDMUnit.h"

class QAction;
class QDialog;
class QMenu;
class QSessionManager;
class QTimer;
struct TSettingsRecord;
namespace engine {
class Table;
}
namespace ui {
class LookupCombo;
}

namespace Ui {
class TMain;
}

// The dialogs that the clock screen opens modally.
enum class TClockDialog { Reports, MaintainLists, Settings, Edit, Utility, ViewTime, ChangePassword };

// The clock screen, the program's main window. It loads the settings before it
// is first shown, opens the tables when it becomes active, hosts the clock-in
// and clock-out of the employees, opens the supervisor dialogs behind their
// password gates and can hide in the notification area, closing the tables
// while it sits there. Closing it ends the program (see Closed).
class TMain : public QMainWindow {
    Q_OBJECT
public:
    // starting -> shown (settings loaded) -> active (tables open) -> in the
    // notification area (tables closed) -> active again ... -> closed.
    enum class TRunState { Starting, Shown, Active, InTray, Closed };

    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // Time-zone hours of the entry under way.
    qint32 EntryTimeZone = 0;
    // The lock on the date and time settings, held from creation to destruction.
    TDateTimeAppletHandle DateTimeAppletHandle = nullptr;
    // "Quorvane Professional": the window caption, also read by the report
    // headings and the about box.
    QString ProgramTitle;
    // Stored password (hash) of the employee loaded last.
    QString EmplPassword;

    // The notification-area icon with its menu; the hidden items are never shown.
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* MinimizedPopup = nullptr;
    QAction* MenuRestore = nullptr;
    QAction* MenuReports = nullptr;
    QAction* MenuMaintainLists = nullptr;
    QAction* MenuSettings = nullptr;
    QAction* MenuEdit = nullptr;
    QAction* MenuUtility = nullptr;
    QAction* MenuExit = nullptr;
    // Advances the shown clock time by a second a second.
    QTimer* TimeUpdateTimer = nullptr;

    TRunState RunState() const { return m_runState; }

    // Start and end.
    bool FormShow();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    // Whole-screen keys, seen before the control with the focus sees them; true
    // when the key has been dealt with.
    bool FormKeyPress(QObject* receiver, int key, Qt::KeyboardModifiers modifiers);

    // Own operations.
    void ApplyDisplaySettings();
    // Shows message 0007 and answers true while another workstation maintains
    // the database.
    bool IsDatabaseLocked();
    // Tests the lock again once the tables are open: the utilities of another
    // workstation may have taken it between the first test and the open. When
    // they have, closes the tables again after message 0007 and answers true.
    bool ClosedForMaintenance();
    // Enables or disables every item of the notification-area menu.
    void EnableTrayMenu(bool value);

    // The employee ID and the entry.
    void EmployeeIDEnter();
    void EmployeeIDChange(const QString& text);
    // Ctrl+F opens the list of a lookup control; true when the key was used.
    bool DBLookupKeyPress(int& key, QObject* sender);
    void MemoNotInList(const QString& text);
    // Leaving the ID towards `next` (the control that gets the focus).
    void EmployeeIDExit(QWidget* next);
    bool LoadEmployee();
    // True when the employee of the typed ID has an open transaction; the
    // transaction table is then on that row.
    bool IsClockedIn();
    void PrepareClockIn();
    void PrepareClockOut();
    void SetInOutMode(const QString& mode);
    void LoadDefaultWorkClass();
    void LoadDefaultDepartment();
    void LoadDefaultLocation();
    void LoadTrxWorkClass();
    void LoadTrxDepartment();
    void LoadTrxLocation();
    // The description of a list value beside its combo; empty when not on file.
    void ShowWorkClassDescription(const QString& value);
    void ShowDeptDescription(const QString& value);
    void ShowLocationDescription(const QString& value);
    void ClearEntry();
    void InOutButtonClick();
    void CancelButtonClick();
    void TimeUpdateTimerTimer();
    // The supervisor gates for changing the entry; false when refused.
    bool WorkClassEnter();
    bool DepartmentEnter();
    bool LocationEnter();
    bool DateTimePickerEnter();
    void FullTextMemoButtonClick();

    // The override tests, for the moment they are called.
    bool IsTimeOverridden();
    bool IsDepartmentOverridden();
    bool IsLocationOverridden();
    bool IsWorkClassOverridden();
    // The picker's value minus the open row's "In Time", in days.
    double GetPendingElapsed();
    // Store the entry; false when nothing was stored.
    bool ClockIn();
    bool ClockOut();
    // The picker's value as a day count.
    double PickerTime() const;

    // The look of the In/Out button.
    void InOutButtonPanelMouseDown();
    void InOutButtonPanelMouseUp();
    void Image1MouseDown();
    void Image1MouseUp();
    void InOutButtonPanelEnter();
    void InOutButtonPanelExit();

    // Buttons.
    void ReportButtonClick();
    void MaintainListsButtonClick();
    void SettingsButtonClick();
    void EditButtonClick();
    void UtilityButtonClick();
    void ExitButtonClick();
    void ViewTimeButtonClick();
    void ChangePasswordButtonClick();
    void CancelPasswordsButtonClick();
    void AboutButtonClick();
    void WebsiteButtonClick();
    void HelpButtonClick();

    // The notification area. TrayMinimize and TrayRestore are the icon's own
    // minimise and restore, which raise TrayIconMinimize and TrayIconRestore.
    void TrayMinimize();
    void TrayRestore();
    void TrayIconMinimize();
    void TrayIconRestore();
    void TrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void MenuRestoreClick();
    void ExitMenuClick();
    void MenuEditClick();
    void ReportTrayIconClick();
    void MaintainListsTrayIconClick();
    void SettingsTrayIconClick();
    void MenuUtilityClick();

    // The end of the desktop session: the program agrees and ends at once with
    // exit code 0, without closing the window or the tables.
    [[noreturn]] void WMQueryEndSession(QSessionManager& manager);
    // Makes the end of the session (the session manager's request, SIGTERM and
    // SIGHUP) end the program as WMQueryEndSession does. Once, from main().
    static void InstallSessionEndHandlers();

signals:
    // The clock screen has closed, its tables with it: the program ends.
    void Closed();

protected:
    // The dialog that a button opens; none while that dialog is not part of the
    // program, and its button and menu item then do nothing.
    virtual QDialog* DialogOf(TClockDialog which) const;
    // Whether the desktop has a notification area to put the icon in.
    virtual bool IsTrayAvailable() const;

    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The icon is in use: shown, and the desktop has a notification area.
    bool TrayInUse() const;
    // The gate and the modal dialog of a button; false when refused or when the
    // dialog is not there.
    bool RunSupervisorDialog(TClockDialog which, bool TSettingsRecord::*gate, const QString& actionName);
    // The same from the notification-area menu, with the maintenance lock test
    // and the tables open for the time of the dialog; without a gate setting
    // the password is asked always.
    void RunTrayDialog(TClockDialog which, bool TSettingsRecord::*gate, const QString& actionName,
                       void (TMain::*afterwards)() = nullptr);
    void ApplyFonts();
    // Fonts and display settings again, after the settings dialog.
    void SettingsChanged();
    // A data folder other than the connected one: the tables are opened there
    // (the screen closes when they cannot be).
    void FollowDataFolder();
    void ApplyHints(bool on);
    void UpdateDialogButtons();
    void FocusEmployeeID();
    void PostClose();
    void RestoreWindow();

    // The static location of the settings, when one is set and it is missing
    // or dormant: no clock event may be stored.
    bool StaticLocationInvalid();
    // Reads the rows of a list into the drop-down of its combo, keeping what the
    // combo shows. Columns: field name, title and width in characters.
    struct TListColumn {
        const char* field;
        const char* title;
        int width;
    };
    void FillLookupList(ui::LookupCombo* combo, engine::Table& table, std::initializer_list<TListColumn> columns);
    void FillEntryLists();
    // Entry gate of a control, when its setting is on as the shared settings hold
    // it now: false (focus on the In/Out button) when refused.
    bool EntryGate(bool TSettingsRecord::*gate, const QString& actionName);
    // Writes the entry into the row being appended (clock-in) or edited
    // (clock-out), in the order of the table's fields.
    void WriteEntryFields(bool clockOut, bool timeOverridden);
    // The clock-in or clock-out: the open transaction checked again and the row
    // written in one database transaction, so that of two workstations storing
    // the same employee at once exactly one succeeds. Messages are shown only
    // after the transaction has ended. False when nothing was stored.
    bool StoreClockEvent(bool clockIn);
    // Run inside the clock event's write: the first of the entry's work class,
    // department and location that may not be stored (missing, or a dormant
    // one newly chosen), or Stored.
    TClockEventOutcome MissingListEntry(bool clockIn);
    // An entry the clock takes, as a default or as chosen: on file and not
    // flagged dormant. The list's table is left on the entry found.
    static bool UsableWorkClass(const QString& value);
    static bool UsableDepartment(const QString& value);
    static bool UsableLocation(const QString& value);
    // The memo of the entry, as it is stored and remembered.
    QString EntryMemo() const;

    // What the entry read from the employee loaded last; the override tests
    // and the clock-in compare with it.
    struct TEmployeeDefaults {
        QString payPeriod;
        QString workClass, department, location;
        bool canOverrideWorkClass = false, canOverrideDept = false, canOverrideLocation = false;
    };
    TEmployeeDefaults m_employee;
    // "In Time" of the open row that the clock-out prepared.
    double m_openInTime = 0.0;

    struct Hint {
        QPointer<QWidget> widget;
        QString toolTip;
        QString statusTip;
    };

    std::unique_ptr<Ui::TMain> ui;
    std::vector<Hint> m_hints;
    TRunState m_runState = TRunState::Starting;
    bool m_closePosted = false;
    bool m_leavingEmployeeID = false;
};

extern TMain* Main;

// The text shown for an employee's pay-period code.
QString PayPeriodText(const QString& code);
