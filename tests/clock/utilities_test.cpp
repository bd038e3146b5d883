// The utilities: the exclusive test and the maintenance lock between real processes,
// backup and restore through real archives, and the repair of damaged table files.

#include <sqlcipher/sqlite3.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <optional>

#include <sys/mount.h>

#include "clock/UtilitiesUnit.h"
#include "clock_fixture.h"
#include "data/DatabaseScript.h"
#include "platform/archive/zip_archive.h"
#include "platform/os/folders.h"
#include "support/engine_peer_driver.h"
#include "support/modal_dialog_driver.h"
#include "support/test_clock.h"

namespace {

// Exact text of the refusal shown when another workstation has tables open.
const QString kExclusive = QStringLiteral(
    "To use the utilities function, exclusive access to all database tables is required.  At this time, one or more "
    "workstations have tables open.  Please have all users exit the program, then try this function again.  While "
    "you are in this utilities function, other users will not have access to this program.");
// The start of the message shown when the lock is already held elsewhere.
const QString kMaintenance = QStringLiteral("0007 - The database is currently undergoing maintenance.");
const QString kRestoreWarning = QStringLiteral("You have requested a backup to be restored.");
const QString kRestoreQuestion =
    QStringLiteral("Do you wish to proceed with deleting all existing data and restoring the backup?");
const QString kRestoreSecondQuestion = QStringLiteral(
    "Select YES to continue with deletion of existing data files and restoring backup. Select NO to keep existing "
    "data files.");
const QString kRepairQuestion = QStringLiteral("You have requested that one or more tables be repaired.");
// The flags the restore and repair questions are expected with; other messages here are expected
// with 0u or with MB_OK | MB_ICONSTOP.
constexpr unsigned kStopNoDefault = 0x114;

// Lists an archive's entry names in archive order, using the external unzip tool, so the archives
// are checked by something other than the program's own code.
QStringList unzipNames(const QString& archivePath)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archivePath});
    EXPECT_TRUE(unzip.waitForFinished(15000));
    // A failure reports unzip's error output; the timeout is 15 seconds.
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    // "  Length      Date    Time    Name", a rule, the entries, a rule, the total.
    const QStringList lines = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n');
    QStringList names;
    // The first dashed rule starts the entries and the second ends them, so neither the header nor
    // the total line is taken.
    bool inEntries = false;
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(QLatin1String("---------"))) {
            if (inEntries) break;
            inEntries = true;
            continue;
        }
        // After simplified() the fields are length, date, time and name, and section(' ', 3) takes
        // the fourth field to the end of the line: "1024  10-02-2006 14:15   TRX.DAT" gives
        // "TRX.DAT", and a name with spaces stays whole.
        if (inEntries) names << line.simplified().section(' ', 3);
    }
    return names;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be read, so a missing file compares equal before
    // and after a step.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Scribbles over the first page of a b-tree of a table file: the table's own
