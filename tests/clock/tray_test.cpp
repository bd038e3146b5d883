// The notification area: minimising closes the tables, restoring reopens them,
// the maintenance lock keeps them closed, and the menu's functions open them
// for the time of their dialog.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "clock_fixture.h"
#include "platform/os/exclusive_lock_file.h"

namespace {

const QString kMaintenance = QStringLiteral(
    "0007 - The database is currently undergoing maintenance.  Please try again in a few minutes, or contact your "
    "network administrator if this condition persists.");

class TrayTest : public ClockScreenTest {
protected:
    // The icon in use, the program started and sent to the notification area by
    // its Exit button.
    void startInTray()
    {
        // The program must believe a notification area exists before start(), and the MT setting
        // must be in the file before start() reads it; otherwise Exit would not send it to the
        // tray.
        m_main->TrayAvailable = true;
        createDatabase();
        writeSetting("MT", true);
        ASSERT_TRUE(start());
        // The icon must be showing after start, because Exit only minimises to the tray while the
        // icon is in use; the check below stops every test that begins in the wrong state.
        ASSERT_TRUE(m_main->TrayIcon->isVisible());
        child<QPushButton>("ExitButton")->click();
        ASSERT_EQ(m_main->RunState(), TMain::TRunState::InTray);
    }

    // Taking the database's own lock file makes the program see maintenance in progress, as
    // another workstation's utilities would. create() returns false if the lock cannot be taken,
    // so callers assert on it.
    bool holdMaintenanceLock() { return m_lock.create(DM->GetLockFilePath()); }
    // Emits the icon's activated signal with Trigger, as a single click would, so no real system
    // tray is needed.
    void clickIcon() { emit m_main->TrayIcon->activated(QSystemTrayIcon::Trigger); }

    // Stays held until close() or the end of the fixture, so a test can release it part way
    // through.
    os::ExclusiveLockFile m_lock;
};

TEST_F(TrayTest, MinimisingClosesTheTablesAndAClickOnTheIconReopensThem)
{
    startInTray();
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_TRUE(tablesClosed());
    EXPECT_EQ(m_closed.count(), 0) << "Exit only minimises while the icon is in use";
    // Text typed while in the tray, to show that restoring by the icon clears the entry.
    child<QLineEdit>("EmployeeName")->setText(QStringLiteral("LEFT OVER"));

    clickIcon();
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Active);
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(tablesOpen());
    EXPECT_TRUE(child<QLineEdit>("EmployeeName")->text().isEmpty()) << "the entry is cleared";
}

TEST_F(TrayTest, UnderMaintenanceTheIconAndTheMenuLeaveTheProgramInTheTray)
{
    startInTray();
    ASSERT_TRUE(holdMaintenanceLock());

    // One expectation for each of the two attempts: the icon and the menu each show the
    // maintenance message once and then leave the program in the tray.
    m_responder.expectMessage(kMaintenance, ui::IDOK);
    clickIcon();
    m_responder.expectMessage(kMaintenance, ui::IDOK);
    m_main->MenuRestore->trigger();
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::InTray);
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_TRUE(tablesClosed());

    // Once the lock is released, the same click restores the window and opens the tables.
    m_lock.close();
    clickIcon();
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Active);
    EXPECT_TRUE(tablesOpen());
}

TEST_F(TrayTest, TheMenusRestoreReopensTheTablesAndKeepsTheEntry)
{
    startInTray();
    // Unlike the icon click in the first test, the menu's Restore keeps what was typed.
    child<QLineEdit>("EmployeeName")->setText(QStringLiteral("KEPT"));
    m_main->MenuRestore->trigger();
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Active);
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(tablesOpen());
    EXPECT_EQ(child<QLineEdit>("EmployeeName")->text(), QStringLiteral("KEPT"));
}

TEST_F(TrayTest, TheMenusExitEndsTheProgram)
{
    startInTray();
    m_main->MenuExit->trigger();
    // Unlike Exit while in the tray, the menu's Exit really closes the window, which m_closed
    // records.
    EXPECT_EQ(m_closed.count(), 1);
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Closed);
}

TEST_F(TrayTest, EditFromTheMenuOpensTheTablesOnlyForItsDialog)
{
    // Records how often it was shown and, at each showing, whether the tables were open and
    // whether the tray menu was enabled.
    StandInDialog edit;
    m_main->Dialogs[TClockDialog::Edit] = &edit;
    startInTray();
    // Edit asks for the supervisor password, whose digest is set to that of "boss".
    SettingsForm->EditTime = true;
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(QStringLiteral("boss"));

    // Cancelling the password prompt (no text) must keep the dialog from being shown.
    m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
    m_main->MenuEdit->trigger();
    EXPECT_EQ(edit.Shown, 0);

    m_responder.expectText(QStringLiteral("boss"), QStringLiteral("Supervisor"));
    m_main->MenuEdit->trigger();
    ASSERT_EQ(edit.Shown, 1);
    // While the dialog was up the tables were open and the tray menu was disabled; afterwards the
    // tables are closed, Exit is enabled again, and the program is still hidden in the tray.
    EXPECT_TRUE(edit.TablesOpenWhenShown);
    EXPECT_FALSE(edit.TrayMenuEnabledWhenShown);
    EXPECT_TRUE(tablesClosed());
    EXPECT_TRUE(m_main->MenuExit->isEnabled());
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::InTray);
    EXPECT_FALSE(m_main->isVisible());

    ASSERT_TRUE(holdMaintenanceLock());
    // Only the message is scripted, with no password prompt, so the lock is tested before the
    // supervisor is asked.
    m_responder.expectMessage(kMaintenance, ui::IDOK);
    m_main->MenuEdit->trigger();
    EXPECT_EQ(edit.Shown, 1);
}

