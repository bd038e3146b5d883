// The transaction modules on real files: the post rule with its stamps, elapsed time
// and log row; posts that fail store neither the row nor its log row; the open row of
// an employee as another workstation (a separate process) leaves it; the earliest in
// time; the searches; the history stamps; repair progress.

#include <QDateTime>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

#include <sqlcipher/sqlite3.h>

#include "data/RepairProgress.h"
#include "data_fixture.h"
#include "platform/engine/day_count.h"
#include "platform/engine/query.h"
#include "support/test_clock.h"
#include "support/trx_peer_driver.h"

namespace {


double at(int month, int day, int hour, int minute)
{
    return engine::toDays(QDateTime(QDate(2024, month, day), QTime(hour, minute)));
}

QDateTime utc(int month, int day, int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

using PeerWorkstation = qctest::TrxPeer;

// The fields of a clock-in as the clock screen writes them, on the row being appended.
void fillClockIn(const QString& employee, double inTime)
{
    // These are the fields of the row AppendTrx has just opened. The memo and the override flags
    // take distinct values so the log-row checks can tell which of them each log row copies.
    TTrxDM& m = *TrxDM;
    m.TrxEmployeeID->setValue(employee);
    m.TrxInTime->setValue(inTime);
    m.TrxInTimeZone->setValue(5);
    m.TrxOutTime->setValue(0.0);
    m.TrxOutTimeZone->setValue(0);
    m.TrxPayPeriod->setValue(QStringLiteral("W"));
    m.TrxLocation->setValue(QStringLiteral("NORTH"));
    m.TrxWorkClass->setValue(QStringLiteral("SHOP"));
    m.TrxDepartment->setValue(QStringLiteral("ASSEMBLY"));
    m.TrxInTimeOverride->setValue(true);
    m.TrxOutTimeOverride->setValue(false);
    m.TrxDepartmentOverride->setValue(true);
    m.TrxLocationOverride->setValue(false);
    m.TrxWorkClassOverride->setValue(false);
    m.TrxRecordEdited->setValue(false);
    m.TrxMemo->setValue(QStringLiteral("Early start"));
    m.TrxLongMemo->setValue(QByteArray("not logged"));
    m.TrxTrxOpen->setValue(true);
    m.TrxSource->setValue(QStringLiteral("C"));
}

void clockIn(const QString& employee, double inTime)
{
    // Append, fill, post: one whole clock-in through the post rule. The posted row stays current,
    // so the tests read its stamps right after.
    TrxDM->AppendTrx();
    fillClockIn(employee, inTime);
    TrxDM->PostTrx();
}

// Every row of a query, field by field.
QList<QVariantMap> rows(const QString& sql)
{
    // A fresh query on DM->DB reads what was actually stored, not the modules' own buffered rows.
    // Each row becomes a map from field name to value, so two snapshots compare field by field.
    engine::Query query(DM->DB);
    query.setSql(sql);
    query.open();
    QList<QVariantMap> result;
    for (query.first(); !query.eof(); query.next()) {
        QVariantMap row;
        for (const auto& field : query.fields()) row.insert(field->name(), field->value());
        result << row;
    }
    return result;
}

QList<QVariantMap> logRows()
{
    // Ordered by Transaction No, so the list follows the order in which the log rows were
    // numbered.
    return rows(QStringLiteral("SELECT * FROM \"TrxLog\" ORDER BY \"Transaction No\""));
}

QList<QVariantMap> trxRows()
{
    // A fixed order by Tiebreaker lets two snapshots of the table compare equal when nothing
    // changed.
    return rows(QStringLiteral("SELECT * FROM \"Trx\" ORDER BY \"Tiebreaker\""));
}

class TrxModulesTest : public DataModulesTest {
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first. Then each test gets a newly created database,
        // opened by the modules before its body runs.
        DataModulesTest::SetUp();
        createDatabase();
        loadAndOpen();
    }

    void TearDown() override
    {
        // This clears any progress target a test installed, so a handler holding that test's
        // locals cannot outlive it.
        SetRepairProgressTarget({});
        DataModulesTest::TearDown();
    }

    // The peer is a separate process on the same data files. Its unique_ptr ends it when the
    // test's scope ends.
    std::unique_ptr<PeerWorkstation> startPeer() { return std::make_unique<PeerWorkstation>(dataPath()); }
};

// ---------------------------------------------------------------------------
// The post rule through one employee's day: clock-in, clock-out, a later edit.

class TrxPostRuleTest : public TrxModulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TrxPostRuleTest, StampsElapsedTimeAndLogRowsOfADay)
{
    const bool logging = GetParam();
    SettingsForm->TrxLogging = logging;
    // The stamps are compared at the widths they are cut to: 20 characters for the user and 15 for
    // the workstation.
    const QString user = TDM::GetUserID().left(20);
    const QString workstation = TDM::GetWorkstationID().left(15);
    // The workstation's clock, in local time: four hours behind universal time in May.
    qctest::ScopedTimeZone zone("EST5EDT");
    // 12:00:07.250 UTC is 08:00:07.250 in EDT, four hours behind in May.
    qctest::ManualClock clock(utc(5, 3, 12, 0, 7, 250));

