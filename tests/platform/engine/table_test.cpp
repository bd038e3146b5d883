/*
 * Exercises engine::Table and engine::Query on the fixture's tables. The checks cover how texts
 * are upper-cased, cut and checked as keys, and how booleans keep NULL apart from false. They
 * cover how walks, moveBy, locate and filters follow an index both ways, and how posts are
 * checked, guarded against other connections, grouped in transactions and signalled to controls.
 * Opening and writing must report missing, encrypted, locked, unwritable, full or tampered
 * storage. Most tests open tables through table() on m_db; a second connection comes from
 * openDatabase(). Storage faults are staged with a read-only folder, a small tmpfs mount and a
 * named pipe.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_fixture.h"
#include "support/read_only_folder.h"
#include "platform/engine/day_count.h"

using namespace enginetest;
using engine::DataSet;
using engine::EngineError;

namespace {

class TableTest : public EngineTest {};

using qctest::ReadOnlyFolder;

TEST_F(TableTest, FieldsCutUpperCaseAndKeepNullApartFromFalse)
{
    auto t = table(*m_db, QStringLiteral("Dept"));
    t->append();
    EXPECT_TRUE(t->fieldByName(QStringLiteral("Can Override")).asBoolean()) << "default applied at append";
    // Sixteen characters go into ID, which is stored upper-cased and cut to twelve, as the read
    // below shows.
    t->fieldByName(QStringLiteral("id")).setValue(QStringLiteral("shop-floor-12345"));
    t->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Shop floor"));
    t->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("Mixed case text"));
    t->post();

    t->first();
    EXPECT_EQ(t->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("SHOP-FLOOR-1"));
    EXPECT_EQ(t->fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("SHOP FLOOR"));
    // Note is ten wide and not upper-cased, so the fifteen characters typed keep their first ten.
    EXPECT_EQ(t->fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("Mixed case")) << "cut, case kept";
    EXPECT_TRUE(t->fieldByName(QStringLiteral("Dormant")).isNull()) << "an unset flag is NULL, not false";
    // asBoolean reads NULL as false, so only isNull tells an unset flag from a false one.
    EXPECT_FALSE(t->fieldByName(QStringLiteral("Dormant")).asBoolean());

    t->edit();
    t->fieldByName(QStringLiteral("Dormant")).setValue(false);
    t->post();
    EXPECT_FALSE(t->fieldByName(QStringLiteral("Dormant")).isNull());
    // After an explicit false, the field holds a real boolean value rather than NULL.
    EXPECT_EQ(t->fieldByName(QStringLiteral("Dormant")).value(), QVariant(false));
}

// Texts as stored: upper-cased without changing their length, then cut to the
// field's width where one character ends; key fields lose the blanks around them
// and refuse control characters, so that no two keys merely look alike.
TEST_F(TableTest, TextsKeepTheirLengthWhenUpperCasedAndAreCutAtACharacter)
{
    const QString grin = QString::fromUcs4(U"\U0001F600");  // one character, two UTF-16 units
    struct Case {
        const char* name;
        const char* field;  // ID: key, 12 wide, upper case; Description: 35, upper case; Note: 10
        QString typed;
        QString stored;
    };
    // Worked cut: "abcdefghi" plus the emoji is eleven UTF-16 units in the ten-wide Note. Cutting
    // at ten would split the pair, so the emoji goes whole and nine letters remain. With eight
    // letters the pair ends exactly at ten and stays. In "abcdefghie" plus a combining accent,
    // keeping ten units would leave the e without its accent, so the e goes too.
    const Case cases[] = {
        {"sharp s keeps its place", "Description", QStringLiteral("straße, anna"), QStringLiteral("STRAßE, ANNA")},
        {"twelve sharp s fill twelve places", "ID", QString(12, QChar(0xDF)), QString(12, QChar(0xDF))},
        {"ligature without a one-letter capital", "Description", QStringLiteral("ﬁle"), QStringLiteral("ﬁLE")},
        {"accented letters", "Description", QStringLiteral("élan ñandú"), QStringLiteral("ÉLAN ÑANDÚ")},
        {"a pair is not cut in half", "Note", QStringLiteral("abcdefghi") + grin, QStringLiteral("abcdefghi")},
        {"a pair that fits stays", "Note", QStringLiteral("abcdefgh") + grin, QStringLiteral("abcdefgh") + grin},
        {"a letter keeps its accent", "Note", QStringLiteral("abcdefghie\u0301"), QStringLiteral("abcdefghi")},
        {"key without blanks around it", "ID", QStringLiteral("  d1 "), QStringLiteral("D1")},
        {"key cut after the blanks go", "ID", QStringLiteral("   abcdefghijklm"), QStringLiteral("ABCDEFGHIJKL")},
        {"blanks inside a key stay", "ID", QStringLiteral("d 1"), QStringLiteral("D 1")},
        {"other texts keep their blanks", "Note", QStringLiteral(" x "), QStringLiteral(" x ")},
    };
    auto t = table(*m_db, QStringLiteral("Dept"));
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t->append();
        // Each case gets a fresh key, K1, K2 and so on, and a Description so the required fields
        // pass. The case's own field is set last and may replace either of them.
        t->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("K%1").arg(++row));
        t->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("d"));
        t->fieldByName(QLatin1String(c.field)).setValue(c.typed);
        t->post();
        // This reads the field after post, so it shows the text as it is stored.
        EXPECT_EQ(t->fieldByName(QLatin1String(c.field)).asString(), c.stored);
    }

    // Control characters, separators and format characters that show as nothing, each in a key
    // that would otherwise pass.
    const QString refused[] = {QStringLiteral("D1\t"), QStringLiteral("D\n1"), QString(QStringLiteral("D1")) + QChar(0),
                               QStringLiteral("D\u00851"), QStringLiteral("D\u20281"), QStringLiteral("\x7F"),
                               // Characters that show as nothing: "E1" and one of these would be a
                               // second key that looks exactly like E1.
                               QStringLiteral("\uFEFFE1"), QStringLiteral("E1\u200B"), QStringLiteral("\u202EE1"),
                               QStringLiteral("E\u00AD1"), QStringLiteral("E1\u2060"),
                               QStringLiteral("E1") + QString::fromUcs4(U"\U000E0001")};
    for (const QString& key : refused) {
        // The UTF-8 is percent-encoded so that the trace shows invisible characters as visible
        // bytes.
        SCOPED_TRACE(key.toUtf8().toPercentEncoding().toStdString());
        t->append();
        try {
            // The refusal must come at setValue, before any post; each case then cancels its
            // append.
            t->fieldByName(QStringLiteral("ID")).setValue(key);
            ADD_FAILURE() << "taken";
        } catch (const engine::EngineError& e) {
            EXPECT_EQ(e.code(), engine::InvalidValue);
            EXPECT_TRUE(e.message().contains(QStringLiteral("'ID' cannot hold control characters"))) << e.message().toStdString();
        }
        t->cancel();
    }
    t->append();
    t->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("TAB"));
    t->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("d"));
    t->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("a\tb"));
    // A tab in Note, which is not a key, is accepted.
    EXPECT_NO_THROW(t->post()) << "the key rule is for keys only";
}

// Keys written by another program, which the key rule would refuse: each reads back
// exactly as stored, is found, and a walk in key order meets it once, either way.
TEST_F(TableTest, TextsReadBackExactlyAsStoredAndAWalkMeetsEachRowOnce)
{
    // These rows go in with execute, not through a field's setValue, so the key rule that refuses
    // such characters does not apply.
    const QStringList stored = {QStringLiteral("\uFEFFE9"), QStringLiteral("\uFEFF\uFEFFE2"), QStringLiteral("E1\u200B"),
                                QStringLiteral("E\uFEFF5"), QStringLiteral("E1"),          QStringLiteral("E5"),
                                QStringLiteral("\uFEFF")};
    for (const QString& id : stored)
        m_db->execute(QStringLiteral("INSERT INTO \"Dept\" (\"ID\", \"Description\") VALUES (:id, 'D')"),
                      {{QStringLiteral("id"), id}});
    QStringList inKeyOrder = stored;  // the order of their UTF-8 bytes
    // Worked order: E1, E1 with a zero-width space, E5, E with a byte order mark before the 5, a
    // lone mark, the mark before E9, then two marks before E2. Every ASCII byte sorts before the
    // mark's first byte, and a shorter prefix comes first.
    std::sort(inKeyOrder.begin(), inKeyOrder.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QStringList backwards = inKeyOrder;
    std::reverse(backwards.begin(), backwards.end());

    auto d = table(*m_db, QStringLiteral("Dept"));
    const auto walk = [&](bool forward) {
        QStringList met;
        forward ? d->first() : d->last();
        // Bounded: a walk that comes back to a row must fail, not run for ever.
        for (int i = 0; i <= 3 * stored.size() && !(forward ? d->eof() : d->bof()); ++i) {
            met << d->fieldByName(QStringLiteral("ID")).asString();
            forward ? d->next() : d->prior();
        }
        return met;
    };
    EXPECT_EQ(walk(true), inKeyOrder);
    EXPECT_EQ(walk(false), backwards);
    for (const QString& id : stored) {
        SCOPED_TRACE(id.toUtf8().toPercentEncoding().toStdString());
        // ASSERT stops at the first key that is not found, since the checks after it would read
        // the wrong row.
        ASSERT_TRUE(d->locate(QStringLiteral("ID"), {id}));
        EXPECT_EQ(d->fieldByName(QStringLiteral("ID")).asString(), id);
        // A Query bound to the same key checks a result set of its own, not only the table's
        // cursor.
        engine::Query q(*m_db);
        q.setSql(QStringLiteral("SELECT \"ID\" FROM \"Dept\" WHERE \"ID\" = :id"));
        q.setParam(QStringLiteral("id"), id);
        q.open();
        EXPECT_EQ(q.field(0).asString(), id) << "a held result too";
    }
}

// A key that cannot read back as it is stored (bytes that are no UTF-8) would bring a
// walk back to the same row again and again: the walk stops with an error instead.
TEST_F(TableTest, AWalkThatWouldMeetARowAgainStopsWithAnError)
{
    m_db->execute(QStringLiteral("INSERT INTO \"Dept\" (\"ID\", \"Description\") VALUES ('E5', 'D')"));
    // The second key is built by CAST from a blob literal, so its stored bytes are not produced
    // from a QString.
    m_db->execute(QStringLiteral(
        "INSERT INTO \"Dept\" (\"ID\", \"Description\") VALUES (CAST(X'FF4539' AS TEXT), 'D')"));
    auto d = table(*m_db, QStringLiteral("Dept"));
    d->first();
    int steps = 0;
    try {
        // Ten steps bound the loop; with only two rows, the error must come within the first two
        // moves.
        for (; steps < 10 && !d->eof(); ++steps) d->next();
        ADD_FAILURE() << "the walk went on: " << steps << " steps";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.code(), engine::TableDamaged) << e.message().toStdString();
        EXPECT_LE(steps, 2);
    }
}

// A move over many rows is one step: the current row changes once, wherever the rows
// come from, and it ends where single steps would have ended.
TEST_F(TableTest, MoveByIsOneStepAndEndsWhereSingleStepsWould)
{
    // A recursive CTE inserts 300 rows, K000 to K299, in one statement. printf pads the numbers to
    // three digits, so text order equals numeric order.
    m_db->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
        "INSERT INTO \"Dept\" (\"ID\", \"Description\") SELECT printf('K%03d', i), 'D' FROM n"));
    auto t = table(*m_db, QStringLiteral("Dept"));
    // The same moves run on a Query ordered by ID, and it must behave as the table does.
    engine::Query q(*m_db);
    q.setSql(QStringLiteral("SELECT \"ID\" FROM \"Dept\" ORDER BY \"ID\""));
    q.open();
    struct Case {
        int from;  // row number, or -1 for first() and 300 for last()
        int distance;
        int moved;
        int at;
        bool eof;
        bool bof;
    };
    // Worked case: from K010 by -40, only ten rows lie before it, so moveBy returns -10, stops on
    // K000 and sets bof. From last() by +1 nothing moves, eof is set and no signal is expected.
    const Case cases[] = {
        {-1, 299, 299, 299, false, false}, {-1, 400, 299, 299, true, false}, {10, 5, 5, 15, false, false},
        {10, -5, -5, 5, false, false},     {10, -40, -10, 0, false, true},   {-1, -1, 0, 0, false, true},
        {300, 1, 0, 299, true, false},     {300, -299, -299, 0, false, false}, {10, 0, 0, 10, false, false},
    };
    // Both objects are used through the DataSet interface, so each case runs unchanged against the
    // table and the query.
    for (engine::DataSet* data : {static_cast<engine::DataSet*>(t.get()), static_cast<engine::DataSet*>(&q)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (data == &q ? "query " : "table ") << c.from << " by " << c.distance);
            if (c.from < 0) data->first();
            else if (c.from == 300) data->last();
            else ASSERT_TRUE(data->locate(QStringLiteral("ID"), {QStringLiteral("K%1").arg(c.from, 3, 10, QLatin1Char('0'))}));
            // The spy is made after positioning, so it counts only what moveBy emits.
            QSignalSpy changed(data, &engine::DataSet::currentRowChanged);
            EXPECT_EQ(data->moveBy(c.distance), c.moved);
            EXPECT_EQ(data->fieldByName(QStringLiteral("ID")).asString(),
                      QStringLiteral("K%1").arg(c.at, 3, 10, QLatin1Char('0')));
            EXPECT_EQ(data->eof(), c.eof);
            EXPECT_EQ(data->bof(), c.bof);
            // A move of any length emits currentRowChanged once, and a move of zero emits nothing.
            EXPECT_EQ(changed.count(), c.moved == 0 ? 0 : 1);
        }
    }
}

TEST_F(TableTest, RequiredFieldsRefuseMissingAndEmptyText)
{
    auto t = table(*m_db, QStringLiteral("Dept"));
    t->append();
    t->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("A"));
    // An empty string counts as missing for a required field, just as NULL does.
    t->fieldByName(QStringLiteral("Description")).setValue(QString(""));
    EXPECT_EQ(errorCode([&] { t->post(); }), engine::RequiredValue);
    EXPECT_EQ(t->state(), DataSet::State::Insert) << "a refused post keeps the row for correction";
    t->cancel();
    // cancel drops the pending insert, and nothing was written.
    EXPECT_TRUE(t->isEmpty());
}

TEST_F(TableTest, RangeOfSmallIntegersAndDeclaredLimitsIsChecked)
{
    auto t = table(*m_db, QStringLiteral("Punch"));
    t->append();
    t->fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E1"));
    t->fieldByName(QStringLiteral("In Time")).setValue(45000.25);
    // 40000 and -40000 lie outside what Zone accepts, so post reports MaximumValue and then
    // MinimumValue; -5 lies inside and posts.
    t->fieldByName(QStringLiteral("Zone")).setValue(40000);
    EXPECT_EQ(errorCode([&] { t->post(); }), engine::MaximumValue);
    t->fieldByName(QStringLiteral("Zone")).setValue(-40000);
    EXPECT_EQ(errorCode([&] { t->post(); }), engine::MinimumValue);
    t->fieldByName(QStringLiteral("Zone")).setValue(-5);
    t->post();
    EXPECT_EQ(t->fieldByName(QStringLiteral("Zone")).asInteger(), -5);
    // The text fails to convert at setValue, inside the lambda, before any post; the edit it began
    // is ended by the cancel below.
    EXPECT_EQ(errorCode([&] {
                  t->edit();
                  t->fieldByName(QStringLiteral("Zone")).setValue(QStringLiteral("abc"));
              }),
              engine::InvalidValue);
    t->cancel();
}

TEST_F(TableTest, AutoNumberKeepsRowsWithTheSameKeyApartAndKeyViolationIsReported)
{
    auto t = table(*m_db, QStringLiteral("Punch"));
    // Two punches with the same employee and time differ only by Tiebreaker, an auto-number that
    // counts up by one per row.
    addPunch(*t, QStringLiteral("E1"), 45000.5);
    const qint64 first = t->fieldByName(QStringLiteral("Tiebreaker")).asInteger();
    addPunch(*t, QStringLiteral("E1"), 45000.5);
    const qint64 second = t->fieldByName(QStringLiteral("Tiebreaker")).asInteger();
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(t->recordCount(), 2);

    auto d = table(*m_db, QStringLiteral("Dept"));
    addListRow(*d, QStringLiteral("SHOP"), QStringLiteral("Shop"));
    d->append();
    // Lower-case "shop" is upper-cased to SHOP, which already exists, so the post is refused.
    d->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("shop"));
    d->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Other"));
    EXPECT_EQ(errorCode([&] { d->post(); }), engine::KeyViolation);
    d->cancel();
    // The refused row was not stored, so one row remains.
    EXPECT_EQ(d->recordCount(), 1);
}

TEST_F(TableTest, NavigationFollowsTheChosenIndexBothWays)
{
    auto d = table(*m_db, QStringLiteral("Dept"));
    // Rows are added out of key order; the extra true on A sets its Dormant flag, as the filter
    // test also shows.
    addListRow(*d, QStringLiteral("C"), QStringLiteral("banana"));
    addListRow(*d, QStringLiteral("A"), QStringLiteral("Cherry"), true);
    addListRow(*d, QStringLiteral("B"), QStringLiteral("apple"));
    EXPECT_EQ(column(*d, QStringLiteral("ID")), QStringList({"A", "B", "C"}));
    EXPECT_EQ(columnBackwards(*d, QStringLiteral("ID")), QStringList({"C", "B", "A"}));

    // Descriptions are stored upper-cased, so this index orders APPLE, BANANA, CHERRY, that is B,
    // C, A; the index name matches in any case.
    d->setIndexName(QStringLiteral("description"));
    EXPECT_EQ(column(*d, QStringLiteral("ID")), QStringList({"B", "C", "A"}));
    EXPECT_EQ(columnBackwards(*d, QStringLiteral("ID")), QStringList({"A", "C", "B"}));

    // A is the only dormant row and comes last.
    d->setIndexName(QStringLiteral("DORMANT"));
    EXPECT_EQ(column(*d, QStringLiteral("ID")), QStringList({"B", "C", "A"}));

    // Naming the field instead of an index gives the same order as the description index.
    d->setIndexFieldNames(QStringLiteral("Description"));
    EXPECT_EQ(d->indexFieldNames(), QStringLiteral("Description"));
    EXPECT_EQ(column(*d, QStringLiteral("ID")), QStringList({"B", "C", "A"}));

    // An unknown index name is refused at once.
    EXPECT_EQ(errorCode([&] { d->setIndexName(QStringLiteral("NO SUCH INDEX")); }), engine::InvalidValue);
}

TEST_F(TableTest, NavigationHandlesTiesNullKeysAndDescendingOrder)
{
    auto t = table(*m_db, QStringLiteral("Punch"));
    // Memo index (case-insensitive) with ties, a NULL memo and mixed case.
    addPunch(*t, QStringLiteral("E1"), 45001, true, QStringLiteral("b"));
    addPunch(*t, QStringLiteral("E2"), 45002, true);
    addPunch(*t, QStringLiteral("E3"), 45003, true, QStringLiteral("B"));
    addPunch(*t, QStringLiteral("E4"), 45004, true, QStringLiteral("a"));
    addPunch(*t, QStringLiteral("E5"), 45005, true);
    t->setIndexName(QStringLiteral("MEMO"));
    // The NULL memos of E2 and E5 come first, then a, then the tie of b and B, in the order E1,
    // E3. Walking back gives the exact reverse, so ties keep one order in both directions.
    EXPECT_EQ(column(*t, QStringLiteral("Employee ID")), QStringList({"E2", "E5", "E4", "E1", "E3"}));
    EXPECT_EQ(columnBackwards(*t, QStringLiteral("Employee ID")), QStringList({"E3", "E1", "E4", "E5", "E2"}));

    auto texts = table(*m_db, QStringLiteral("Texts"));
    for (const char* text : {"m", "z", "a"}) {
        texts->append();
        texts->fieldByName(QStringLiteral("Text")).setValue(QString::fromLatin1(text));
        texts->post();
    }
    // This index on Texts runs descending, hence z, m, a.
    EXPECT_EQ(column(*texts, QStringLiteral("Text")), QStringList({"z", "m", "a"}));
    EXPECT_EQ(columnBackwards(*texts, QStringLiteral("Text")), QStringList({"a", "m", "z"}));
}

// Moves and searches keep their statements from one call to the next: a changed
// index or filter is followed at once, a search by the same field names on a table
// opened again looks them up anew, and a walk over characters of every UTF-8 length
// meets each row once, in the byte order of the key.
TEST_F(TableTest, MovesFollowAChangedIndexAndFilterAndTextsOfEveryLength)
{
    auto d = table(*m_db, QStringLiteral("Dept"));
    // These keys take one to four UTF-8 bytes each: A and B take one, É two, the private-use
    // character and U+FFFD three, and the emoji four.
    const QStringList ids = {QStringLiteral("B"),      QString::fromUcs4(U"\U0001F600"), QStringLiteral("\uE000"),
                             QStringLiteral("\uFFFD"), QStringLiteral("\u00C9"),         QStringLiteral("A")};
    // Descriptions run from D6 down to D1 in the order of ids, so the description index walks the
    // ids in reverse.
    for (qsizetype i = 0; i < ids.size(); ++i) addListRow(*d, ids[i], QStringLiteral("D%1").arg(ids.size() - i));
    QStringList byKey = ids;
    std::sort(byKey.begin(), byKey.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QStringList byKeyBackwards = byKey;
    std::reverse(byKeyBackwards.begin(), byKeyBackwards.end());
    const QString id = QStringLiteral("ID");
    EXPECT_EQ(column(*d, id), byKey);
    EXPECT_EQ(columnBackwards(*d, id), byKeyBackwards);

    d->setIndexName(QStringLiteral("DESCRIPTION"));
    QStringList byDescription = ids;
    std::reverse(byDescription.begin(), byDescription.end());
    EXPECT_EQ(column(*d, id), byDescription);
    // An empty index name returns to the primary key order.
    d->setIndexName(QString());
    EXPECT_EQ(column(*d, id), byKey);

    d->setFilter(QStringLiteral("[ID] <> 'A'"));
    d->setFiltered(true);
    EXPECT_EQ(column(*d, id), byKey.mid(1));
    // locate obeys the filter, so the hidden A is not found.
    EXPECT_FALSE(d->locate(id, {QStringLiteral("A")}));
    d->setFilter(QStringLiteral("[Description] <> 'D6'"));  // changed while it filters: B out, A in
    QStringList withoutB = byKey;
    withoutB.removeOne(QStringLiteral("B"));
    EXPECT_EQ(column(*d, id), withoutB);
    // Only the count is compared when walking back under the changed filter.
    EXPECT_EQ(columnBackwards(*d, id).size(), withoutB.size());
    EXPECT_TRUE(d->locate(id, {QStringLiteral("A")}));
    EXPECT_FALSE(d->locate(id, {QStringLiteral("B")}));
    // With filtering off, B can be found again.
    d->setFiltered(false);
    EXPECT_TRUE(d->locate(id, {QStringLiteral("B")}));

    d->close();
    d->setTableName(QStringLiteral("Texts"));
    d->open();
    // Texts has no ID field. A field lookup kept from Dept must not be reused, so locate reports
    // FieldNotFound.
    EXPECT_EQ(errorCode([&] { d->locate(id, {QStringLiteral("A")}); }), engine::FieldNotFound);
}

// A case-insensitive index is walked both ways in SQLite's own order for it: ASCII
// letters folded, everything else by its UTF-8 bytes (characters beyond U+FFFF after
// those of the private use area, as their bytes put them).
TEST_F(TableTest, ACaseInsensitiveIndexIsWalkedInItsOrderBothWays)
{
    auto t = table(*m_db, QStringLiteral("Punch"));
    const QStringList memos = {QStringLiteral("b"),      QStringLiteral("A"),      QStringLiteral("_"),
                               QStringLiteral("["),      QStringLiteral("`"),      QString::fromUcs4(U"a\U0001F600"),
                               QStringLiteral("a\uE000"), QStringLiteral("aZ"),     QStringLiteral("\u00E9"),
                               QStringLiteral("\u00C9x"), QStringLiteral("Ab")};
    for (qsizetype i = 0; i < memos.size(); ++i) {
        t->append();
        t->fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E1"));
        // In Time differs for each row, so every post gets a key of its own.
        t->fieldByName(QStringLiteral("In Time")).setValue(45000.0 + double(i));
        t->fieldByName(QStringLiteral("Memo")).setValue(memos[i]);
        t->post();
    }
    // This mirrors the expected order: fold only A to Z to lower case in the UTF-8 bytes, then
    // compare the bytes. "[" (0x5B), "_" (0x5F) and "`" (0x60) keep their byte order, but A,
    // folded to 0x61, now sorts after all three instead of before them.
    const auto folded = [](const QString& text) {
        QByteArray bytes = text.toUtf8();
        for (char& c : bytes)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return bytes;
    };
    QStringList ordered = memos;
    std::sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) { return folded(a) < folded(b); });
    QStringList backwards = ordered;
    std::reverse(backwards.begin(), backwards.end());
    t->setIndexName(QStringLiteral("MEMO"));
    EXPECT_EQ(column(*t, QStringLiteral("Memo")), ordered);
    EXPECT_EQ(columnBackwards(*t, QStringLiteral("Memo")), backwards);
}

TEST_F(TableTest, EofAndBofBehaveLikeACursor)
{
    auto d = table(*m_db, QStringLiteral("Dept"));
    // An empty table is at eof and bof at once.
    EXPECT_TRUE(d->isEmpty());
    EXPECT_TRUE(d->eof());
    EXPECT_TRUE(d->bof());
    addListRow(*d, QStringLiteral("A"), QStringLiteral("One"));
    addListRow(*d, QStringLiteral("B"), QStringLiteral("Two"));
    d->first();
    // first() sets bof even though it stands on a row.
    EXPECT_TRUE(d->bof());
    d->next();
    EXPECT_FALSE(d->eof());
    d->next();
    EXPECT_TRUE(d->eof());
    EXPECT_EQ(d->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("B")) << "stays on the last row";
    // From the last of two rows, only one step back is possible, so moveBy reports -1.
    EXPECT_EQ(d->moveBy(-5), -1);
    EXPECT_EQ(d->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("A"));
}

TEST_F(TableTest, BooleanFiltersAndLocate)
{
    auto d = table(*m_db, QStringLiteral("Dept"));
    addListRow(*d, QStringLiteral("A"), QStringLiteral("One"), true);
    addListRow(*d, QStringLiteral("B"), QStringLiteral("Two"));
    d->append();  // flag left NULL: counts as not dormant
    d->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("C"));
    d->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Three"));
    d->post();

    struct Case {
        const char* filter;
        QStringList ids;
    };
    // Keywords and field names are matched in any case. Descriptions are stored upper-cased, so
    // the comparison uses 'TWO'.
    const Case cases[] = {
        {"NOT [Dormant]", {"B", "C"}},
        {"[Dormant]", {"A"}},
        {"[Dormant] = TRUE OR [ID] = 'C'", {"A", "C"}},
        {"not [dormant] and Description <> 'TWO'", {"C"}},
        {"[Note] IS NULL AND ([ID] = 'A' OR [ID] = 'B')", {"A", "B"}},
    };
    for (const auto& c : cases) {
        d->setFilter(QString::fromLatin1(c.filter));
        d->setFiltered(true);
        EXPECT_EQ(column(*d, QStringLiteral("ID")), c.ids) << c.filter;
        d->setFiltered(false);
    }
    EXPECT_EQ(column(*d, QStringLiteral("ID")), QStringList({"A", "B", "C"}));
    d->setFilter(QStringLiteral("[No Such Field]"));
    // A filter is checked when filtering is switched on, not when the filter is set.
    EXPECT_EQ(errorCode([&] { d->setFiltered(true); }), engine::InvalidValue);
    d->setFilter(QStringLiteral("'x'; DROP TABLE \"Dept\" --"));
    // A text that ends the expression and adds a statement is refused as an invalid filter rather
    // than run.
    EXPECT_EQ(errorCode([&] { d->setFiltered(true); }), engine::InvalidValue);
    d->setFiltered(false);

    // Descriptions are stored upper-cased, so the exact search must use TWO.
    EXPECT_TRUE(d->locate(QStringLiteral("Description"), {QStringLiteral("TWO")}));
    EXPECT_EQ(d->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("B"));
    EXPECT_FALSE(d->locate(QStringLiteral("Description"), {QStringLiteral("two")})) << "exact and case-sensitive";
    EXPECT_EQ(d->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("B")) << "a miss keeps the row";
    // With both options on, "thr" matches the start of THREE regardless of case.
    EXPECT_TRUE(d->locate(QStringLiteral("Description"), {QStringLiteral("thr")}, {true, true}));
    EXPECT_EQ(d->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("C"));
    EXPECT_TRUE(d->locate(QStringLiteral("ID;Dormant"), {QStringLiteral("A"), true}));
    // B is not dormant, so the pair of values does not match.
    EXPECT_FALSE(d->locate(QStringLiteral("ID;Dormant"), {QStringLiteral("B"), true}));

    // A bad value is told before an unknown field named after it, the first time and
    // again with the same list.
    for (int time = 0; time < 2; ++time)
        EXPECT_EQ(errorCode([&] { d->locate(QStringLiteral("Dormant;Nothing"), {QStringLiteral("maybe"), 1}); }),
                  engine::InvalidValue);
    // The start of a text with a character beyond U+FFFF is found as it is written.
    addListRow(*d, QStringLiteral("D"), QStringLiteral("\U0001F600 Smile"));
    // The stored Description is upper-cased, so the prefix carries a capital S after the emoji.
    EXPECT_TRUE(d->locate(QStringLiteral("Description"), {QStringLiteral("\U0001F600 S")}, {true, true}));
    EXPECT_EQ(d->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("D"));
}

TEST_F(TableTest, BeforePostCanChangeFieldsOrStopThePost)
{
    auto t = table(*m_db, QStringLiteral("Punch"));
    // The hook runs at each post before the row is written; it may set fields or throw to refuse
    // the post.
    t->beforePost = [](DataSet& ds) {
        auto& open = ds.fieldByName(QStringLiteral("Open"));
        if (!open.asBoolean())
            ds.fieldByName(QStringLiteral("Elapsed"))
                .setValue(ds.fieldByName(QStringLiteral("Out Time")).asFloat() -
                          ds.fieldByName(QStringLiteral("In Time")).asFloat());
        if (ds.fieldByName(QStringLiteral("Memo")).asString() == QLatin1String("REFUSE"))
            throw EngineError(engine::SqlError, QStringLiteral("refused"));
    };
    // In Time counts days, so adding 8.0/24 places the punch eight hours into the day.
    addPunch(*t, QStringLiteral("E1"), 45000 + 8.0 / 24);
    t->edit();
    t->fieldByName(QStringLiteral("Out Time")).setValue(45000 + 16.5 / 24);
    t->fieldByName(QStringLiteral("Open")).setValue(false);
    t->post();
    // Worked value: out at 16.5/24 minus in at 8/24 is 8.5/24 of a day, which is 8.5 hours once
    // multiplied by 24.
    EXPECT_NEAR(t->fieldByName(QStringLiteral("Elapsed")).asFloat() * 24, 8.5, 1e-9);

    t->append();
    t->fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E2"));
    t->fieldByName(QStringLiteral("In Time")).setValue(45001.0);
    t->fieldByName(QStringLiteral("Memo")).setValue(QStringLiteral("REFUSE"));
    // The hook's own error code passes out of post unchanged.
    EXPECT_EQ(errorCode([&] { t->post(); }), engine::SqlError);
    t->cancel();
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->fieldByName(QStringLiteral("Employee ID")).asString(), QStringLiteral("E1"))
        << "cancelling an append returns to the row before it";
}

TEST_F(TableTest, ARowChangedOrDeletedThroughAnotherConnectionIsNotOverwritten)
{
    auto other = openDatabase();
    auto mine = table(*m_db, QStringLiteral("Dept"));
    auto theirs = table(*other, QStringLiteral("Dept"));
    addListRow(*mine, QStringLiteral("A"), QStringLiteral("One"));
    addListRow(*mine, QStringLiteral("B"), QStringLiteral("Two"));
    // theirs was opened before the rows were added, so it refreshes in order to see them.
    theirs->refresh();
    ASSERT_TRUE(theirs->locate(QStringLiteral("ID"), {QStringLiteral("A")}));
    ASSERT_TRUE(mine->locate(QStringLiteral("ID"), {QStringLiteral("A")}));

    theirs->edit();
    theirs->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("theirs"));
    theirs->post();

    mine->edit();
    mine->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("mine"));
    // mine still holds the row as it was before theirs posted, so its edit is refused instead of
    // overwriting the other change.
    EXPECT_EQ(errorCode([&] { mine->post(); }), engine::RecordChanged);
    mine->cancel();
    mine->refresh();
    EXPECT_EQ(mine->fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("theirs"));
    mine->edit();
    mine->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("mine"));
    // After the refresh, mine holds the current row, and the same edit posts.
    mine->post();

    ASSERT_TRUE(theirs->locate(QStringLiteral("ID"), {QStringLiteral("B")}));
    ASSERT_TRUE(mine->locate(QStringLiteral("ID"), {QStringLiteral("B")}));
    theirs->deleteRecord();
    // B was deleted through the other connection, so deleting it through mine is refused as a
    // change too.
    EXPECT_EQ(errorCode([&] { mine->deleteRecord(); }), engine::RecordChanged);
    mine->refresh();
    EXPECT_EQ(mine->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("A"))
        << "a vanished row gives way to its neighbour";
    EXPECT_EQ(mine->recordCount(), 1);
}

TEST_F(TableTest, RefreshSeesRowsOfAnotherConnection)
{
    auto other = openDatabase();
    auto mine = table(*m_db, QStringLiteral("Punch"));
    auto theirs = table(*other, QStringLiteral("Punch"));
    addPunch(*theirs, QStringLiteral("E7"), 45010);
    // After the refresh, the punch posted through the other connection is visible and found.
    mine->refresh();
    EXPECT_FALSE(mine->isEmpty());
    EXPECT_TRUE(mine->locate(QStringLiteral("Employee ID;Open"), {QStringLiteral("E7"), true}));
}

// Opening reads the table's description and its first rows in one read of the file;
// that read ends with the opening, also when the opening fails between the two, so
// that another workstation's post never waits for a table that merely stands open.
TEST_F(TableTest, AnOpeningLeavesNoReadOfTheFileBehind)
{
    auto other = openDatabase();
    // A short busy timeout makes a post that is blocked by a read still held elsewhere fail
    // instead of waiting.
    other->setBusyTimeout(50);
    auto theirs = table(*other, QStringLiteral("Punch"));
    double inTime = 45010;
    // Each post takes the next In Time, so every punch has a key of its own.
    auto theyPost = [&] { addPunch(*theirs, QStringLiteral("E7"), inTime++); };

    auto opened = table(*m_db, QStringLiteral("Punch"));
    EXPECT_NO_THROW(theyPost()) << "beside a table standing open";
    opened->close();
    opened->open();
    EXPECT_NO_THROW(theyPost()) << "beside a table opened again";
    opened.reset();  // each failing opening below attaches the file anew

    struct Failure {
        const char* what;
        std::function<void(engine::Table&)> prepare;
    };
    const Failure failures[] = {
        {"an index that is not there", [](engine::Table& t) { t.setIndexName(QStringLiteral("NO SUCH INDEX")); }},
        {"a filter that cannot be read",
         [](engine::Table& t) {
             // An expression that stops after the operator.
             t.setFilter(QStringLiteral("Memo = "));
             t.setFiltered(true);
         }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        engine::Table failing(*m_db);
        failing.setTableName(QStringLiteral("Punch"));
        failure.prepare(failing);
        // The opening fails after its read of the file has begun; the next post through the other
        // connection shows that the read ended.
        EXPECT_THROW(failing.open(), EngineError);
        EXPECT_NO_THROW(theyPost());
    }
    // Two posts beside the open table and one after each failed opening make four rows.
    EXPECT_EQ(theirs->recordCount(), 4);
}

TEST_F(TableTest, TransactionsSpanTablesAllOrNothing)
{
    auto punches = table(*m_db, QStringLiteral("Punch"));
    auto depts = table(*m_db, QStringLiteral("Dept"));
    m_db->startTransaction();
    addPunch(*punches, QStringLiteral("E1"), 45000);
    addListRow(*depts, QStringLiteral("X"), QStringLiteral("Extra"));
    // The rollback takes back the rows written to both tables.
    m_db->rollback();
    punches->refresh();
    depts->refresh();
    EXPECT_TRUE(punches->isEmpty());
    EXPECT_TRUE(depts->isEmpty());

    m_db->startTransaction();
    addPunch(*punches, QStringLiteral("E1"), 45000);
    addListRow(*depts, QStringLiteral("X"), QStringLiteral("Extra"));
    m_db->commit();
    auto other = openDatabase();
    EXPECT_EQ(table(*other, QStringLiteral("Punch"))->recordCount(), 1);
    EXPECT_EQ(table(*other, QStringLiteral("Dept"))->recordCount(), 1);

    // A post whose before-post rule writes another table: a failure takes both back.
    depts->beforePost = [&](DataSet&) { addPunch(*punches, QStringLiteral("LOG"), 45100); };
    depts->append();
    depts->fieldByName(QStringLiteral("ID")).setValue(QStringLiteral("X"));
    depts->fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Duplicate"));
    // X already exists, so the post fails after the rule has already run.
    EXPECT_EQ(errorCode([&] { depts->post(); }), engine::KeyViolation);
    depts->cancel();
    EXPECT_EQ(punches->recordCount(), 1) << "the row written by the rule went with the refused post";

    // Tables join a transaction only when opened before it; one let go during it stays usable.
    auto memo = std::make_unique<engine::Table>(*m_db);
    memo->setTableName(QStringLiteral("Texts"));
    m_db->startTransaction();
    // A table opened while a transaction runs is refused.
    EXPECT_EQ(errorCode([&] { memo->open(); }), engine::InvalidState);
    punches->close();
    m_db->commit();
    EXPECT_NO_THROW(memo->open());
    // Punch still holds its single committed row, although punches was closed before the commit.
    EXPECT_EQ(table(*m_db, QStringLiteral("Punch"))->recordCount(), 1);
}

TEST_F(TableTest, ControlsFollowTheCursorUnlessDisabled)
{
    auto d = table(*m_db, QStringLiteral("Dept"));
    addListRow(*d, QStringLiteral("A"), QStringLiteral("One"));
    addListRow(*d, QStringLiteral("B"), QStringLiteral("Two"));
    QSignalSpy moved(d.get(), &DataSet::currentRowChanged);
    d->first();
    // first() may emit more than once, hence only at least one is required.
    EXPECT_GE(moved.count(), 1);
    moved.clear();
    d->disableControls();
    d->next();
    d->prior();
    // While controls are disabled, moves emit nothing.
    EXPECT_EQ(moved.count(), 0);
    d->enableControls();
    // Enabling emits exactly once for the moves made meanwhile, even though next and prior cancel
    // out.
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(TableTest, MissingEncryptedAndLockedTablesGiveTheirOwnErrors)
{
    EXPECT_EQ(errorCode([&] { table(*m_db, QStringLiteral("Nothing")); }), engine::TableNotFound);

    auto withoutPassword = openDatabase(false);
    EXPECT_EQ(errorCode([&] { table(*withoutPassword, QStringLiteral("Secret")); }), engine::WrongPassword);
    // A connection given a wrong password is refused the table just like one without a password.
    auto wrong = std::make_unique<engine::Database>();
    wrong->setDirectory(folder());
    wrong->addPassword("notright");
    wrong->open();
    EXPECT_EQ(errorCode([&] { table(*wrong, QStringLiteral("secret")); }), engine::WrongPassword);
    auto secret = table(*m_db, QStringLiteral("SECRET"));
    addListRow(*secret, QStringLiteral("S1"), QStringLiteral("Hidden"));
    QFile file(m_db->dataFilePath(QStringLiteral("Secret")));
    ASSERT_TRUE(file.exists());

    auto other = openDatabase();
    auto shared = table(*other, QStringLiteral("Dept"));
    // An exclusive opening fails while another connection has Dept open, and an opening fails
    // while Dept is held exclusively.
    EXPECT_EQ(errorCode([&] { table(*m_db, QStringLiteral("Dept"), true); }), engine::TableLocked);
    shared->close();
    auto exclusive = table(*m_db, QStringLiteral("Dept"), true);
    EXPECT_EQ(errorCode([&] { table(*other, QStringLiteral("Dept")); }), engine::TableLocked);
    EXPECT_EQ(errorCode([&] { exclusive->setExclusive(false); }), engine::InvalidState)
        << "exclusive use changes only while closed";
    exclusive->close();
    EXPECT_NO_THROW(table(*other, QStringLiteral("Dept")));
}

TEST_F(TableTest, TablesAreFoundWhateverTheCaseOfTheirFileNames)
{
    m_db->close();
    // The data file is renamed to lower case while the database is closed; the table must still be
    // found under any spelling of its name, and creating it again is refused.
    ASSERT_TRUE(QFile::rename(folder() + "DEPT.DAT", folder() + "dept.dat"));
    m_db = openDatabase();
    EXPECT_TRUE(m_db->tableExists(QStringLiteral("Dept")));
    EXPECT_NO_THROW(table(*m_db, QStringLiteral("DEPT")));
    EXPECT_EQ(errorCode([&] { m_db->createTable(listTable(QStringLiteral("Dept"))); }), engine::TableExists);
}

TEST_F(TableTest, DateTimesRoundToWholeMillisecondsSoEqualMinutesCompareEqual)
{
    const QDateTime clockIn(QDate(2026, 12, 14), QTime(8, 30));
    const double fromClock = engine::toDays(clockIn);
    // Worked value: 8:30 is 510 minutes, or 510/1440 of a day. Adding that fraction to the day
    // count may differ from toDays in the last bits, and canonicalDays rounds to whole
    // milliseconds so that both compare equal.
    const double computed = engine::toDays(QDate(2026, 12, 14)) + (8 * 60 + 30) / 1440.0;
    EXPECT_EQ(fromClock, engine::canonicalDays(computed));
    EXPECT_EQ(engine::fromDays(fromClock), clockIn);
    // The count's epoch maps to exactly zero days.
    EXPECT_EQ(engine::toDays(QDate(1899, 12, 30)), 0.0);

    auto t = table(*m_db, QStringLiteral("Punch"));
    addPunch(*t, QStringLiteral("E1"), computed);
    // Locating by the QDateTime finds the punch that was posted with the computed day count.
    EXPECT_TRUE(t->locate(QStringLiteral("In Time"), {clockIn}));
}

// A data folder that cannot be written: a post is refused with one message that
// names the folder and the reason, and the rows already there still read.
// A folder that no lock file can be made in: the system's reason, not another
// workstation's use, whichever use is asked for.
TEST_F(TableTest, ATableWhoseLockFileCannotBeMadeSaysWhy)
{
    m_db->close();
    // Leftover hidden lock files are removed first, so the opening must make a new one in the
    // folder.
    for (const QString& lock : QDir(m_dir.path()).entryList({QStringLiteral(".*.lck")}, QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::remove(m_dir.path() + QLatin1Char('/') + lock));
    ReadOnlyFolder readOnly(m_dir.path());
    auto db = openDatabase();
    // Shared and exclusive opening must give the same reason.
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive);
        try {
            table(*db, QStringLiteral("Dept"), exclusive);
            ADD_FAILURE() << "opened";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), engine::IoError);
            // folder() is used as it stands; the full-disk test adds '/' to a path without one, so
            // the message names the folder with a trailing separator.
            EXPECT_EQ(e.message(), QStringLiteral("The data folder ") + folder() +
                                       QStringLiteral(" cannot be written: permission denied.  Nothing was stored.  "
                                                      "Every user of the program needs to be able to read and write "
                                                      "there."));
        }
    }
}

// A data folder on a small file system of its own, mounted for the test's lifetime.
class SmallFileSystem {
public:
    SmallFileSystem()
    {
        // Without a temporary directory there is nothing to mount, and m_mounted stays false.
        if (!m_dir.isValid()) return;
        // A 2 MiB tmpfs over the temporary directory, so that a few writes fill it. Mounting needs
        // privileges; when it fails, m_mounted stays false.
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallFileSystem()
    {
        // MNT_DETACH unmounts lazily, so a file still held open does not block it.
        if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // Writes a file until the file system has no room left.
    void fill()
    {
        QFile filler(path() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Stops at the first short write or failed flush, which here means the file system has no
        // room left.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void makeRoom() { ASSERT_TRUE(QFile::remove(path() + QStringLiteral("/filler"))); }

private:
    // Members are destroyed after the destructor body, so the directory is removed only after the
    // unmount.
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// On a full disk every write says so, in one message that names the data folder, and
// stores nothing; with room again the writes go on and nothing was lost.
TEST_F(TableTest, AWriteToAFullDiskNamesTheFolderAndStoresNothing)
{
    SmallFileSystem disk;
    // Without the mount there is no full disk to test against, so the test is skipped rather than
    // failed.
    if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (needs CAP_SYS_ADMIN)";
    engine::Database db;
    db.setDirectory(disk.path());
    db.open();
    db.createTable(enginetest::listTable());
    engine::Table dept(db);
    dept.setTableName(QStringLiteral("Dept"));
    dept.open();
    addListRow(dept, QStringLiteral("A"), QStringLiteral("alpha"));
    disk.fill();
    // QTemporaryDir::path has no trailing separator, so the expected text adds the '/' itself.
    const QString expected = QStringLiteral("The data folder ") + disk.path() +
                             QStringLiteral("/ cannot be written: the disk is full.  Nothing was stored.  Please make "
                                            "room on the disk and try again.");
    // Two tries: the second must give the same message, so the first must have left nothing
    // half-written behind.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        try {
            addListRow(dept, QStringLiteral("B"), QString(35, QLatin1Char('b')));
            ADD_FAILURE() << "stored";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), engine::IoError);
            EXPECT_EQ(e.message(), expected);
        }
        // cancel drops the pending insert, so the next try starts again from a fresh append.
        dept.cancel();
    }
    disk.makeRoom();
    // Once room is freed, the same key B posts, which shows that the refused tries stored nothing.
    addListRow(dept, QStringLiteral("B"), QStringLiteral("beta"));
    dept.first();
    QStringList ids;
    for (; !dept.eof(); dept.next()) ids << dept.fieldByName(QStringLiteral("ID")).asString();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    dept.close();
    db.close();
}

TEST_F(TableTest, AWriteToAReadOnlyFolderNamesTheFolderAndTheReason)
{
    addListRow(*table(*m_db, QStringLiteral("Dept")), QStringLiteral("A"), QStringLiteral("alpha"));
    m_db->close();
    ReadOnlyFolder readOnly(m_dir.path());
    auto db = openDatabase();
    auto dept = table(*db, QStringLiteral("Dept"));
    // The row stored before the folder became unwritable still reads.
    EXPECT_EQ(dept->recordCount(), 1);
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        int code = 0;
        QString message;
        try {
            addListRow(*dept, QStringLiteral("B%1").arg(press), QStringLiteral("b"));
        } catch (const EngineError& e) {
            code = e.code();
            message = e.message();
        }
        EXPECT_EQ(code, engine::IoError);
        EXPECT_TRUE(message.startsWith(QStringLiteral("The data folder ") + folder() + QStringLiteral(" cannot be written: ")))
            << message.toStdString();
        // Either wording is accepted for the reason the system gives.
        EXPECT_TRUE(message.contains(QStringLiteral("permission denied"), Qt::CaseInsensitive) ||
                    message.contains(QStringLiteral("read-only"), Qt::CaseInsensitive))
            << message.toStdString();
        dept->cancel();
    }
    // Neither refused add stored a row.
    EXPECT_EQ(dept->recordCount(), 1);
}

// A pipe planted under the name of a restore's journal: every opening, of the folder
// and of a table on a connection made before, is refused at once with the file's
// name instead of waiting for good for someone to write into the pipe.
TEST_F(TableTest, APipeInPlaceOfTheRestoreJournalRefusesEveryOpeningWithItsName)
{
    const QString journal = folder() + QStringLiteral(".replace.journal");
    // A FIFO at the journal's path: opening it for reading with no writer would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0666), 0);
    // One opening makes a new connection on the folder; the other opens a table on m_db, which was
    // connected before the pipe existed.
    const std::function<void()> openings[] = {
        [&] { openDatabase(); },
        [&] { table(*m_db, QStringLiteral("Dept")); },
    };
    for (const auto& opening : openings) {
        // The opening runs on another thread, so an opening that blocks cannot hang the test
        // itself.
        auto refused = std::async(std::launch::async, [&]() -> QString {
            try {
                opening();
            } catch (const EngineError& e) {
                return e.message();
            }
            return QStringLiteral("<opened>");
        });
        // An opening that read the pipe would wait for good: should it still be
        // waiting after a while, a writer that comes and goes lets it on, and what it
        // then says is not the refusal asked for below.
        if (refused.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // A non-blocking open for writing succeeds only when a reader is waiting, and then
            // releases that reader; otherwise it fails and does nothing.
            const int writer = ::open(QFile::encodeName(journal).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        const QString message = refused.get();
        EXPECT_TRUE(message.contains(journal + QStringLiteral(" is not a regular file"))) << message.toStdString();
    }
}

}  // namespace
