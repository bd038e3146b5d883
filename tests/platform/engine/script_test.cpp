/*
 * Runs creation scripts through engine::runScript and checks what they produce. The checks cover a
 * data file per table, the parsed field, key and index definitions, table properties, a partial
 * unique index and a case-insensitive primary key enforced at post, and encryption whose password
 * is bound by name from the map passed to the call. Running the same script again drops and
 * recreates the tables empty. The error test gives one faulty script per case and expects the
 * matching error code, no table left behind, and a message that names the script line at fault; IF
 * NOT EXISTS keeps an existing table and its rows.
 */
#include <QFile>

#include "engine_fixture.h"
#include "platform/engine/script.h"

using namespace enginetest;

namespace {

// The script mixes block and line comments, quoted names with blanks and table clauses that the
// definition keeps as properties. :password is bound from the map passed to runScript.
const char* const kScript = R"(/* creation script */
DROP TABLE IF EXISTS "Shift";
CREATE TABLE IF NOT EXISTS "Shift"
(
   "Shift ID" CHAR(12) NOT NULL CHARCASE UPPER DESCRIPTION 'The shift',
   "Name" VARCHAR(20),
   "Active" BOOLEAN DEFAULT "true",
   "Hours" FLOAT,
   "Pay" DECIMAL(0 , 4),
   NOCASE PRIMARY KEY ("Shift ID") COMPRESS NONE
) DESCRIPTION 'Shift List' BLOB BLOCK SIZE 128 LANGUAGE 'ANSI Standard' SORT 'Default Order' USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "NAME" ON "Shift" ("Name");
CREATE UNIQUE INDEX "ONE ACTIVE NAME" ON "Shift" ("Name") WHERE "Active" = TRUE;
ALTER TABLE "Shift" ENCRYPTED WITH :password NOBACKUP;
-- a second table
DROP TABLE IF EXISTS "Note";
CREATE TABLE IF NOT EXISTS "Note" ("Text" CHARACTER(35), DESC PRIMARY KEY ("Text")) DESCRIPTION 'Notes';
)";

class ScriptTest : public EngineTest {};

TEST_F(ScriptTest, CreatesTablesWithFieldsIndexesAndEncryption)
{
    engine::runScript(*m_db, QString::fromLatin1(kScript), {{QStringLiteral("password"), QStringLiteral("pwsecret")}});
    ASSERT_TRUE(QFile::exists(folder() + "SHIFT.DAT"));
    ASSERT_TRUE(QFile::exists(folder() + "NOTE.DAT"));

    // The name is given in lower case; table lookup ignores case.
    auto shift = table(*m_db, QStringLiteral("shift"));
    const engine::TableDef& def = shift->def();
    EXPECT_EQ(def.description, QStringLiteral("Shift List"));
    EXPECT_EQ(def.properties.value(QStringLiteral("BLOB BLOCK SIZE")), QStringLiteral("128"));
    // The five fields come in declaration order; the PRIMARY KEY line and the table clauses add
    // none, so Pay, with its scale of 4, is index 4.
    ASSERT_EQ(def.fields.size(), 5);
    EXPECT_TRUE(def.fields[0].required);
    EXPECT_TRUE(def.fields[0].upperCase);
    EXPECT_EQ(def.fields[0].description, QStringLiteral("The shift"));
    EXPECT_EQ(def.fields[1].size, 20);
    EXPECT_EQ(def.fields[4].scale, 4);
    EXPECT_TRUE(def.primaryKey.caseInsensitive);
    // The two CREATE INDEX statements give two indexes, and the first one in the script comes
    // first.
    ASSERT_EQ(def.indexes.size(), 2);
    EXPECT_EQ(def.indexes[0].name, QStringLiteral("NAME"));

    shift->append();
    // DEFAULT "true" is applied at append, so Active reads true before anything is set.
    EXPECT_TRUE(shift->fieldByName(QStringLiteral("Active")).asBoolean());
    shift->fieldByName(QStringLiteral("Shift ID")).setValue(QStringLiteral("day"));
    shift->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Day"));
    shift->post();
    // The partial unique index: one active row per name, any number of inactive ones.
    shift->append();
    shift->fieldByName(QStringLiteral("Shift ID")).setValue(QStringLiteral("day2"));
    shift->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Day"));
    // Name Day with Active still true conflicts with the first row under the unique index limited
    // by its WHERE clause.
    EXPECT_EQ(errorCode([&] { shift->post(); }), engine::KeyViolation);
    shift->fieldByName(QStringLiteral("Active")).setValue(false);
    // With Active false the row falls outside the index's WHERE clause and posts.
    shift->post();
    shift->append();
    shift->fieldByName(QStringLiteral("Shift ID")).setValue(QStringLiteral("DAY"));
    shift->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Other"));
    // With CHARCASE UPPER, "DAY" matches the stored key of the first row, so the NOCASE primary
    // key refuses it.
    EXPECT_EQ(errorCode([&] { shift->post(); }), engine::KeyViolation) << "the primary key ignores case";
    shift->cancel();
    // This finds the first row, and the next check shows its Shift ID was stored upper-cased.
    EXPECT_TRUE(shift->locate(QStringLiteral("Name;Active"), {QStringLiteral("Day"), true}));
    EXPECT_EQ(shift->fieldByName(QStringLiteral("Shift ID")).asString(), QStringLiteral("DAY"));

    // The connection without the password is refused the Shift table, which shows that the ALTER
    // TABLE ... ENCRYPTED statement took effect.
    auto withoutPassword = openDatabase(false);
    EXPECT_EQ(errorCode([&] { table(*withoutPassword, QStringLiteral("Shift")); }), engine::WrongPassword);
    QFile raw(folder() + "SHIFT.DAT");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // A text from the table's own definition is searched for in the raw bytes of the data file.
    EXPECT_FALSE(raw.readAll().contains("ANSI Standard")) << "nothing of the table is readable in the file";

    shift->close();
    // Running it again replaces every table by an empty one.
    engine::runScript(*m_db, QString::fromLatin1(kScript), {{QStringLiteral("password"), QStringLiteral("pwsecret")}});
    EXPECT_TRUE(table(*m_db, QStringLiteral("Shift"))->isEmpty());
}

