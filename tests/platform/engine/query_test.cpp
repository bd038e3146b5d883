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
        addListRow(*d, QStringLiteral("B"), QStringLiteral("Description"), true);
        addListRow(*d, QStringLiteral("C"), QStringLiteral("Cutting"));
    }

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
    q->setParam(QStringLiteral("text"), QStringLiteral("Description"));
    q->open();
    EXPECT_TRUE(q->isEmpty());
    q->close();
    q->setParam(QStringLiteral(":text"), QStringLiteral("DESCRIPTION"));
    q->open();
    EXPECT_EQ(column(*q, QStringLiteral("ID")), QStringList({"B"}));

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
    EXPECT_EQ(q->fieldByName(QStringLiteral("asleep")).type(), engine::FieldType::Boolean);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Asleep")).value(), QVariant(true));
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
    q->edit();
    q->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("late"));
    EXPECT_EQ(errorCode([&] { q->post(); }), engine::RecordChanged);
    q->cancel();

    q->append();
    q->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("n1"));
    q->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("new"));
    q->post();
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("N1"));
    EXPECT_EQ(q->rowCount(), 3);
    d->refresh();
    EXPECT_TRUE(d->locate(QStringLiteral("ID"), {QStringLiteral("N1")}));

    ASSERT_TRUE(q->locate(QStringLiteral("ID"), {QStringLiteral("C")}));
    q->deleteRecord();
    EXPECT_EQ(q->rowCount(), 2);
    EXPECT_FALSE(d->locate(QStringLiteral("ID"), {QStringLiteral("C")}));

    auto withoutKey = query(*m_db, QStringLiteral("SELECT \"Description\" FROM \"Dept\""), true);
    EXPECT_EQ(errorCode([&] { withoutKey->open(); }), engine::InvalidState);
}

TEST_F(QueryTest, ExecSqlRunsWithBoundValues)
{
    auto q = query(*m_db, QStringLiteral("DELETE FROM \"Dept\" WHERE \"Dormant\" = :flag"));
    q->setParam(QStringLiteral("flag"), true);
    EXPECT_EQ(q->execSql(), 1);
    EXPECT_EQ(m_db->execute(QStringLiteral("UPDATE \"Dept\" SET \"Note\" = :n WHERE \"ID\" <> :id"),
                            {{QStringLiteral("n"), QStringLiteral("x")}, {QStringLiteral("id"), QStringLiteral("A")}}),
              1);
}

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
