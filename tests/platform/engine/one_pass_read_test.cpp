/*
 * Tests the engine's one-pass reads, readAll filling a ResultStore and readEach handing each
 * ResultRow to a callback, against what an engine::Query gives for the same SQL. Each test runs
 * twice through the fixture: once with a direct read limit of 60000 and once with 0. SetUp puts
 * three rows in Punch before every test. Several tests point TMPDIR at a temporary folder to see
 * which copies a read leaves there, and restore it at the end. A last test checks ResultStore on
 * its own, with rows appended, inserted, replaced and removed across its chunks.
 */
#include <sqlcipher/sqlite3.h>

#include <QDirIterator>
#include <QFile>

#include "engine_fixture.h"
#include "platform/engine/one_pass_read.h"

using namespace enginetest;

namespace {

// Every read twice: straight from the folder's files, and on a snapshot of the tables
// (what a read that runs longer than the direct read limit gets).
class OnePassReadTest : public EngineTest, public ::testing::WithParamInterface<int> {
protected:
    // GetParam is the direct read limit: 60000 reads straight from the files, 0 sends every read
    // to a snapshot. The tests below count on these rows: E2 is the first at or after 45000.5, is
    // closed and has a null memo.
    void SetUp() override
    {
        EngineTest::SetUp();
        m_db->setDirectReadLimit(GetParam());
        auto p = table(*m_db, QStringLiteral("Punch"));
        addPunch(*p, QStringLiteral("E1"), 45000.25, true, QStringLiteral("first"));
        addPunch(*p, QStringLiteral("E2"), 45000.5, false);
        addPunch(*p, QStringLiteral("E3"), 45001.0, true, QStringLiteral("third"));
    }