// ("Trx": its rows become unreadable) or an index's ("MEMO": the rows stay readable).
void damageRootPage(const QString& path, const char* btree)
{
    // Opened read-only straight through sqlite, only to read the page size and the b-tree's root
    // page; the file itself is changed afterwards through QFile.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The page size turns a page number into a byte offset.
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const qint64 pageSize = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // The root page number of the named table or index comes from the schema; pages are numbered
    // from 1.
    sqlite3_prepare_v2(db,
                       "SELECT rootpage FROM sqlite_master WHERE name = ?1",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, btree, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const qint64 page = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Page 1 holds the file header and the schema, so it is never overwritten.
    ASSERT_GT(page, 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Page n starts at (n - 1) * pageSize: with 4096-byte pages, page 3 starts at byte 8192.
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    QByteArray garbage(int(pageSize), Qt::Uninitialized);
    // The bytes vary with their position, so the page cannot read as a valid b-tree page.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char(0xA5 ^ i);
    // Exactly one page is overwritten, leaving the rest of the file as it was.
    ASSERT_EQ(file.write(garbage), pageSize);
}

class UtilitiesTest : public ClockScreenTest {
protected:
    // Order matters: the base fixture first, then the global form pointer and the dialog
    // registered under Utility, then the database and its settings, and only then start().
    void SetUp() override
    {
        ClockScreenTest::SetUp();
        // A folder outside the data folder, for archives and for files the tests build.
        ASSERT_TRUE(m_outside.isValid());
        UtilitiesForm = &m_utilities;
        m_main->Dialogs[TClockDialog::Utility] = &m_utilities;
        createDatabase();
        writeSetting("MT", false);  // the shared settings file, for the backups to take
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        // Closes the dialog in case a test left it open, before the base fixture tears the screen
        // down.
        m_utilities.reject();
        ClockScreenTest::TearDown();
        UtilitiesForm = nullptr;
    }

    template <class T>
    T* control(const char* name)
    {
        // Looks the widget up by object name inside the dialog; a missing name is reported as a
        // failure that names it.
        T* widget = m_utilities.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Shows the dialog as the clock screen's button would, without its modal loop;
    // true when it holds the lock and stays open.
    bool openUtilities()
    {
        // Shows the dialog without exec(); processEvents runs twice so that what the dialog queues
        // on showing, and what that queues in turn, has run before visibility and the lock are
        // checked.
        m_utilities.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return m_utilities.isVisible() && m_utilities.HoldsLock();
    }
    // Closes the dialog and reopens the tables, as the clock screen does after it.
    void closeUtilities()
    {
        control<QPushButton>("CloseButton")->click();
        EXPECT_FALSE(m_utilities.isVisible());
        // The clock screen reopens the tables after the dialog; the tests do the same here.
        EXPECT_TRUE(DM->OpenAllTables());
    }

    void begin() { control<QPushButton>("BeginButton")->click(); }
    void backupTo(const QString& path)
    {
        control<QRadioButton>("BackupRadioButton")->click();
        control<QLineEdit>("PathName")->setText(path);
        // Expected before begin(), because the completion message is shown while begin() runs.
        m_responder.expectMessage(QStringLiteral("Backup complete."), ui::IDOK, 0u);
        begin();
    }
    void restoreFrom(const QString& path)
    {
        // Only chooses the archive; callers script the questions and then call begin().
        control<QRadioButton>("RestoreRadioButton")->click();
        control<QLineEdit>("PathName")->setText(path);
    }

    // Clock-ins straight into "Trx", in one transaction.
    void addPunches(int count)
    {
        // Rows are written straight into the Trx table inside one transaction, so thousands of
        // them are added quickly.
        engine::Table& trx = TrxDM->Trx;
        DM->DB.startTransaction();
        for (int i = 0; i < count; ++i) {
            trx.append();
            // Employee IDs cycle through E0 to E49; each punch starts 0.01 later than the last,
            // and its out time is 0.005 after its in time.
            trx.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E%1").arg(i % 50));
            trx.fieldByName(QStringLiteral("In Time")).setValue(39000.0 + i * 0.01);
            trx.fieldByName(QStringLiteral("Out Time")).setValue(39000.005 + i * 0.01);
            trx.fieldByName(QStringLiteral("Trx Open")).setValue(false);
            // Each memo is distinct, so the repair test can find the last row by its memo.
            trx.fieldByName(QStringLiteral("Memo")).setValue(QStringLiteral("PUNCH %1").arg(i));
            trx.fieldByName(QStringLiteral("Source")).setValue(QStringLiteral("C"));
            trx.post();
        }
        DM->DB.commit();
    }
    qint64 punches() { return TrxDM->Trx.recordCount(); }

    QStringList tableBoxes() const
    {
        // Object names of the repair page's check boxes, which can differ from the tables' names:
        // History is TrxHist and JobTitles is Job.
        return {"Trx", "Empl", "Dept", "Loc", "WC", "Memo", "History", "TrxLog", "JobTitles"};
    }

    QTemporaryDir m_outside;
    TUtilitiesForm m_utilities;
};

// ---- opening, the lock and closing ------------------------------------------

TEST_F(UtilitiesTest, TheButtonOpensTheDialogUnderTheLockWithEveryTableClosedAndTheTablesComeBackAfter)
{
    // Ticks and the second page are set before the button opens the dialog, to show that opening
    // resets both.
    for (const QString& box : tableBoxes()) control<QCheckBox>(box.toLatin1().constData())->setChecked(true);
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    // The driver runs this function while the dialog's modal loop is up; the click below returns
    // only once the dialog has closed.
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_EQ(dialog, &m_utilities);
        EXPECT_TRUE(m_utilities.HoldsLock());
        EXPECT_TRUE(DM->LockFileExists());
        EXPECT_TRUE(tablesClosed());
        // The tables are detached from the connection, not just closed.
        for (const char* table : {"Trx", "Empl", "Job", "TrxHist"}) EXPECT_FALSE(DM->DB.isAttached(table)) << table;
        EXPECT_FALSE(TrxDM->Trx.exclusive()) << "shared mode again, for the tables' next opening";
        EXPECT_EQ(control<QTabWidget>("PageControl1")->currentWidget()->objectName(), QStringLiteral("BackupTab"));
        EXPECT_TRUE(control<QRadioButton>("BackupRadioButton")->isChecked());
        EXPECT_EQ(control<QLabel>("FilePathDescription")->text(), QStringLiteral("Destination Path and File Name:"));
        EXPECT_TRUE(control<QLineEdit>("PathName")->text().isEmpty());
        EXPECT_FALSE(control<QWidget>("ProgressPanel")->isVisible());
        for (const QString& box : tableBoxes())
            EXPECT_FALSE(control<QCheckBox>(box.toLatin1().constData())->isChecked()) << box.toStdString();
        EXPECT_TRUE(control<QPushButton>("BeginButton")->isDefault());

        // Escape is Clear All's: the ticks go, the dialog stays.
        control<QTabWidget>("PageControl1")->setCurrentIndex(1);
        control<QPushButton>("SelectAllButton")->click();
        EXPECT_TRUE(control<QCheckBox>("JobTitles")->isChecked());
        QTest::keyClick(&m_utilities, Qt::Key_Escape);
        EXPECT_TRUE(m_utilities.isVisible());
        EXPECT_FALSE(control<QCheckBox>("JobTitles")->isChecked());
        // Close ends the modal loop, which lets the button click return.
        control<QPushButton>("CloseButton")->click();
    });
    child<QPushButton>("UtilityButton")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(DM->LockFileExists()) << "closing gave the lock back";
    EXPECT_TRUE(tablesOpen());
}

TEST_F(UtilitiesTest, AltCClosesTheDialogAsItsCloseButtonDoes)
{
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_EQ(dialog, &m_utilities);
        // The Alt+C shortcut reaches the dialog only once it is the active window.
        m_utilities.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_utilities, kWaitMs));
        QTest::keyClick(&m_utilities, Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_utilities.isVisible(); }, kWaitMs));
    });
    child<QPushButton>("UtilityButton")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(DM->LockFileExists()) << "closing gave the lock back";
    EXPECT_TRUE(tablesOpen());
}

TEST_F(UtilitiesTest, APeerWithATableOpenKeepsTheDialogOutAndTheWorkstationShared)
{
    // A separate process on the same data folder; its "open" step opens the tables and keeps them
    // open.
    qctest::EnginePeer peer(QStringLiteral(UTILITIES_PEER), QStringList{dataPath()});
    peer.ok({QStringLiteral("open")});

    // The refusal is expected, and the dialog must close itself without taking the lock or leaving
    // this workstation in exclusive mode.
    m_responder.expectMessage(kExclusive, ui::IDOK, 0u);
    EXPECT_FALSE(openUtilities());
    EXPECT_FALSE(m_utilities.isVisible()) << "the dialog closed itself";
    EXPECT_FALSE(DM->LockFileExists());
    EXPECT_TRUE(tablesOpen());
    EXPECT_FALSE(TrxDM->Trx.exclusive());
    // The peer's tables were never disturbed.
    EXPECT_EQ(peer.step(QStringLiteral("tables")), QStringLiteral("ok open"));
}

TEST_F(UtilitiesTest, WhileTheDialogIsOpenPeersFindTheLockAndASecondUtilitiesLeavesIt)
{
    ASSERT_TRUE(openUtilities());
    {
        qctest::EnginePeer peer(QStringLiteral(UTILITIES_PEER), QStringList{dataPath()});
        EXPECT_EQ(peer.step(QStringLiteral("lock")), QStringLiteral("ok held"));
        // A second utilities dialog in the peer is refused and must not release this workstation's
        // lock.
        EXPECT_EQ(peer.step(QStringLiteral("utilities")), QStringLiteral("ok refused"));
        EXPECT_EQ(peer.step(QStringLiteral("tables")), QStringLiteral("ok open")) << "the peer is back in shared mode";
        EXPECT_EQ(peer.step(QStringLiteral("lock")), QStringLiteral("ok held"));
    }
    EXPECT_TRUE(m_utilities.HoldsLock());
    EXPECT_TRUE(DM->LockFileExists()) << "the second dialog left our lock alone";
    EXPECT_TRUE(QFile::exists(DM->GetLockFilePath()));

    closeUtilities();
    // After the close, a new peer finds the lock free and can open the tables.
    qctest::EnginePeer peer(QStringLiteral(UTILITIES_PEER), QStringList{dataPath()});
    EXPECT_EQ(peer.step(QStringLiteral("lock")), QStringLiteral("ok free"));
    EXPECT_EQ(peer.step(QStringLiteral("open")), QStringLiteral("ok")) << "nobody is blocked after the close";
}