    // Clock-in at 08:00.
    clockIn(QStringLiteral("E1"), at(5, 3, 8, 0));
    EXPECT_EQ(TrxDM->TrxUserID->asString(), user);
    EXPECT_EQ(TrxDM->TrxWorkstationID->asString(), workstation);
    // Date Updated is the moment of the post on the workstation's local clock, seconds and
    // milliseconds included. It is not the 08:00 clock-in time.
    EXPECT_EQ(TrxDM->TrxDateUpdated->asFloat(), engine::toDays(QDateTime(QDate(2024, 5, 3), QTime(8, 0, 7, 250))));
    EXPECT_TRUE(TrxDM->TrxElapsed->isNull()) << "an open row's elapsed time is left alone";
    // 20:30:02 UTC is 16:30:02 local, the stamp the clock-out's post must take.
    clock.setUtc(utc(5, 3, 20, 30, 2, 0));

    // Clock-out at 16:30 on the row found open.
    ASSERT_TRUE(TrxDM->FindOpenTrx(QStringLiteral("E1")));
    TrxDM->EditTrx();
    TrxDM->TrxOutTime->setValue(at(5, 3, 16, 30));
    TrxDM->TrxOutTimeZone->setValue(5);
    TrxDM->TrxOutTimeOverride->setValue(false);
    TrxDM->TrxTrxOpen->setValue(false);
    TrxDM->PostTrx();
    // 16:30 − 08:00 is 8.5 hours, or 0.3541666… days. The check is NEAR because the difference of
    // two large day counts carries rounding error.
    EXPECT_NEAR(TrxDM->TrxElapsed->asFloat(), 8.5 / 24, 1e-9);  // 0.3541666... days
    EXPECT_EQ(TrxDM->TrxDateUpdated->asFloat(), engine::toDays(QDateTime(QDate(2024, 5, 3), QTime(16, 30, 2))));

    // A later edit of the closed row recomputes the elapsed time.
    TrxDM->EditTrx();
    TrxDM->TrxOutTime->setValue(at(5, 3, 17, 0));
    TrxDM->PostTrx();
    // 17:00 − 08:00 is 9 hours, or 0.375 days. The rule recomputes Elapsed on every post of a
    // closed row, not only the first.
    EXPECT_NEAR(TrxDM->TrxElapsed->asFloat(), 9.0 / 24, 1e-9);

    const auto stored = trxRows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_NEAR(stored[0]["Elapsed"].toDouble(), 9.0 / 24, 1e-9) << "as stored, not only as shown";

    const auto log = logRows();
    if (!logging) {
        EXPECT_TRUE(log.isEmpty()) << "no log row for any post with logging off";
        return;
    }
    // Three posts give three log rows: one "I" for the clock-in and one "O" for each post of the
    // closed row.
    ASSERT_EQ(log.size(), 3);
    struct Expected {
        const char* inOrOut;
        double time;
        QVariant inTimeOverride;
        QVariant outTimeOverride;
    };
    // An "I" row logs the in time and only the In Time Override. An "O" row logs the out time and
    // only the Out Time Override, and the other override is null.
    const Expected expected[] = {
        {"I", at(5, 3, 8, 0), true, {}},
        {"O", at(5, 3, 16, 30), {}, false},
        {"O", at(5, 3, 17, 0), {}, false},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap& row = log[i];
        EXPECT_EQ(row["In or Out"].toString(), QLatin1String(expected[i].inOrOut));
        EXPECT_DOUBLE_EQ(row["Time"].toDouble(), expected[i].time);
        EXPECT_EQ(row["In Time Override"], expected[i].inTimeOverride);
        EXPECT_EQ(row["Out Time Override"], expected[i].outTimeOverride);
        EXPECT_EQ(row["Employee ID"], QStringLiteral("E1"));
        EXPECT_EQ(row["Work Class"], QStringLiteral("SHOP"));
        EXPECT_EQ(row["Department"], QStringLiteral("ASSEMBLY"));
        EXPECT_EQ(row["Location"], QStringLiteral("NORTH"));
        EXPECT_EQ(row["Memo"], QStringLiteral("Early start"));
        EXPECT_EQ(row["Department Override"], true);
        EXPECT_EQ(row["Location Override"], false);
        EXPECT_EQ(row["Work Class Override"], false);
        EXPECT_EQ(row["Record Edited"], false);
        EXPECT_EQ(row["Workstation ID"], workstation) << "the stamps the rule has just given the row";
        EXPECT_EQ(row["User ID"], user);
        EXPECT_EQ(row["Source"], QStringLiteral("C"));
    }
    EXPECT_LT(log[0]["Transaction No"].toLongLong(), log[1]["Transaction No"].toLongLong());
}

