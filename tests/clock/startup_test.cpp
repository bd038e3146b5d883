// Start-up of the clock screen: the data folder, the maintenance lock, the
// tables, the focus, and the ways the program ends.

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "clock_fixture.h"
#include "platform/os/exclusive_lock_file.h"
#include "support/modal_dialog_driver.h"

namespace {

// The exact texts the responder expects. They have to match character for character, double spaces
// included.
const QString kCreated = QStringLiteral(
    "Database created successfully.  Please go to 'Settings' and select the features you wish to use.");
const QString kNoDataPath =
    QStringLiteral("0002 - Program cannot run at this time due to missing or inaccessible data path.");
const QString kMaintenance = QStringLiteral(
    "0007 - The database is currently undergoing maintenance.  Please try again in a few minutes, or contact your "
    "network administrator if this condition persists.");
const QString kNoTables = QStringLiteral("Required data files cannot be opened at this time.");

using StartupTest = ClockScreenTest;

TEST_F(StartupTest, FirstStartCreatesTheDatabaseThroughTheDataFolderDialogAndComesUp)
{
    // Two folder levels below the data path that do not exist yet. The creation below has to make
    // them and the tables in them.
    const QString folder = dataPath() + QStringLiteral("office/data/");
    // Queued before start because the message comes during start-up.
    m_responder.expectMessage(kCreated, ui::IDOK);
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_EQ(dialog, DataPathForm);
        // The main window stays hidden while the folder is chosen.
        EXPECT_FALSE(m_main->isVisible()) << "the settings come before the window";
        dialog->findChild<QLineEdit*>(QStringLiteral("PathName"))->setText(folder);
        dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });

    ASSERT_TRUE(start());
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("EMPL.DAT")));
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("Quorvane Professional"));
    EXPECT_EQ(m_main->ProgramTitle, QStringLiteral("Quorvane Professional"));
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(tablesOpen());
    EXPECT_EQ(focused(), child<QComboBox>("EmployeeID"));
    EXPECT_FALSE(SplashForm->isVisible());

    // The next start finds the folder in the workstation file and asks nothing.
    ini::IniFile workstation(TSettingsForm::WorkstationFileName());
    workstation.load();
    EXPECT_EQ(workstation.readString(QStringLiteral("QVNE"), QStringLiteral("DP")), folder);
}

TEST_F(StartupTest, WithoutADataFolderTheProgramEndsWithoutShowingItsWindow)
{
    m_responder.expectMessage(kNoDataPath, ui::IDOK);
    // The driver closes the data-folder dialog without giving a folder.
    qctest::ModalDialogDriver driver([](QWidget* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });

    m_main->show();
    // The program ends asynchronously, so the test waits for the closed signal.
    ASSERT_TRUE(m_closed.wait(kWaitMs));
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Closed);
    EXPECT_FALSE(DM->DB.isOpen()) << "nothing was opened";
}

struct LockCase {
    const char* name;
    bool held;  // a live workstation holds the lock; otherwise the file is a leftover
};

