// The engine between workstations: this test process and engine_peer, a separate
// process driven step by step over its stdin and stdout, share one data folder.
// Every wait is bounded; nothing waits on the clock to let the other side catch up.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <sqlcipher/sqlite3.h>
#include <ostream>

#include "../engine_fixture.h"
#include "platform/engine/one_pass_read.h"
#include "support/qt_printers.h"
#include "support/engine_peer_driver.h"

namespace {

using engine::Table;

constexpr int kWaitMs = 15000;  // per answer: generous, only ever reached when something is broken

// One engine_peer process on the test's data folder.
class Peer : public qctest::EnginePeer {
public:
    // Starts the peer on this test's folder with the same password the fixture uses, so both
    // processes can open the same encrypted tables.
    explicit Peer(const QString& folder) : EnginePeer(folder, QString::fromLatin1(enginetest::kPassword)) {}
};

int codeOf(const QString& answer) {
    // Turns one peer answer into the engine error code it reports. The tests compare it with the
    // codes that errorCode returns on this side, where 0 is success.
    return qctest::EnginePeer::codeOf(answer);
}

// "Field=value" assignments, as the peer's "set" step takes them.
void setFields(engine::DataSet& ds, const QStringList& assignments) {
    // Splits at the first '=' only, so the value keeps any later '='. For example,
    // "Description=a=b" sets Description to "a=b". Field names with spaces, such as "Employee ID",
    // pass through unchanged.
    for (const auto& a : assignments)
        ds.fieldByName(a.section('=', 0, 0)).setValue(a.section('=', 1));
}

QStringList setSteps(const QStringList& assignments) {
    // Turns the same assignments into peer steps, so both sides can be given one list. For
    // example, {"ID=k7"} becomes {"set ID=k7"}.
    QStringList steps;
    for (const auto& a : assignments) steps << QStringLiteral("set ") + a;
    return steps;
}

class EngineProcessTest : public enginetest::EngineTest {
protected:
    // Each call starts another process on the same folder. Several peers can exist one after
    // another, as the kill tests need.
    std::unique_ptr<Peer> startPeer() { return std::make_unique<Peer>(folder()); }

    void addDepts(const QStringList& idsAndDescriptions) {
        // Rows are written by this process before any peer starts. The ID is the text before the
        // first '=' and the description is the rest.
        auto t = table(*m_db, QStringLiteral("Dept"));
        for (const auto& item : idsAndDescriptions)
            addListRow(*t, item.section('=', 0, 0), item.section('=', 1));
    }

    QString idOf(const engine::DataSet& ds) const {
        // The ID of the dataset's current row, as text. The tests use it to see where a refresh or
        // a refused action left the cursor.
        return ds.fieldByName(QStringLiteral("ID")).asString();
    }
};

// ---------------------------------------------------------------------------
// Optimistic locking: a row changed or deleted by the peer since this process
// read it is not overwritten, and refreshing shows what the peer left.

enum class MyAction { PostEdit, Delete };

// One row of the optimistic-locking matrix: what the peer does to row B after this process read
// it, what this process then tries, and which value must read back after a refresh.
struct ConflictCase {
    const char* name;
    // Runs after the peer has opened Dept and located B, so every step here acts on row B.
    QStringList peerSteps;  // on row B
    MyAction mine;
    bool peerDeletes;
    QString field;      // the field the peer changed
    // Read-back values come out upper-cased, as "peer" reads "PEER" and "true" reads "True" in the
    // cases below.
    QString peerValue;  // as it reads back
    // Lets gtest print a parameter by its case name instead of dumping its bytes.
    friend void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }
};

class RecordChangedTest : public EngineProcessTest,
                          public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(RecordChangedTest, ALostRaceFailsWithRecordChangedAndRefreshShowsTheWinner) {
    const ConflictCase& c = GetParam();
    // Three rows, so that a deleted B leaves C as a neighbour after it and A before it.
    addDepts({QStringLiteral("A=alpha"), QStringLiteral("B=bravo"), QStringLiteral("C=charlie")});
    // This process reads B before the peer touches it. That read is the version the later post or
    // delete is checked against.
    auto mine = table(*m_db, QStringLiteral("Dept"));
    ASSERT_TRUE(mine->locate(QStringLiteral("ID"), {QStringLiteral("B")}));
    // For an edit, the change is typed before the peer acts, so only the post comes after the
    // peer's write.
    if (c.mine == MyAction::PostEdit) {
        mine->edit();
        mine->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("mine"));
    }

    auto peer = startPeer();
    // The peer's whole change is done before this process posts or deletes. The race is therefore
    // decided in the peer's favour every time.
    peer->ok(QStringList{QStringLiteral("open Dept"), QStringLiteral("locate ID=B")} + c.peerSteps);

    if (c.mine == MyAction::PostEdit) {
        // The post is refused because B no longer matches what this process read.
        EXPECT_EQ(errorCode([&] { mine->post(); }), engine::RecordChanged);
        // The user's typing is still there to copy or cancel.
        EXPECT_EQ(mine->state(), engine::DataSet::State::Edit);
        // The value typed as "mine" reads back upper-cased. Reading it back shows the refused post
        // kept the edit buffer intact.
        EXPECT_EQ(mine->fieldByName(QStringLiteral("Description")).asString(),
                  QStringLiteral("MINE"));
        // Cancelled so that the refresh below reads the stored row rather than the pending edit.
        mine->cancel();
    } else {
        EXPECT_EQ(errorCode([&] { mine->deleteRecord(); }), engine::RecordChanged);
        // A refused delete leaves the cursor on B rather than moving it.
        EXPECT_EQ(idOf(*mine), QStringLiteral("B"));
    }
    // Neither refusal may leave a transaction open in this process, or later writes from either
    // side would be held up.
    EXPECT_FALSE(m_db->inTransaction());

    mine->refresh();
    if (c.peerDeletes) {
        // With B gone, refresh moves to the row after it. That row is C, not A.
        EXPECT_EQ(idOf(*mine), QStringLiteral("C"));  // the neighbour after the lost row
        EXPECT_EQ(column(*mine, QStringLiteral("ID")),
                  (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        // Nothing is left to retry once the row is gone.
        return;
    }
    ASSERT_EQ(idOf(*mine), QStringLiteral("B"));
    // The refresh picked up the peer's committed value for the field it changed.
    EXPECT_EQ(mine->fieldByName(c.field).asString(), c.peerValue);

    // Having seen the peer's version, the same action goes through.
    if (c.mine == MyAction::PostEdit) {
        mine->edit();
        mine->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("mine"));
        // The second post succeeds because the row now matches the version just read.
        ASSERT_EQ(errorCode([&] { mine->post(); }), 0);
        // When the peer changed a different field, that field must keep the peer's value. This
        // shows the post wrote back only what was changed here, not the stale copy of the whole
        // row.
        if (c.field != QLatin1String("Description")) {
            EXPECT_EQ(mine->fieldByName(c.field).asString(), c.peerValue);
        }
        // The peer sees this process's value only after its own refresh.
        EXPECT_EQ(peer->run({QStringLiteral("refresh"), QStringLiteral("print Description")}),
                  (QStringList{QStringLiteral("ok"), QStringLiteral("ok MINE")}));
    } else {
        ASSERT_EQ(errorCode([&] { mine->deleteRecord(); }), 0);
        // After the delete goes through, the peer's refresh lands on C, and the table holds two
        // rows.
        EXPECT_EQ(
            peer->run(
                {QStringLiteral("refresh"), QStringLiteral("print ID"), QStringLiteral("count")}),
            (QStringList{QStringLiteral("ok"), QStringLiteral("ok C"), QStringLiteral("ok 2")}));
    }
}

