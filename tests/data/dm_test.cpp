/*
 * Checks the shared data modules against a freshly created database: opening and closing every
 * table, the single message shown when opening fails with the engine's reason in its details,
 * exclusive mode, the message-box helpers and the mapping of engine error codes. It also covers
 * upper-cased user and workstation IDs, the maintenance lock file, the Ctrl+F lookup key,
 * reference checks across current and archived transactions and employees, and the special
 * folders. Each test starts from a new database whose settings are loaded, so DM and its table
 * modules point at the fixture's folder.
 */
#include <unistd.h>

#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QTest>
#include <functional>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <functional>
#include <memory>

#include "data_fixture.h"
#include "platform/engine/table.h"
#include "platform/os/identity.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"
#include "support/read_only_folder.h"
#include "support/widget_input.h"

namespace {

// Fixture that gives each test a fresh database. A failed LoadSettings is fatal in SetUp, so the
// test body is skipped.
class DatabaseModuleTest : public DataModulesTest {
protected:
    void SetUp() override
    {
        DataModulesTest::SetUp();
        createDatabase();
        ASSERT_TRUE(SettingsForm->LoadSettings());
    }
};

TEST_F(DatabaseModuleTest, OpeningAllTablesIsRepeatable)
{
    ASSERT_TRUE(DM->OpenAllTables());
    // A second call with every table already open must succeed too.
    ASSERT_TRUE(DM->OpenAllTables());
    EXPECT_TRUE(EmplDM->EmplDormantFiltered.isActive());
    EXPECT_TRUE(JobDM->Job.isActive());
    DM->CloseAllTables();
    EXPECT_FALSE(TrxDM->Trx.isActive());
    // Closing the tables leaves the connection open, so they can be opened again without
    // reconnecting.
    EXPECT_TRUE(DM->DB.isOpen()) << "the connection stays while the tables are closed";
}

TEST_F(DatabaseModuleTest, AMissingTableFileStopsTheOpeningWithTheTablesBeforeItOpen)
{
    // With TRXLOG.DAT gone, the checks show that TrxHist and Empl, opened before it, stay open,
    // while Job, opened after it, never opens.
    ASSERT_TRUE(QFile::remove(dataPath() + QStringLiteral("TRXLOG.DAT")));
    m_responder.expectMessage(kRequiredFilesMessage, 1);
    EXPECT_FALSE(DM->OpenAllTables());
    EXPECT_TRUE(TrxHistDM->TrxHist.isActive());
    EXPECT_TRUE(EmplDM->Empl.isActive());
    EXPECT_FALSE(JobDM->Job.isActive());
}

TEST_F(DatabaseModuleTest, AWrongTablePasswordStopsTheOpening)
{
    // A different table password in the workstation file stops the opening at the encrypted
    // employee table.
    writeWorkstation(QStringLiteral("TP"), QStringLiteral("otherkey"));
    m_responder.expectMessage(kRequiredFilesMessage, 1);
    EXPECT_FALSE(DM->OpenAllTables());
    EXPECT_FALSE(EmplDM->Empl.isActive());
}

// Whatever stops the opening, the message is the same; its details give the engine's
// reason, so that a wrong key can be told from a damaged or missing file.
TEST_F(DatabaseModuleTest, AFailedOpeningGivesTheEnginesReasonInTheMessageDetails)
{
    const QString folder = dataPath();
    QByteArray deptBytes;
    // Holders shared by spoil and mend, so each mend can undo exactly what its spoil did.
    std::unique_ptr<engine::Database> elsewhere;
    std::unique_ptr<engine::Table> heldJob;
    std::unique_ptr<qctest::ReadOnlyFolder> readOnly;
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        QString reason;
    };
    const Case cases[] = {
        {"wrong employee-table key", [&] { writeWorkstation(QStringLiteral("TP"), QStringLiteral("otherkey")); },
         [&] { writeWorkstation(QStringLiteral("TP"), QString()); }, QStringLiteral("EMPL.DAT is encrypted and the password")},
        {"damaged file",
         [&] {
             QFile file(folder + QStringLiteral("DEPT.DAT"));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             deptBytes = file.readAll();
             // Keeps the first 100 bytes and overwrites bytes 100 to 4095, 3996 bytes in all, so
             // only the first page is damaged.
             file.seek(100);  // the file's header stays, its first page does not
             file.write(QByteArray(4096 - 100, '\x5A'));
         },
         [&] {
             QFile file(folder + QStringLiteral("DEPT.DAT"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(deptBytes);
         },
         QStringLiteral("DEPT.DAT is damaged")},
        {"missing file", [&] { QFile::rename(folder + QStringLiteral("TRXLOG.DAT"), folder + QStringLiteral("aside")); },
         [&] { QFile::rename(folder + QStringLiteral("aside"), folder + QStringLiteral("TRXLOG.DAT")); },
         QStringLiteral("does not exist")},
        {"table held by another workstation",
         [&] {
             // A second connection opening Job exclusively plays the part of another workstation
             // holding the table.
             elsewhere = std::make_unique<engine::Database>();
             elsewhere->setDirectory(folder);
             elsewhere->open();
             heldJob = std::make_unique<engine::Table>(*elsewhere);
             heldJob->setTableName(QStringLiteral("Job"));
             heldJob->setExclusive(true);
             heldJob->open();
         },
         [&] {
             heldJob.reset();
             elsewhere.reset();
         },
         QStringLiteral("exclusive use")},
        {"folder this user cannot write, without lock files",
         [&] {
             // The hidden lock files are removed first, so opening needs to create them in a
             // folder it cannot write.
             for (const QString& lock : QDir(folder).entryList({QStringLiteral(".*.lck")}, QDir::Files | QDir::Hidden))
                 ASSERT_TRUE(QFile::remove(folder + lock));
             readOnly = std::make_unique<qctest::ReadOnlyFolder>(folder);
         },
         [&] { readOnly.reset(); }, QStringLiteral("cannot be written: permission denied")},
    };
    QStringList details;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        m_responder.expectMessage(kRequiredFilesMessage, ui::IDOK);
        EXPECT_FALSE(DM->OpenAllTables());
        ASSERT_FALSE(m_responder.shown().empty());
        const qctest::ShownDialog& shown = m_responder.shown().back();
        EXPECT_EQ(shown.text, kRequiredFilesMessage);
        EXPECT_TRUE(shown.details.contains(c.reason)) << shown.details.toStdString();
        details << shown.details;
        // Tables and connection are closed before mending, so the next case opens from scratch.
        DM->CloseAllTables();
        DM->DB.close();
        c.mend();
    }
    // Five details and five distinct strings: no two causes produce the same reason.
    EXPECT_EQ(QSet<QString>(details.begin(), details.end()).size(), details.size()) << "every cause its own reason";
    EXPECT_TRUE(DM->OpenAllTables()) << "the folder mended opens";
}

TEST_F(DatabaseModuleTest, ExclusiveUseChangesOnlyWhileTablesAreClosed)
{
    ASSERT_TRUE(DM->OpenAllTables());
    // Changing the mode while tables are open is refused with this message, and Loc stays as it
    // was.
    m_responder.expectMessage(QStringLiteral("Can't change exclusive mode with table open"), 1);
    DM->SetExclusive(true);
    EXPECT_FALSE(LocDM->Loc.exclusive());

    DM->CloseAllTables();
    DM->SetExclusive(true);
    EXPECT_TRUE(JobDM->Job.exclusive());
    // SetExclusive changes the ordinary tables, while the dormant-filtered view keeps its own
    // mode.
    EXPECT_FALSE(EmplDM->EmplDormantFiltered.exclusive()) << "the dormant views keep their own mode";
    ASSERT_TRUE(DM->OpenAllTables());
    engine::Database other;
    other.setDirectory(dataPath());
    other.open();
    engine::Table trx(other);
    trx.setTableName(QStringLiteral("Trx"));
    // A second connection cannot open Trx while this one holds it exclusively.
    EXPECT_EQ(errorCode([&] { trx.open(); }), engine::TableLocked);
    DM->CloseAllTables();
    // Switched back so the fixture's cleanup finds the tables in their usual mode.
    DM->SetExclusive(false);
}

TEST_F(DatabaseModuleTest, MessageBoxesCarryTheirCaptionsFlagsAndAnswers)
{
    // Each expectation gives the text, the answer the responder returns and the flags the box must
    // carry. Each helper's result follows the answer given.
    m_responder.expectMessage(QStringLiteral("Really?"), 7, 0x114u);
    EXPECT_FALSE(DM->ConfirmAction(QStringLiteral("Really?")));
    m_responder.expectMessage(QStringLiteral("Delete this record. Are you sure?"), 6, 0x114u);
    EXPECT_TRUE(DM->ConfirmDelete());
    m_responder.expectMessage(QStringLiteral("Note"), 1, 0u);
    EXPECT_TRUE(DM->ShowSystemMessage(QStringLiteral("Note")));
    const auto& shown = m_responder.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Confirm Action"));
    EXPECT_EQ(shown[2].caption, QStringLiteral("System Message"));
}

TEST_F(DatabaseModuleTest, EngineErrorsMapToMessagesAndAnswers)
{
    struct Case {
        int code;
        const char* shown;
        TDataAction answer;
    };
    // 8708 asks for a retry and 9729 aborts, each with its own numbered message. 9730 to 9732
    // abort with the engine's own text, and any other code fails with that text.
    const Case cases[] = {
        {8708, "0011 - The requested operation could not be completed because another user changed or deleted the "
               "record before the update occurred.  Please try the operation again.",
         daRetry},
        {9729, "0012 - The record could not be posted because a record already exists with the ID value you used.  "
               "Please select a different ID value for this record.",
         daAbort},
        {9730, "engine text", daAbort},
        {9731, "engine text", daAbort},
        {9732, "engine text", daAbort},
        {9999, "engine text", daFail},
    };
    for (const auto& c : cases) {
        m_responder.expectMessage(::testing::Eq(QString::fromLatin1(c.shown)), 1);
        EXPECT_EQ(DM->HandleEngineError(c.code, QStringLiteral("engine text")), c.answer) << c.code;
    }
}

TEST_F(DatabaseModuleTest, IdentityIsUpperCased)
{
    // Both IDs are the operating system's names in upper case.
    EXPECT_EQ(TDM::GetUserID(), os::userName().toUpper());
    EXPECT_EQ(TDM::GetWorkstationID(), os::computerName().toUpper());
    EXPECT_FALSE(TDM::GetWorkstationID().isEmpty());
}

TEST_F(DatabaseModuleTest, TheMaintenanceLockIsHeldOnceAndOnlyByALiveHolder)
{
    EXPECT_EQ(DM->GetLockFilePath(), dataPath() + QStringLiteral("/KVD.lck"));
    EXPECT_FALSE(DM->LockFileExists());
    // An empty file with no live holder does not count as a held lock.
    m_folder.write(QStringLiteral("KVD.lck"), QByteArray());  // left behind by a crash
    EXPECT_FALSE(DM->LockFileExists());
    ASSERT_TRUE(DM->CreateLockFile());
    EXPECT_TRUE(DM->LockFileExists());
    // Neither a second CreateLockFile from this module nor another TDM can take the lock while it
    // is held.
    EXPECT_FALSE(DM->CreateLockFile()) << "a second dialog of this workstation";
    TDM other;
    EXPECT_FALSE(other.CreateLockFile());
    DM->CloseLockFile();
    // A second CloseLockFile after the first is harmless, and the file is gone after them.
    DM->CloseLockFile();
    EXPECT_FALSE(QFile::exists(DM->GetLockFilePath()));
    EXPECT_TRUE(other.CreateLockFile());
    other.CloseLockFile();
    // Sets the global DM back to the fixture's module after another TDM existed.
    DM = m_dm.get();
}

// A lock file this workstation cannot open is held as far as it knows, and
// the message names the file.
TEST_F(DatabaseModuleTest, ALockFileThatCannotBeOpenedIsHeldAndNamed)
{
    const QByteArray path = QFile::encodeName(DM->GetLockFilePath());
    ASSERT_EQ(::symlink(path.constData(), path.constData()), 0);  // cannot be opened, even by root
    m_responder.expectMessage(QStringLiteral("The maintenance lock file ") + DM->GetLockFilePath() +
                                  QStringLiteral(" cannot be opened"),
                              ui::IDOK);
    // A file that cannot be opened is treated as held, and the message names it.
    EXPECT_TRUE(DM->LockFileExists());
    m_responder.verifyAndClear();
    EXPECT_FALSE(DM->CreateLockFile());
}

// Ctrl+F on every kind of control it serves: the list or calendar opens and
// the value stays as it was.
TEST_F(DatabaseModuleTest, CtrlFOpensTheListOrCalendarAndChangesNothing)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    ui::LookupCombo lookup;
    lookup.setColumns({{QStringLiteral("ID"), 12}, {QStringLiteral("Description"), 35}});
    lookup.setRows({{QStringLiteral("A"), QStringLiteral("FIRST")}, {QStringLiteral("B"), QStringLiteral("SECOND")}});
    lookup.setEditText(QStringLiteral("B"));
    const QDateTime start(QDate(2026, 10, 6), QTime(8, 30));
    QDateTimeEdit edit(start);
    edit.setCalendarPopup(true);
    ui::DateTimePicker picker;
    picker.setDateTime(start);
    const auto calendarShown = [](QWidget* w) { return qctest::shownCalendar(w) != nullptr; };
    const struct {
        const char* kind;
        QWidget* control;
        std::function<bool()> opened;
        std::function<bool()> unchanged;
    } cases[] = {
        {"combo", &combo, [&] { return combo.view()->isVisible(); }, [&] { return combo.currentIndex() == 0; }},
        {"lookup combo", &lookup, [&] { return lookup.view()->isVisible(); },
         [&] { return lookup.currentText() == QStringLiteral("B"); }},
        {"date-time edit", &edit, [&] { return calendarShown(&edit); }, [&] { return edit.dateTime() == start; }},
        {"date-time picker", &picker, [&] { return calendarShown(&picker); },
         [&] { return picker.dateTime() == start; }},
    };
    for (const auto& c : cases) {
        c.control->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.control)) << c.kind;
        // Key 6 is the Ctrl+F code this test is named for. When handled, the key is set to 0 and
        // the call returns true.
        int key = 6;
        EXPECT_TRUE(DM->HandleLookupKey(key, c.control)) << c.kind;
        EXPECT_EQ(key, 0) << c.kind;
        EXPECT_TRUE(QTest::qWaitFor(c.opened)) << c.kind;
        EXPECT_TRUE(c.unchanged()) << c.kind;
        c.control->hide();
    }

    // A plain line edit is not served, and neither is a plain 'f' on a combo; in both cases the
    // key is left as it was.
    QLineEdit line;
    int key = 6;
    EXPECT_FALSE(DM->HandleLookupKey(key, &line));
    EXPECT_EQ(key, 6);
    key = 'f';
    EXPECT_FALSE(DM->HandleLookupKey(key, &combo));
    EXPECT_EQ(key, 'f');
}