    static const QString kSql;
};

// Every row `sql` reads, its columns' texts joined by '|'.
QStringList rowsAsText(engine::Database& db, const QString& sql)
{
    // Returning true asks readEach for the next row; a callback returning false ends the read, as
    // CallbackSeesEveryRowAndMayStop shows.
    QStringList all;
    engine::readEach(db, sql, {}, [&](const engine::ResultRow& row) {
        QStringList columns;
        for (int c = 0; c < row.columnCount(); ++c) columns << row.text(c);
        all << columns.join(u'|');
        return true;
    });
    return all;
}

// Rows are ordered by In Time so row indexes line up across readAll, readEach and a Query. With
// :from at 45000.5 only E2 and E3 remain. Len has no table column behind it.
const QString OnePassReadTest::kSql =
    QStringLiteral("SELECT \"Employee ID\", \"In Time\", \"Open\", \"Memo\", \"Tiebreaker\", "
                   "length(\"Employee ID\") AS \"Len\" FROM \"Punch\" WHERE \"In Time\" >= :from ORDER BY \"In Time\"");

TEST_P(OnePassReadTest, StoreGivesWhatAQueryGives)
{
    const QVariantMap params{{QStringLiteral("from"), 45000.5}};
    const engine::ResultStore store = engine::readAll(*m_db, kSql, params);

    engine::Query q(*m_db);
    q.setSql(kSql);
    q.setParam(QStringLiteral("from"), 45000.5);
    q.open();
    // Counts must match before indexing, or the loop below could read past the store's rows or
    // columns.
    ASSERT_EQ(store.rowCount(), q.rowCount());
    ASSERT_EQ(store.columnCount(), q.fieldCount());
    int row = 0;
    for (q.first(); !q.eof(); q.next(), ++row)
        for (int c = 0; c < q.fieldCount(); ++c) {
            EXPECT_EQ(store.value(row, c), q.field(c).value()) << row << ' ' << c;
            EXPECT_EQ(store.columns().def(c).type, q.field(c).type()) << c;
        }
    // Names match regardless of case: 'employee id' and 'OPEN' both find their columns. Row 1 is
    // E3, which is open.
    EXPECT_EQ(store.value(0, QStringLiteral("employee id")), QVariant(QStringLiteral("E2")));
    EXPECT_EQ(store.value(1, QStringLiteral("OPEN")), QVariant(true));
    EXPECT_TRUE(store.isNull(0, store.columnIndex(QStringLiteral("Memo"))));
    EXPECT_EQ(store.columnIndex(QStringLiteral("nothing")), -1);
    // An unknown name gives -1 from columnIndex but throws FieldNotFound from value.
    EXPECT_EQ(errorCode([&] { store.value(0, QStringLiteral("nothing")); }), engine::FieldNotFound);
    // Without params the :from placeholder has no value, and readAll throws SqlError rather than
    // reading.
    EXPECT_EQ(errorCode([&] { engine::readAll(*m_db, kSql); }), engine::SqlError) << "a parameter without value";
}

TEST_P(OnePassReadTest, AWalkAndACallbackGiveEveryValueAsTheStoreGivesIt)
{
    // Texts longer, shorter and as long as the row before, not ASCII, empty and NULL,
    // beside every number type: a walk writes each row over the one before.
    auto p = table(*m_db, QStringLiteral("Punch"));
    // Eight E9 rows follow the three from SetUp, so row 3 is the first of them, the one with the
    // longest memo, and it is kept below.
    for (const char* memo : {"a much longer memo", "ab", "Zo\xc3\xab", "xy", "", "same", "also", "\xe2\x82\xac" "5"})
        addPunch(*p, QStringLiteral("E9"), 45002.0, false, QString::fromUtf8(memo));
    // Copy is a text built from Memo and Blank an empty literal, so texts come from a table column
    // and from expressions alike.
    const QString sql = QStringLiteral("SELECT *, \"Memo\" || '' AS \"Copy\", '' AS \"Blank\" FROM \"Punch\" "
                                       "ORDER BY \"Tiebreaker\"");
    const engine::ResultStore store = engine::readAll(*m_db, sql);
    engine::Query q(*m_db);
    q.setSql(sql);
    q.open();
    ASSERT_EQ(q.rowCount(), store.rowCount());
    const int memo = store.columnIndex(QStringLiteral("Memo"));
    QString keptText;
    QVector<QVariant> keptRow;
    int row = 0;
    for (q.first(); !q.eof(); q.next(), ++row) {
        for (int c = 0; c < q.fieldCount(); ++c) {
            const engine::Field& f = q.field(c);
            const QVariant expected = store.value(row, c);
            SCOPED_TRACE(QStringLiteral("row %1, %2").arg(row).arg(f.name()).toStdString());
            EXPECT_EQ(f.value(), expected);
            EXPECT_EQ(f.value().typeId(), expected.typeId());
            EXPECT_EQ(f.isNull(), engine::isNullValue(expected));
            // A Boolean field's asString gives True or False, where QVariant::toString of a bool
            // gives lowercase; all other fields are compared with toString.
            const bool flag = f.type() == engine::FieldType::Boolean && !f.isNull();
            EXPECT_EQ(f.asString(), flag ? QString(expected.toBool() ? "True" : "False") : expected.toString());
            EXPECT_EQ(f.asFloat(), expected.toDouble());
            EXPECT_EQ(f.asInteger(), expected.toLongLong());
            EXPECT_EQ(f.asBoolean(), expected.toBool());
        }
        // Row 3 is kept both as a string and as a whole row, so the end of the test can check that
        // the shorter rows read after it left both unchanged.
        if (row == 3) {
            keptText = q.field(memo).asString();
            keptRow = q.currentValues();
        }
    }
    EXPECT_EQ(row, store.rowCount());
    row = 0;
    // readEach must hand the same values in the same order as readAll, with text equal to the
    // stored value's toString.
    engine::readEach(*m_db, sql, {}, [&](const engine::ResultRow& r) {
        for (int c = 0; c < r.columnCount(); ++c) {
            EXPECT_EQ(r.value(c), store.value(row, c)) << row << ' ' << c;
            EXPECT_EQ(r.text(c), store.value(row, c).toString()) << row << ' ' << c;
        }
        ++row;
        return true;
    });
    // What a caller kept of an earlier row stays as it was read.
    EXPECT_EQ(keptText, QStringLiteral("a much longer memo"));
    for (int c = 0; c < keptRow.size(); ++c) EXPECT_EQ(keptRow[c], store.value(3, c)) << c;
}

TEST_P(OnePassReadTest, CallbackSeesEveryRowAndMayStop)
{
    QStringList ids;
    QList<double> times;
    // A :from of 0 keeps all three rows; handed is the number of rows passed to the callback.
    const qint64 handed = engine::readEach(*m_db, kSql, {{QStringLiteral("from"), 0}}, [&](const engine::ResultRow& row) {
        ids << row.value(QStringLiteral("EMPLOYEE ID")).toString();
        times << row.number(row.columnIndex(QStringLiteral("In Time")));
        EXPECT_EQ(row.value(QStringLiteral("Open")).typeId(), QMetaType::Bool);
        return true;
    });
    EXPECT_EQ(handed, 3);
    EXPECT_EQ(ids, QStringList({"E1", "E2", "E3"}));
    EXPECT_EQ(times, QList<double>({45000.25, 45000.5, 45001.0}));

    // A callback returning false on the first row ends the read there, so the count is 1, not 3.
    const qint64 stopped = engine::readEach(*m_db, kSql, {{QStringLiteral("from"), 0}},
                                            [](const engine::ResultRow&) { return false; });
    EXPECT_EQ(stopped, 1);
}

TEST_P(OnePassReadTest, NoLockIsLeftWhenItReturns)
{
    engine::ResultStore store;
    engine::readEach(*m_db, kSql, {{QStringLiteral("from"), 0}}, [&](const engine::ResultRow&) { return true; });
    // Both kinds of read run before the checks, so a lock left by either would show.
    store = engine::readAll(*m_db, kSql, {{QStringLiteral("from"), 0}});
    // Punch must no longer be attached to m_db once the read is over.
    EXPECT_FALSE(m_db->isAttached(QStringLiteral("Punch"))) << "the table goes with the read";
    // With a busy timeout of 0, a second connection would fail at once on a lock still held, so
    // the insert passing shows none is.
    auto other = openDatabase();
    other->setBusyTimeout(0);
    auto p = table(*other, QStringLiteral("Punch"));
    EXPECT_NO_THROW(addPunch(*p, QStringLiteral("E4"), 45002.0));
    // store was filled before E4 was added, so it keeps three rows.
    EXPECT_EQ(store.rowCount(), 3);
}

// A read that runs past its time on the folder's files is stopped and read again on
// a private copy: the same rows, each once, and no lock left behind.
TEST_P(OnePassReadTest, AReadPastItsTimeIsReadAgainOnACopyWithTheSameRows)
{
    // n's 400000 rows crossed with three punches make the read long enough to overrun a limit of
    // 1. Each Employee ID counts 400000, so a row read twice after the retry would give a larger
    // count.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
        "SELECT p.\"Employee ID\", count(*) AS c FROM \"Punch\" p, n GROUP BY p.\"Employee ID\" ORDER BY 1");
    // The limit of 60000 gives the reference result, read straight from the files.
    m_db->setDirectReadLimit(60000);
    const engine::ResultStore direct = engine::readAll(*m_db, sql);

    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Copies are made under TMPDIR, so pointing it at temp lets the test find them by their
    // qc-tables- prefix.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    m_db->setDirectReadLimit(1);
    const engine::ResultStore again = engine::readAll(*m_db, sql);
    QStringList handed;
    engine::readEach(*m_db, sql, {}, [&](const engine::ResultRow& row) {
        handed << row.text(0) + u'=' + QString::number(row.number(1));
        return true;
    });
    const QStringList copies = QDir(temp.path()).entryList({QStringLiteral("qc-tables-*")}, QDir::Dirs);
    // TMPDIR is restored before the assertions, so a failing ASSERT cannot leave it pointing at
    // temp.
    if (oldTemp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTemp);

