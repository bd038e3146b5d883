// The archive after a report: which rows it moves, what the history keeps of them,
// its batches under failures, and the log purge, on real tables.

#include <QProgressBar>
#include <QTimeZone>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <stdexcept>

#include "platform/engine/query.h"
#include "platform/ui/message_box.h"
#include "print_sel_fixture.h"
#include "reports/TransactionArchiveUnit.h"
#include "support/modal_dialog_driver.h"
#include "support/test_clock.h"
#include "support/trx_peer_driver.h"
#include "ui_TransactionArchiveUnit.h"

namespace {

const QString kNothing = QStringLiteral("No records selected to be archived.");
const QString kComplete = QStringLiteral("Archiving process complete.");

class ArchiveTest : public PrintSelTest {
protected:
    // Every test starts with the selection from 3/2 08:00 to 3/8 17:30, pay period L and current
    // period. Tests that need other choices change them afterwards.
    void SetUp() override {
        PrintSelTest::SetUp();
        m_archive = std::make_unique<TTransactionArchiveForm>();
        TransactionArchiveForm = m_archive.get();
        choosePeriod(start(), cutoff());
        choosePayPeriod(QStringLiteral("L"));
        c()->CurrentPeriod->setChecked(true);
    }

    void TearDown() override {
        m_archive.reset();
        PrintSelTest::TearDown();
    }

    static QDateTime start() { return at(3, 2, 8, 0); }
    static QDateTime cutoff() { return at(3, 8, 17, 30); }

    // The archive form's generated controls.
    Ui::TTransactionArchiveForm* a() const { return m_archive->Controls(); }

    // OK on the archive form, with the messages it is expected to show.
    void archive(const QStringList& messages = {kComplete}) {
        // Each expected message is queued and answered OK in order. verifyAndClear fails on a
        // message missing or unexpected.
        for (const QString& message : messages) m_responder.expectMessage(message, ui::IDOK);
        m_archive->OKButtonClick();
        m_responder.verifyAndClear();
        // Whether the run succeeds or fails, it must leave no database transaction open.
        EXPECT_FALSE(DM->DB.inTransaction());
    }

    static QStringList memos(const QString& table) {
        engine::Query query(DM->DB);
        query.setSql(QStringLiteral("SELECT \"Memo\" FROM \"%1\" ORDER BY \"Memo\"").arg(table));
        query.open();
        QStringList result;
        // Memos come back sorted by the ORDER BY, which makes list comparisons stable.
        for (query.first(); !query.eof(); query.next()) result << query.field(0).asString();
        return result;
    }

    static void emptyTables() {
        DM->DB.execute(QStringLiteral("DELETE FROM \"Trx\""));
        DM->DB.execute(QStringLiteral("DELETE FROM \"TrxHist\""));
    }

    // Closed rows inside the selection, named by their memos.
    static QStringList addClosed(int count, const QString& prefix = QStringLiteral("R")) {
        // Memos are prefix plus three digits (R001…). Rows start a minute apart from 3/3 08:00,
        // last an hour, and go to E0 to E6.
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1%2").arg(prefix).arg(i + 1, 3, 10, QLatin1Char('0'));
            const QDateTime in = at(3, 3, 8, 0).addSecs(i * 60);
            addTrx({name, QStringLiteral("E%1").arg(i % 7), in, in.addSecs(3600)});
            names << name;
        }
        return names;
    }

    std::unique_ptr<TTransactionArchiveForm> m_archive;
};

// ---------------------------------------------------------------------------
// Which rows move