// Shared by three conflict cases and by the live-query test below. After "locate ID=B" it changes
// B's Description to what reads back as "PEER".
const QStringList kPeerEditsDescription{
    QStringLiteral("edit"), QStringLiteral("set Description=peer"), QStringLiteral("post")};

// The last lambda names each instantiated test after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordChangedTest,
    ::testing::Values(
        ConflictCase{"EditAfterEdit", kPeerEditsDescription, MyAction::PostEdit, false,
                     "Description", "PEER"},
        ConflictCase{
            "EditAfterEditOfAnotherField",
            {QStringLiteral("edit"), QStringLiteral("set Dormant=true"), QStringLiteral("post")},
            MyAction::PostEdit,
            false,
            "Dormant",
            "True"},
        ConflictCase{"DeleteAfterEdit", kPeerEditsDescription, MyAction::Delete, false,
                     "Description", "PEER"},
        ConflictCase{
            "EditAfterDelete", {QStringLiteral("delete")}, MyAction::PostEdit, true, {}, {}},
        ConflictCase{
            "DeleteAfterDelete", {QStringLiteral("delete")}, MyAction::Delete, true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A live query whose row the peer changed after it was read: the post is refused,
// then refreshed (or cancelled and edited again) it goes through, and the peer's
// change to the fields this side did not touch stays.
struct RetryCase {
    const char* name;
    // Both ways must end with the post succeeding while the peer's Description change survives.
    bool cancelFirst;  // cancel, then edit again; else refresh the pending edit
    friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
};

class LiveRetryTest : public EngineProcessTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(LiveRetryTest, APostRefusedAfterAChangeElsewhereGoesThroughOnceTheRowIsReadAgain) {
    addDepts({QStringLiteral("A=alpha"), QStringLiteral("B=bravo")});
    engine::Query q(*m_db);
    // The query selects Note as well, so this side can change a field the peer does not touch.
    q.setSql(QStringLiteral("SELECT \"ID\", \"Description\", \"Note\" FROM \"Dept\" ORDER BY \"ID\""));
    // Asked for a live result, so the rows of this SELECT can be edited and posted back to Dept.
    q.setRequestLive(true);
    q.open();
    // The query reads B before the peer's change. The later post is checked against this read.
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), {QStringLiteral("B")}));
    auto peer = startPeer();
    // The peer changes only Description.
    peer->ok({QStringLiteral("open Dept"), QStringLiteral("locate ID=B"), QStringLiteral("edit"),
              QStringLiteral("set Description=changed elsewhere"), QStringLiteral("post")});

    q.edit();
    q.fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("mine"));
    // The post touches only Note and is still refused, because the row as a whole changed since it
    // was read.
    ASSERT_EQ(errorCode([&] { q.post(); }), engine::RecordChanged);
    if (GetParam().cancelFirst) {
        q.cancel();
        // Cancelling reread B, so the peer's Description is now in the query's buffer before the
        // edit starts again.
        EXPECT_EQ(q.fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("CHANGED ELSEWHERE"))
            << "the cancel read the row again";
        q.edit();
        q.fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("mine"));
    } else {
        q.refresh();
        // A refresh in Edit state rereads the row underneath but keeps both the state and the
        // pending change to Note.
        EXPECT_EQ(q.state(), engine::DataSet::State::Edit);
        EXPECT_EQ(q.fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("mine")) << "the typing stays";
    }
    // Now posted against the row as the peer left it, so it goes through.
    q.post();

    // A separate Table reads what is actually stored. The query's buffer is not enough to prove
    // the write.
    auto stored = table(*m_db, QStringLiteral("Dept"));
    ASSERT_TRUE(stored->locate(QStringLiteral("ID"), {QStringLiteral("B")}));
    EXPECT_EQ(stored->fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("mine"));
    EXPECT_EQ(stored->fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("CHANGED ELSEWHERE"))
        << "the other workstation's change is kept";
    // The peer can still refresh after this process's write, which shows no lock or transaction
    // was left holding the table.
    EXPECT_EQ(peer->step(QStringLiteral("refresh")), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Engine, LiveRetryTest,
                         ::testing::Values(RetryCase{"RefreshThePendingEdit", false},
                                           RetryCase{"CancelAndEditAgain", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row the peer deleted is reported gone, never replaced by its neighbour.
TEST_F(EngineProcessTest, ALiveRowDeletedElsewhereIsReportedGone) {
    addDepts({QStringLiteral("A=alpha"), QStringLiteral("B=bravo"), QStringLiteral("C=charlie")});
    engine::Query q(*m_db);
    q.setSql(QStringLiteral("SELECT \"ID\", \"Note\" FROM \"Dept\" ORDER BY \"ID\""));
    q.setRequestLive(true);
    q.open();
    auto peer = startPeer();
    // Both B and C are deleted by the peer after the query has read all three rows, so the query
    // still holds them in its rows.
    peer->ok({QStringLiteral("open Dept"), QStringLiteral("locate ID=B"), QStringLiteral("delete"),
              QStringLiteral("locate ID=C"), QStringLiteral("delete")});

    // Locating works because B is still among the rows the query read earlier.
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), {QStringLiteral("B")}));
    // Refreshing a row that no longer exists reports RecordChanged and leaves no current row. Only
    // B is dropped, so the count is 2 (A and C). C is not yet known to be gone.
    EXPECT_EQ(errorCode([&] { q.refresh(); }), engine::RecordChanged);
    EXPECT_FALSE(q.hasCurrentRow()) << "not silently its neighbour";
    EXPECT_EQ(q.rowCount(), 2);

    // C is still among the query's rows, so it can be located and edited even though the peer has
    // deleted it.
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), {QStringLiteral("C")}));
    q.edit();
    q.fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("late"));
    // Posting to a deleted row is refused in the same way as posting to a changed one.
    EXPECT_EQ(errorCode([&] { q.post(); }), engine::RecordChanged);
    q.cancel();
    // The cancel after the refusal drops C as well, leaving no current row and only A in the
    // query.
    EXPECT_FALSE(q.hasCurrentRow());
    EXPECT_EQ(column(q, QStringLiteral("ID")), QStringList{QStringLiteral("A")});
}