    EXPECT_FALSE(copies.isEmpty()) << "the read ran out of its time and took a copy";
    ASSERT_EQ(direct.rowCount(), 3);
    ASSERT_EQ(again.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(again.value(r, 0), direct.value(r, 0)) << r;
        EXPECT_EQ(again.value(r, 1), QVariant(400000)) << r;
    }
    EXPECT_EQ(handed, QStringList({"E1=400000", "E2=400000", "E3=400000"}));
    auto other = openDatabase();
    other->setBusyTimeout(0);
    auto p = table(*other, QStringLiteral("Punch"));
    EXPECT_NO_THROW(addPunch(*p, QStringLiteral("E4"), 45002.0)) << "no lock is left";
}

// The copy kept from one read is brought up to date by the next: the table grows
// across many pages, one row changes in place, most rows go and the file shrinks.
// Every read gives what the folder's files give at that moment.
TEST_P(OnePassReadTest, ACopyKeptFromAnEarlierReadFollowsEveryChangeOfItsTable)
{
    const QString sql = QStringLiteral("SELECT \"Employee ID\", \"In Time\", \"Tiebreaker\", \"Memo\" FROM \"Punch\" "
                                       "ORDER BY \"Tiebreaker\"");
    // writer reads directly with a limit of 60000, so its rows are what the files hold at each
    // step; m_db reads under the test's parameter and may keep a copy between reads.
    auto writer = openDatabase();
    writer->setDirectReadLimit(60000);
    // punch supplies the alias the VACUUM statement names.
    const engine::TableHandle punch = writer->acquireTable(QStringLiteral("Punch"), false);
    const auto rows = [&](engine::Database& db) {
        QStringList all;
        engine::readEach(db, sql, {}, [&](const engine::ResultRow& row) {
            all << row.text(0) + u'|' + QString::number(row.number(1), 'f', 6) + u'|' +
                       QString::number(row.integer(2)) + u'|' + row.text(3);
            return true;
        });
        return all;
    };
    // The insert adds Tiebreakers 101 to 6100 and the update hits 3100. The delete keeps the three
    // first rows and 101 to 200, 103 rows in all, and VACUUM then shrinks the file.
    const QStringList changes = {
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                       "INSERT INTO \"Punch\" (\"Employee ID\", \"In Time\", \"Tiebreaker\", \"Open\", \"Memo\") "
                       "SELECT 'B' || i, 46000 + i, 100 + i, 0, 'MEMO ' || i FROM n"),
        QStringLiteral("UPDATE \"Punch\" SET \"Memo\" = 'CHANGED' WHERE \"Tiebreaker\" = 3100"),
        QStringLiteral("DELETE FROM \"Punch\" WHERE \"Tiebreaker\" > 200"),
        QStringLiteral("VACUUM \"%1\"").arg(punch->alias()),  // outside a transaction: through SQLite itself
    };
    ASSERT_TRUE(rows(*m_db) == rows(*writer));
    for (const auto& change : changes) {
        // VACUUM goes through sqlite3_exec on writer's handle, so its return code is checked
        // directly.
        if (change.startsWith(QStringLiteral("VACUUM")))
            ASSERT_EQ(sqlite3_exec(writer->handle(), change.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        else
            writer->execute(change);
        // expected is read after each change and before m_db reads, so both reads see the same
        // state of the table.
        const QStringList expected = rows(*writer);
        const QStringList read = rows(*m_db);
        EXPECT_TRUE(read == expected) << change.toStdString() << ": " << read.size() << " rows read, "
                                      << expected.size() << " in the table";
    }
    EXPECT_EQ(rows(*m_db).size(), 103);
}

// The copy is known by what was written to it, not read back: one cut short or
// removed behind the reader's back between two reads is made whole again, so the
// next read still gives what the folder's files give.
TEST_P(OnePassReadTest, ACopyCutShortOrRemovedBetweenReadsIsMadeWholeAgain)
{
    // With a limit of 60000 reads go straight to the files and leave no PUNCH.DAT under TMPDIR to
    // damage.
    if (GetParam() != 0) GTEST_SKIP() << "only a read on a snapshot keeps a copy";
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto rows = [](engine::Database& db) {
        return rowsAsText(db, QStringLiteral("SELECT \"Employee ID\", \"Memo\" FROM \"Punch\" ORDER BY \"Tiebreaker\""));
    };
    auto writer = openDatabase();
    writer->setDirectReadLimit(60000);
    // 3000 more rows make the copy large enough that cutting it in half removes part of the table.
    writer->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                   "INSERT INTO \"Punch\" (\"Employee ID\", \"In Time\", \"Tiebreaker\", \"Open\", "
                                   "\"Memo\") SELECT 'B' || i, 46000 + i, 100 + i, 0, 'MEMO ' || i FROM n"));
    // Finds the kept PUNCH.DAT anywhere under temp, or gives an empty string if the read kept
    // none.
    const auto copyOfPunch = [&] {
        QDirIterator files(temp.path(), {QStringLiteral("PUNCH.DAT")}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    };
    ASSERT_EQ(rows(*m_db), rows(*writer));
    const QString copy = copyOfPunch();
    ASSERT_FALSE(copy.isEmpty()) << "the read kept a copy";

    // Each damage is followed by an update, so the next read's rows differ from the last; a copy
    // read as it stood would fail the comparison.
    ASSERT_TRUE(QFile::resize(copy, QFileInfo(copy).size() / 2));
    writer->execute(QStringLiteral("UPDATE \"Punch\" SET \"Memo\" = 'CHANGED' WHERE \"Tiebreaker\" = 2000"));
    EXPECT_EQ(rows(*m_db), rows(*writer)) << "after the copy was cut short";

    ASSERT_TRUE(QFile::remove(copy));
    writer->execute(QStringLiteral("UPDATE \"Punch\" SET \"Memo\" = 'AGAIN' WHERE \"Tiebreaker\" = 2500"));
    EXPECT_EQ(rows(*m_db), rows(*writer)) << "after the copy was removed";
    // m_db is closed while TMPDIR still points at temp, so its copies go there and not to the
    // usual folder.
    m_db->close();
    if (oldTemp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTemp);
}

