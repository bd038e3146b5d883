/*
 * Tests engine::Query against a Dept table that QueryTest::SetUp fills with three rows (A, B, C),
 * along with engine::tablesNamedIn and a parameterized suite over held results. The first tests
 * cover bound parameters, field types taken from the table, the lack of a lasting read lock, live
 * write-back with change detection, execSql and null binding. HeldResultTest adds rows D and E,
 * then opens a live query bounded by a bound upper ID, so each run holds the first 0, 1, 2 or 5
 * rows. Its walks, moves, locates and edits are checked against that plain list.
 */
#include "engine_fixture.h"
#include "platform/engine/sql_text.h"

using namespace enginetest;
using engine::DataSet;

namespace {

class QueryTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        auto d = table(*m_db, QStringLiteral("Dept"));
        addListRow(*d, QStringLiteral("A"), QStringLiteral("Assembly"));
        // The trailing true sets Dormant for B only: the live query's NOT "Dormant" leaves A and
        // C, and the delete by flag in ExecSqlRunsWithBoundValues removes exactly one row.
        addListRow(*d, QStringLiteral("B"), QStringLiteral("Description"), true);
        addListRow(*d, QStringLiteral("C"), QStringLiteral("Cutting"));
    }

    // Returns the query unopened so a test can bind parameters first; live asks for a writable
    // result, and open refuses one that lacks the ID column.
    std::unique_ptr<engine::Query> query(engine::Database& db, const QString& sql, bool live = false)
    {
        auto q = std::make_unique<engine::Query>(db);
        q->setSql(sql);
        q->setRequestLive(live);
        return q;
    }
};

TEST_F(QueryTest, ValuesAreBoundNeverPasted)
{
    // A value spelled like a column must not turn into that column.
    auto q = query(*m_db, QStringLiteral("SELECT \"ID\" FROM \"Dept\" WHERE \"Description\" = :text"));
    // The parameter is named here without its colon and later with ":text"; both reach the same
    // placeholder.
    q->setParam(QStringLiteral("text"), QStringLiteral("Description"));
    q->open();
    // Stored text comes back upper case (n1 posts as N1 below), so this spelling matches nothing;
    // pasted in as a column it would compare the column with itself and match every row.
    EXPECT_TRUE(q->isEmpty());
    q->close();
    q->setParam(QStringLiteral(":text"), QStringLiteral("DESCRIPTION"));
    q->open();
    EXPECT_EQ(column(*q, QStringLiteral("ID")), QStringList({"B"}));

    // The :id placeholder is never given a value, so open fails rather than binding null.
    auto missing = query(*m_db, QStringLiteral("SELECT * FROM \"Dept\" WHERE \"ID\" = :id"));
    EXPECT_EQ(errorCode([&] { missing->open(); }), engine::SqlError);
}

TEST_F(QueryTest, ResultFieldsTakeTheirTypesFromTheTable)
{
    auto q = query(*m_db, QStringLiteral("SELECT d.\"ID\", d.\"Dormant\" AS \"Asleep\", count(*) AS n, 'x' AS t "
                                         "FROM \"Dept\" d WHERE d.\"ID\" = :id GROUP BY d.\"ID\""));
    q->setParam(QStringLiteral("id"), QStringLiteral("B"));
    q->open();
    ASSERT_EQ(q->fieldCount(), 4);
    // Lookup by name ignores case, and the alias keeps the Boolean type of "Dormant".
    EXPECT_EQ(q->fieldByName(QStringLiteral("asleep")).type(), engine::FieldType::Boolean);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Asleep")).value(), QVariant(true));
    // 12 is the declared length of the ID column, not the length of "B".
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID")).size(), 12);
    EXPECT_EQ(q->fieldByName(QStringLiteral("n")).asInteger(), 1);
    EXPECT_EQ(q->fieldByName(QStringLiteral("t")).asString(), QStringLiteral("x"));
    EXPECT_EQ(errorCode([&] { q->edit(); }), engine::InvalidState) << "a query is read-only unless live";
}

TEST_F(QueryTest, AnOpenQueryHoldsNoReadLock)
{
    auto q = query(*m_db, QStringLiteral("SELECT * FROM \"Dept\" ORDER BY \"ID\""));
    q->open();
    q->next();
    auto other = openDatabase();
    // With a zero busy timeout the commit fails at once if q still holds a lock; it must not wait.
    other->setBusyTimeout(0);  // a held read lock would fail the commit at once
    auto d = table(*other, QStringLiteral("Dept"));
    EXPECT_NO_THROW(addListRow(*d, QStringLiteral("D"), QStringLiteral("Drilling")));
    EXPECT_EQ(q->rowCount(), 3) << "rows already read stay as they were";
}