TEST_F(ArchiveTest, MovesWhatTheReportPrintsAndNoOpenRow) {
    // Out at 17:30:59 is still in the cutoff minute and moves. Out at 17:31 stays.
    addTrx({"cutoff minute in", "E1", at(3, 8, 9, 0), at(3, 8, 17, 30, 59)});
    addTrx({"minute after cutoff", "E1", at(3, 7, 9, 0), at(3, 8, 17, 31)});
    // A row that crosses the cutoff stays whole in Trx.
    addTrx({"crossing the cutoff", "E2", at(3, 8, 17, 0), at(3, 8, 18, 0)});
    // In exactly at the start moves; in at 07:59:59 stays.
    addTrx({"start minute in", "E2", at(3, 2, 8, 0), at(3, 2, 12, 0)});
    addTrx({"minute before start", "E3", at(3, 2, 7, 59, 59), at(3, 2, 12, 0)});
    // Open rows stay whatever their in time.
    addTrx({"open", "E3", at(3, 5, 8, 0), std::nullopt});
    addTrx({"open in the past", "E4", at(3, 3, 8, 0), std::nullopt});
    archive();
    EXPECT_EQ(memos("TrxHist"), (QStringList{"cutoff minute in", "start minute in"}));
    EXPECT_EQ(memos("Trx"), (QStringList{"crossing the cutoff", "minute after cutoff", "minute before start",
                                         "open", "open in the past"}));
}