TEST_F(UtilitiesTest, AfterTheHolderIsKilledNobodyIsBlocked)
{
    DM->CloseAllTables();  // as a workstation sitting in the notification area
    qctest::EnginePeer holder(QStringLiteral(UTILITIES_PEER), QStringList{dataPath()});
    // The peer's utilities now hold the lock, as another workstation's would.
    ASSERT_EQ(holder.step(QStringLiteral("utilities")), QStringLiteral("ok held"));
    EXPECT_TRUE(DM->LockFileExists());
    holder.kill();

    // The lock file is left behind, but nothing holds it any more, so it no longer counts as held.
    EXPECT_FALSE(DM->LockFileExists());
    EXPECT_TRUE(DM->OpenAllTables());
    EXPECT_TRUE(openUtilities()) << "the file left behind is taken over";
}

TEST_F(UtilitiesTest, AWorkstationPausedBetweenItsLockTestAndItsOpenNeverWorksBesideTheUtilities)
{
    // The clock screen in the notification area opens a supervisor function: its
    // lock test passes, and while its password prompt is up, the utilities of
    // another workstation take the lock.
    StandInDialog edit;
    m_main->Dialogs[TClockDialog::Edit] = &edit;
    m_main->EnableTrayMenu(true);  // the item of a dialog that is there is enabled
    m_main->TrayAvailable = true;
    m_main->TrayIcon->setVisible(true);
    SettingsForm->MinimizeToTray = true;
    // Exit sends the screen to the tray because the icon is visible and MinimizeToTray is set
    // directly.
    child<QPushButton>("ExitButton")->click();
    ASSERT_EQ(m_main->RunState(), TMain::TRunState::InTray);
    SettingsForm->EditTime = true;
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(QStringLiteral("boss"));

    qctest::EnginePeer utilities(QStringLiteral(UTILITIES_PEER), QStringList{dataPath()});
    // Runs whilePaused inside the password prompt, that is after the menu item's lock test passed
    // and before its tables are opened.
    class PausedAtThePrompt : public qctest::ScriptedResponder {
    public:
        std::function<void()> whilePaused;
        std::optional<QString> textPrompt(const QString& caption, const QString& label, ui::EchoMode echo,
                                          const QString& initial) override
        {
            whilePaused();
            return ScriptedResponder::textPrompt(caption, label, echo, initial);
        }
    } responder;
    // The other workstation takes the lock during the prompt.
    responder.whilePaused = [&] { EXPECT_EQ(utilities.step(QStringLiteral("utilities")), QStringLiteral("ok held")); };
    responder.expectText(QStringLiteral("boss"), QStringLiteral("Supervisor"));
    // After the right password, the open finds the lock and shows the maintenance message instead
    // of running the function.
    responder.expectMessage(kMaintenance, ui::IDOK);
    m_main->MenuEdit->trigger();

    EXPECT_EQ(edit.Shown, 0) << "the function did not run";
    EXPECT_TRUE(tablesClosed()) << "the tables were closed again at once";
    EXPECT_TRUE(m_main->MenuExit->isEnabled());
    EXPECT_EQ(utilities.step(QStringLiteral("lock")), QStringLiteral("ok held"));
}

TEST_F(UtilitiesTest, FontsHintsAndTabStopsFollowTheSettingsAndTheLayout)
{
    // Two sizes far apart, so each control shows which setting it took.
    TFont caption = DesignFont();
    caption.SetSize(13);
    TFont field = DesignFont();
    field.SetSize(17);
    field.Bold = true;
    SettingsForm->CaptionFont = caption;
    SettingsForm->FieldFont = field;
    SettingsForm->ShowHints = false;
    ASSERT_TRUE(openUtilities());
    EXPECT_EQ(m_utilities.font().pointSize(), 13);
    EXPECT_EQ(control<QWidget>("DisplayText")->font().pointSize(), 17);
    EXPECT_TRUE(control<QWidget>("DisplayText")->font().bold());
    EXPECT_EQ(control<QWidget>("PathName")->font().pointSize(), 13) << "only the overview takes the field font";
    // With hints off the buttons have no tool tips.
    EXPECT_TRUE(control<QWidget>("BeginButton")->toolTip().isEmpty());
    // Closed so that the next opening applies the changed hint setting.
    m_utilities.reject();

    SettingsForm->ShowHints = true;
    ASSERT_TRUE(openUtilities());
    EXPECT_EQ(control<QWidget>("BeginButton")->toolTip(), QStringLiteral("Begin"));

    // Tab walks the backup page, then the buttons, and comes round.
    m_utilities.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_utilities, kWaitMs));
    control<QLineEdit>("PathName")->setFocus();
    QStringList chain;
    // Seven Tab presses: the path, its Find button, the three buttons, the tab bar, and back into
    // the page at its first radio button.
    for (int i = 0; i < 7; ++i) {
        chain << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(chain, QStringList({"PathName", "FindButton", "HelpButton", "BeginButton", "CloseButton",
                                  "qt_tabwidget_tabbar", "BackupRadioButton"}));
}

// ---- Find and Begin ---------------------------------------------------------

TEST_F(UtilitiesTest, FindProposesADatedNameForABackupAndPicksAnArchiveToRestore)
{
    // Time zone, clock and locale are fixed so the proposed name is known: 2 October 2006 at
    // 14:15:05 is a Monday, giving B20061002-Mon-141505.zip; the English locale gives "Mon".
    qctest::ScopedTimeZone zone("UTC");
    qctest::ManualClock clock(QDateTime(QDate(2006, 10, 2), QTime(14, 15, 5), Qt::UTC));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(openUtilities());
    auto* find = control<QPushButton>("FindButton");
    auto* path = control<QLineEdit>("PathName");

    m_responder.expectSaveFile(std::nullopt);
    find->click();
    // Cancelling the save dialog keeps the proposed name in the field.
    EXPECT_EQ(path->text(), QStringLiteral("B20061002-Mon-141505.zip")) << "kept when the dialog is cancelled";
    // The proposed name is also what the save dialog starts with.
    EXPECT_EQ(m_responder.shown().back().text, QStringLiteral("B20061002-Mon-141505.zip"));

    m_responder.expectSaveFile(QStringLiteral("/backups/friday.zip"));
    find->click();
    EXPECT_EQ(path->text(), QStringLiteral("/backups/friday.zip"));

    // Switching to restore empties the field and changes its label.
    control<QRadioButton>("RestoreRadioButton")->click();
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_EQ(control<QLabel>("FilePathDescription")->text(), QStringLiteral("Name and Path for Backup File:"));
    m_responder.expectOpenFile(QStringLiteral("/backups/friday.zip"));
    find->click();
    EXPECT_EQ(path->text(), QStringLiteral("/backups/friday.zip"));
    EXPECT_EQ(m_responder.shown().back().caption, QStringLiteral("Select Destination File"));
    m_responder.expectOpenFile(std::nullopt);
    // Unlike cancelling the save dialog, cancelling the open dialog empties the field.
    find->click();
    EXPECT_TRUE(path->text().isEmpty());
    // Puts the default locale back for the tests that follow.
    QLocale::setDefault(QLocale::system());
}