TEST_F(EngineProcessTest, LiveQueryDoesNotOverwriteOrDeleteARowThePeerChanged) {
    addDepts({QStringLiteral("A=alpha"), QStringLiteral("B=bravo")});
    engine::Query query(*m_db);
    // Unquoted identifiers. The statement works here as the quoted forms do elsewhere.
    query.setSql(QStringLiteral("SELECT ID, Description FROM Dept ORDER BY ID"));
    query.setRequestLive(true);
    query.open();
    ASSERT_TRUE(query.locate(QStringLiteral("ID"), {QStringLiteral("B")}));

    auto peer = startPeer();
    // The peer changes B's Description after the query read it.
    peer->ok(QStringList{QStringLiteral("open Dept"), QStringLiteral("locate ID=B")} +
             kPeerEditsDescription);

    query.edit();
    query.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("mine"));
    EXPECT_EQ(errorCode([&] { query.post(); }), engine::RecordChanged);
    // The cancel after the refused post rereads B, which brings the peer's value into the query.
    query.cancel();
    EXPECT_EQ(query.fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("PEER"))
        << "the cancel after the refusal read the row again";
    // A second change by the peer, after the query's reread. This makes the reread version stale
    // again.
    peer->ok({QStringLiteral("edit"), QStringLiteral("set Description=again"), QStringLiteral("post")});
    // A delete is checked against the read version just as a post is, so it is refused.
    EXPECT_EQ(errorCode([&] { query.deleteRecord(); }), engine::RecordChanged);
    // The peer still reads its own value, so the refused delete removed nothing.
    EXPECT_EQ(peer->run({QStringLiteral("refresh"), QStringLiteral("print Description")}),
              (QStringList{QStringLiteral("ok"), QStringLiteral("ok AGAIN")}));

    query.close();
    // Reopening reads every row afresh, so the query now holds the peer's latest version and the
    // delete is allowed.
    query.open();
    ASSERT_TRUE(query.locate(QStringLiteral("ID"), {QStringLiteral("B")}));
    EXPECT_EQ(query.fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("AGAIN"));
    EXPECT_EQ(errorCode([&] { query.deleteRecord(); }), 0);
    // Only A remains, as the peer counts it.
    EXPECT_EQ(peer->step(QStringLiteral("count")), QStringLiteral("ok 1"));
}

// ---------------------------------------------------------------------------
// Key violations between processes: the second post of the same key fails and
// leaves nothing of itself behind, not even a used auto number or a lock.

struct KeyCase {
    // One key-violation case: the table, the two rows that share a key, and what must survive the
    // clash.
    const char* name;
    const char* table;
    QStringList peerRow;  // posted first
    QStringList myRow;    // the same key, written differently
    // The field read after the violation to show that the peer's row, not this one, was kept.
    QString keptField;    // reads the peer's value after the violation
    QString keptValue;
    // Rows posted after the violation, each with its own key. They show both sides can go on
    // writing.
    QStringList peerNext;  // further rows, distinct keys
    QStringList myNext;
    QString numberField;  // auto-numbered field, if any: the failed post gives its number back
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyViolationTest : public EngineProcessTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    // Every test of this suite also gets a Shift table. It is a copy of the punch table definition
    // whose MEMO index is made unique.
    void SetUp() override {
        EngineProcessTest::SetUp();
        // Punches whose memo must be unique regardless of case.
        auto shift = enginetest::punchTable();
        shift.name = QStringLiteral("Shift");
        // Only the index named MEMO changes, and the other indexes keep their settings.
        for (auto& index : shift.indexes)
            if (index.name == QLatin1String("MEMO")) index.unique = true;
        // Created through this process's database before any peer starts, so the peer finds the
        // table already there.
        m_db->createTable(shift);
    }
};