TEST_F(QueryTest, LiveQueryWritesBackAndChecksForChangesByOthers)
{
    auto q = query(*m_db,
                   QStringLiteral("SELECT \"ID\", \"Description\", \"Note\" FROM \"Dept\" WHERE NOT \"Dormant\" "
                                  "ORDER BY \"ID\""),
                   true);
    // Only A and C are not dormant, so the edit that follows applies to A, the first row.
    q->open();
    ASSERT_EQ(q->rowCount(), 2);
    q->edit();
    q->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("edited"));
    q->post();
    auto d = table(*m_db, QStringLiteral("Dept"));
    ASSERT_TRUE(d->locate(QStringLiteral("ID"), {QStringLiteral("A")}));
    EXPECT_EQ(d->fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("edited"));

    // Changed elsewhere since the query read it: refused.
    d->edit();
    d->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("other"));
    d->post();
    // q still holds A's Note as "edited", but d has since written "other", so the post is refused;
    // cancel drops the pending change.
    q->edit();
    q->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("late"));
    EXPECT_EQ(errorCode([&] { q->post(); }), engine::RecordChanged);
    q->cancel();

    q->append();
    q->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("n1"));
    q->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("new"));
    q->post();
    // After the post the field shows the stored, upper-case form.
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("N1"));
    EXPECT_EQ(q->rowCount(), 3);
    d->refresh();
    EXPECT_TRUE(d->locate(QStringLiteral("ID"), {QStringLiteral("N1")}));

    ASSERT_TRUE(q->locate(QStringLiteral("ID"), {QStringLiteral("C")}));
    q->deleteRecord();
    EXPECT_EQ(q->rowCount(), 2);
    EXPECT_FALSE(d->locate(QStringLiteral("ID"), {QStringLiteral("C")}));

    // With no ID selected the result has no way to find its rows again, so a live open is refused.
    auto withoutKey = query(*m_db, QStringLiteral("SELECT \"Description\" FROM \"Dept\""), true);
    EXPECT_EQ(errorCode([&] { withoutKey->open(); }), engine::InvalidState);
}

TEST_F(QueryTest, ExecSqlRunsWithBoundValues)
{
    auto q = query(*m_db, QStringLiteral("DELETE FROM \"Dept\" WHERE \"Dormant\" = :flag"));
    q->setParam(QStringLiteral("flag"), true);
    // B is the only dormant row, so one row is deleted; A and C remain, and the update below skips
    // A and changes C alone.
    EXPECT_EQ(q->execSql(), 1);
    EXPECT_EQ(m_db->execute(QStringLiteral("UPDATE \"Dept\" SET \"Note\" = :n WHERE \"ID\" <> :id"),
                            {{QStringLiteral("n"), QStringLiteral("x")}, {QStringLiteral("id"), QStringLiteral("A")}}),
              1);
}

TEST_F(QueryTest, NullsOfEveryFormAreBoundAsNull)
{
    // An empty text and a typed null (a number with no value) are stored as no value,
    // never as "" or 0.
    for (const QVariant& none : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("")),
                                 QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<qint64>())}) {
        m_db->execute(QStringLiteral("UPDATE \"Dept\" SET \"Note\" = :n WHERE \"ID\" = 'A'"),
                      {{QStringLiteral("n"), none}});
        auto q = query(*m_db, QStringLiteral("SELECT count(*) AS n FROM \"Dept\" WHERE \"ID\" = 'A' AND \"Note\" IS NULL"));
        q->open();
        EXPECT_EQ(q->fieldByName(QStringLiteral("n")).asInteger(), 1) << none.typeName();
    }
}

// Names come out in the order they appear, without their quotes or brackets. A FROM inside a
// string literal or after "--" on the same line is not taken as a table.
TEST(SqlText, TablesNamedInStatements)
{
    struct Case {
        const char* sql;
        QStringList tables;
    };
    const Case cases[] = {
        {"SELECT * FROM \"Trx\" t JOIN EMPL e ON e.\"Employee ID\" = t.\"Employee ID\"", {"Trx", "EMPL"}},
        {"select a from Trx, \"TrxHist\" h where x in (select y from Loc)", {"Trx", "TrxHist", "Loc"}},
        {"DELETE FROM \"TrxLog\" WHERE \"Time\" < :t", {"TrxLog"}},
        {"INSERT INTO TrxHist SELECT * FROM Trx", {"TrxHist", "Trx"}},
        {"UPDATE [Dept] SET \"From\" = 'from x'", {"Dept"}},
        {"SELECT 'FROM Memo' -- FROM Job\n FROM \"Wc\"", {"Wc"}},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::tablesNamedIn(QString::fromLatin1(c.sql)), c.tables) << c.sql;
}

}  // namespace