class MaintenanceLockAtStartTest : public ClockScreenTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(MaintenanceLockAtStartTest, OnlyALiveLockRefusesTheStart)
{
    createDatabase();
    os::ExclusiveLockFile lock;
    const QString lockPath = dataPath() + QStringLiteral("KVD.lck");
    // In the held case the lock stays taken by a live holder, so start-up has to refuse and close.
    if (GetParam().held) {
        ASSERT_TRUE(lock.create(lockPath));
        m_responder.expectMessage(kMaintenance, ui::IDOK, 0u);
        m_main->show();
        ASSERT_TRUE(m_closed.wait(kWaitMs));
        EXPECT_FALSE(DM->DB.isOpen()) << "no table is opened under maintenance";
        EXPECT_EQ(m_main->RunState(), TMain::TRunState::Closed);
    } else {
        // In the leftover case there is only a plain empty file with no holder, and start-up has
        // to go on.
        QFile leftover(lockPath);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        ASSERT_TRUE(start());
        EXPECT_TRUE(tablesOpen());
        EXPECT_EQ(m_closed.count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lock, MaintenanceLockAtStartTest,
                         ::testing::Values(LockCase{"Held", true}, LockCase{"LeftOver", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ATableThatCannotBeOpenedEndsTheProgram)
{
    createDatabase();
    // Removing one table file is enough to make opening the tables fail.
    ASSERT_TRUE(QFile::remove(dataPath() + QStringLiteral("JOB.DAT")));
    m_responder.expectMessage(kNoTables, ui::IDOK);

    m_main->show();
    ASSERT_TRUE(m_closed.wait(kWaitMs));
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Closed);
    EXPECT_TRUE(tablesClosed());
}

TEST_F(StartupTest, TheSettingsShapeTheScreen)
{
    createDatabase();
    // Written before start, so the screen reads these settings as it comes up. The checks below
    // show their effect.
    writeSetting("UD", true);
    writeSetting("UL", false);
    writeSetting("MO", true);
    writeSetting("ML", false);
    writeSetting("SH", false);
    ASSERT_TRUE(start());

    EXPECT_TRUE(child<QWidget>("DeptPanel")->isVisible());
    EXPECT_FALSE(child<QWidget>("LocationPanel")->isVisible());
    EXPECT_TRUE(child<QWidget>("MemoPanel")->isVisible());
    EXPECT_FALSE(child<ui::LookupCombo>("Memo")->dropDownButtonVisible());
    EXPECT_EQ(child<ui::LookupCombo>("Memo")->completer(), nullptr);
    EXPECT_FALSE(child<QWidget>("FullTextMemoButton")->isVisible());
    EXPECT_TRUE(child<QWidget>("ExitButton")->toolTip().isEmpty()) << "hints are off";
    EXPECT_TRUE(child<QWidget>("ExitButton")->statusTip().isEmpty());

    // Changing the members in memory has no effect until ApplyDisplaySettings applies them.
    SettingsForm->ShowHints = true;
    SettingsForm->UseLocations = true;
    SettingsForm->MemoLookup = true;
    m_main->ApplyDisplaySettings();
    EXPECT_TRUE(child<QWidget>("LocationPanel")->isVisible());
    EXPECT_TRUE(child<ui::LookupCombo>("Memo")->dropDownButtonVisible());
    EXPECT_NE(child<ui::LookupCombo>("Memo")->completer(), nullptr);
    EXPECT_EQ(child<QWidget>("ExitButton")->toolTip(), QStringLiteral("Exit Application"));
    EXPECT_EQ(child<QWidget>("ExitButton")->statusTip(), QStringLiteral("Close program and exit."));
}

TEST_F(StartupTest, ExitEndsTheProgramWithTheTablesClosed)
{
    createDatabase();
    ASSERT_TRUE(start());
    child<QPushButton>("ExitButton")->click();
    // The close happens at once on the click: exactly one closed signal, with no wait needed.
    ASSERT_EQ(m_closed.count(), 1);
    EXPECT_TRUE(tablesClosed());
    EXPECT_FALSE(m_main->isVisible());
}

TEST_F(StartupTest, TheCloseBoxEndsTheProgramAlsoWithTheIconInUse)
{
    createDatabase();
    writeSetting("MT", true);
    // Forced on so the icon path is taken, whatever the test machine offers.
    m_main->TrayAvailable = true;
    ASSERT_TRUE(start());
    // close() returning true shows that the close box ends the program even with the icon in use.
    ASSERT_TRUE(m_main->close());
    EXPECT_EQ(m_closed.count(), 1);
    EXPECT_TRUE(tablesClosed());
    EXPECT_FALSE(m_main->TrayIcon->isVisible());
}

TEST_F(StartupTest, ActivationRunsOnceAtStart)
{
    createDatabase();
    ASSERT_TRUE(start());
    // Were activation to run again, it would open the tables again.
    DM->CloseAllTables();
    m_main->hide();
    m_main->show();
    m_main->activateWindow();
    // Two rounds of events let the queued show and activation events run before the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(tablesClosed());
    // The run state stays Active and the tables stay closed, so activation did not run a second
    // time.
    EXPECT_EQ(m_main->RunState(), TMain::TRunState::Active);
}

}  // namespace