TEST_P(KeyViolationTest, SecondPostOfTheSameKeyFailsAndLeavesNothingBehind) {
    const KeyCase& c = GetParam();
    const QString tableName = QString::fromLatin1(c.table);
    auto mine = table(*m_db, tableName);
    auto peer = startPeer();

    // Both start their rows before either posts.
    peer->ok(QStringList{QStringLiteral("open ") + tableName, QStringLiteral("append")} +
             setSteps(c.peerRow));
    // This process starts its row while the peer's row is still unposted.
    mine->append();
    setFields(*mine, c.myRow);
    // The peer posts first and wins the key.
    peer->ok({QStringLiteral("post")});

    // The key is upper-cased on the way in, so in the PrimaryKey case "k7" from the peer and "K7"
    // here are the same key and this post must fail.
    EXPECT_EQ(errorCode([&] { mine->post(); }), engine::KeyViolation);
    // The failed row stays in Insert state, so the user's input is not lost.
    EXPECT_EQ(mine->state(), engine::DataSet::State::Insert);
    EXPECT_FALSE(m_db->inTransaction());
    mine->cancel();
    // After the cancel, the refresh shows exactly one row: the peer's.
    mine->refresh();
    EXPECT_EQ(mine->recordCount(), 1);
    EXPECT_EQ(column(*mine, c.keptField), QStringList{c.keptValue});

    // No lock or open transaction was left behind: the peer writes on at once,
    // and the number the failed row drew is the peer's next one.
    peer->ok(QStringList{QStringLiteral("append")} + setSteps(c.peerNext) +
             QStringList{QStringLiteral("post")});
    // Only the Shift case has an auto-numbered field. The peer's first row drew 1, so a 2 here
    // means the number drawn by this process's failed post was given back.
    if (!c.numberField.isEmpty()) {
        EXPECT_EQ(peer->step(QStringLiteral("print ") + c.numberField), QStringLiteral("ok 2"));
    }
    // This row has a key of its own, so the post goes through.
    mine->append();
    setFields(*mine, c.myNext);
    EXPECT_EQ(errorCode([&] { mine->post(); }), 0);
    // Three rows: the peer's first, the peer's second and this process's own.
    EXPECT_EQ(mine->recordCount(), 3);
    EXPECT_EQ(peer->step(QStringLiteral("count")), QStringLiteral("ok 3"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyViolationTest,
    ::testing::Values(
        // The key field is upper-cased on the way in, so "k7" and "K7" are one key.
        KeyCase{"PrimaryKey",
                "Dept",
                {QStringLiteral("ID=k7"), QStringLiteral("Description=peer")},
                {QStringLiteral("ID=K7"), QStringLiteral("Description=mine")},
                "Description",
                "PEER",
                {QStringLiteral("ID=P2"), QStringLiteral("Description=second")},
                {QStringLiteral("ID=M2"), QStringLiteral("Description=third")},
                {}},
        KeyCase{"UniqueIndexOfAnAutoNumberedTable",
                "Shift",
                {QStringLiteral("Employee ID=E1"), QStringLiteral("In Time=45000.25"),
                 QStringLiteral("Memo=Lunch")},
                {QStringLiteral("Employee ID=E2"), QStringLiteral("In Time=45001.25"),
                 QStringLiteral("Memo=LUNCH")},
                "Employee ID",
                "E1",
                {QStringLiteral("Employee ID=E3"), QStringLiteral("In Time=45002.25"),
                 QStringLiteral("Memo=Break")},
                {QStringLiteral("Employee ID=E4"), QStringLiteral("In Time=45003.25"),
                 QStringLiteral("Memo=Supper")},
                "Tiebreaker"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineProcessTest, AutoNumbersDrawnByInterleavedPostsNeverCollide) {
    auto mine = table(*m_db, QStringLiteral("Punch"));
    auto peer = startPeer();
    // Same employee and time: only the tie-breaker tells the rows apart.
    mine->append();
    // This process appends first but does not post. Its row has the same employee and time as the
    // peer's.
    setFields(*mine, {QStringLiteral("Employee ID=E1"), QStringLiteral("In Time=45000.5")});
    // The peer appends and posts before this process posts, and its row draws 1.
    peer->ok({QStringLiteral("open Punch"), QStringLiteral("append"),
              QStringLiteral("set Employee ID=E1"), QStringLiteral("set In Time=45000.5"),
              QStringLiteral("post")});
    ASSERT_EQ(errorCode([&] { mine->post(); }), 0);
    // Getting 2 here, though this row was appended first, shows the number is drawn when the row
    // is posted, not when it is appended.
    EXPECT_EQ(mine->fieldByName(QStringLiteral("Tiebreaker")).asString(), QStringLiteral("2"));
    peer->ok({QStringLiteral("append"), QStringLiteral("set Employee ID=E1"),
              QStringLiteral("set In Time=45000.5"), QStringLiteral("post")});
    // The peer's next row draws 3, after this process's number.
    EXPECT_EQ(peer->step(QStringLiteral("print Tiebreaker")), QStringLiteral("ok 3"));
    EXPECT_EQ(column(*mine, QStringLiteral("Tiebreaker")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(EngineProcessTest, RowInAnotherProcesssOpenTransactionBlocksInsteadOfViolating) {
    // A short busy timeout, so the post below gives up quickly instead of waiting out the lock.
    m_db->setBusyTimeout(200);
    auto mine = table(*m_db, QStringLiteral("Dept"));
    auto peer = startPeer();
    // The peer posts K1 inside a transaction it leaves open. The row is written but not committed.
    peer->ok({QStringLiteral("open Dept"), QStringLiteral("begin"), QStringLiteral("append"),
              QStringLiteral("set ID=K1"), QStringLiteral("set Description=peer"),
              QStringLiteral("post")});

    mine->append();
    setFields(*mine, {QStringLiteral("ID=K1"), QStringLiteral("Description=mine")});
    // This post of the same key is reported as a lock, not a key violation, because the clashing
    // row is not yet committed.
    EXPECT_EQ(errorCode([&] { mine->post(); }), engine::RecordLocked);
    // The blocked row stays in Insert state, so it can be posted again unchanged.
    EXPECT_EQ(mine->state(), engine::DataSet::State::Insert);

    // The rollback takes the peer's K1 away, so the retry of the same pending row succeeds.
    peer->ok({QStringLiteral("rollback")});
    ASSERT_EQ(errorCode([&] { mine->post(); }), 0);
    EXPECT_EQ(column(*mine, QStringLiteral("Description")), QStringList{QStringLiteral("MINE")});
}

// ---------------------------------------------------------------------------
// Exclusive use between processes.

struct LockCase {
    const char* name;
    bool peerExclusive;
    bool myExclusive;
    // Whether this process's open is expected to fail. It fails in every case where either side
    // asks for exclusive use.
    bool conflict;
    friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
};

class ExclusiveUseTest : public EngineProcessTest,
                         public ::testing::WithParamInterface<LockCase> {};

TEST_P(ExclusiveUseTest, ExclusiveUseShutsOutEveryOtherUseBothWays) {
    const LockCase& c = GetParam();
    // Kept in a variable so the same open can be tried again from the peer after the roles swap.
    const QString peerOpen =
        c.peerExclusive ? QStringLiteral("exclusive-open Punch") : QStringLiteral("open Punch");
    auto peer = startPeer();
    peer->ok({peerOpen});

    Table mine(*m_db);
    // Exclusive use is chosen before open, and open is where the lock is taken or refused.
    mine.setTableName(QStringLiteral("Punch"));
    mine.setExclusive(c.myExclusive);
    if (!c.conflict) {
        ASSERT_EQ(errorCode([&] { mine.open(); }), 0);
        // With both sides sharing, a row added here reaches the peer on its next refresh.
        addPunch(mine, QStringLiteral("E1"), 45000.5);
        EXPECT_EQ(peer->run({QStringLiteral("refresh"), QStringLiteral("count")}),
                  (QStringList{QStringLiteral("ok"), QStringLiteral("ok 1")}));
        return;
    }
    EXPECT_EQ(errorCode([&] { mine.open(); }), engine::TableLocked);
    EXPECT_FALSE(mine.isActive());
    // A refused open leaves nothing behind: the table stays closed and the database no longer has
    // Punch attached.
    EXPECT_FALSE(m_db->isAttached(QStringLiteral("Punch")));

    peer->ok({QStringLiteral("close")});
    // Once the peer closes, the same open goes through.
    ASSERT_EQ(errorCode([&] { mine.open(); }), 0);

    // And the other way round.
    EXPECT_EQ(codeOf(peer->step(peerOpen)), engine::TableLocked);
    mine.close();
    // After this process closes, the peer's open succeeds, which shows the close released the
    // lock.
    peer->ok({peerOpen});
}

INSTANTIATE_TEST_SUITE_P(Cases, ExclusiveUseTest,
                         ::testing::Values(LockCase{"SharedThenExclusive", false, true, true},
                                           LockCase{"ExclusiveThenShared", true, false, true},
                                           LockCase{"ExclusiveThenExclusive", true, true, true},
                                           LockCase{"SharedThenShared", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineProcessTest, KilledHolderOfExclusiveUseBlocksNobody) {
    auto peer = startPeer();
    // The peer holds exclusive use of two tables, and the kill below comes without any close.
    peer->ok({QStringLiteral("exclusive-open Punch"), QStringLiteral("exclusive-open Dept")});
    Table mine(*m_db);
    mine.setTableName(QStringLiteral("Punch"));
    mine.setExclusive(true);
    ASSERT_EQ(errorCode([&] { mine.open(); }), engine::TableLocked);

    // Killed without closing, so the exclusive use must end with the process itself.
    peer->kill();

    ASSERT_EQ(errorCode([&] { mine.open(); }), 0);
    addPunch(mine, QStringLiteral("E1"), 45000.5);
    // Closed so that the next peer can take Dept exclusively and share Punch.
    mine.close();
    auto next = startPeer();
    next->ok({QStringLiteral("exclusive-open Dept"), QStringLiteral("open Punch")});
    // The new peer sees the row this process added after the kill.
    EXPECT_EQ(next->step(QStringLiteral("count")), QStringLiteral("ok 1"));
}

TEST_F(EngineProcessTest, RefusedUpgradeToExclusiveKeepsTheSharedUse) {
    // This process holds Dept in shared use, and so does the peer below.
    auto shared = table(*m_db, QStringLiteral("Dept"));
    auto peer = startPeer();
    peer->ok({QStringLiteral("open Dept")});

    Table exclusive(*m_db);
    exclusive.setTableName(QStringLiteral("Dept"));
    exclusive.setExclusive(true);
    // A second Table in this process asks for exclusive use and is refused, because the peer
    // shares the table.
    EXPECT_EQ(errorCode([&] { exclusive.open(); }), engine::TableLocked);
    // Still in shared use here, so the peer's own upgrade is refused as well ...
    EXPECT_EQ(codeOf(peer->step(QStringLiteral("exclusive-open Dept"))), engine::TableLocked);
    // ... and after it, this process's use is still shared, not lost.
    EXPECT_EQ(shared->recordCount(), 0);
    shared->close();
    // With this process's shared use closed, the peer's upgrade now succeeds.
    peer->ok({QStringLiteral("exclusive-open Dept")});
    // And with the peer exclusive, this process cannot even open the table shared.
    EXPECT_EQ(errorCode([&] { shared->open(); }), engine::TableLocked);
}

TEST_F(EngineProcessTest, TableInUseElsewhereIsNeitherDroppedNorRepaired) {
    addDepts({QStringLiteral("A=alpha")});
    auto peer = startPeer();
    peer->ok({QStringLiteral("open Dept")});

    // Neither drop nor repair may touch a table the peer has open.
    EXPECT_EQ(errorCode([&] { m_db->dropTable(QStringLiteral("Dept")); }), engine::TableLocked);
    EXPECT_EQ(errorCode([&] { m_db->repairTable(QStringLiteral("Dept")); }), engine::TableLocked);
    EXPECT_TRUE(m_db->tableExists(QStringLiteral("Dept")));
    // The peer still reads its row, so the refused drop and repair changed nothing.
    EXPECT_EQ(peer->run({QStringLiteral("refresh"), QStringLiteral("print ID")}),
              (QStringList{QStringLiteral("ok"), QStringLiteral("ok A")}));

    peer->ok({QStringLiteral("close")});
    // With the peer gone from the table, repair runs and finds the table sound.
    EXPECT_EQ(m_db->repairTable(QStringLiteral("Dept")), engine::Database::RepairOutcome::Sound);
}

// ---------------------------------------------------------------------------
// Big reads beside commits elsewhere: the rows of a read are one moment of its
// tables, and no commit of another workstation waits while they are handed out.

class ReadBesideCommitsTest : public EngineProcessTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        EngineProcessTest::SetUp();
        // Each test runs once per parameter. The instantiation names 60000 "Direct" and 0
        // "OnSnapshot".
        m_db->setDirectReadLimit(GetParam());
    }
};

TEST_P(ReadBesideCommitsTest, APeerCommitsWhileTheRowsAreHandedOutAndTheReadDoesNotSeeIt) {
    addDepts({QStringLiteral("A=alpha"), QStringLiteral("B=bravo"), QStringLiteral("C=charlie")});
    auto peer = startPeer();
    // The peer opens Dept before the read starts, so its commit below does not also have to open
    // the table.
    peer->ok({QStringLiteral("open Dept")});
    QStringList ids;
    QStringList peerAnswers;
    engine::readEach(*m_db, QStringLiteral("SELECT \"ID\" FROM \"Dept\" ORDER BY \"ID\""), {},
                     [&](const engine::ResultRow& row) {
                         // The peer's whole append is sent on the first row only, while the read
                         // is still handing out rows.
                         if (ids.isEmpty())
                             peerAnswers = peer->run({QStringLiteral("append"), QStringLiteral("set ID=D"),
                                                      QStringLiteral("set Description=delta"),
                                                      QStringLiteral("post")});
                         ids << row.text(0);
                         // Returning true asks for the next row.
                         return true;
                     });
    // Answer 3 is the one for "post". An "ok" there means the commit finished while the read was
    // still running. value() gives an empty string if fewer answers came back.
    EXPECT_EQ(peerAnswers.value(3), QStringLiteral("ok")) << "the peer's commit waited for the read";
    // The read still sees only the rows of the moment it started, so D is not among them.
    EXPECT_EQ(ids, QStringList({"A", "B", "C"}));
    // A fresh read afterwards sees four rows.
    EXPECT_EQ(table(*m_db, QStringLiteral("Dept"))->recordCount(), 4);
}

TEST_P(ReadBesideCommitsTest, RowsMovedBetweenTwoTablesAreReadOnceByEveryRead) {
    // The peer moves each row from the plain table to the encrypted one and back, one
    // transaction a row, while this process reads both tables in one statement.
    const QStringList all{"A", "B", "C", "D", "E", "F"};
    QStringList depts;
    // Each row uses its ID as its description, for example "A=A".
    for (const auto& id : all) depts << id + '=' + id;
    addDepts(depts);
    auto peer = startPeer();
    peer->ok({QStringLiteral("open Dept"), QStringLiteral("open Secret")});
    QStringList moves;
    // Even rounds move every row from Dept to Secret, and odd rounds move it back. Each row is its
    // own transaction of ten steps, so there are 6 rows × 10 rounds × 10 steps = 600 steps.
    for (int round = 0; round < 10; ++round) {
        const QString from = round % 2 ? QStringLiteral("Secret") : QStringLiteral("Dept");
        const QString to = round % 2 ? QStringLiteral("Dept") : QStringLiteral("Secret");
        for (const auto& id : all)
            moves << QStringLiteral("begin") << QStringLiteral("use ") + from << QStringLiteral("locate ID=") + id
                  << QStringLiteral("delete") << QStringLiteral("use ") + to << QStringLiteral("append")
                  << QStringLiteral("set ID=") + id << QStringLiteral("set Description=") + id
                  << QStringLiteral("post") << QStringLiteral("commit");
    }
    // Sent without waiting for answers, so the peer keeps committing while this process reads.
    peer->send(moves);
    // One statement over both tables, so that a row mid-move would show up twice or not at all if
    // the two tables were read at different moments.
    const QString both = QStringLiteral("SELECT \"ID\" FROM \"Dept\" UNION ALL SELECT \"ID\" FROM \"Secret\"");
    int reads = 0;
    // Runs at least once, and then again until the peer has answered every step.
    do {
        QStringList ids;
        engine::readEach(*m_db, both, {}, [&](const engine::ResultRow& row) {
            ids << row.text(0);
            return true;
        });
        // Sorted because UNION ALL gives no order. The list "all" is already in order.
        ids.sort();
        ASSERT_EQ(ids, all) << "read " << reads << " mixed two moments";
        ++reads;
    } while (!peer->answered(int(moves.size())));
    // The answers come back in step order, so each one is checked against the step that produced
    // it.
    const QStringList answers = peer->answers(moves);
    for (int i = 0; i < moves.size(); ++i)
        ASSERT_EQ(codeOf(answers[i]), 0) << moves[i].toStdString() << ": " << answers[i].toStdString();
    // More than one read must have run, or the reads never overlapped the peer's moves.
    EXPECT_GT(reads, 1);
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadBesideCommitsTest, ::testing::Values(60000, 0),
                         [](const auto& info) { return info.param ? "Direct" : "OnSnapshot"; });

// ---------------------------------------------------------------------------
// What the peer writes is seen here without reopening.

TEST_F(EngineProcessTest, PeersRowsAppearChangeAndDisappearOnRefreshWithoutReopening) {
    addDepts({QStringLiteral("A=alpha"), QStringLiteral("C=charlie")});
    auto mine = table(*m_db, QStringLiteral("Dept"));
    // A newly opened table is on its first row.
    ASSERT_EQ(idOf(*mine), QStringLiteral("A"));
    auto peer = startPeer();

    // The peer inserts B between A and C.
    peer->ok({QStringLiteral("open Dept"), QStringLiteral("append"), QStringLiteral("set ID=B"),
              QStringLiteral("set Description=bravo"), QStringLiteral("post")});
    mine->refresh();
    EXPECT_EQ(mine->recordCount(), 3);
    mine->next();
    // After the refresh, the new row sits in key order between A and C.
    EXPECT_EQ(idOf(*mine), QStringLiteral("B"));

    // The peer's current row is still B, the row it just posted.
    peer->ok({QStringLiteral("edit"), QStringLiteral("set Description=changed"),
              QStringLiteral("post")});
    mine->refresh();
    EXPECT_EQ(mine->fieldByName(QStringLiteral("Description")).asString(),
              QStringLiteral("CHANGED"));

    // The current row goes: refresh moves to the row after it ...
    peer->ok({QStringLiteral("delete")});
    mine->refresh();
    // B is gone, and refresh moves to the row after it.
    EXPECT_EQ(idOf(*mine), QStringLiteral("C"));
    // ... or, at the end, to the one before.
    peer->ok({QStringLiteral("locate ID=C"), QStringLiteral("delete")});
    mine->refresh();
    EXPECT_EQ(idOf(*mine), QStringLiteral("A"));
    // The cursor is on the last remaining row, so it is also at the end.
    EXPECT_TRUE(mine->eof());

    peer->ok({QStringLiteral("append"), QStringLiteral("set ID=Z"),
              QStringLiteral("set Description=zulu"), QStringLiteral("post")});
    // The peer's new row is found by a locate without any explicit refresh.
    ASSERT_TRUE(mine->locate(QStringLiteral("ID"), {QStringLiteral("Z")}));
    EXPECT_EQ(mine->fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("ZULU"));
    EXPECT_EQ(column(*mine, QStringLiteral("ID")),
              (QStringList{QStringLiteral("A"), QStringLiteral("Z")}));
}

// ---------------------------------------------------------------------------
// A workstation killed in the middle of a transaction over two tables.

struct CrashCase {
    const char* name;
    bool committed;
    // Either the plain Punch table or the encrypted Vault.
    const char* punches;  // the punch table that takes the bulk of the transaction
    friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

class CrashTest : public EngineProcessTest, public ::testing::WithParamInterface<CrashCase> {
protected:
    void SetUp() override {
        EngineProcessTest::SetUp();
        // An encrypted punch table: its hot journal is found by an attach that
        // tries the file without a key first.
        auto vault = enginetest::punchTable();
        vault.name = QStringLiteral("Vault");
        // The table is encrypted with the same password the peer is started with, so the peer can
        // write to it.
        m_db->createTable(vault, enginetest::kPassword);
    }
};

TEST_P(CrashTest, KilledTransactionOverTwoTablesIsAllOrNothing) {
    const bool committed = GetParam().committed;
    const QString punches = QString::fromLatin1(GetParam().punches);
    addDepts({QStringLiteral("A=alpha"), QStringLiteral("B=bravo")});
    {
        auto punch = table(*m_db, punches);
        // Three committed punches are the baseline that must survive in every case.
        for (int i = 0; i < 3; ++i) addPunch(*punch, QStringLiteral("E1"), 45000.25 + i);
    }
    const QString punchFile = m_db->dataFilePath(punches);
    const QString deptFile = m_db->dataFilePath(QStringLiteral("Dept"));
    // The size before the transaction. Later it shows whether uncommitted pages reached the data
    // file.
    const qint64 punchSize = QFileInfo(punchFile).size();

    // More than the page cache holds, so that the uncommitted pages spill into the
    // data file and only the journal can take them out again.
    constexpr int kRows = 120;
    // Each memo is 32000 characters. Over 120 rows that is 3.84 million characters written inside
    // one transaction.
    const QString memo(32000, QChar('m'));
    // One transaction spans both tables: A is edited and N added in Dept, then the punch rows
    // follow.
    QStringList steps{QStringLiteral("open Dept"),
                      QStringLiteral("open ") + punches,
                      QStringLiteral("begin"),
                      QStringLiteral("use Dept"),
                      QStringLiteral("locate ID=A"),
                      QStringLiteral("edit"),
                      QStringLiteral("set Description=changed"),
                      QStringLiteral("post"),
                      QStringLiteral("append"),
                      QStringLiteral("set ID=N"),
                      QStringLiteral("set Description=new"),
                      QStringLiteral("post"),
                      QStringLiteral("use ") + punches};
    for (int i = 0; i < kRows; ++i)
        steps << QStringLiteral("append") << QStringLiteral("set Employee ID=E9")
              << QStringLiteral("set In Time=%1").arg(45100 + i)
              << QStringLiteral("set Long Memo=") + memo << QStringLiteral("post");
    // Only the AfterCommit cases end the transaction, and the others are killed with it still
    // open.
    if (committed) steps << QStringLiteral("commit");

    auto peer = startPeer();
    peer->ok(steps);
    // The peer counts its own uncommitted rows: 3 + 120 = 123.
    ASSERT_EQ(peer->step(QStringLiteral("count")), QStringLiteral("ok %1").arg(3 + kRows));
    if (committed) {
        // After a commit, neither table may keep a journal.
        EXPECT_FALSE(QFileInfo::exists(punchFile + QStringLiteral("-journal")));
        EXPECT_FALSE(QFileInfo::exists(deptFile + QStringLiteral("-journal")));
    } else {
        // Uncommitted, each table has its journal, and the punch file has already grown past its
        // baseline.
        ASSERT_TRUE(QFileInfo::exists(punchFile + QStringLiteral("-journal")));
        ASSERT_TRUE(QFileInfo::exists(deptFile + QStringLiteral("-journal")));
        ASSERT_GT(QFileInfo(punchFile).size(), punchSize)
            << "the uncommitted rows never reached the data file";
    }
    peer->kill();
    // No "-wal" file, hidden or not, exists in the folder after the kill.
    EXPECT_TRUE(
        QDir(folder()).entryList({QStringLiteral("*-wal")}, QDir::Files | QDir::Hidden).isEmpty());

    {
        auto dept = table(*m_db, QStringLiteral("Dept"));
        // The list is in ID order: A, B, then N when the commit went through.
        const QStringList descriptions =
            committed ? QStringList{QStringLiteral("CHANGED"), QStringLiteral("BRAVO"),
                                    QStringLiteral("NEW")}
                      : QStringList{QStringLiteral("ALPHA"), QStringLiteral("BRAVO")};
        EXPECT_EQ(column(*dept, QStringLiteral("Description")), descriptions);
        auto punch = table(*m_db, punches);
        // Either all 120 rows of the transaction are there, or none are.
        EXPECT_EQ(punch->recordCount(), committed ? 3 + kRows : 3);
        EXPECT_EQ(punch->locate(QStringLiteral("Employee ID"), {QStringLiteral("E9")}), committed);
        if (committed) {
            punch->last();
            // The last committed row carries its full 32000-character memo.
            EXPECT_EQ(punch->fieldByName(QStringLiteral("Long Memo")).asString(), memo);
        }
    }
    // Whatever the kill left behind, both tables must check out sound.
    EXPECT_EQ(m_db->repairTable(punches), engine::Database::RepairOutcome::Sound);
    EXPECT_EQ(m_db->repairTable(QStringLiteral("Dept")), engine::Database::RepairOutcome::Sound);

    // Nothing of the dead process stands in the way of writing.
    auto dept = table(*m_db, QStringLiteral("Dept"));
    addListRow(*dept, QStringLiteral("X"), QStringLiteral("after"));
    auto punch = table(*m_db, punches);
    addPunch(*punch, QStringLiteral("E2"), 45200.5);
    // The next number follows the rows actually kept: 4 + 120 = 124 after a commit, or 4 when the
    // transaction was rolled back.
    EXPECT_EQ(punch->fieldByName(QStringLiteral("Tiebreaker")).asInteger(),
              committed ? 4 + kRows : 4);
    // A journal the dead process never synced is no hot journal and may linger
    // until the next write; after that none is left.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden),
              QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashTest,
                         ::testing::Values(CrashCase{"BeforeCommit", false, "Punch"},
                                           CrashCase{"AfterCommit", true, "Punch"},
                                           CrashCase{"BeforeCommitEncrypted", false, "Vault"},
                                           CrashCase{"AfterCommitEncrypted", true, "Vault"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A workstation killed at each step of a repair that has to rebuild a table: the
// folder opens afterwards and the table holds every row.

TEST_F(EngineProcessTest, RepairKilledBetweenAnyTwoStepsLosesNoTableAndNoRow) {
    constexpr int kRows = 40;
    {
        auto punch = table(*m_db, QStringLiteral("Punch"));
        // IDs E0 to E39, each with its own time, so E39 marks the last row.
        for (int i = 0; i < kRows; ++i) addPunch(*punch, QStringLiteral("E%1").arg(i), 45000.25 + i);
    }
    const QString punchFile = m_db->dataFilePath(QStringLiteral("Punch"));
    // An index that no longer matches its rows: the file fails its check, the rows read.
    auto damageIndex = [&] {
        // Opened with plain SQLite and no key, which works because Punch is not encrypted.
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(punchFile.toUtf8().constData(), &file), SQLITE_OK);
        // writable_schema lets the UPDATE change the stored CREATE INDEX text of "IN TIME" to
        // another column. The index's entries are left as they were.
        const char* damage =
            "PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET sql = 'CREATE INDEX \"IN TIME\" ON \"Punch\" (\"Employee ID\")' "
            "WHERE name = 'IN TIME';";
        EXPECT_EQ(sqlite3_exec(file, damage, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
        sqlite3_close(file);
    };

    int paused = 0;
    // Each pass damages the index again and has a fresh peer run the repair, stopping after step
    // "stop". The stop moves one step further each time, up to 19.
    for (int stop = 1; stop < 20; ++stop) {
        SCOPED_TRACE(stop);
        damageIndex();
        auto peer = startPeer();
        const QString answer = peer->step(QStringLiteral("repair Punch %1").arg(stop));
        // Any answer other than a pause must be a finished rebuild. That means the stop lay past
        // the repair's last step, so the loop ends there.
        if (!answer.startsWith(QLatin1String("ok paused"))) {
            EXPECT_EQ(answer, QStringLiteral("ok rebuilt"));
            break;
        }
        ++paused;
        // Killed while paused, so the repair never gets to finish or tidy up.
        peer->kill();

        // The data file must still exist whichever step the kill came after.
        ASSERT_TRUE(QFileInfo(punchFile).isFile()) << "killed after " << answer.toStdString();
        auto punch = table(*m_db, QStringLiteral("Punch"));
        EXPECT_EQ(punch->recordCount(), kRows);
        // E39 is the last row written, so finding it shows no row was lost.
        EXPECT_TRUE(punch->locate(QStringLiteral("Employee ID"), {QStringLiteral("E%1").arg(kRows - 1)}));
    }
    // At least two stops paused before the rebuild finished, so kills at different steps were
    // tried.
    EXPECT_GE(paused, 2) << "the repair passed fewer steps than expected";

    // The table left by the kills repairs and takes new rows.
    damageIndex();
    // The table that the kills left behind can still be damaged and rebuilt in full by this
    // process.
    EXPECT_EQ(m_db->repairTable(QStringLiteral("Punch")), engine::Database::RepairOutcome::Rebuilt);
    auto punch = table(*m_db, QStringLiteral("Punch"));
    addPunch(*punch, QStringLiteral("NEW"), 46000.5);
    // 40 rows plus the new one.
    EXPECT_EQ(punch->recordCount(), kRows + 1);
}

// ---------------------------------------------------------------------------
// Super-journals left by killed processes go when the folder is opened; one that a
// journal still names, or whose tables a live process has attached, stays.

TEST_F(EngineProcessTest, OpeningTheFolderRemovesOnlyStaleSuperJournals) {
    auto peer = startPeer();
    // The peer keeps Dept attached through the reopen below.
    peer->ok({QStringLiteral("open Dept")});
    // Closed so that the reopen at the end runs the folder's cleanup of super-journals.
    m_db->close();

    // As a commit writes them: the full path of each table's journal, each ended by NUL.
    auto superJournal = [&](const QString& name, const QStringList& journals, int ageSeconds = 0) {
        QByteArray content;
        for (const QString& journal : journals)
            content += QFile::encodeName(QStringLiteral("/mnt/elsewhere/data/") + journal) + '\0';
        const QString path = folder() + QStringLiteral(".engine.db-") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The modification time is moved back by ageSeconds. That is two hours for the "old" case.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        return path;
    };
    // An empty journal file for Punch. mj22222222 lists it, so that super-journal must stay.
    const QString punchJournal = folder() + QStringLiteral("PUNCH.DAT-journal");
    {
        QFile journal(punchJournal);
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    }
    struct Expectation {
        QString path;
        bool kept;
        const char* why;
    };
    // Five super-journals. They are removed only when no journal they list exists and no process
    // has their tables attached, or, for an empty one, when it is old.
    const Expectation expectations[] = {
        {superJournal(QStringLiteral("mj0A1B2C3D"), {QStringLiteral("TEXTS.DAT-journal"), QStringLiteral("SECRET.DAT-journal")}),
         false, "its journals are gone and nobody uses the tables"},
        {superJournal(QStringLiteral("mj11111111"), {QStringLiteral("TEXTS.DAT-journal"), QStringLiteral("DEPT.DAT-journal")}),
         true, "the peer has Dept attached and may be committing"},
        {superJournal(QStringLiteral("mj22222222"), {QStringLiteral("PUNCH.DAT-journal")}), true,
         "a journal that names it may still be played back"},
        {superJournal(QStringLiteral("mj33333333"), {}), true, "empty and new: its writer may be filling it"},
        {superJournal(QStringLiteral("mj44444444"), {}, 2 * 3600), false, "empty and old"},
    };
    // Reopening the folder runs the cleanup, with the peer still holding Dept.
    m_db = openDatabase();
    for (const Expectation& e : expectations)
        EXPECT_EQ(QFileInfo::exists(e.path), e.kept) << e.why;
    EXPECT_TRUE(QFileInfo::exists(punchJournal)) << "journals are never touched";
    // Removed by hand, since the cleanup leaves journals alone.
    QFile::remove(punchJournal);

    peer->ok({QStringLiteral("close")});
    m_db->close();
    // Reopened once the peer has closed Dept, so the cleanup runs again.
    m_db = openDatabase();
    EXPECT_FALSE(QFileInfo::exists(expectations[1].path)) << "once the peer let go of its tables";
}

}  // namespace
