/*
 * Checks table repair on a database the fixture prepares. A sound table is rebuilt with all its
 * rows, and progress is reported from 0 up to 100. An encrypted table stays encrypted and is
 * refused while a table object still holds it open. A file with one page overwritten fails as
 * damaged, keeps its bytes and leaves no rebuild file behind. createRowsTable fills a table large
 * enough that a middle page holds rows, and fileBytes reads a data file back for byte comparison.
 */
#include <QFile>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

class RepairTest : public EngineTest {
protected:
    // A table of plain rows only, so that a page in the middle of the file holds rows.
    void createRowsTable(int rows)
    {
        engine::TableDef def;
        def.name = QStringLiteral("Rows");
        def.fields = {fieldDef(QStringLiteral("N"), engine::FieldType::Integer),
                      fieldDef(QStringLiteral("Text"), engine::FieldType::Memo)};
        m_db->createTable(def);
        auto t = table(*m_db, QStringLiteral("Rows"));
        m_db->startTransaction();
        for (int i = 0; i < rows; ++i) {
            t->append();
            t->fieldByName(QStringLiteral("N")).setValue(i);
            t->fieldByName(QStringLiteral("Text")).setValue(QString(150, QChar('a' + i % 26)));
            t->post();
        }
        m_db->commit();
    }

    QByteArray fileBytes(const QString& table) const
    {
        QFile file(m_db->dataFilePath(table));
        // A file that cannot be opened yields an empty array, which then compares unequal to any
        // expected bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(RepairTest, ASoundTableIsRebuiltWithItsRowsAndReportsProgress)
{
    createRowsTable(500);
    QList<int> percents;
    // The name is given in lower case, and the repair still finds the table created as Rows.
    const auto outcome = m_db->repairTable(QStringLiteral("rows"), [&](const QString&, int p) { percents << p; });
    EXPECT_EQ(outcome, engine::Database::RepairOutcome::Sound);
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(table(*m_db, QStringLiteral("Rows"))->recordCount(), 500);
}

TEST_F(RepairTest, AnEncryptedTableStaysEncryptedAndATableInUseIsRefused)
{
    auto secret = table(*m_db, QStringLiteral("Secret"));
    addListRow(*secret, QStringLiteral("S"), QStringLiteral("Hidden"));
    // The table is still open through secret, so the repair is refused with InvalidState; once it
    // is closed the same call succeeds.
    EXPECT_EQ(errorCode([&] { m_db->repairTable(QStringLiteral("Secret")); }), engine::InvalidState);
    secret->close();
    EXPECT_EQ(m_db->repairTable(QStringLiteral("Secret")), engine::Database::RepairOutcome::Sound);
    auto withoutPassword = openDatabase(false);
    EXPECT_EQ(errorCode([&] { table(*withoutPassword, QStringLiteral("Secret")); }), engine::WrongPassword);
    EXPECT_EQ(table(*m_db, QStringLiteral("Secret"))->recordCount(), 1);
}

TEST_F(RepairTest, ADamagedFileIsReportedAndLeftAsItWas)
{
    createRowsTable(3000);
    QByteArray bytes = fileBytes(QStringLiteral("Rows"));
    ASSERT_GT(bytes.size(), 200 * 1024);
    m_db->close();
    // Scribble over a page in the middle of the rows.
    const int pageSize = 4096;
    // The offset is rounded down to a whole page near the middle of the file. A 1,228,800-byte
    // file has 300 pages, so the overwrite starts at page 150, offset 614,400.
    const int at = (bytes.size() / pageSize / 2) * pageSize;
    for (int i = 0; i < pageSize; ++i) bytes[at + i] = char(0xA5 ^ i);
    {
        QFile file(folder() + QStringLiteral("ROWS.DAT"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    m_db = openDatabase();
    // The database is reopened on the altered file before the repair, so the repair reads the
    // overwritten page.
    EXPECT_EQ(errorCode([&] { m_db->repairTable(QStringLiteral("Rows")); }), engine::TableDamaged);
    EXPECT_EQ(fileBytes(QStringLiteral("Rows")), bytes) << "a failed repair does not touch the file";
    // No file with the .rebuild suffix may remain after the refused repair.
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("ROWS.DAT.rebuild")));
}

}  // namespace
