/*
 * Checks the tables a newly created database holds, through the data modules that the fixture
 * loads and opens: which files exist, their indexes and fields, the encryption of the employee
 * file, the per-field text rules, the required fields, the defaults and the open-punch key. Each
 * test writes through a module's table or through a bare engine::Table on DM->DB, then reads the
 * row back or catches the engine error code with errorCode.
 */
#include <QDir>
#include <QFile>

#include "data_fixture.h"

namespace {

// SetUp runs the base fixture first, then creates the database and loads it, so every test starts
// with each module's table open and empty.
class SchemaTest : public DataModulesTest {
protected:
    void SetUp() override
    {
        DataModulesTest::SetUp();
        createDatabase();
        loadAndOpen();
    }

    // Keeps the order of the table definition, because the tests below check the first name and
    // compare the whole list in order.
    static QStringList indexNames(engine::Table& table)
    {
        QStringList names;
        for (const auto& index : table.def().indexes) names << index.name;
        return names;
    }
};

TEST_F(SchemaTest, ANewDatabaseHoldsNineEmptyTablesWithTheirIndexes)
{
    QStringList expected;
    // EXPECT_EQ compares the lists in order, so kDataFileNames must list the files in the same
    // order as the directory listing returns them.
    for (const char* name : kDataFileNames) expected << QString::fromLatin1(name);
    QStringList files = QDir(dataPath()).entryList({QStringLiteral("*.DAT")}, QDir::Files);
    EXPECT_EQ(files, expected);

    for (engine::Table* t : {&EmplDM->Empl, &DeptDM->Dept, &WCDM->WC, &LocDM->Loc, &TrxDM->Trx, &MemoDM->Memo,
                             &TrxHistDM->TrxHist, &TrxLogDM->TrxLog, &JobDM->Job})
        EXPECT_TRUE(t->isEmpty()) << t->tableName().toStdString();

    // 17 indexes, and the employee name index is the first of them.
    EXPECT_EQ(indexNames(EmplDM->Empl).size(), 17);
    EXPECT_EQ(indexNames(EmplDM->Empl).front(), QStringLiteral("Employee Name"));
    EXPECT_EQ(indexNames(TrxDM->Trx),
              QStringList({"MEMO", "EMPLOYEE ID", "DEPT ID", "WORK CLASS", "LOCATION", "TRX OPEN", "IN TIME",
                           "PAY PERIOD", "OUT TIME", "ELAPSED", "ONE OPEN TRX"}));
    EXPECT_TRUE(indexNames(TrxLogDM->TrxLog).contains(QStringLiteral("OUTIME OVERRIDE")));
    // The history table carries three fields more than the transaction table, 29 against 26.
    EXPECT_EQ(TrxDM->Trx.def().fields.size(), 26);
    EXPECT_EQ(TrxHistDM->TrxHist.def().fields.size(), 29);
    EXPECT_TRUE(MemoDM->Memo.def().primaryKey.descending);
    EXPECT_TRUE(JobDM->Job.def().primaryKey.caseInsensitive);
    EXPECT_EQ(TrxDM->Trx.def().description, QStringLiteral("Main Transaction File"));
}

TEST_F(SchemaTest, TheEmployeeTableIsUnreadableWithoutItsPassword)
{
    // Posts a real row, so the raw file holds some data to search for.
    EmplDM->Empl.append();
    EmplDM->Empl.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("e100"));
    EmplDM->Empl.fieldByName(QStringLiteral("Employee Name")).setValue(QStringLiteral("Harriet Quill"));
    EmplDM->Empl.post();