TEST_F(ScriptTest, ErrorsNameTheirLineAndStopTheRun)
{
    struct Case {
        const char* script;
        int code;
    };
    // Each script fails at a different point: an unknown type, CHAR without a size, a key on a
    // missing field, an index on a missing table, an unbound parameter, a drop of a table that
    // does not exist, and a create of Dept, which the fixture already holds.
    const Case cases[] = {
        {"CREATE TABLE \"A\" (\"X\" CHAR(5),\n \"Y\" WIDGET)", engine::SqlError},
        {"CREATE TABLE \"A\" (\"X\" CHAR)", engine::SqlError},
        {"CREATE TABLE \"A\" (\"X\" CHAR(5), PRIMARY KEY (\"Z\"))", engine::SqlError},
        {"CREATE TABLE \"A\" (\"X\" CHAR(5)); CREATE INDEX \"I\" ON \"B\" (\"X\")", engine::SqlError},
        {"CREATE TABLE \"A\" (\"X\" CHAR(5)); ALTER TABLE \"A\" ENCRYPTED WITH :missing", engine::SqlError},
        {"DROP TABLE \"Nowhere\"", engine::TableNotFound},
        {"CREATE TABLE \"Dept\" (\"X\" CHAR(5))", engine::TableExists},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorCode([&] { engine::runScript(*m_db, QString::fromLatin1(c.script)); }), c.code) << c.script;
        // In the fourth and fifth cases, table A is created by a statement before the failing one,
        // yet A must not exist afterwards.
        EXPECT_FALSE(m_db->tableExists(QStringLiteral("A"))) << "a failed definition writes no file: " << c.script;
    }
    try {
        engine::runScript(*m_db, QStringLiteral("CREATE TABLE \"A\" (\"X\" CHAR(5),\n \"Y\" WIDGET)"));
    } catch (const engine::EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 2"))) << e.message().toStdString();
    }
    // IF NOT EXISTS keeps an existing table and its rows.
    auto d = table(*m_db, QStringLiteral("Dept"));
    addListRow(*d, QStringLiteral("A"), QStringLiteral("One"));
    d->close();
    // Both statements carry IF NOT EXISTS, so the existing Dept and its one row must survive.
    engine::runScript(*m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS \"Dept\" (\"X\" CHAR(5)); "
                                            "CREATE INDEX IF NOT EXISTS \"X\" ON \"Dept\" (\"X\")"));
    EXPECT_EQ(table(*m_db, QStringLiteral("Dept"))->recordCount(), 1);
}

}  // namespace