// A table file large enough to be compared in parts side by side under its lock: a
// change in its first, a middle and its last part each reaches the next read.
TEST_P(OnePassReadTest, ACopyComparedInPartsFollowsAChangeInEachPart)
{
    // Without a snapshot no copy is kept, so there would be nothing to compare in parts.
    if (GetParam() != 0) GTEST_SKIP() << "only a read on a snapshot keeps a copy";
    const auto rows = [](engine::Database& db) {
        return rowsAsText(db, QStringLiteral("SELECT \"Tiebreaker\", \"Memo\", \"Long Memo\" FROM \"Punch\" "
                                             "ORDER BY \"Tiebreaker\""));
    };
    auto writer = openDatabase();
    writer->setDirectReadLimit(60000);
    // About 25 MB, written in the order of the rows.
    writer->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000) "
                                   "INSERT INTO \"Punch\" (\"Employee ID\", \"In Time\", \"Tiebreaker\", \"Open\", "
                                   "\"Memo\", \"Long Memo\") SELECT 'B' || i, 46000 + i, 100 + i, 0, 'MEMO ' || i, "
                                   "hex(randomblob(500)) FROM n"));
    ASSERT_TRUE(rows(*m_db) == rows(*writer));
    // Tiebreakers run from 101 to 24100 in the order written: 101 is the first inserted row, 12100
    // the middle one, 24099 the one before the last.
    for (const int tiebreaker : {101, 12100, 24099}) {
        // The CHANGED prefix makes the value differ from before, so a read that missed that part
        // of the file would still give the old text.
        writer->execute(QStringLiteral("UPDATE \"Punch\" SET \"Long Memo\" = 'CHANGED ' || \"Long Memo\" "
                                       "WHERE \"Tiebreaker\" = %1")
                            .arg(tiebreaker));
        const QStringList expected = rows(*writer);
        EXPECT_TRUE(rows(*m_db) == expected) << "after row " << tiebreaker << " changed";
    }
}