namespace {

// A held result navigated every way, over results of every small size; what each
// step gives is checked against the plain list of the rows in their order.
class HeldResultTest : public QueryTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // The parameter picks a prefix of A..E. For example, 2 gives A, B and binds :last to "B".
        // For 0, "0" is bound, which sorts before "A", so the result is empty.
        QueryTest::SetUp();
        // The fixture holds A, B, C; the parameter says how many rows the result has.
        auto d = table(*m_db, QStringLiteral("Dept"));
        for (const char* id : {"D", "E"}) addListRow(*d, QLatin1String(id), QStringLiteral("More"));
        for (int i = 0; i < 5; ++i) m_all << QString(QChar('A' + i));
        m_expected = m_all.mid(0, GetParam());
        m_query = query(*m_db,
                        QStringLiteral("SELECT \"ID\", \"Description\", \"Note\" FROM \"Dept\" WHERE \"ID\" <= :last "
                                       "ORDER BY \"ID\""),
                        true);
        m_query->setParam(QStringLiteral("last"), GetParam() == 0 ? QStringLiteral("0") : m_expected.last());
        m_query->open();
    }

    // Empty when there is no current row, which matches m_expected.value() past the end, so the
    // same checks hold for an empty result.
    QString id() const { return m_query->hasCurrentRow() ? m_query->fieldByName(QStringLiteral("ID")).asString() : QString(); }

    QStringList m_all;
    QStringList m_expected;
    std::unique_ptr<engine::Query> m_query;
};

TEST_P(HeldResultTest, WalksMovesAndLocatesAsTheRowsStand)
{
    engine::Query& q = *m_query;
    const int n = int(m_expected.size());
    ASSERT_EQ(q.rowCount(), n);
    EXPECT_EQ(q.isEmpty(), n == 0);
    EXPECT_EQ(column(q, QStringLiteral("ID")), m_expected);
    QStringList backwards = m_expected;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(columnBackwards(q, QStringLiteral("ID")), backwards);

    // Prior after next comes back; past either end the row stays and eof/bof say so.
    q.first();
    q.next();
    q.prior();
    EXPECT_EQ(id(), m_expected.value(0));
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(id(), m_expected.value(0));
    q.last();
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(id(), m_expected.value(n - 1));

    // moveBy reports the rows it actually moved.
    q.first();
    // From the first row, 2 is clamped to the rows available: 0 for n=0 or 1, 1 for n=2, 2 for
    // n=5. The position is -1 when there is no row.
    EXPECT_EQ(q.moveBy(2), std::max(0, std::min(2, n - 1)));
    EXPECT_EQ(q.currentPosition(), n == 0 ? -1 : std::min(2, n - 1));
    // The move back stops at the first row, so it undoes exactly what the forward move did.
    EXPECT_EQ(q.moveBy(-10), n == 0 ? 0 : -std::min(2, n - 1));
    EXPECT_EQ(id(), m_expected.value(0));

    // Locate finds exactly the rows the result holds.
    for (const QString& wanted : m_all) {
        EXPECT_EQ(q.locate(QStringLiteral("ID"), {wanted}), m_expected.contains(wanted)) << wanted.toStdString();
        if (m_expected.contains(wanted)) {
            EXPECT_EQ(q.currentPosition(), m_expected.indexOf(wanted));
        }
    }
    // Only D and E have the description "More", so "mo" is found, with both flags set, just when D
    // is in the result, which is n >= 4.
    EXPECT_EQ(q.locate(QStringLiteral("Description"), {QStringLiteral("mo")}, {true, true}), n >= 4);
}

TEST_P(HeldResultTest, LiveEditsKeepTheOrderAndTheNeighbours)
{
    engine::Query& q = *m_query;
    const int n = int(m_expected.size());
    // A row appended after the current one stands right after it.
    q.first();
    q.append();
    q.fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("N"));
    q.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("New"));
    q.post();
    QStringList expected = m_expected;
    // The new row lands just after the current first row; for n=2 that gives A, N, B. An empty
    // result puts it at 0.
    expected.insert(n == 0 ? 0 : 1, QStringLiteral("N"));
    EXPECT_EQ(column(q, QStringLiteral("ID")), expected);

    // An edit stays where it is; a deleted row's neighbour becomes current.
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), {QStringLiteral("N")}));
    q.edit();
    q.fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("changed"));
    q.post();
    EXPECT_EQ(q.currentPosition(), expected.indexOf(QStringLiteral("N")));
    q.deleteRecord();
    // N stood at position 1. The row after it is m_expected[1] when n >= 2. For n=1 N was last, so
    // A, the row before it, becomes current.
    const QString neighbour = n >= 2 ? m_expected[1] : n == 1 ? m_expected[0] : QString();
    EXPECT_EQ(id(), neighbour) << "the row after it, else the one before";
    EXPECT_EQ(column(q, QStringLiteral("ID")), m_expected);
    q.refresh();
    EXPECT_EQ(q.rowCount(), n);
}

// The sizes 0, 1, 2 and 5 cover an empty result, a single row, both ends meeting, and the whole
// table.
INSTANTIATE_TEST_SUITE_P(Sizes, HeldResultTest, ::testing::Values(0, 1, 2, 5),
                         [](const auto& info) { return QStringLiteral("Rows%1").arg(info.param).toStdString(); });

}  // namespace
