/*
 * Drives the settings dialog opened from the clock screen's Settings button and checks what holds
 * once it has closed: a new data folder, a new folder under maintenance, and a display setting.
 * SetUp registers the fixture's own settings dialog in the screen's dialog table, creates the
 * database and starts the screen. runSettings clicks the button while a ModalDialogDriver acts
 * inside the modal dialog, and that action has to close it. The helpers nest: chooseNewFolder runs
 * a second driver for the data-folder dialog inside the first. Each expected message box is queued
 * before the click that raises it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "clock_fixture.h"
#include "platform/os/exclusive_lock_file.h"
#include "support/modal_dialog_driver.h"

namespace {

// The settings dialog opened from the clock screen's Settings button.
class SettingsButtonTest : public ClockScreenTest {
protected:
    void SetUp() override
    {
        ClockScreenTest::SetUp();
        // Registered before the screen starts, so the Settings button opens the fixture's own
        // dialog. runSettings checks that dialog by its address.
        m_main->Dialogs[TClockDialog::Settings] = &m_settings;
        createDatabase();
        ASSERT_TRUE(start());
    }

    // Runs the settings dialog from the button; the action works in it and must
    // close it.
    void runSettings(const std::function<void(QWidget* dialog)>& action)
    {
        // The driver's callback runs once the modal dialog is showing. The click below only
        // returns after the action has closed the dialog.
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            EXPECT_EQ(dialog, &m_settings);
            action(dialog);
        });
        QTest::mouseClick(child<QPushButton>("SettingsButton"), Qt::LeftButton);
        EXPECT_TRUE(driver.done());
    }

    // Picks a new, empty folder through the data-folder dialog of the settings.
    void chooseNewFolder(QWidget* dialog, const QString& folder)
    {
        qctest::ModalDialogDriver pathDialog([&](QWidget* pathForm) {
            EXPECT_EQ(pathForm, &m_dataPath);
            pathForm->findChild<QLineEdit*>(QStringLiteral("PathName"))->setText(folder);
            QTest::mouseClick(pathForm->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        });
        // Queued before the click because the creation in the data-folder dialog reports success
        // while the click is still running.
        m_responder.expectMessage(QStringLiteral("Database created successfully."), ui::IDOK);
        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("SelectDataPathButton")), Qt::LeftButton);
        EXPECT_TRUE(pathDialog.done());
    }
    void okAndYes(QWidget* dialog)
    {
        // Answering Yes makes the changes permanent. The message comes during OK's click, so it
        // has to be queued first.
        m_responder.expectMessage(QStringLiteral("Make Changes Permanent"), ui::IDYES);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    }

    // Types the ID, leaves it with Enter and presses the In/Out button.
    void clockIn(const QString& employee)
    {
        // The settings dialog has just held the activation, so the window is activated and awaited
        // before keys are sent to it.
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get(), kWaitMs));
        auto* id = child<QComboBox>("EmployeeID");
        id->setFocus(Qt::TabFocusReason);
        // Selecting the whole text makes the typed ID replace any earlier one.
        id->lineEdit()->selectAll();
        QTest::keyClicks(id, employee);
        // Cleared so that a message after Return can be told from an old one.
        m_main->statusBar()->clearMessage();
        QTest::keyClick(id, Qt::Key_Return);
        // The wait ends when the ID is accepted (the focus moves on) or refused (a message
        // appears). The label check that follows tells which one happened.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return focused() != id || !m_main->statusBar()->currentMessage().isEmpty(); }, kWaitMs));
        ASSERT_EQ(child<QLabel>("InOutButtonLabel")->text(), QStringLiteral("IN"));
        QTest::keyClick(child<QWidget>("InOutButtonPanel"), Qt::Key_Return);
    }
};

TEST_F(SettingsButtonTest, ANewDataFolderChosenInTheSettingsTakesTheNextClockIn)
{
    const QString folder = dataPath() + QStringLiteral("moved/");
    // The old folder's transaction file is kept as bytes, to show later that the clock-in wrote
    // nothing there.
    const QByteArray oldTrx = m_folder.read(QStringLiteral("TRX.DAT"));
    runSettings([&](QWidget* dialog) {
        chooseNewFolder(dialog, folder);
        okAndYes(dialog);
    });

    EXPECT_EQ(DM->DB.directory(), folder) << "the tables follow the new folder";
    EXPECT_TRUE(tablesOpen());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("QVNE.ini"))) << "the settings were written there";

    addStandardLists();
    addWorker({.id = QStringLiteral("E1")});
    clockIn(QStringLiteral("E1"));
    engine::Table& trx = TrxDM->Trx;
    // Refreshed so the row the screen just stored is read from the new folder.
    trx.refresh();
    trx.first();
    ASSERT_FALSE(trx.eof());
    EXPECT_EQ(trx.fieldByName(QStringLiteral("Employee ID")).asString(), QStringLiteral("E1"));

    EXPECT_EQ(m_folder.read(QStringLiteral("TRX.DAT")), oldTrx) << "the old folder got nothing";
    // The screen keeps running after the move.
    EXPECT_EQ(m_closed.count(), 0);
}

TEST_F(SettingsButtonTest, ANewDataFolderUnderMaintenanceClosesTheScreenAsAtStart)
{
    const QString folder = dataPath() + QStringLiteral("busy/");
    os::ExclusiveLockFile lock;
    runSettings([&](QWidget* dialog) {
        chooseNewFolder(dialog, folder);
        // The lock is taken after the folder has been created but before OK. Only applying the new
        // folder then meets the lock.
        ASSERT_TRUE(lock.create(folder + QStringLiteral("KVD.lck")));  // another workstation maintains it
        okAndYes(dialog);
        // Queued after OK's click has returned, so this message is expected only once the dialog
        // has closed.
        m_responder.expectMessage(QStringLiteral("0007 - The database is currently undergoing maintenance."),
                                  ui::IDOK);
    });
    EXPECT_TRUE(tablesClosed()) << "nothing is opened in a folder under maintenance";
    // The screen closes asynchronously, hence the wait instead of an immediate check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_closed.count() > 0; }, kWaitMs));
}

TEST_F(SettingsButtonTest, FontsAndDisplaySettingsApplyWhenTheDialogCloses)
{
    // isVisibleTo compares against the main window, so the check does not depend on the window
    // itself being on screen.
    ASSERT_TRUE(child<QWidget>("MemoPanel")->isVisibleTo(m_main.get()));
    runSettings([&](QWidget* dialog) {
        auto* memos = dialog->findChild<QCheckBox*>(QStringLiteral("MemosOnEntries"));
        // The second page is made current so the check box is shown and can take the click.
        dialog->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        // Clicked near its left edge at half its height, where the check indicator sits.
        QTest::mouseClick(memos, Qt::LeftButton, {}, QPoint(4, memos->height() / 2));
        EXPECT_FALSE(memos->isChecked());
        m_responder.expectMessage(QStringLiteral("Make Changes Permanent"), ui::IDYES);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    EXPECT_FALSE(child<QWidget>("MemoPanel")->isVisibleTo(m_main.get()));
    // The data folder is unchanged by a display-only change.
    EXPECT_EQ(DM->DB.directory(), dataPath()) << "the same folder is not opened again";
}

}  // namespace