TEST_P(OnePassReadTest, AnEncryptedTableIsReadBesideAPlainOneAndNeverLandsOnDiskInClear)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    {
        // secret goes out of scope at the end of the block, before the join reads Secret.
        auto secret = table(*m_db, QStringLiteral("Secret"));
        addListRow(*secret, QStringLiteral("E1"), QStringLiteral("Zebediah Quill"));
        addListRow(*secret, QStringLiteral("E3"), QStringLiteral("Ottoline Marsh"));
    }
    const QString sql = QStringLiteral("SELECT p.\"Employee ID\", s.\"Description\", p.\"Memo\" FROM \"Punch\" p "
                                       "JOIN \"Secret\" s ON s.\"ID\" = p.\"Employee ID\" ORDER BY p.\"In Time\"");
    const engine::ResultStore store = engine::readAll(*m_db, sql);
    QStringList rows;
    for (int row = 0; row < store.rowCount(); ++row)
        rows << store.text(row, 0) + '/' + store.text(row, 1) + '/' + store.text(row, 2);
    // Only E1 and E3 have a Secret row, so E2 drops out of the join; the descriptions come back in
    // capitals.
    EXPECT_EQ(rows, QStringList({"E1/ZEBEDIAH QUILL/first", "E3/OTTOLINE MARSH/third"}));

    // Whatever was copied went to the temporary folder: the punches' memo may be
    // there, the employees' names not.
    QByteArray written;
    // Every file under temp, hidden ones included, goes into one buffer, so a name in any copy
    // would show.
    QDirIterator files(temp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) written += file.readAll();
    }
    // Only a read on a snapshot copies the plain table, so 'third' is expected only with a
    // parameter of 0.
    if (GetParam() == 0) {
        EXPECT_TRUE(written.contains("third")) << "the plain table was copied";
    }
    // The names are searched in the capitalised form the read returned them in.
    EXPECT_FALSE(written.contains("ZEBEDIAH"));
    EXPECT_FALSE(written.contains("OTTOLINE"));
    m_db->close();
    if (oldTemp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTemp);
    // Closing m_db must remove every copy, so temp is empty before it is deleted.
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the copies go when the connection closes";
}