    QFile raw(dataPath() + QStringLiteral("EMPL.DAT"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The name is stored upper-cased (see the text rules test below), so the plain text to look
    // for is the upper-case form, together with a field name from the schema.
    EXPECT_FALSE(bytes.contains("HARRIET")) << "no name is visible in the raw file";
    EXPECT_FALSE(bytes.contains("Employee Name"));

    // A second connection with no password added: the database itself still opens, and only
    // opening the table fails, with WrongPassword.
    engine::Database other;
    other.setDirectory(dataPath());
    other.open();
    engine::Table empl(other);
    empl.setTableName(QStringLiteral("Empl"));
    EXPECT_EQ(errorCode([&] { empl.open(); }), engine::WrongPassword);
}

// The table comes from a getter, so each rule reaches the module's table at the moment the rule
// runs.
struct CaseRule {
    engine::Table* (*table)();
    const char* field;
    const char* written;
    const char* readBack;
};

engine::Table* dept() { return &DeptDM->Dept; }
engine::Table* loc() { return &LocDM->Loc; }
engine::Table* wc() { return &WCDM->WC; }
engine::Table* empl() { return &EmplDM->Empl; }
engine::Table* job() { return &JobDM->Job; }
engine::Table* trx() { return &TrxDM->Trx; }
engine::Table* hist() { return &TrxHistDM->TrxHist; }

// Fills the fields a row of the table needs besides the one under test.
void fillRequired(engine::Table& t, const QString& except)
{
    for (const auto& f : t.fields()) {
        if (!f->def().required || f->name() == except || !f->isNull()) continue;
        f->setValue(QStringLiteral("X"));
    }
}

TEST_F(SchemaTest, TextsAreUpperCasedAndCutAsEachFieldSays)
{
    // Each field has its own rule: Department Description is upper-cased and cut to 35 characters,
    // so the 45-character text keeps "a description that is longer than t" in upper case, while
    // the Job Title and Memo fields keep their case and the history Memo keeps all 35 characters.
    const CaseRule rules[] = {
        {dept, "Department ID", "shop", "SHOP"},
        {dept, "Description", "Shop floor", "SHOP FLOOR"},
        {loc, "Location ID", "north", "NORTH"},
        {wc, "Description", "Welding", "WELDING"},
        {empl, "Employee Name", "Harriet Quill", "HARRIET QUILL"},
        {empl, "Default Department", "shop", "SHOP"},
        {empl, "Default Work Class", "weld", "WELD"},
        {empl, "Default Location", "north", "north"},
        {empl, "Job Title ID", "lead", "lead"},
        {job, "Job Title ID", "lead", "LEAD"},
        {job, "Job Title", "Lead Hand", "Lead Hand"},
        {trx, "Memo", "late bus", "late bus"},
        {trx, "Employee ID", "e1", "e1"},
        {dept, "Description", "a description that is longer than thirty-five", "A DESCRIPTION THAT IS LONGER THAN T"},
        {hist, "Employee ID", "abcdefghijkl", "abcdefghijkl"},
        {hist, "Memo", "m2345678901234567890123456789012345", "m2345678901234567890123456789012345"},
    };
    // n goes up on every value written, so each row gets its own In Time (45001, 45002, ...) and
    // its own key values (E2, K3, ...), and no post clashes with an earlier row of the same table.
    int n = 0;
    for (const auto& rule : rules) {
        engine::Table& t = *rule.table();
        const QString field = QString::fromLatin1(rule.field);
        t.append();
        fillRequired(t, field);
        if (t.findField(QStringLiteral("In Time"))) t.fieldByName(QStringLiteral("In Time")).setValue(45000.0 + ++n);
        // The Employee ID under test must keep the written value, so it is filled only when it is
        // not the field being checked.
        if (field != QLatin1String("Employee ID") && t.findField(QStringLiteral("Employee ID")))
            t.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E%1").arg(++n));
        for (const char* key : {"Department ID", "Location ID", "Work Class ID", "Job Title ID"})
            if (field != QLatin1String(key) && t.findField(QString::fromLatin1(key)))
                t.fieldByName(QString::fromLatin1(key)).setValue(QStringLiteral("K%1").arg(++n));
        t.fieldByName(field).setValue(QString::fromLatin1(rule.written));
        if (t.findField(QStringLiteral("Work Class Type"))) t.fieldByName(QStringLiteral("Work Class Type")).setValue(QStringLiteral("W"));
        t.post();
        // Reading again after the refresh checks what was stored, not what is left in the edit
        // buffer.
        t.refresh();
        EXPECT_EQ(t.fieldByName(field).asString(), QString::fromLatin1(rule.readBack))
            << t.tableName().toStdString() << "." << rule.field;
    }
}

TEST_F(SchemaTest, StampFieldsFollowTheirOwnTableRules)
{
    // Written past the modules' stamping rules, straight into the tables.
    struct Stamp {
        const char* table;
        const char* key;
        const char* readBack;
    };
    // The same "jsmith" comes back upper-cased from Dept and unchanged from Wc.
    const Stamp stamps[] = {{"Dept", "Department ID", "JSMITH"}, {"Wc", "Work Class ID", "jsmith"}};
    for (const auto& stamp : stamps) {
        engine::Table t(DM->DB);
        t.setTableName(QString::fromLatin1(stamp.table));
        t.open();
        t.append();
        fillRequired(t, QString());
        t.fieldByName(QString::fromLatin1(stamp.key)).setValue(QStringLiteral("K1"));
        t.fieldByName(QStringLiteral("User ID")).setValue(QStringLiteral("jsmith"));
        t.post();
        EXPECT_EQ(t.fieldByName(QStringLiteral("User ID")).asString(), QString::fromLatin1(stamp.readBack)) << stamp.table;
    }
}

TEST_F(SchemaTest, RowsWithoutTheirRequiredFieldsAreRefused)
{
    struct Required {
        engine::Table* (*table)();
        QStringList filled;
        int code;
    };
    // A code of 0 means the post must succeed: a Job row needs only its Job Title.
    const Required cases[] = {
        {dept, {"Description"}, engine::RequiredValue},
        {dept, {"Department ID"}, engine::RequiredValue},
        {loc, {"Location ID"}, engine::RequiredValue},
        {wc, {"Work Class ID", "Description"}, engine::RequiredValue},
        {empl, {"Employee ID"}, engine::RequiredValue},
        {empl, {"Employee Name"}, engine::RequiredValue},
        {job, {"Job Title"}, 0},
    };
    for (const auto& c : cases) {
        engine::Table& t = *c.table();
        t.append();
        for (const auto& f : c.filled) t.fieldByName(f).setValue(QStringLiteral("A"));
        EXPECT_EQ(errorCode([&] { t.post(); }), c.code) << t.tableName().toStdString() << " " << c.filled.join(',').toStdString();
        // Cancel drops the refused row, so the next case can append again.
        t.cancel();
    }
}

TEST_F(SchemaTest, NewEmployeesMayOverrideUnlessToldOtherwise)
{
    EmplDM->Empl.append();
    EmplDM->Empl.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E1"));
    EmplDM->Empl.fieldByName(QStringLiteral("Employee Name")).setValue(QStringLiteral("One"));
    EmplDM->Empl.post();
    // None of the three flags was set before the post, so a true value here comes from the table's
    // default.
    for (const char* flag : {"Can Override Dept", "Can Override Work Class", "Can Override Location"})
        EXPECT_TRUE(EmplDM->Empl.fieldByName(QString::fromLatin1(flag)).asBoolean()) << flag;
}

TEST_F(SchemaTest, PunchesWithOneInTimeStayApartAndOnlyOneMayBeOpen)
{
    engine::Table& t = TrxDM->Trx;
    auto punch = [&](bool open) {
        t.append();
        t.fieldByName(QStringLiteral("Employee ID")).setValue(QStringLiteral("E1"));
        t.fieldByName(QStringLiteral("In Time")).setValue(45000.5);
        t.fieldByName(QStringLiteral("Trx Open")).setValue(open);
        t.post();
        return t.fieldByName(QStringLiteral("Tiebreaker")).asInteger();
    };
    // Both punches have the same employee and the same In Time; only the Tiebreaker tells them
    // apart.
    const qint64 first = punch(false);
    const qint64 second = punch(true);
    EXPECT_NE(first, second);
    // The earlier index list includes ONE OPEN TRX, and here a second open row of E1 is refused
    // with KeyViolation.
    EXPECT_EQ(errorCode([&] { punch(true); }), engine::KeyViolation) << "a second open punch of one employee";
    // Cancels the refused row, which is still being edited, so the count sees only the two stored
    // punches.
    t.cancel();
    EXPECT_EQ(t.recordCount(), 2);
    // Locate with two fields joined by ';' finds the one open row, and its Tiebreaker shows it is
    // the second punch.
    EXPECT_TRUE(t.locate(QStringLiteral("Employee ID;Trx Open"), {QStringLiteral("E1"), true}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Tiebreaker")).asInteger(), second);
}

}  // namespace