INSTANTIATE_TEST_SUITE_P(TrxLogging, TrxPostRuleTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// The time editing posts through a live query of its own; the rule and the log row
// work on it as they do on the table, reading and writing fields by name.
TEST_F(TrxModulesTest, TheRuleAndTheLogRowServeAQueryOfTheTransactions)
{
    SettingsForm->TrxLogging = true;
    clockIn(QStringLiteral("E1"), at(5, 3, 8, 0));
    engine::Query edit(DM->DB);
    edit.setSql(QStringLiteral("SELECT * FROM \"Trx\" WHERE \"Employee ID\" = :id"));
    edit.setParam(QStringLiteral("id"), QStringLiteral("E1"));
    edit.setRequestLive(true);
    // The query's beforePost is hooked to the static TTrxDM::TrxBeforePost, so a post made through
    // the query runs the same rule as the table's posts.
    edit.beforePost = [](engine::DataSet& dataSet) { TTrxDM::TrxBeforePost(dataSet); };
    edit.open();
    edit.edit();
    edit.fieldByName(QStringLiteral("Out Time")).setValue(at(5, 3, 12, 15));
    edit.fieldByName(QStringLiteral("Trx Open")).setValue(false);
    // Record Edited is set only here, and the check on the second log row shows it is carried into
    // the log.
    edit.fieldByName(QStringLiteral("Record Edited")).setValue(true);
    edit.post();

    const auto stored = trxRows();
    ASSERT_EQ(stored.size(), 1);
    // 12:15 − 08:00 is 4.25 hours, stored in days.
    EXPECT_NEAR(stored[0]["Elapsed"].toDouble(), 4.25 / 24, 1e-9);
    const auto log = logRows();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1]["In or Out"], QStringLiteral("O"));
    EXPECT_DOUBLE_EQ(log[1]["Time"].toDouble(), at(5, 3, 12, 15));
    EXPECT_EQ(log[1]["Record Edited"], true);
    EXPECT_EQ(log[1]["Employee ID"], QStringLiteral("E1"));
}

// ---------------------------------------------------------------------------
// A post the engine refuses stores neither the transaction row nor its log row; the
// caller gets the engine's code with the row still pending.

struct RefusedPost {
    const char* name;
    // The engine's error code that errorCode must return from the refused PostTrx.
    int code;
    // Brings the module to the post that will be refused (logging is on).
    std::function<void(PeerWorkstation&)> prepare;
    // This gives googletest the case's name in failure output instead of its raw bytes.
    friend void PrintTo(const RefusedPost& c, std::ostream* os) { *os << c.name; }
};

class TrxRefusedPostTest : public TrxModulesTest, public ::testing::WithParamInterface<RefusedPost> {};

// The clock-out of E1's open row, written by the peer and read here before the peer
// touches it again with `meanwhile`.
void clockOutAfter(PeerWorkstation& peer, const QString& meanwhile)
{
    // With 17 significant digits, the day count survives the text round trip to the peer exactly.
    peer.ok(QStringLiteral("clock-in E1 %1").arg(at(5, 3, 8, 0), 0, 'g', 17));
    // This process finds and edits the peer's row, and that edit stays pending while the peer then
    // changes or deletes the same row.
    ASSERT_TRUE(TrxDM->FindOpenTrx(QStringLiteral("E1")));
    TrxDM->EditTrx();
    TrxDM->TrxOutTime->setValue(at(5, 3, 16, 30));
    TrxDM->TrxTrxOpen->setValue(false);
    peer.ok(meanwhile);
}