TEST_F(UtilitiesTest, BeginWithoutAUsableFileNameSaysSoAndPutsTheFocusOnTheName)
{
    ASSERT_TRUE(openUtilities());
    m_utilities.activateWindow();
    const struct {
        const char* choice;
        QString path;
        QString message;
    } cases[] = {
        {"BackupRadioButton", QString(), QStringLiteral("Destination file name required.")},
        {"RestoreRadioButton", QString(), QStringLiteral("Backup file name required.")},
        {"RestoreRadioButton", m_outside.filePath(QStringLiteral("missing.zip")),
         QStringLiteral("Backup file name required.")},
        {"RestoreRadioButton", m_outside.path(), QStringLiteral("Backup file name required.")},
    };
    for (const auto& c : cases) {
        control<QRadioButton>(c.choice)->click();
        control<QLineEdit>("PathName")->setText(c.path);
        // The focus is moved away first, so that its return to the name field is seen.
        control<QPushButton>("FindButton")->setFocus();
        m_responder.expectMessage(c.message, ui::IDOK, 0u);
        begin();
        EXPECT_EQ(m_utilities.focusWidget(), control<QLineEdit>("PathName")) << c.message.toStdString();
    }
    // Enter in the name is the default button's.
    control<QRadioButton>("BackupRadioButton")->click();
    control<QLineEdit>("PathName")->setFocus();
    m_responder.expectMessage(QStringLiteral("Destination file name required."), ui::IDOK, 0u);
    QTest::keyClick(control<QLineEdit>("PathName"), Qt::Key_Return);
    EXPECT_TRUE(m_utilities.isVisible());
    EXPECT_TRUE(m_utilities.HoldsLock());
}

// ---- backup and restore -----------------------------------------------------

TEST_F(UtilitiesTest, ABackupTakesTheTablesAndSettingsByBareNameAndNothingElse)
{
    ASSERT_TRUE(openUtilities());
    const QStringList junk{"JOB.DAT-journal", "TRX.DAT.damaged", "EMPL.DAT.rebuild", "notes.txt"};
    for (const QString& name : junk) m_folder.write(name, "not a table");
    m_folder.write(QStringLiteral("JSMITH.ini"), "[Grid]\n");
    // An older archive in the data folder by the name of a table is not taken in; one
    // at the target is replaced without a question.
    archive::createArchive(m_folder.filePath(QStringLiteral("Trx.zip")), {m_folder.filePath(QStringLiteral("notes.txt"))});
    const QString target = m_outside.filePath(QStringLiteral("Trx.zip"));
    archive::createArchive(target, {m_folder.filePath(QStringLiteral("JSMITH.ini"))});

    QStringList statusTexts;
    int attemptsWhileWorking = 0;
    auto* statusBar = control<QStatusBar>("StatusBar");
    // The status bar shows each file's name as it is archived; at TRX.DAT, in the middle of the
    // run, the handler tries every way to start again or close.
    QObject::connect(statusBar, &QStatusBar::messageChanged, &m_utilities, [&](const QString& text) {
        statusTexts << text;
        if (text != QLatin1String("TRX.DAT")) return;
        // Nothing the user does counts while the backup runs.
        ++attemptsWhileWorking;
        EXPECT_FALSE(control<QPushButton>("BeginButton")->isEnabled());
        EXPECT_FALSE(control<QPushButton>("CloseButton")->isEnabled());
        QTest::mouseClick(control<QPushButton>("BeginButton"), Qt::LeftButton);
        m_utilities.BeginButtonClick();
        m_utilities.close();
        QTest::keyClick(&m_utilities, Qt::Key_Escape);
        EXPECT_TRUE(m_utilities.isVisible());
        EXPECT_TRUE(m_utilities.HoldsLock());
    });
    backupTo(target);
    // Exactly one TRX.DAT message, so the attempts above started no second run.
    EXPECT_EQ(attemptsWhileWorking, 1);

    // Only the nine tables, under their upper-case names, and the ini files; the junk files and
    // the data folder's own Trx.zip are left out, and the older archive at the target was replaced
    // without a question being asked.
    EXPECT_EQ(unzipNames(target),
              QStringList({"DEPT.DAT", "EMPL.DAT", "WC.DAT", "LOC.DAT", "TRX.DAT", "MEMO.DAT", "TRXHIST.DAT",
                           "TRXLOG.DAT", "JOB.DAT", "JSMITH.ini", "QVNE.ini"}));
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("JOB.DAT")));
    EXPECT_TRUE(control<QStatusBar>("StatusBar")->currentMessage().isEmpty()) << "emptied afterwards";
    EXPECT_FALSE(control<QWidget>("ProgressPanel")->isVisible());
    EXPECT_EQ(control<QProgressBar>("OverallMeter")->value(), 100);
    // The archiver's log is written to the state folder.
    const QString log = fileBytes(os::stateFolder() + QStringLiteral("archive.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("Adding TRXLOG.DAT"))) << log.toStdString();
    // The junk files are removed so they do not reach later tests.
    for (const QString& name : junk) QFile::remove(m_folder.filePath(name));
}

TEST_F(UtilitiesTest, ABackupNeverTakesThePlaceOfADataFileAndAsksBeforeReplacingAnyOtherFile)
{
    ASSERT_TRUE(openUtilities());
    const QString document = m_outside.filePath(QStringLiteral("letter.odt"));
    const QString foreignZip = m_outside.filePath(QStringLiteral("photos.zip"));
    const QString settingsElsewhere = m_outside.filePath(QStringLiteral("QVNE.ini"));
    // A copy of the settings file outside the data folder, to test a backup named like a data
    // file.
    QFile::copy(m_folder.filePath(QStringLiteral("QVNE.ini")), settingsElsewhere);
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath(QStringLiteral("old"))));
    const QString linkToData = m_outside.filePath(QStringLiteral("data"));
    // A symbolic link to the data folder, to test a path that reaches the data folder by another
    // name.
    ASSERT_TRUE(QFile::link(QDir(m_folder.path()).absolutePath(), linkToData));
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a letter");
    }
    archive::createArchive(foreignZip, {document});
    // The two refusals and the replace question are matched by these parts of their text.
    const QString intoData = QStringLiteral("A backup cannot be written into the data folder");
    const QString dataName = QStringLiteral("A backup cannot be named");
    const QString replace = QStringLiteral("already exists.\nDo you want to replace it?");
    const struct {
        QString target;
        QString message;  // the refusal or the question
        int answer;
        bool written;
    } cases[] = {
        {m_folder.filePath(QStringLiteral("TRX.DAT")), intoData, ui::IDOK, false},
        {m_folder.filePath(QStringLiteral("QVNE.ini")), intoData, ui::IDOK, false},
        {m_folder.filePath(QStringLiteral("B20061002-Mon-141505.zip")), intoData, ui::IDOK, false},
        {m_folder.filePath(QStringLiteral("old/backup.zip")), intoData, ui::IDOK, false},
        {linkToData + QStringLiteral("/trx.dat"), intoData, ui::IDOK, false},
        {settingsElsewhere, dataName, ui::IDOK, false},
        {m_outside.filePath(QStringLiteral("Empl.dat")), dataName, ui::IDOK, false},
        {document, replace, ui::IDNO, false},
        {foreignZip, replace, ui::IDNO, false},
        {document, replace, ui::IDYES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " " + std::to_string(c.answer));
        const QByteArray before = fileBytes(c.target);
        const QStringList dataFiles = m_folder.files();
        control<QLineEdit>("PathName")->setText(c.target);
        // Each case's refusal or question, answered with that case's button.
        m_responder.expectMessage(c.message, c.answer);
        if (c.written) m_responder.expectMessage(QStringLiteral("Backup complete."), ui::IDOK, 0u);
        begin();
        // Checks that every expected message was shown, and clears them for the next case.
        m_responder.verifyAndClear();
        // The data folder's file list is unchanged in every case.
        EXPECT_EQ(m_folder.files(), dataFiles);
        if (c.written) {
            EXPECT_TRUE(unzipNames(c.target).contains(QStringLiteral("TRX.DAT")));
        } else {
            EXPECT_EQ(fileBytes(c.target), before);
            EXPECT_EQ(m_utilities.focusWidget(), control<QLineEdit>("PathName"));
        }
    }
    closeUtilities();
    EXPECT_TRUE(tablesOpen());
}