TEST_F(ArchiveTest, PayPeriodAndRangesBoundTheSelectionAsValues) {
    struct Case {
        const char* name;
        const char* payPeriod;
        const char* ranges[6];  // starting/ending employee, department, location
        QStringList moved;
    } cases[] = {
        {"all, no ranges", "L", {"", "", "", "", "", ""}, {"a", "b", "c", "d"}},
        {"weekly only", "W", {"", "", "", "", "", ""}, {"a", "b", "d"}},
        {"from an employee on", "L", {"B", "", "", "", "", ""}, {"b", "c", "d"}},
        {"up to an employee", "L", {"", "B", "", "", "", ""}, {"a", "b"}},
        {"one employee", "L", {"B", "B", "", "", "", ""}, {"b"}},
        {"department range", "L", {"", "", "D2", "D2", "", ""}, {"c"}},
        {"a column's name", "L", {"", "", "", "", "LOCATION", "LOCATION"}, {"d"}},
        {"quotes", "L", {"O'NEIL", "Q\"R", "", "", "", ""}, {"d"}},
        {"nothing in the ranges", "L", {"X", "", "", "", "", ""}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        emptyTables();
        const QDateTime in = at(3, 4, 8, 0);
        addTrx({"a", "A", in, in.addSecs(3600)});
        addTrx({"b", "B", in, in.addSecs(3600)});
        addTrx({"c", "C", in, in.addSecs(3600), {{"Pay Period", "M"}, {"Department", "D2"}}});
        addTrx({"d", "O'NEIL", in, in.addSecs(3600), {{"Location", "LOCATION"}}});
        choosePayPeriod(QString::fromLatin1(k.payPeriod));
        ui::LookupCombo* combos[] = {c()->StartingEmpl, c()->EndingEmpl, c()->StartingDept,
                                     c()->EndingDept,   c()->StartingLoc, c()->EndingLoc};
        for (int i = 0; i < 6; ++i) combos[i]->setEditText(QString::fromLatin1(k.ranges[i]));
        // When nothing matches, the nothing-selected message comes before completion.
        archive(k.moved.isEmpty() ? QStringList{kNothing, kComplete} : QStringList{kComplete});
        EXPECT_EQ(memos("TrxHist"), k.moved);
    }
}

TEST_F(ArchiveTest, HistoryChosenMovesNothing) {
    addClosed(3);
    c()->History->setChecked(true);
    archive({kNothing, kComplete});
    EXPECT_EQ(memos("Trx").size(), 3);
    EXPECT_TRUE(memos("TrxHist").isEmpty());
}

// ---------------------------------------------------------------------------
// What the history keeps

TEST_F(ArchiveTest, HistoryRowsCopyEveryFieldAndAreStampedByTheArchive) {
    const QStringList closed = addClosed(26);
    // The length is given explicitly, so the embedded zero bytes stay in all 12 bytes.
    const QByteArray binary("\x00\x01\xff\xfe memo\r\n\x00", 12);
    // 35 characters ending in Z, so a shortened copy would not compare equal.
    const QString memo35 = QStringLiteral("M").repeated(34) + QStringLiteral("Z");
    const QDateTime in = at(3, 6, 9, 15, 42);
    addTrx({memo35, "EMPLOYEE0012", in, in.addSecs(8 * 3600 + 17),
            {{"Location", "LOCATION0012"},
             {"Department", "DEPARTMENT12"},
             {"Work Class", "WORKCLASS012"},
             {"Pay Period", "W"},
             {"In TimeZone", -7},
             {"Out TimeZone", 3},
             {"Overtime", 1.25},
             {"In Time Override", true},
             {"Out Time Override", false},
             {"Department Override", true},
             {"Location Override", false},
             {"Work Class Override", true},
             {"Record Edited", true},
             {"Long Memo", binary},
             {"Workstation ID", "WORKSTATION1234"},
             {"User ID", "USER_NAME_OF_20_CHAR"},
             {"Date Updated", engine::toDays(at(3, 6, 18, 0))},
             {"Source", "T"},
             {"Units Completed", 12.5}}});
    addTrx({"open one", "E1", at(3, 7, 8, 0), std::nullopt});
    addTrx({"open two", "E2", at(3, 7, 8, 0), std::nullopt});
    addTrx({"outside", "E3", at(3, 9, 8, 0), at(3, 9, 9, 0)});
    engine::Query source(DM->DB);
    source.setSql(QStringLiteral("SELECT * FROM \"Trx\" WHERE \"Employee ID\" = 'EMPLOYEE0012'"));
    source.open();
    QVariantMap expected;
    // Every field of the source row is captured before the archive removes it.
    for (const auto& field : source.fields()) expected.insert(field->name(), field->value());
    source.close();

    // The clock is fixed at 3/9 23:00, so the stamped Date Updated can be compared exactly.
    qctest::ManualClock clock(at(3, 9, 23, 0).toUTC());
    int commits = 0;
    m_archive->BeforeCommit = [&] { ++commits; };
    archive();
    // 27 rows go in batches of 26: one commit after the 26th row, one for the 27th.
    EXPECT_EQ(commits, 2) << "26 rows, then the 27th";
    QStringList moved = closed;
    moved << memo35;
    moved.sort();
    EXPECT_EQ(memos("TrxHist"), moved);
    EXPECT_EQ(memos("Trx"), (QStringList{"open one", "open two", "outside"}));

    engine::Query history(DM->DB);
    history.setSql(QStringLiteral("SELECT * FROM \"TrxHist\" WHERE \"Employee ID\" = 'EMPLOYEE0012'"));
    history.open();
    ASSERT_FALSE(history.isEmpty());
    for (const QString& name : expected.keys()) {
        // These three fields are not compared with the source; Date Updated is checked against the
        // archive's stamp below.
        if (name == QLatin1String("Tiebreaker") || name == QLatin1String("Trx Open") ||
            name == QLatin1String("Date Updated"))
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(history.fieldByName(name).value(), expected.value(name));
    }
    EXPECT_EQ(history.fieldByName("Long Memo").value().toByteArray(), binary);
    // The cutoff is stored as a day number, the same one toDays gives for 3/8 17:30.
    EXPECT_EQ(history.fieldByName("Archiving Cutoff").asFloat(), engine::toDays(cutoff()));
    EXPECT_EQ(history.fieldByName("Date Updated").asFloat(), WorkstationNow());
    // The workstation id is stored cut to its first 15 characters.
    EXPECT_EQ(history.fieldByName("Archiving Workstation ID").asString(), TDM::GetWorkstationID().left(15));
    EXPECT_TRUE(history.fieldByName("Archiving Date Time").isNull());
    EXPECT_EQ(a()->ProcessType->text(), QStringLiteral("Archive Progress"));
    // After a run with no log purge, the label reads Archive Progress and the bar stands at 100.
    EXPECT_EQ(a()->ProgressBar->value(), 100);
}

// ---------------------------------------------------------------------------
// Failures undo the open batch only

TEST_F(ArchiveTest, AFailureRollsBackTheOpenBatchAndTheNextRunMovesTheRest) {
    struct Case {
        const char* name;
        std::function<void(TTransactionArchiveForm&)> inject;
        QString message;
    } cases[] = {
        {"engine error at row 30",
         [](TTransactionArchiveForm& form) {
             // With 40 rows in batches of 26, row 30 falls in the second batch, so only rows 27 to
             // 40 roll back.
             form.BeforeArchiveRow = [](int row) {
                 if (row == 30) throw engine::EngineError(engine::KeyViolation, QStringLiteral("Key violation"));
             };
         },
         QStringLiteral("0023 - Error during archiving process; some transactions not archived. Database Error "
                        "Code #9729, Key violation")},
        {"other error at row 30",
         [](TTransactionArchiveForm& form) {
             form.BeforeArchiveRow = [](int row) {
                 if (row == 30) throw std::runtime_error("out of memory");
             };
         },
         QStringLiteral("0023 - Error during archiving process; some transactions not archived. Database Error "
                        "Code #0, out of memory")},
        {"final commit fails",
         [](TTransactionArchiveForm& form) {
             // A shared counter, so every copy of the std::function counts the same commits. The
             // second commit is the final one for 40 rows.
             auto commits = std::make_shared<int>(0);
             form.BeforeCommit = [commits] {
                 if (++*commits == 2) throw engine::EngineError(engine::IoError, QStringLiteral("disk full"));
             };
         },
         QStringLiteral("Database Error Code #11013, disk full")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        emptyTables();
        const QStringList rows = addClosed(40);
        // Logging on with 30 days, so the log purge still runs after the failure.
        SettingsForm->TrxLogging = true;
        SettingsForm->DaysLogHistory = 30;
        k.inject(*m_archive);
        archive({k.message, kComplete});
        EXPECT_EQ(a()->ProcessType->text(), QStringLiteral("Trx Log Purge Progress")) << "the purge followed";
        // The first batch of 26 stays archived and the remaining 14 stay in Trx.
        EXPECT_EQ(memos("TrxHist"), rows.mid(0, 26));
        EXPECT_EQ(memos("Trx"), rows.mid(26));
        // The failure must not leave the history table in edit mode.
        EXPECT_FALSE(TrxHistDM->TrxHist.isEditing());
        // With the hooks cleared, a second run moves the remaining 14.
        m_archive->BeforeArchiveRow = nullptr;
        m_archive->BeforeCommit = nullptr;
        archive();
        EXPECT_EQ(memos("TrxHist"), rows);
        EXPECT_TRUE(memos("Trx").isEmpty());
    }
}

TEST_F(ArchiveTest, AnOpenTransactionStopsTheArchive) {
    addClosed(2);
    // The test holds a transaction open before OK is pressed; it is rolled back after the check.
    DM->DB.startTransaction();
    m_responder.expectMessage(QStringLiteral("0022 - Database is already in a transaction; archive process cannot be "
                                             "performed now. Please try the operation again later."),
                              ui::IDOK)
        .expectMessage(kComplete, ui::IDOK);
    m_archive->OKButtonClick();
    m_responder.verifyAndClear();
    DM->DB.rollback();
    EXPECT_EQ(memos("Trx").size(), 2);
    EXPECT_TRUE(memos("TrxHist").isEmpty());
}

// ---------------------------------------------------------------------------
// The log purge

TEST_F(ArchiveTest, LogPurgeKeepsTheDaysAsked) {
    // The clock stands at 3/20 12:00 for every case.
    const QDateTime now = at(3, 20, 12, 0);
    qctest::ManualClock clock(now.toUTC());
    struct Case {
        bool logging;
        int days;
        QStringList kept;
    } cases[] = {
        {true, 30, {"a minute younger", "today"}},
        {true, 0, {"exactly 30 days", "a minute younger", "today"}},
        {true, -5, {"exactly 30 days", "a minute younger", "today"}},
        {false, 30, {"exactly 30 days", "a minute younger", "today"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.days);
        DM->DB.execute(QStringLiteral("DELETE FROM \"TrxLog\""));
        const struct {
            const char* memo;
            QDateTime time;
        } rows[] = {{"exactly 30 days", now.addDays(-30)},
                    {"a minute younger", now.addDays(-30).addSecs(60)},
                    {"today", now}};
        for (const auto& row : rows)
            DM->DB.execute(QStringLiteral("INSERT INTO \"TrxLog\" (\"Employee ID\", \"Time\", \"Memo\") "
                                          "VALUES ('E1', :Time, :Memo)"),
                           {{"Time", engine::toDays(row.time)}, {"Memo", QString::fromLatin1(row.memo)}});
        SettingsForm->TrxLogging = k.logging;
        SettingsForm->DaysLogHistory = k.days;
        // Trx is empty, so the nothing-selected message comes first.
        archive({kNothing, kComplete});
        QStringList kept = memos("TrxLog");
        kept.sort();
        QStringList expected = k.kept;
        expected.sort();
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(a()->ProcessType->text(),
                  k.logging ? QStringLiteral("Trx Log Purge Progress") : QStringLiteral("Archive Progress"));
    }
}

// Another workstation writes past the wait limit when the purge comes: the purge
// fails as the archive's own steps do (0023 with the reason), the rows archived
// before stay archived, and the run ends with its message and closes.
TEST_F(ArchiveTest, APurgeThatCannotWriteIsReportedAndKeepsTheArchivedRows) {
    qctest::TrxPeer peer(dataPath());
    const QStringList rows = addClosed(3);
    DM->DB.execute(QStringLiteral("INSERT INTO \"TrxLog\" (\"Employee ID\", \"Time\", \"Memo\") VALUES ('E1', 1.0, 'OLD')"));
    SettingsForm->TrxLogging = true;
    SettingsForm->DaysLogHistory = 30;
    // A 300 ms busy timeout makes the lock wait fail quickly, as "0.3 seconds" in the message.
    DM->DB.setBusyTimeout(300);
    m_archive->BeforePurge = [&] { peer.ok(QStringLiteral("begin")); };  // holds the data folder's write lock
    // Opened first, so its closing at the end of the run can be checked.
    m_archive->open();
    archive({QStringLiteral("0023 - Error during archiving process; some transactions not archived. Database Error "
                            "Code #10258, The data files are being written by another workstation and were not free "
                            "within 0.3 seconds"),
             kComplete});
    EXPECT_FALSE(m_archive->isVisible()) << "the run ended";
    peer.ok(QStringLiteral("rollback"));
    // The usual 15000 ms timeout is restored once the peer released its lock.
    DM->DB.setBusyTimeout(15000);
    EXPECT_EQ(memos("TrxHist"), rows);
    EXPECT_TRUE(memos("Trx").isEmpty());
    EXPECT_EQ(memos("TrxLog"), QStringList{QStringLiteral("OLD")}) << "nothing purged";
}

TEST_F(ArchiveTest, CancelChangesNothing) {
    addClosed(3);
    SettingsForm->TrxLogging = true;
    SettingsForm->DaysLogHistory = 1;
    DM->DB.execute(QStringLiteral("INSERT INTO \"TrxLog\" (\"Employee ID\", \"Time\") VALUES ('E1', 1.0)"));
    m_archive->show();
    // Escape and Cancel each hide the form with nothing changed.
    QTest::keyClick(m_archive.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_archive->isVisible());
    m_archive->show();
    a()->CancelButton->click();
    EXPECT_FALSE(m_archive->isVisible());
    EXPECT_EQ(memos("Trx").size(), 3);
    EXPECT_TRUE(memos("TrxHist").isEmpty());
    EXPECT_EQ(memos("TrxLog").size(), 1);
    // The progress label keeps its first text, since no step ran.
    EXPECT_EQ(a()->ProcessType->text(), QStringLiteral("Progress"));
}

// ---------------------------------------------------------------------------
// The form as a supervisor uses it

TEST_F(ArchiveTest, RunsFromTheSelectionAfterTheReportWithEnter) {
    const QStringList rows = addClosed(3);
    addTrx({"later", "E1", at(3, 9, 8, 0), at(3, 9, 9, 0)});
    // The Hours Worked report with purge after printing. RealArchive set, so the archive form
    // follows the report.
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    choosePeriod(start(), cutoff());
    c()->PurgeAfterPrinting->click();
    m_form->RealArchive = true;
    m_responder.expectMessage(kComplete, ui::IDOK);
    // Acts on the modal archive form. OK must hold focus when it activates, and Return on it runs
    // the archive.
    qctest::ModalDialogDriver enter([](QWidget* dialog) {
        ASSERT_EQ(dialog, TransactionArchiveForm);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, kWaitMs));
        EXPECT_EQ(QApplication::focusWidget(), TransactionArchiveForm->Controls()->OKButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_TRUE(enter.done());
    // The report ran once before the archive.
    EXPECT_EQ(m_form->Runs.size(), 1u);
    EXPECT_EQ(memos("TrxHist"), rows);
    EXPECT_EQ(memos("Trx"), QStringList{"later"});
}

TEST_F(ArchiveTest, KeyboardHintsAndText) {
    EXPECT_EQ(m_archive->windowTitle(), QStringLiteral("Transaction Archive Process"));
    EXPECT_EQ(a()->wwDBRichEdit1->toPlainText(),
              QStringLiteral("This process transfers the current period transactions to the history file.  It should "
                             "be used after all reports have been run for the pay period to transition to the next "
                             "pay period.  After this process is run, these records are available from the history "
                             "database only.\nClick OK to complete archive process or click Cancel to abandon the "
                             "process."));
    EXPECT_TRUE(a()->OKButton->isDefault());
    EXPECT_EQ(a()->ProgressBar->minimum(), 0);
    EXPECT_EQ(a()->ProgressBar->maximum(), 100);
    // FormActivate reapplies the hints from ShowHints; with hints off, the tips are empty.
    for (bool hints : {true, false}) {
        SettingsForm->ShowHints = hints;
        m_archive->FormActivate();
        EXPECT_EQ(a()->OKButton->toolTip(), hints ? QStringLiteral("OK") : QString());
        EXPECT_EQ(a()->CancelButton->statusTip(),
                  hints ? QStringLiteral("Cancel archive operation; current period transactions remain.") : QString());
        EXPECT_EQ(a()->ProgressBar->toolTip(), hints ? QStringLiteral("Archive Progress") : QString());
    }
    m_archive->show();
    m_archive->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_archive.get(), kWaitMs));
    // Tab goes from OK to Cancel to Help and back to OK, skipping the text.
    a()->OKButton->setFocus(Qt::OtherFocusReason);
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"OKButton", "CancelButton", "HelpButton"}));
    EXPECT_EQ(QApplication::focusWidget(), a()->OKButton) << "the text is no Tab stop";
}

TEST_F(ArchiveTest, ButtonsAndTheCloseBoxWaitWhileItRuns) {
    const QStringList rows = addClosed(30);
    m_archive->show();
    int presses = 0;
    // Row 27 is the first row of the second batch. While that batch is open, OK, Cancel, Escape
    // and close must all be ignored.
    m_archive->BeforeArchiveRow = [&](int row) {
        if (row != 27) return;
        ++presses;
        a()->OKButton->click();
        a()->CancelButton->click();
        QTest::keyClick(m_archive.get(), Qt::Key_Escape);
        m_archive->close();
        EXPECT_TRUE(m_archive->isVisible());
        EXPECT_TRUE(DM->DB.inTransaction()) << "the batch goes on";
    };
    archive();
    // The hook fired once for row 27, so OK did not start the archive again.
    EXPECT_EQ(presses, 1) << "OK did not start the archive again";
    EXPECT_FALSE(m_archive->isVisible());
    EXPECT_EQ(memos("TrxHist"), rows);
}

}  // namespace