TEST_F(TrayTest, TheMenuHoldsItsItemsInOrderWithFourHidden)
{
    startInTray();
    QStringList visible;
    for (const QAction* action : m_main->MinimizedPopup->actions())
        if (action->isVisible()) visible << action->text();
    EXPECT_EQ(visible, (QStringList{QStringLiteral("Restore (Pop-up)"), QStringLiteral("Edit"), QStringLiteral("E&xit")}));
    // Seven actions against the three visible above: four are hidden.
    EXPECT_EQ(m_main->MinimizedPopup->actions().size(), 7);
    m_main->EnableTrayMenu(false);
    // Disabling the menu turns off every action, the hidden ones included.
    for (const QAction* action : m_main->MinimizedPopup->actions()) EXPECT_FALSE(action->isEnabled());
}

// An item whose dialog is not in the program yet is disabled like its button,
// also after the menu was enabled again around another dialog.
TEST_F(TrayTest, AnItemWithoutItsDialogIsDisabledLikeItsButton)
{
    startInTray();
    // Checked twice, once as started and once after the menu was disabled and enabled again, so
    // that re-enabling cannot turn on an item whose dialog is absent.
    for (bool again : {false, true}) {
        if (again) {
            m_main->EnableTrayMenu(false);
            m_main->EnableTrayMenu(true);
        }
        EXPECT_FALSE(m_main->MenuEdit->isEnabled());
        EXPECT_FALSE(child<QWidget>("EditButton")->isEnabled());
        EXPECT_TRUE(m_main->MenuRestore->isEnabled());
        EXPECT_TRUE(m_main->MenuExit->isEnabled());
    }
    StandInDialog edit;
    m_main->Dialogs[TClockDialog::Edit] = &edit;
    m_main->EnableTrayMenu(true);
    EXPECT_TRUE(m_main->MenuEdit->isEnabled()) << "with its dialog the item works";
}

TEST_F(TrayTest, TheMinimiseBoxGoesToTheTrayOnlyWhileTheIconIsInUse)
{
    m_main->TrayAvailable = true;
    createDatabase();
    ASSERT_TRUE(start());
    // Minimising with the icon not shown; processEvents delivers the state change before the
    // check.
    m_main->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Active);
    EXPECT_TRUE(tablesOpen()) << "without the icon the window minimises to the taskbar";

    m_main->showNormal();
    // Now the icon is shown, so the same minimise goes to the tray; the change arrives through the
    // event loop, hence the wait of up to kWaitMs.
    m_main->TrayIcon->show();
    m_main->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->RunState() == TMain::TRunState::InTray; }, kWaitMs));
    EXPECT_TRUE(tablesClosed());
    EXPECT_FALSE(m_main->isVisible());
}

TEST_F(TrayTest, WithoutANotificationAreaMinimisingKeepsTheWindowAndItsTables)
{
    // Both settings on, but with no notification area to go to.
    m_main->TrayAvailable = false;
    createDatabase();
    writeSetting("MT", true);
    writeSetting("MS", true);
    ASSERT_TRUE(start());
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Active);
    EXPECT_TRUE(m_main->isMinimized()) << "the start-up minimise goes to the taskbar";
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(tablesOpen());

    m_main->showNormal();
    // With MT on and no tray, Exit minimises to the taskbar instead of closing, and the tables
    // stay open.
    child<QPushButton>("ExitButton")->click();
    EXPECT_TRUE(m_main->isMinimized());
    EXPECT_TRUE(tablesOpen());
    EXPECT_EQ(m_closed.count(), 0);
}

TEST_F(TrayTest, StartingMinimisedOpensTheTablesAndClosesThemAtOnce)
{
    m_main->TrayAvailable = true;
    createDatabase();
    writeSetting("MT", true);
    writeSetting("MS", true);
    ASSERT_TRUE(start());
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::InTray);
    // The database connection is open, which shows the tables were opened during start and then
    // closed again straight away.
    EXPECT_TRUE(DM->DB.isOpen()) << "the tables were opened at activation";
    EXPECT_TRUE(tablesClosed());
    EXPECT_FALSE(m_main->isVisible());

    clickIcon();
    EXPECT_TRUE(tablesOpen());
    // Restoring from a minimised start puts the focus on the employee ID box.
    EXPECT_EQ(focused(), child<QComboBox>("EmployeeID"));
}

}  // namespace
