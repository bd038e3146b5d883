/*
 * Shared fixture for the engine tests: small builders fill in field and table definitions, and
 * EngineTest opens a database in a temporary folder and creates four tables before each test.
 * Three shapes are built: punch-like with a composite key, list-like with required upper-case
 * fields, and a descending one-field list. The list shape is created twice, the second time as
 * "Secret" under kPassword, so SetUp opens its database with that password first. The static
 * helpers append rows, read a field over a whole data set, and turn an EngineError into its code,
 * leaving a test to assert plain values.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

namespace enginetest {

// Size and scale default to 0 for types that take no width, such as Timestamp or Boolean; Decimal
// passes 0 and 4 to get a scale alone.
inline engine::FieldDef fieldDef(const QString& name, engine::FieldType type, int size = 0, int scale = 0)
{
    engine::FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.scale = scale;
    return f;
}

// A punch-shaped table: composite key with an auto-numbered tie-breaker, flags,
// texts of fixed width, a memo and a date-time.
inline engine::TableDef punchTable()
{
    using engine::FieldType;
    engine::TableDef def;
    def.name = QStringLiteral("Punch");
    def.description = QStringLiteral("Punches");
    // The AutoInc "Tiebreaker" is the third key field, so two punches with the same employee and
    // in-time still get distinct keys without the caller setting it.
    def.fields = {
        fieldDef(QStringLiteral("Employee ID"), FieldType::String, 12),
        fieldDef(QStringLiteral("In Time"), FieldType::Timestamp),
        fieldDef(QStringLiteral("Tiebreaker"), FieldType::AutoInc),
        fieldDef(QStringLiteral("Out Time"), FieldType::Timestamp),
        fieldDef(QStringLiteral("Zone"), FieldType::SmallInt),
        fieldDef(QStringLiteral("Elapsed"), FieldType::Float),
        fieldDef(QStringLiteral("Open"), FieldType::Boolean),
        fieldDef(QStringLiteral("Memo"), FieldType::String, 35),
        fieldDef(QStringLiteral("Long Memo"), FieldType::Memo),
        fieldDef(QStringLiteral("Units"), FieldType::Decimal, 0, 4),
    };
    def.primaryKey.fields = {QStringLiteral("Employee ID"), QStringLiteral("In Time"), QStringLiteral("Tiebreaker")};
    engine::IndexDef memo;
    memo.name = QStringLiteral("MEMO");
    memo.fields = {QStringLiteral("Memo")};
    // Only this index and DESCRIPTION in listTable are case-insensitive; "IN TIME" and "OPEN" keep
    // the default.
    memo.caseInsensitive = true;
    engine::IndexDef inTime;
    inTime.name = QStringLiteral("IN TIME");
    inTime.fields = {QStringLiteral("In Time")};
    engine::IndexDef open;
    open.name = QStringLiteral("OPEN");
    open.fields = {QStringLiteral("Open")};
    def.indexes = {memo, inTime, open};
    return def;
}

// A list-shaped table: upper-case required ID and name, a flag defaulting to true.
inline engine::TableDef listTable(const QString& name = QStringLiteral("Dept"))
{
    using engine::FieldType;
    engine::TableDef def;
    def.name = name;
    engine::FieldDef id = fieldDef(QStringLiteral("ID"), FieldType::String, 12);
    id.required = true;
    // With required and upperCase both set, ID and Description are the fields whose rules a test
    // can trip by posting a row without them or in lower case.
    id.upperCase = true;
    engine::FieldDef description = fieldDef(QStringLiteral("Description"), FieldType::String, 35);
    description.required = true;
    description.upperCase = true;
    engine::FieldDef dormant = fieldDef(QStringLiteral("Dormant"), FieldType::Boolean);
    engine::FieldDef canOverride = fieldDef(QStringLiteral("Can Override"), FieldType::Boolean);
    // addListRow never sets "Can Override", so every row it posts carries this default of true.
    canOverride.defaultValue = true;
    engine::FieldDef note = fieldDef(QStringLiteral("Note"), FieldType::String, 10);
    def.fields = {id, description, dormant, canOverride, note};
    def.primaryKey.fields = {QStringLiteral("ID")};
    engine::IndexDef byDescription;
    byDescription.name = QStringLiteral("DESCRIPTION");
    byDescription.fields = {QStringLiteral("Description")};
    byDescription.caseInsensitive = true;
    engine::IndexDef byDormant;
    byDormant.name = QStringLiteral("DORMANT");
    // ID follows Dormant so that rows sharing one flag value come out in ID order under this
    // index.
    byDormant.fields = {QStringLiteral("Dormant"), QStringLiteral("ID")};
    def.indexes = {byDescription, byDormant};
    return def;
}

// A descending single-field table, like a list of remembered texts.
inline engine::TableDef textListTable()
{
    engine::TableDef def;
    def.name = QStringLiteral("Texts");
    def.fields = {fieldDef(QStringLiteral("Text"), engine::FieldType::String, 35)};
    def.primaryKey.fields = {QStringLiteral("Text")};
    // A descending primary key on the only field makes a forward walk return texts from last to
    // first in sort order.
    def.primaryKey.descending = true;
    return def;
}

// The one password used both to create the "Secret" table and to open connections; inline so every
// test file including this header shares one definition.
inline const QByteArray kPassword = QByteArrayLiteral("pwsecret");

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The database must be opened, with the password added, before the tables are created;
        // SetUp stops at the assertion above if the folder could not be made.
        m_db = openDatabase();
        m_db->createTable(punchTable());
        m_db->createTable(listTable());
        auto secret = listTable(QStringLiteral("Secret"));
        m_db->createTable(secret, kPassword);
        m_db->createTable(textListTable());
    }

    // Directory, password and busy timeout are all set before open(); passing false gives a second
    // connection that lacks the password, for tests on "Secret".
    std::unique_ptr<engine::Database> openDatabase(bool withPassword = true) const
    {
        auto db = std::make_unique<engine::Database>();
        db->setDirectory(m_dir.path());
        if (withPassword) db->addPassword(kPassword);
        db->setBusyTimeout(2000);
        db->open();
        return db;
    }

    // Ends in a slash so a test can append a file name directly.
    QString folder() const { return m_dir.path() + '/'; }

    // The exclusive flag must be set before open() to take effect on this opening; each call gives
    // the caller a new Table of its own.
    std::unique_ptr<engine::Table> table(engine::Database& db, const QString& name, bool exclusive = false)
    {
        auto t = std::make_unique<engine::Table>(db);
        t->setTableName(name);
        t->setExclusive(exclusive);
        t->open();
        return t;
    }

    // Tiebreaker is left to auto-numbering and Out Time unset; an empty memo leaves the Memo field
    // as it was after append().
    static void addPunch(engine::Table& t, const QString& employee, double inTime, bool open = true,
                         const QString& memo = {})
    {
        t.append();
        t.fieldByName(QStringLiteral("Employee ID")).setValue(employee);
        t.fieldByName(QStringLiteral("In Time")).setValue(inTime);
        t.fieldByName(QStringLiteral("Open")).setValue(open);
        if (!memo.isEmpty()) t.fieldByName(QStringLiteral("Memo")).setValue(memo);
        t.post();
    }

    static void addListRow(engine::Table& t, const QString& id, const QString& description, bool dormant = false)
    {
        t.append();
        t.fieldByName(QStringLiteral("ID")).setValue(id);
        t.fieldByName(QStringLiteral("Description")).setValue(description);
        t.fieldByName(QStringLiteral("Dormant")).setValue(dormant);
        t.post();
    }

    // The values of one field over the whole data set, first to last.
    static QStringList column(engine::DataSet& ds, const QString& field)
    {
        QStringList values;
        // Leaves the cursor at eof; on an empty data set first() already reaches eof and the list
        // stays empty.
        for (ds.first(); !ds.eof(); ds.next()) values << ds.fieldByName(field).asString();
        return values;
    }

    static QStringList columnBackwards(engine::DataSet& ds, const QString& field)
    {
        QStringList values;
        for (ds.last(); !ds.bof(); ds.prior()) values << ds.fieldByName(field).asString();
        return values;
    }

    // Returns 0 when the action throws nothing; exceptions other than EngineError pass through to
    // the test.
    static int errorCode(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const engine::EngineError& e) {
            return e.code();
        }
        return 0;
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the database is closed before the
    // temporary folder is removed.
    std::unique_ptr<engine::Database> m_db;
};

}  // namespace enginetest