TEST_F(UtilitiesTest, ABackupThatFailsSaysWhyAndKeepsTheOlderArchive)
{
    ASSERT_TRUE(openUtilities());
    const QString target = m_outside.filePath(QStringLiteral("backup.zip"));
    archive::createArchive(target, {m_folder.filePath(QStringLiteral("QVNE.ini"))});
    const QByteArray older = fileBytes(target);
    // Two files that would have one name in the archive.
    m_folder.write(QStringLiteral("qvne.INI"), "[Quorvane]\n");

    // The failure is shown with a stop icon and its text names the settings file.
    m_responder.expectMessage(QStringLiteral("QVNE.ini"), ui::IDOK, ui::MB_OK | ui::MB_ICONSTOP);
    control<QLineEdit>("PathName")->setText(target);
    begin();
    // The older archive at the target is byte for byte as it was.
    EXPECT_EQ(fileBytes(target), older);
    EXPECT_FALSE(m_responder.messages().contains(QStringLiteral("Backup complete.")));
    EXPECT_TRUE(m_utilities.HoldsLock());
    EXPECT_TRUE(control<QPushButton>("BeginButton")->isEnabled()) << "ready for another try";
    QFile::remove(m_folder.filePath(QStringLiteral("qvne.INI")));
}

TEST_F(UtilitiesTest, ARestoreAsksTwiceAndThenBringsTheBackupBack)
{
    const QString backup = m_outside.filePath(QStringLiteral("B20061002-Mon-141505.zip"));
    ASSERT_TRUE(openUtilities());
    backupTo(backup);
    closeUtilities();
    addPunches(1);
    ASSERT_EQ(punches(), 1);
    // The tables are closed so the file on disk holds the punch before its bytes are taken.
    DM->CloseAllTables();
    const QByteArray withPunch = fileBytes(m_folder.filePath(QStringLiteral("TRX.DAT")));
    ASSERT_TRUE(DM->OpenAllTables());

    const struct {
        int first;
        int second;  // 0: not asked
        const char* outcome;  // the message after the questions, if any
        bool restored;
    } cases[] = {
        {ui::IDNO, 0, "Backup not restored.", false},
        {ui::IDYES, ui::IDNO, nullptr, false},
        {ui::IDYES, ui::IDYES, "Restore complete.", true},
    };
    for (const auto& c : cases) {
        // One number for each pair of answers, to tell the cases apart in failure output.
        SCOPED_TRACE(c.first * 10 + c.second);
        ASSERT_TRUE(openUtilities());
        restoreFrom(backup);
        m_responder.expectMessage(kRestoreWarning, ui::IDOK, 0u);
        m_responder.expectMessage(kRestoreQuestion, c.first, kStopNoDefault);
        if (c.second) m_responder.expectMessage(kRestoreSecondQuestion, c.second, kStopNoDefault);
        if (c.outcome) m_responder.expectMessage(QString::fromLatin1(c.outcome), ui::IDOK, 0u);
        begin();
        m_responder.verifyAndClear();
        // TRX.DAT still equals the copy with the punch exactly when nothing was restored.
        EXPECT_EQ(fileBytes(m_folder.filePath(QStringLiteral("TRX.DAT"))) == withPunch, !c.restored);
        closeUtilities();
        EXPECT_TRUE(tablesOpen()) << "every table opens";
        // The backup was taken before the punch, so a restore leaves no punches.
        EXPECT_EQ(punches(), c.restored ? 0 : 1);
    }
}