TEST_F(DatabaseModuleTest, ReferenceChecksLookInCurrentAndArchivedTransactionsAndEmployees)
{
    ASSERT_TRUE(DM->OpenAllTables());
    // Nothing refers to SHOP yet, so it counts as unreferenced.
    EXPECT_TRUE(DM->IsUnreferencedInTrx(QStringLiteral("WORK CLASS"), QStringLiteral("SHOP")));

    engine::Table& hist = TrxHistDM->TrxHist;
    hist.append();
    hist.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E1"));
    hist.fieldByName(QStringLiteral("In Time")).setValue(45000.0);
    hist.fieldByName(QStringLiteral("Work Class")).setValue(QStringLiteral("SHOP"));
    hist.post();
    // The history tables are closed, so the check has to open the history itself to find the new
    // row.
    TrxHistDM->CloseTables();
    EXPECT_FALSE(DM->IsUnreferencedInTrx(QStringLiteral("WORK CLASS"), QStringLiteral("SHOP")))
        << "the history is opened and consulted";
    EXPECT_TRUE(DM->IsUnreferencedInTrx(QStringLiteral("WORK CLASS"), QStringLiteral("shop"))) << "case-sensitive";

    engine::Table& empl = EmplDM->Empl;
    empl.append();
    empl.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E1"));
    empl.fieldByName(QStringLiteral("Employee Name")).setValue(QStringLiteral("One"));
    empl.fieldByName(QStringLiteral("Default Location")).setValue(QStringLiteral("north"));
    empl.post();
    EXPECT_FALSE(DM->IsUnreferencedInEmpl(QStringLiteral("DEFAULT LOCATION"), QStringLiteral("north")));
    // Employee lookups are case-sensitive too: "NORTH" does not match "north".
    EXPECT_TRUE(DM->IsUnreferencedInEmpl(QStringLiteral("DEFAULT LOCATION"), QStringLiteral("NORTH")));
}

TEST_F(DatabaseModuleTest, SpecialFoldersEndWithASeparator)
{
    // Both special folders end with '/', so names can be appended directly, as the data-path tests
    // do.
    for (const QString& folder : {TDM::GetMyDocumentsPath(), TDM::GetTempFolder()}) {
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(folder.endsWith('/')) << folder.toStdString();
    }
}

}  // namespace