TEST_P(TrxRefusedPostTest, StoresNeitherTheRowNorItsLogRow)
{
    SettingsForm->TrxLogging = true;
    auto peer = startPeer();
    GetParam().prepare(*peer);
    // These snapshots are taken after prepare, so any row prepare posted itself is part of the
    // baseline.
    const auto trxBefore = trxRows();
    const auto logBefore = logRows();

    // errorCode runs the post and returns the engine's code.
    EXPECT_EQ(errorCode([] { TrxDM->PostTrx(); }), GetParam().code);
    EXPECT_TRUE(TrxDM->Trx.isEditing()) << "the row waits for the caller to post it again or cancel it";
    EXPECT_EQ(trxRows(), trxBefore);
    EXPECT_EQ(logRows(), logBefore) << "no log row for an event that was not stored";
    // The pending row is cancelled so the fixture's TearDown does not meet a row still in edit.
    TrxDM->Trx.cancel();
}

INSTANTIATE_TEST_SUITE_P(
    Trx, TrxRefusedPostTest,
    ::testing::Values(
        RefusedPost{"SecondOpenRowOfOneEmployee", engine::KeyViolation,
                    [](PeerWorkstation&) {
                        // The first open row of E1 is posted. The second, appended and filled with
                        // a later in time, is the one whose post must fail as a key violation.
                        clockIn(QStringLiteral("E1"), at(5, 3, 8, 0));
                        TrxDM->AppendTrx();
                        fillClockIn(QStringLiteral("E1"), at(5, 3, 9, 0));
                    }},
        RefusedPost{"ValueBeyondItsFieldsRange", engine::MaximumValue,
                    [](PeerWorkstation&) {
                        TrxDM->AppendTrx();
                        fillClockIn(QStringLiteral("E1"), at(5, 3, 8, 0));
                        // 3,000,000,000 is above 2,147,483,647, the largest signed 32-bit value,
                        // so the field's range refuses it.
                        TrxDM->TrxInTimeZone->setValue(qint64(3000000000));
                    }},
        RefusedPost{"RowClosedMeanwhileByAnotherWorkstation", engine::RecordChanged,
                    [](PeerWorkstation& peer) {
                        clockOutAfter(peer, QStringLiteral("clock-out E1 %1").arg(at(5, 3, 17, 0), 0, 'g', 17));
                    }},
        RefusedPost{"RowDeletedMeanwhileByAnotherWorkstation", engine::RecordChanged,
                    [](PeerWorkstation& peer) { clockOutAfter(peer, QStringLiteral("delete-open E1")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// "TrxLog" in another workstation's hands: the transaction is not posted, the caller
// gets the error, and once the log is free the same post goes through with one log row.

struct LogUnavailable {
    const char* name;
    int code;
    std::function<void(PeerWorkstation&)> take;
    const char* release;
    friend void PrintTo(const LogUnavailable& c, std::ostream* os) { *os << c.name; }
};

class TrxLogUnavailableTest : public TrxModulesTest, public ::testing::WithParamInterface<LogUnavailable> {};

TEST_P(TrxLogUnavailableTest, RefusesThePostUntilTheLogIsFree)
{
    SettingsForm->TrxLogging = true;
    // A short wait makes the refused post return in about 100 ms instead of blocking on the peer's
    // lock.
    DM->DB.setBusyTimeout(100);  // how long a write waits for another workstation's lock
    auto peer = startPeer();
    GetParam().take(*peer);

    TrxDM->AppendTrx();
    fillClockIn(QStringLiteral("E1"), at(5, 3, 8, 0));
    EXPECT_EQ(errorCode([] { TrxDM->PostTrx(); }), GetParam().code);
    EXPECT_EQ(TrxDM->Trx.state(), engine::DataSet::State::Insert);
    // The count is read through the peer, from the file itself, so it cannot come from this
    // process's buffer.
    EXPECT_EQ(peer->ok(QStringLiteral("count Trx")), QLatin1String("0")) << "nothing reached the file";
    EXPECT_FALSE(TrxLogDM->TrxLog.isEditing()) << "no half-made log row waits to be posted later";

    // After the release the same pending insert is posted again. Only one log row may result, so
    // nothing from the failed attempt was kept.
    peer->ok(QLatin1String(GetParam().release));
    TrxDM->PostTrx();
    // The peer reads the row right after PostTrx returns, which shows the post had committed by
    // then.
    EXPECT_EQ(peer->ok(QStringLiteral("open-row E1")), QString::number(at(5, 3, 8, 0), 'g', 17))
        << "the other workstation sees the row as soon as the post returns";
    const auto log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0]["Employee ID"], QStringLiteral("E1"));
    EXPECT_EQ(log[0]["In or Out"], QStringLiteral("I"));
}

INSTANTIATE_TEST_SUITE_P(
    TrxLog, TrxLogUnavailableTest,
    ::testing::Values(LogUnavailable{"HeldExclusively", engine::TableLocked,
                                     [](PeerWorkstation& peer) {
                                         // This module's own TrxLog is closed before the peer
                                         // takes its hold. The post must still be refused with
                                         // TableLocked.
                                         TrxLogDM->CloseTables();
                                         peer.ok(QStringLiteral("hold TrxLog"));
                                     },
                                     "release TrxLog"},
                      LogUnavailable{"BeingWritten", engine::RecordLocked,
                                     [](PeerWorkstation& peer) { peer.ok(QStringLiteral("write-uncommitted TrxLog")); },
                                     "rollback"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST_F(TrxModulesTest, FindOpenTrxSeesWhatAnotherWorkstationJustPosted)
{
    auto peer = startPeer();
    const QString number = QStringLiteral("%1");
    peer->ok(QStringLiteral("clock-in E7 ") + number.arg(at(5, 3, 7, 45), 0, 'g', 17));
    peer->ok(QStringLiteral("clock-in E8 ") + number.arg(at(5, 3, 6, 0), 0, 'g', 17));
    peer->ok(QStringLiteral("clock-out E8 ") + number.arg(at(5, 3, 14, 0), 0, 'g', 17));

    ASSERT_TRUE(TrxDM->FindOpenTrx(QStringLiteral("E7")));
    EXPECT_EQ(TrxDM->TrxEmployeeID->asString(), QLatin1String("E7"));
    // A successful search also moves the table to the open row, so its fields can be read straight
    // away.
    EXPECT_DOUBLE_EQ(TrxDM->TrxInTime->asFloat(), at(5, 3, 7, 45)) << "the open row is the current row";
    EXPECT_FALSE(TrxDM->FindOpenTrx(QStringLiteral("e7"))) << "the employee ID matches case-sensitively";
    // "E" is only a prefix of the stored IDs and must not match.
    EXPECT_FALSE(TrxDM->FindOpenTrx(QStringLiteral("E")));
    EXPECT_FALSE(TrxDM->FindOpenTrx(QStringLiteral("E8"))) << "only closed rows";

    peer->ok(QStringLiteral("clock-out E7 ") + number.arg(at(5, 3, 15, 0), 0, 'g', 17));
    // The peer's later clock-out is seen on the next search, with no reopening in this process.
    EXPECT_FALSE(TrxDM->FindOpenTrx(QStringLiteral("E7"))) << "the other workstation's clock-out is seen";
}

// A clock row is stored only by its own post: moving the table for a search would post
// a pending row, half filled or not yet confirmed, so the searches refuse instead.
TEST_F(TrxModulesTest, SearchesNeverPostAPendingRow)
{
    const std::pair<const char*, std::function<void()>> searches[] = {
        {"FindOpenTrx", [] { TrxDM->FindOpenTrx(QStringLiteral("E9")); }},
        {"LocateTrx", [] { TrxDM->LocateTrx(QStringLiteral("Employee ID"), QStringLiteral("E9")); }},
        {"GetEarliestInTime", [] { TrxDM->GetEarliestInTime(); }},
    };
    for (const auto& [name, search] : searches) {
        SCOPED_TRACE(name);
        // Each search starts from a freshly appended, unposted row. The following cancel clears it
        // before the next search.
        TrxDM->AppendTrx();
        fillClockIn(QStringLiteral("E9"), at(5, 3, 9, 0));
        // The search refuses with InvalidState rather than moving the table, and the insert stays
        // pending with nothing stored.
        EXPECT_EQ(errorCode(search), engine::InvalidState);
        EXPECT_EQ(TrxDM->Trx.state(), engine::DataSet::State::Insert);
        EXPECT_TRUE(trxRows().isEmpty());
        TrxDM->Trx.cancel();
    }
}

// ---------------------------------------------------------------------------
// The earliest in time, from whatever index order the table was in.

struct StartingOrder {
    const char* name;
    std::function<void(engine::Table&)> set;
    friend void PrintTo(const StartingOrder& c, std::ostream* os) { *os << c.name; }
};

class TrxEarliestInTimeTest : public TrxModulesTest, public ::testing::WithParamInterface<StartingOrder> {
protected:
    // The index name and the index field names are both compared, since the starting orders set
    // one or the other.
    void expectOrderUnchanged(const QString& indexName, const QString& fieldNames)
    {
        EXPECT_EQ(TrxDM->Trx.indexName(), indexName);
        EXPECT_EQ(TrxDM->Trx.indexFieldNames(), fieldNames);
    }
};

TEST_P(TrxEarliestInTimeTest, IsTheSmallestInTimeAndLeavesTheOrderAsItWas)
{
    engine::Table& trx = TrxDM->Trx;
    GetParam().set(trx);
    const QString indexName = trx.indexName();
    const QString fieldNames = trx.indexFieldNames();

    // An empty table gives 0.0, not an error, and the order is still restored.
    EXPECT_EQ(TrxDM->GetEarliestInTime(), 0.0) << "an empty table";
    expectOrderUnchanged(indexName, fieldNames);

    clockIn(QStringLiteral("A1"), at(5, 3, 9, 0));
    // The earliest in time, Z9's 1 April, is neither the first row posted nor the first by
    // employee ID, so it cannot be found by reading the first row.
    clockIn(QStringLiteral("Z9"), at(4, 1, 10, 0));
    clockIn(QStringLiteral("M5"), at(4, 20, 8, 0));
    EXPECT_EQ(TrxDM->GetEarliestInTime(), at(4, 1, 10, 0));
    expectOrderUnchanged(indexName, fieldNames);
    // The table is left on the earliest row, though its index order is put back.
    EXPECT_EQ(TrxDM->TrxEmployeeID->asString(), QLatin1String("Z9")) << "the table is left on that row";
}

INSTANTIATE_TEST_SUITE_P(
    Trx, TrxEarliestInTimeTest,
    ::testing::Values(StartingOrder{"PrimaryIndex", [](engine::Table& t) { t.setIndexName(QString()); }},
                      StartingOrder{"IndexByName", [](engine::Table& t) { t.setIndexName(QStringLiteral("WORK CLASS")); }},
                      // Its field heads the primary index too, which is case-sensitive.
                      StartingOrder{"CaseInsensitiveIndexByName",
                                    [](engine::Table& t) { t.setIndexName(QStringLiteral("EMPLOYEE ID")); }},
                      StartingOrder{"FieldNames", [](engine::Table& t) { t.setIndexFieldNames(QStringLiteral("Memo")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Searches of one field for the delete checks: the field name in any case, the value
// exactly as stored.

struct Search {
    const char* field;
    const char* value;
    // The results the search of Trx and the search of TrxHist must give.
    bool inTrx;
    bool inHistory;
};

TEST_F(TrxModulesTest, LocateMatchesTheValueExactlyAndTheFieldNameInAnyCase)
{
    clockIn(QStringLiteral("E1"), at(5, 3, 8, 0));  // work class SHOP, department ASSEMBLY
    engine::Table& hist = TrxHistDM->TrxHist;
    // The history row is posted on the TrxHist table directly, so YARD and E2 exist only in
    // history.
    hist.append();
    hist.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E2"));
    hist.fieldByName(QStringLiteral("In Time")).setValue(at(1, 5, 8, 0));
    hist.fieldByName(QStringLiteral("Work Class")).setValue(QStringLiteral("YARD"));
    hist.post();
    clockIn(QStringLiteral("E3"), at(5, 3, 9, 0));  // the current row of Trx moves away from E1

    // A field name in any case matches, but the value must match exactly: "shop" and "SHO" find
    // nothing.
    const Search searches[] = {
        {"WORK CLASS", "SHOP", true, false},
        {"work class", "SHOP", true, false},
        {"WORK CLASS", "shop", false, false},
        {"WORK CLASS", "SHO", false, false},
        {"WORK CLASS", "YARD", false, true},
        {"EMPLOYEE ID", "E2", false, true},
        {"DEPARTMENT", "ASSEMBLY", true, false},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(std::string(s.field) + " = " + s.value);
        const QString field = QLatin1String(s.field);
        const QString value = QLatin1String(s.value);
        // Each search starts from the last row, so a hit must have moved the table onto a matching
        // row.
        TrxDM->Trx.last();
        EXPECT_EQ(TrxDM->LocateTrx(field, value), s.inTrx);
        if (s.inTrx) {
            EXPECT_EQ(TrxDM->Trx.fieldByName(field).asString(), value) << "the row found is current";
        }
        EXPECT_EQ(TrxHistDM->LocateTrxHist(field, value), s.inHistory);
        // Controls must be enabled again after every search, whether it found a row or not.
        EXPECT_FALSE(TrxDM->Trx.controlsDisabled());
    }
}

// ---------------------------------------------------------------------------

TEST_F(TrxModulesTest, HistoryRowsCarryWhoArchivedThemAndWhen)
{
    qctest::ScopedTimeZone zone("EST5EDT");
    // 22:15 UTC on 28 June is 18:15 in EDT, the local time Date Updated must take on the post.
    qctest::ManualClock clock(utc(6, 28, 22, 15, 0, 0));
    engine::Table& hist = TrxHistDM->TrxHist;
    hist.append();
    hist.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E1"));
    hist.fieldByName(QStringLiteral("In Time")).setValue(at(5, 3, 8, 0));
    hist.fieldByName(QStringLiteral("Out Time")).setValue(at(5, 3, 16, 30));
    hist.fieldByName(QStringLiteral("Elapsed")).setValue(0.25);
    // This ID is 15 characters, the full workstation width, so it must come back whole.
    hist.fieldByName(QStringLiteral("Workstation ID")).setValue(QStringLiteral("CLOCK-PC-AT-THE"));
    hist.fieldByName(QStringLiteral("Date Updated")).setValue(at(5, 3, 16, 30));  // the transaction's own
    hist.post();

    EXPECT_EQ(hist.fieldByName(QStringLiteral("Archiving User ID")).asString(), TDM::GetUserID().left(20));
    EXPECT_EQ(hist.fieldByName(QStringLiteral("Archiving Workstation ID")).asString(),
              TDM::GetWorkstationID().left(15));
    EXPECT_EQ(hist.fieldByName(QStringLiteral("Date Updated")).asFloat(), at(6, 28, 18, 15))
        << "the time of archiving, on the workstation's clock, replaces the transaction's";
    EXPECT_EQ(hist.fieldByName(QStringLiteral("Elapsed")).asFloat(), 0.25) << "copied as it stands";
    EXPECT_EQ(hist.fieldByName(QStringLiteral("Workstation ID")).asString(), QLatin1String("CLOCK-PC-AT-THE"))
        << "the transaction's own stamps stay whole";
    // Archiving Date Time is left null by the post; only Date Updated takes the archiving time.
    EXPECT_TRUE(hist.fieldByName(QStringLiteral("Archiving Date Time")).isNull());
}

// ---------------------------------------------------------------------------

TEST_F(TrxModulesTest, PersistentFieldsFollowTheTableAcrossReopening)
{
    clockIn(QStringLiteral("E1"), at(5, 3, 8, 0));
    // The field object's address is kept so it can be compared after the tables close and reopen.
    const engine::Field* before = &*TrxDM->TrxSource;
    DM->CloseAllTables();
    ASSERT_TRUE(DM->OpenAllTables());
    ASSERT_TRUE(TrxDM->FindOpenTrx(QStringLiteral("E1")));
    EXPECT_EQ(TrxDM->TrxSource->asString(), QLatin1String("C"));
    // After reopening, the module's persistent field must be the very object the table holds for
    // "Source", and the same object as before the close.
    EXPECT_EQ(&*TrxDM->TrxSource, &TrxDM->Trx.fieldByName(QStringLiteral("Source")));
    EXPECT_EQ(&*TrxDM->TrxSource, before);
}

TEST_F(TrxModulesTest, ATransactionTableWithoutAPersistentFieldIsNotOpened)
{
    engine::TableDef def = TrxDM->Trx.def();
    DM->CloseAllTables();
    DM->DB.dropTable(QStringLiteral("Trx"));
    // The last field of the definition is dropped, and the table is recreated without it.
    def.fields.removeLast();  // "Source"
    DM->DB.createTable(def);

    // Exactly one required-files message is expected, and the open must fail with Trx left
    // inactive.
    m_responder.expectMessage(kRequiredFilesMessage, 1);
    EXPECT_FALSE(DM->OpenAllTables());
    EXPECT_FALSE(TrxDM->Trx.isActive());
}

// ---------------------------------------------------------------------------

// A repair that has to rebuild "TrxLog" copies its rows, numbers and all, into a new
// file; the numbering goes on after the highest number copied, so logged clock events
// are not refused afterwards as duplicates of old log rows.
TEST_F(TrxModulesTest, LoggedPostsGoOnAfterTheLogTableIsRebuilt)
{
    SettingsForm->TrxLogging = true;
    clockIn(QStringLiteral("E1"), at(5, 3, 8, 0));
    clockIn(QStringLiteral("E2"), at(5, 3, 8, 5));
    DM->CloseAllTables();
    {
        // An index that no longer matches its rows: the file fails its check, the rows read.
        sqlite3* file = nullptr;
        // The file is opened with plain SQLite, outside the engine, to damage it.
        ASSERT_EQ(sqlite3_open(m_folder.filePath(QStringLiteral("TRXLOG.DAT")).toUtf8().constData(), &file), SQLITE_OK);
        // Rewriting the TIME index's definition onto a different column leaves the stored index
        // entries out of step with it, while the table's rows stay readable.
        const char* damage =
            "PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET sql = 'CREATE INDEX \"TIME\" ON \"TrxLog\" (\"Employee ID\")' WHERE name = 'TIME';";
        EXPECT_EQ(sqlite3_exec(file, damage, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
        sqlite3_close(file);
    }
    // The repair must report that it rebuilt the table, not that it mended it in place.
    ASSERT_EQ(DM->DB.repairTable(QStringLiteral("TrxLog")), engine::Database::RepairOutcome::Rebuilt);
    {
        // The separate log reader opens the file as it is, without any key.
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(m_folder.filePath(QStringLiteral("TRXLOG.DAT")).toUtf8().constData(), &file), SQLITE_OK);
        // The count succeeding shows the rebuilt file is readable by plain SQLite with no key.
        EXPECT_EQ(sqlite3_exec(file, "SELECT count(*) FROM \"TrxLog\"", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(file);
        sqlite3_close(file);
    }
    ASSERT_TRUE(DM->OpenAllTables());

    clockIn(QStringLiteral("E3"), at(5, 3, 8, 10));
    const auto log = logRows();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[2]["Employee ID"], QStringLiteral("E3"));
    // E3's log row must be numbered above the highest number copied into the rebuilt file.
    EXPECT_GT(log[2]["Transaction No"].toLongLong(), log[1]["Transaction No"].toLongLong());
}

// ---------------------------------------------------------------------------

struct RepairedTable {
    const char* table;
    std::function<void(const QString& step, short percent)> handler;
    friend void PrintTo(const RepairedTable& c, std::ostream* os) { *os << c.table; }
};

class TrxRepairProgressTest : public TrxModulesTest, public ::testing::WithParamInterface<RepairedTable> {};

TEST_P(TrxRepairProgressTest, ReachesTheProgressBarAsPercentages)
{
    std::vector<int> shown;
    // The target records each percentage that reaches the progress bar.
    SetRepairProgressTarget([&](int percent) { shown.push_back(percent); });
    DM->CloseAllTables();
    DM->DB.repairTable(QLatin1String(GetParam().table),
                       [](const QString& step, int percent) { GetParam().handler(step, short(percent)); });
    ASSERT_FALSE(shown.empty());
    // The percentages shown must never go down, and the last one must be 100.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 100);

    SetRepairProgressTarget({});
    // With no target set, a progress call must simply do nothing.
    GetParam().handler(QStringLiteral("no dialog"), 50);  // nothing to show it on: no harm
}

INSTANTIATE_TEST_SUITE_P(
    Trx, TrxRepairProgressTest,
    ::testing::Values(
        RepairedTable{"Trx", [](const QString& s, short p) { TrxDM->TrxRepairProgress(&TrxDM->Trx, s, p); }},
        RepairedTable{"TrxHist",
                      [](const QString& s, short p) { TrxHistDM->TrxHistRepairProgress(&TrxHistDM->TrxHist, s, p); }},
        RepairedTable{"TrxLog",
                      [](const QString& s, short p) { TrxLogDM->TrxLogRepairProgress(&TrxLogDM->TrxLog, s, p); }}),
    [](const auto& info) { return std::string(info.param.table); });

}  // namespace