TEST_F(UtilitiesTest, AnArchiveThatIsNotAWholeSoundBackupIsRefusedAndNothingChanges)
{
    addPunches(30);
    ASSERT_TRUE(openUtilities());
    const QStringList tables{"DEPT.DAT", "EMPL.DAT", "JOB.DAT", "LOC.DAT", "MEMO.DAT",
                             "TRX.DAT", "TRXHIST.DAT", "TRXLOG.DAT", "WC.DAT"};
    QMap<QString, QByteArray> backup;
    // The backup's files as they are now, the settings file included, to build archives from.
    for (const QString& name : tables + QStringList{"QVNE.ini"}) backup.insert(name, m_folder.read(name));
    // The employee table of another installation, encrypted with its own key.
    qctest::TempDataFolder other;
    {
        engine::Database db;
        db.setDirectory(other.path());
        db.open();
        // The same tables created under another key, to supply an employee table that this
        // workstation cannot read.
        RunDatabaseCreationScript(db, QStringLiteral("another key"));
    }
    const QString damagedTrx = m_outside.filePath(QStringLiteral("damaged/TRX.DAT"));
    QDir().mkpath(QFileInfo(damagedTrx).absolutePath());
    QFile::copy(m_folder.filePath(QStringLiteral("TRX.DAT")), damagedTrx);
    // A copy of TRX.DAT whose table b-tree is unreadable.
    damageRootPage(damagedTrx, "Trx");

    const auto without = [&](QStringList names) {
        QMap<QString, QByteArray> files = backup;
        for (const QString& name : names) files.remove(name);
        return files;
    };
    const auto with = [&](const QString& name, const QByteArray& content) {
        QMap<QString, QByteArray> files = backup;
        files.insert(name, content);
        return files;
    };
    QByteArray random(64 * 1024, Qt::Uninitialized);
    // A fixed pattern of 64 KiB that is not a table file.
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919) ^ (i >> 3));
    const struct {
        const char* what;
        QMap<QString, QByteArray> files;
        QString message;
    } cases[] = {
        {"no log table", without({"TRXLOG.DAT"}), QStringLiteral("Missing from it: TRXLOG.DAT.")},
        {"no job titles", without({"JOB.DAT"}), QStringLiteral("Missing from it: JOB.DAT.")},
        {"only the transactions", QMap<QString, QByteArray>{{"TRX.DAT", backup["TRX.DAT"]}},
         QStringLiteral("Missing from it: DEPT.DAT, EMPL.DAT, JOB.DAT, LOC.DAT, MEMO.DAT, TRXHIST.DAT, TRXLOG.DAT, "
                        "WC.DAT.")},
        {"no table at all", QMap<QString, QByteArray>{{"notes.txt", "hello"}},
         QStringLiteral("Missing from it: DEPT.DAT, EMPL.DAT")},
        {"random bytes", with("TRX.DAT", random), QStringLiteral("Damaged in it: TRX.DAT.")},
        {"another table by its name", with("TRX.DAT", backup["TRXHIST.DAT"]), QStringLiteral("Damaged in it: TRX.DAT.")},
        {"a damaged page", with("TRX.DAT", fileBytes(damagedTrx)), QStringLiteral("Damaged in it: TRX.DAT.")},
        {"another key", with("EMPL.DAT", other.read("EMPL.DAT")),
         QStringLiteral("The employee table's password in it differs from this workstation's: EMPL.DAT.")},
        {"a table of nothing but zeros", with("TRX.DAT", QByteArray(40 * 1024 * 1024, '\0')),
         QStringLiteral("TRX.DAT in the archive would unpack to 41943040 bytes")},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, case1/ onwards, so no archive picks up another case's
        // files.
        const QString folder = m_outside.filePath(QStringLiteral("case%1/").arg(++number));
        QStringList paths;
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
            QDir().mkpath(folder);
            QFile file(folder + it.key());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value());
            paths << folder + it.key();
        }
        const QString archivePath = folder + QStringLiteral("backup.zip");
        archive::createArchive(archivePath, paths);

        // Every file in the data folder and its bytes, to show that a refused restore changes and
        // leaves nothing.
        const QStringList before = m_folder.allFiles();
        QMap<QString, QByteArray> bytes;
        for (const QString& name : before) bytes.insert(name, m_folder.read(name));
        restoreFrom(archivePath);
        m_responder.expectMessage(kRestoreWarning, ui::IDOK, 0u);
        m_responder.expectMessage(kRestoreQuestion, ui::IDYES, kStopNoDefault);
        m_responder.expectMessage(kRestoreSecondQuestion, ui::IDYES, kStopNoDefault);
        // Both questions are answered YES, so the check of the archive is reached; the refusal
        // comes with a stop icon.
        m_responder.expectMessage(c.message, ui::IDOK, ui::MB_OK | ui::MB_ICONSTOP);
        begin();
        m_responder.verifyAndClear();
        EXPECT_EQ(m_folder.allFiles(), before) << "no staging is left";
        for (const QString& name : before) EXPECT_EQ(m_folder.read(name), bytes[name]) << name.toStdString();
    }
    closeUtilities();
    EXPECT_EQ(punches(), 30);
}