TEST_P(OnePassReadTest, AReadWhoseCopyCannotBeMadeRunsOnTheFolderInstead)
{
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/proc/self");  // a folder nobody can make anything in
    QStringList ids;
    engine::readEach(*m_db, kSql, {{QStringLiteral("from"), 0}}, [&](const engine::ResultRow& row) {
        ids << row.text(0);
        return true;
    });
    // Both kinds of read run while TMPDIR cannot be written, and TMPDIR is restored before the
    // checks.
    const engine::ResultStore store = engine::readAll(*m_db, kSql, {{QStringLiteral("from"), 0}});
    if (oldTemp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTemp);
    EXPECT_EQ(ids, QStringList({"E1", "E2", "E3"}));
    EXPECT_EQ(store.rowCount(), 3);

    // A table named by its schema is not copied: such a read runs on the files too.
    auto punch = table(*m_db, QStringLiteral("Punch"));
    // Punch is held open through punch while this schema-qualified query runs.
    const QString qualified = QStringLiteral("SELECT count(*) FROM \"Punch\".\"Punch\"");
    // integer(0, 0) is the count in the first row and column.
    EXPECT_EQ(engine::readAll(*m_db, qualified).integer(0, 0), 3);
    qint64 counted = 0;
    engine::readEach(*m_db, qualified, {}, [&](const engine::ResultRow& row) {
        counted = row.integer(0);
        return true;
    });
    EXPECT_EQ(counted, 3);
}

// The name lambda turns 60000 into Direct and 0 into OnSnapshot.
INSTANTIATE_TEST_SUITE_P(Reads, OnePassReadTest, ::testing::Values(60000, 0),
                         [](const auto& info) { return info.param ? "Direct" : "OnSnapshot"; });

}  // namespace

namespace {

// Rows of every size across the store's chunks, filled and changed, read back as written.
TEST(ResultStoreTest, RowsAcrossChunksReadBackAsWritten)
{
    engine::ResultStore store;
    engine::ResultColumns columns;
    columns.add(enginetest::fieldDef(QStringLiteral("N"), engine::FieldType::Integer), true);
    columns.add(enginetest::fieldDef(QStringLiteral("Text"), engine::FieldType::Memo), true);
    columns.add(enginetest::fieldDef(QStringLiteral("X"), engine::FieldType::Float), true);
    store.setColumns(columns);
    // rowOf(i) gives every 97th row a text of 3 << 19 = 1572864 characters and the others a short
    // non-ASCII one. N is i shifted left 40 bits, negated for odd i, and X is null whenever i is a
    // multiple of 5.
    auto rowOf = [](int i) {
        const QString text = i % 97 == 0 ? QString(3 << 19, QChar('a' + i % 26)) : QStringLiteral("row %1 é").arg(i);
        return QVector<QVariant>{qint64(i) * (i % 2 ? -1 : 1) << 40, text, i % 5 ? QVariant(i / 3.0) : QVariant()};
    };
    constexpr int kRows = 3000;
    // Long and short rows mixed over 3000 appends spread across the store's chunks, and squeeze
    // follows before the changes.
    for (int i = 0; i < kRows; ++i) store.appendRow(rowOf(i));
    store.squeeze();
    // Insert at 1, replace index 3000 (old row 2999) and remove index 0 leave rowOf(-7) first,
    // rowOf(1) to rowOf(2998) at their own indexes, and rowOf(3001) last.
    store.insertRow(1, rowOf(-7));
    store.replaceRow(kRows, rowOf(kRows + 1));
    store.removeRow(0);
    ASSERT_EQ(store.rowCount(), kRows);
    EXPECT_EQ(store.storedRow(0), rowOf(-7));
    for (int i = 1; i < kRows - 1; ++i) ASSERT_EQ(store.storedRow(i), rowOf(i)) << i;
    EXPECT_EQ(store.storedRow(kRows - 1), rowOf(kRows + 1));
    // Row 5 is rowOf(5), and 5 % 5 == 0 makes its X null.
    EXPECT_TRUE(store.isNull(5, 2));
    // Row 2 is rowOf(2); the lowercase name finds the Text column.
    EXPECT_EQ(store.value(2, QStringLiteral("text")), QVariant(QStringLiteral("row 2 é")));
}

}  // namespace