TEST_F(UtilitiesTest, ARestoreWritesOnlyTheFilesABackupWritesAndSaysWhatItLeftOut)
{
    addPunches(4);
    ASSERT_TRUE(openUtilities());
    // This user file is in the backup with Width=7.
    m_folder.write(QStringLiteral("JSMITH.ini"), "[Grid]\nWidth=7\n");
    const QString backup = m_outside.filePath(QStringLiteral("backup.zip"));
    backupTo(backup);
    // The archive gets files no backup makes, beside the backup's own.
    const QString extra = m_outside.filePath(QStringLiteral("extra/"));
    QStringList paths;
    // The backup's own files, taken from the data folder, which is unchanged since the backup.
    for (const QString& name : unzipNames(backup)) paths << m_folder.filePath(name);
    // Thirteen files no backup makes; the message below names the first ten and counts the other
    // three.
    const QStringList foreign{"notes.txt", "evil.ini", ".hidden.ini", "TRX.DAT-journal", "Trx.exe",
                              "a1.ini", "a2.ini", "a3.ini", "a4.ini", "a5.ini", "a6.ini", "a7.ini", "a8.ini"};
    QDir().mkpath(extra);
    for (const QString& name : foreign) {
        QFile file(extra + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not the program's");
        paths << extra + name;
    }
    const QString crafted = m_outside.filePath(QStringLiteral("crafted.zip"));
    archive::createArchive(crafted, paths);
    closeUtilities();
    // Two more punches after the backup, so a restore brings the count back to four.
    addPunches(2);

    ASSERT_TRUE(openUtilities());
    // Changed after the backup; the restore must bring back Width=7.
    m_folder.write(QStringLiteral("JSMITH.ini"), "[Grid]\nWidth=9\n");
    restoreFrom(crafted);
    m_responder.expectMessage(kRestoreWarning, ui::IDOK, 0u);
    m_responder.expectMessage(kRestoreQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(kRestoreSecondQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(QStringLiteral("were not restored: notes.txt, evil.ini, .hidden.ini, TRX.DAT-journal, "
                                             "Trx.exe, a1.ini, a2.ini, a3.ini, a4.ini, a5.ini and 3 more."),
                              ui::IDOK, 0u);
    m_responder.expectMessage(QStringLiteral("Restore complete."), ui::IDOK, 0u);
    begin();
    m_responder.verifyAndClear();
    // None of the foreign files reached the data folder.
    for (const QString& name : foreign) EXPECT_FALSE(m_folder.exists(name)) << name.toStdString();
    EXPECT_EQ(m_folder.read(QStringLiteral("JSMITH.ini")), QByteArray("[Grid]\nWidth=7\n"));
    closeUtilities();
    EXPECT_EQ(punches(), 4);
}

// A folder whose settings were never saved has no settings file, nor has its backup:
// its restore keeps the settings there and says so.
TEST_F(UtilitiesTest, ARestoreOfABackupWithoutSettingsSaysTheSettingsWereKept)
{
    const QByteArray settings = m_folder.read(QStringLiteral("QVNE.ini"));
    ASSERT_FALSE(settings.isEmpty());
    // The settings file is removed before the backup, so the archive has none.
    ASSERT_TRUE(QFile::remove(m_folder.filePath(QStringLiteral("QVNE.ini"))));
    const QString backup = m_outside.filePath(QStringLiteral("backup.zip"));
    ASSERT_TRUE(openUtilities());
    backupTo(backup);
    ASSERT_FALSE(unzipNames(backup).contains(QStringLiteral("QVNE.ini")));
    // Settings written again after the backup must survive the restore.
    m_folder.write(QStringLiteral("QVNE.ini"), settings);  // saved since

    restoreFrom(backup);
    m_responder.expectMessage(kRestoreWarning, ui::IDOK, 0u);
    m_responder.expectMessage(kRestoreQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(kRestoreSecondQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(
        QStringLiteral("The settings were not in the backup; the data folder's settings were kept as they were."),
        ui::IDOK, 0u);
    m_responder.expectMessage(QStringLiteral("Restore complete."), ui::IDOK, 0u);
    begin();
    m_responder.verifyAndClear();
    EXPECT_EQ(m_folder.read(QStringLiteral("QVNE.ini")), settings);
    closeUtilities();
}

// A restore into a data folder whose disk has no room for the backup names that
// disk as full, not the archive, and changes nothing.
TEST_F(UtilitiesTest, ARestoreOntoAFullDiskNamesTheDataFoldersDisk)
{
    QTemporaryDir small;
    ASSERT_TRUE(small.isValid());
    const QByteArray mountPoint = QFile::encodeName(small.path());
    // A tmpfs of 1 MiB is mounted on a temporary folder to act as a full disk; without the right
    // to mount, the test is skipped.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs CAP_SYS_ADMIN)";
    // Detached on the way out, even if the test fails part way.
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString backup = m_outside.filePath(QStringLiteral("backup.zip"));
    ASSERT_TRUE(openUtilities());
    backupTo(backup);
    // The same backup with a transaction table bigger than the small disk.
    QStringList files;
    for (const QString& name : unzipNames(backup)) files << m_folder.filePath(name);
    // 2 MiB of random bytes, twice the size of the small disk.
    QByteArray rows(2 * 1024 * 1024, Qt::Uninitialized);
    for (char& c : rows) c = char(QRandomGenerator::global()->bounded(256));  // no packing makes it smaller
    const QString big = m_outside.filePath(QStringLiteral("big/"));
    QDir().mkpath(big);
    QStringList bigFiles;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        QFile copy(big + name);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(name == QLatin1String("TRX.DAT") ? rows : fileBytes(file));
        bigFiles << big + name;
    }
    const QString bigBackup = m_outside.filePath(QStringLiteral("big.zip"));
    archive::createArchive(bigBackup, bigFiles);

    // The data path points to the small disk until the guard sets it back.
    const QString dataPath = SettingsForm->DataPath;
    const QString smallFolder = small.path() + '/';
    // The small folder starts with only the settings file.
    QFile::copy(m_folder.filePath(QStringLiteral("QVNE.ini")), smallFolder + QStringLiteral("QVNE.ini"));
    SettingsForm->DataPath = smallFolder;
    const auto back = qScopeGuard([&] { SettingsForm->DataPath = dataPath; });
    restoreFrom(bigBackup);
    m_responder.expectMessage(kRestoreWarning, ui::IDOK, 0u);
    m_responder.expectMessage(kRestoreQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(kRestoreSecondQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(QStringLiteral("The backup cannot be restored: the disk of the data folder %1 is full.  "
                                             "Nothing was changed.  Please make room on the disk and try again.")
                                  .arg(smallFolder),
                              ui::IDOK, ui::MB_OK | ui::MB_ICONSTOP);
    begin();
    m_responder.verifyAndClear();
    // Only the settings file is left: no table or staging file stayed on the small disk.
    EXPECT_EQ(QDir(smallFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList(QStringLiteral("QVNE.ini")));
}

TEST_F(UtilitiesTest, ARestoreKilledAtAnyStepLeavesTheOldSetOrTheNewSetOnceTheFolderIsOpenedAgain)
{
    // The backup taken below holds this user file, three punches and no rows in Dept, Memo or Job.
    m_folder.write(QStringLiteral("JSMITH.ini"), "[Grid]\nWidth=7\n");
    addPunches(3);
    ASSERT_TRUE(openUtilities());
    const QString backup = m_outside.filePath(QStringLiteral("backup.zip"));
    backupTo(backup);
    closeUtilities();
    // The first file replaced, the last, and some between differ in the two sets.
    addPunches(2);
    DM->DB.execute(QStringLiteral("INSERT INTO \"Dept\" (\"Department ID\", \"Description\") VALUES (:id, :text)"),
                   {{QStringLiteral("id"), QStringLiteral("D1")}, {QStringLiteral("text"), QStringLiteral("SHOP")}});
    DM->DB.execute(QStringLiteral("INSERT INTO \"Memo\" (\"Memo\") VALUES (:text)"),
                   {{QStringLiteral("text"), QStringLiteral("LATE")}});
    DM->DB.execute(QStringLiteral("INSERT INTO \"Job\" (\"Job Title ID\") VALUES (:id)"),
                   {{QStringLiteral("id"), QStringLiteral("LEAD")}});
    // The settings and the user file change too, so every kind of file differs between the two
    // sets.
    writeSetting("MT", true);
    m_folder.write(QStringLiteral("JSMITH.ini"), "[Grid]\nWidth=9\n");
    // Closed so the folder's files can be read and rewritten below.
    DM->CloseAllTables();

    const QStringList names = unzipNames(backup);
    // Nine tables and the two ini files.
    ASSERT_EQ(names.size(), 11);
    const auto setNow = [&] {
        QMap<QString, QByteArray> set;
        for (const QString& name : names) set.insert(name, m_folder.read(name));
        return set;
    };
    // oldSet is the folder before the restore and newSet is the backup's contents, unpacked with
    // the external unzip.
    const QMap<QString, QByteArray> oldSet = setNow();
    QMap<QString, QByteArray> newSet;
    {
        qctest::TempDataFolder unpacked;
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), backup, QStringLiteral("-d"), unpacked.path()});
        ASSERT_TRUE(unzip.waitForFinished(kWaitMs));
        for (const QString& name : names) newSet.insert(name, unpacked.read(name));
    }
    // Each of these differs between the sets, so a mix of the two would be seen.
    for (const char* name : {"DEPT.DAT", "TRX.DAT", "MEMO.DAT", "JOB.DAT", "JSMITH.ini", "QVNE.ini"})
        ASSERT_NE(oldSet[name], newSet[name]) << name;

    // Killed at each step of the replacement in turn, until one lives to the end.
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE(killAt);
        // Each round starts from the old set.
        for (const QString& name : names) m_folder.write(name, oldSet[name]);
        std::optional<QString> answer;
        {
            qctest::EnginePeer peer(QStringLiteral(UTILITIES_PEER), QStringList{dataPath()});
            // The peer takes the lock and then restores, dying at step killAt; stepOrDeath returns
            // nothing if the peer died and its answer if it finished.
            ASSERT_EQ(peer.step(QStringLiteral("utilities")), QStringLiteral("ok held"));
            answer = peer.stepOrDeath(QStringLiteral("restore %1 %2").arg(backup).arg(killAt));
        }
        // The folder is opened next by another workstation, or by this one, whose
        // connection was made before the restore began.
        const bool byAnother = killAt % 2 == 1;
        if (!answer && byAnother) {
            qctest::EnginePeer next(QStringLiteral(UTILITIES_PEER), QStringList{dataPath()});
            EXPECT_EQ(next.step(QStringLiteral("open")), QStringLiteral("ok"));
        }
        ASSERT_TRUE(DM->OpenAllTables());
        const QMap<QString, QByteArray> found = setNow();
        const bool replaced = found == newSet;
        EXPECT_TRUE(replaced || found == oldSet) << "a mix of the two";
        // A peer killed at step 1 leaves the old set; from step 2 on, the folder reopens with the
        // new set.
        EXPECT_EQ(replaced, killAt > 1) << "the journal is the point of no return";
        // The backup has three punches; the old set has five.
        EXPECT_EQ(punches(), replaced ? 3 : 5);
        DM->CloseAllTables();
        EXPECT_FALSE(m_folder.exists(QStringLiteral(".replace.journal")));
        // A staging folder without a journal is cleared when the folder is next opened.
        if (byAnother || answer) {
            EXPECT_EQ(m_folder.allFiles().filter(QStringLiteral(".replace")), QStringList()) << "nothing left behind";
        }
        if (answer) {
            EXPECT_EQ(*answer, QStringLiteral("ok Restore complete."));
            // The surviving run passed 2 + 11 + 1 = 14 steps, so the loop ends at killAt 15.
            EXPECT_EQ(killAt - 1, 2 + int(names.size()) + 1) << "staged, journal, each file, finished";
            break;
        }
    }
}

// ---- repair -------------------------------------------------------------------

TEST_F(UtilitiesTest, ADamagedIndexIsRebuiltWithEveryRowWhileTheBarMoves)
{
    // 3000 rows, so the repair reports progress between 0 and 100.
    addPunches(3000);
    ASSERT_TRUE(openUtilities());
    // Only the memo index is damaged, so every row can still be read.
    damageRootPage(m_folder.filePath(QStringLiteral("TRX.DAT")), "MEMO");
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QCheckBox>("Trx")->setChecked(true);

    QList<int> bar;
    QStringList statusTexts;
    QObject::connect(control<QProgressBar>("ProgressBar"), &QProgressBar::valueChanged, &m_utilities,
            [&](int value) { bar << value; });
    QObject::connect(control<QStatusBar>("StatusBar"), &QStatusBar::messageChanged, &m_utilities,
            [&](const QString& text) { statusTexts << text; });
    m_responder.expectMessage(kRepairQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(QStringLiteral("Data file repair is complete."), ui::IDOK, 0u);
    begin();

    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Rebuilding/reindexing table Trx")));
    // At least one value strictly between 0 and 100: the bar moved during the rebuild.
    EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [](int v) { return v > 0 && v < 100; })) << bar.size();
    EXPECT_FALSE(control<QProgressBar>("ProgressBar")->isVisible());
    closeUtilities();
    EXPECT_EQ(punches(), 3000);
    // The last row is found by its memo, so the index was rebuilt with all the rows.
    EXPECT_TRUE(TrxDM->Trx.locate(QStringLiteral("Memo"), {QStringLiteral("PUNCH 2999")}));
    DM->CloseAllTables();
    // Checked again with the tables closed, the rebuilt table is reported sound.
    EXPECT_EQ(DM->DB.repairTable(QStringLiteral("Trx")), engine::Database::RepairOutcome::Sound);
}

TEST_F(UtilitiesTest, AnUnrepairableTableStopsTheRepairAndLeavesTheLaterTablesAlone)
{
    addPunches(3000);
    ASSERT_TRUE(openUtilities());
    const QString trx = m_folder.filePath(QStringLiteral("TRX.DAT"));
    // This time the table's own b-tree is damaged, so its rows cannot be read.
    damageRootPage(trx, "Trx");
    const QByteArray damaged = fileBytes(trx);
    const QByteArray empl = fileBytes(m_folder.filePath(QStringLiteral("EMPL.DAT")));
    // The employee table's bytes and time stamp, to show it was not touched after the repair
    // stopped.
    const QDateTime emplTime = QFileInfo(m_folder.filePath(QStringLiteral("EMPL.DAT"))).lastModified();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QPushButton>("SelectAllButton")->click();

    m_responder.expectMessage(kRepairQuestion, ui::IDYES, kStopNoDefault);
    m_responder.expectMessage(QStringLiteral("An error occurred during data file repair."), ui::IDOK, 0u);
    begin();
    // The failed repair left the damaged file byte for byte as it was.
    EXPECT_EQ(fileBytes(trx), damaged);
    EXPECT_EQ(fileBytes(m_folder.filePath(QStringLiteral("EMPL.DAT"))), empl);
    EXPECT_EQ(QFileInfo(m_folder.filePath(QStringLiteral("EMPL.DAT"))).lastModified(), emplTime);
    EXPECT_FALSE(control<QProgressBar>("ProgressBar")->isVisible());
    EXPECT_TRUE(m_utilities.HoldsLock());
}

TEST_F(UtilitiesTest, AnyOneTickedTableCountsAsASelection)
{
    ASSERT_TRUE(openUtilities());
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    // With no box ticked, Begin only says so.
    m_responder.expectMessage(QStringLiteral("No tables have been selected for reindexing"), ui::IDOK, 0u);
    begin();

    const struct {
        const char* box;
        const char* table;
        bool barMoves;
    } cases[] = {{"TrxLog", "TrxLog", true}, {"JobTitles", "Job", false}, {"History", "TrxHist", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        control<QPushButton>("ClearAll")->click();
        control<QCheckBox>(c.box)->setChecked(true);
        // Declining the question ends Begin with no further message.
        m_responder.expectMessage(kRepairQuestion, ui::IDNO, kStopNoDefault);
        begin();  // declined: nothing more

        QList<int> bar;
        QStringList statusTexts;
        // The connections are kept so they can be cut after this round, because the handlers
        // capture this round's local lists.
        auto barWatch = QObject::connect(control<QProgressBar>("ProgressBar"), &QProgressBar::valueChanged,
                                         &m_utilities,
                                [&](int value) { bar << value; });
        auto statusWatch = QObject::connect(control<QStatusBar>("StatusBar"), &QStatusBar::messageChanged, &m_utilities,
                                   [&](const QString& text) { statusTexts << text; });
        m_responder.expectMessage(kRepairQuestion, ui::IDYES, kStopNoDefault);
        m_responder.expectMessage(QStringLiteral("Data file repair is complete."), ui::IDOK, 0u);
        begin();
        QObject::disconnect(barWatch);
        QObject::disconnect(statusWatch);
        // Exactly one rebuild message, and it names only the ticked box's table.
        EXPECT_EQ(statusTexts.filter(QStringLiteral("Rebuilding/reindexing table")),
                  QStringList{QStringLiteral("Rebuilding/reindexing table ") + QLatin1String(c.table)});
        EXPECT_EQ(std::any_of(bar.begin(), bar.end(), [](int v) { return v > 0; }), c.barMoves);
    }
}

}  // namespace
