/*
 * Tests a data grid bound to an engine table cursor. The fixture builds a temporary database with
 * an Item table of 3000 rows and a NAME index, opens a Table over it, and shows a 500x300 grid
 * attached to that table. The tests move the table cursor and check that the grid's model holds a
 * fixed window of rows around the current row. They also check that clicks and keys in the view
 * move the table cursor, that edits and pending inserts show up, how flags, times and rich text
 * are shown, and that a column layout round-trips through an INI section.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include "platform/engine/database.h"
#include "platform/engine/day_count.h"
#include "platform/engine/script.h"
#include "platform/engine/table.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/data_grid.h"

namespace {

class DataGridTest : public ::testing::Test {
protected:
    // Large enough that the grid's window, which the first test requires to be under 100 rows,
    // holds only a small part of the table; 1500 lies well inside it.
    static constexpr int kRows = 3000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDirectory(m_dir.path());
        m_db.open();
        // ID is the primary key and NAME indexes Name, which the first test switches to; Start and
        // Note stay empty here and are only used by the display-text and layout tests.
        engine::runScript(m_db, QStringLiteral(
                                    "CREATE TABLE \"Item\" (\"ID\" INTEGER NOT NULL, \"Name\" CHARACTER(20), "
                                    "\"Active\" BOOLEAN, \"Start\" TIME, \"Note\" MEMO, PRIMARY KEY (\"ID\"));\n"
                                    "CREATE INDEX \"NAME\" ON \"Item\" (\"Name\");"));
        m_table.setTableName(QStringLiteral("Item"));
        m_table.open();
        // All 3000 appends run inside one transaction, which is committed before the cursor is
        // reset and the grid attached.
        m_db.startTransaction();
        // Row i gets ID i, and Name "N" plus kRows - i padded with zeros to five digits, so i = 0
        // gives N03000 and i = 2999 gives N00001; the padding keeps text order equal to numeric
        // order. Active is true on even IDs.
        for (int i = 0; i < kRows; ++i) {
            m_table.append();
            m_table.fieldByName(QStringLiteral("ID")).setValue(i);
            // Names run the other way round, so the name order is the reverse.
            m_table.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("N%1").arg(kRows - i, 5, 10, QChar('0')));
            m_table.fieldByName(QStringLiteral("Active")).setValue(i % 2 == 0);
            m_table.post();
        }
        m_db.commit();
        // Puts the cursor on ID 0 before the grid attaches; the tests that follow assume they
        // start on that row.
        m_table.first();
        // The size is set before show, so the number of rows that fit, and with it windowRows, is
        // fixed when the grid first lays out.
        m_grid.resize(500, 300);
        m_grid.setTable(&m_table);
        m_grid.show();
    }

    // Looks the column up by field name, so tests hold whatever order the columns take; row is a
    // position inside the model's window, not a table position.
    QString cell(int row, const QString& field) const
    {
        return m_grid.model()->index(row, m_grid.model()->columnOfField(field)).data().toString();
    }
    QString currentID() const { return cell(m_grid.model()->currentRow(), QStringLiteral("ID")); }

    QTemporaryDir m_dir;
    engine::Database m_db;
    // Members are destroyed in reverse order, so the grid goes before the table it points at, and
    // the table before its database.
    engine::Table m_table{m_db};
    ui::DataGrid m_grid;
};

TEST_F(DataGridTest, WindowFollowsTheSharedCursorAndHoldsOnlyWhatItShows)
{
    // Each step moves only the table, never the grid, and the checks read what the grid made of
    // that move.
    ui::DataGridModel* model = m_grid.model();
    const int window = model->windowRows();
    ASSERT_GT(window, 2);
    ASSERT_LT(window, 100);
    struct Step {
        std::function<void()> move;
        QString id;
        int rowInWindow;  // -1: anywhere
    };
    // first lands on ID 0 at the top of the window; moveBy(1500) from there lands on ID 1500 at
    // any window row; last puts ID 2999 on the bottom row; under NAME order, first goes to N00001,
    // which belongs to ID 2999.
    const Step steps[] = {
        {[&] { m_table.first(); }, QStringLiteral("0"), 0},
        {[&] { m_table.moveBy(1500); }, QStringLiteral("1500"), -1},
        {[&] { m_table.last(); }, QString::number(kRows - 1), window - 1},
        {[&] { m_table.setIndexName(QStringLiteral("NAME")); m_table.first(); }, QString::number(kRows - 1), 0},
    };
    for (const Step& step : steps) {
        step.move();
        EXPECT_EQ(currentID(), step.id);
        // The row count stays equal to the window at every position, so the model never holds all
        // 3000 rows.
        EXPECT_EQ(model->rowCount(), window);
        if (step.rowInWindow >= 0) {
            EXPECT_EQ(model->currentRow(), step.rowInWindow) << step.id.toStdString();
        }
        // The view's own current index must match the model's current row, not just the data.
        EXPECT_EQ(m_grid.view()->selectionModel()->currentIndex().row(), model->currentRow());
    }
    // In name order the rows below the first run down the IDs.
    EXPECT_EQ(cell(1, QStringLiteral("ID")), QString::number(kRows - 2));
}

TEST_F(DataGridTest, PickingARowMovesTheTablesCursor)
{
    // Moving ten rows leaves room two rows above the current one; the row picked is two away,
    // upward when possible.
    m_table.moveBy(10);
    const int current = m_grid.model()->currentRow();
    const int row = current >= 2 ? current - 2 : current + 2;
    const QString id = cell(row, QStringLiteral("ID"));
    const QRect rect = m_grid.view()->visualRect(m_grid.model()->index(row, 0));
    // Clicks the centre of the picked row's first cell.
    QTest::mouseClick(m_grid.view()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(m_table.fieldByName(QStringLiteral("ID")).asString(), id);
    EXPECT_EQ(currentID(), id);

    // An empty id would turn into 0 below and make the Down check meaningless.
    ASSERT_FALSE(id.isEmpty());
    QTest::keyClick(m_grid.view(), Qt::Key_Down);
    // Down moves to the next ID, because the table is in primary-key order here.
    EXPECT_EQ(m_table.fieldByName(QStringLiteral("ID")).asInteger(), id.toInt() + 1);
    // No key deletes a row.
    QTest::keyClick(m_grid.view(), Qt::Key_Delete);
    EXPECT_EQ(m_table.recordCount(), kRows);
}

TEST_F(DataGridTest, ShowsRowsChangedThroughTheCursor)
{
    // Edits the current row (ID 0) through the cursor alone; the grid must show the posted value.
    m_table.edit();
    m_table.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("renamed"));
    m_table.post();
    EXPECT_EQ(cell(m_grid.model()->currentRow(), QStringLiteral("Name")), QStringLiteral("renamed"));
    // append starts an insert that the model shows as a pending row.
    m_table.append();
    // The row being inserted is the current one, just after the row it was begun on.
    EXPECT_TRUE(m_grid.model()->isPendingRow(m_grid.model()->currentRow()));
    EXPECT_EQ(cell(m_grid.model()->currentRow() - 1, QStringLiteral("ID")), QStringLiteral("0"));
    // Cancelling drops the pending row, so the row count returns to exactly the window.
    m_table.cancel();
    EXPECT_EQ(m_grid.model()->rowCount(), m_grid.model()->windowRows());
}

TEST_F(DataGridTest, DisplayTextsOfFlagsTimesAndRichText)
{
    engine::Field& active = m_table.fieldByName(QStringLiteral("Active"));
    engine::Field& start = m_table.fieldByName(QStringLiteral("Start"));
    engine::Field& note = m_table.fieldByName(QStringLiteral("Note"));
    // With "Y;N", true shows the first text and false the second, while a null value shows an
    // empty string.
    active.displayValues = QStringLiteral("Y;N");
    start.displayFormat = QStringLiteral("hh:nn AM/PM");
    struct Case {
        engine::Field* field;
        QVariant value;
        QString text;
    };
    const Case cases[] = {
        {&active, true, QStringLiteral("Y")},
        {&active, false, QStringLiteral("N")},
        {&active, QVariant(), QString()},
        {&start, engine::timeToDays(QTime(9, 30)), QStringLiteral("09:30 AM")},
        {&start, engine::timeToDays(QTime(17, 5)), QStringLiteral("05:05 PM")},
        {&note, QStringLiteral("<html><body><p><b>Lead</b> the</p><p>team</p></body></html>"),
         QStringLiteral("Lead the team")},
        {&note, QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::fieldDisplayText(*c.field, c.value), c.text) << c.field->name().toStdString();
}

TEST_F(DataGridTest, LayoutRoundTripsThroughTheIniSection)
{
    const QString file = m_dir.filePath(QStringLiteral("USER.ini"));
    // Taking Note out before reloadColumns means the INI's Note entry below produces no column.
    m_table.fieldByName(QStringLiteral("Note")).displayIndex = -1;  // kept out of every column list
    m_grid.reloadColumns();
    ini::IniFile ini(file);
    // Each ColumnN value gives field name, width in characters and title in the ';'-separated form
    // used here; Count says how many entries to read.
    ini.writeInt32(QStringLiteral("ItemGrid"), QStringLiteral("Count"), 3);
    ini.writeString(QStringLiteral("ItemGrid"), QStringLiteral("Column0"), QStringLiteral("Name;;25;;Item Name"));
    ini.writeString(QStringLiteral("ItemGrid"), QStringLiteral("Column1"), QStringLiteral("Note;;10;;Note"));
    ini.writeString(QStringLiteral("ItemGrid"), QStringLiteral("Column2"), QStringLiteral("ID;;6;;ID"));
    ini.save();

    ASSERT_TRUE(m_grid.loadLayout(file, QStringLiteral("ItemGrid")));
    auto titles = [](const ui::DataGrid& grid) {
        QStringList t;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            t << grid.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return t;
    };
    // Only listed columns remain, in the listed order, minus Note; Active, which is not listed, is
    // also marked invisible on the field.
    EXPECT_EQ(titles(m_grid), QStringList({"Item Name", "ID"}));
    EXPECT_EQ(m_grid.columnWidthChars(QStringLiteral("Name")), 25);
    EXPECT_FALSE(m_table.fieldByName(QStringLiteral("Active")).visible);

    // Saves the loaded layout under a new section. The second grid reads it even though Active was
    // made visible again, and it ends with the same columns and width.
    m_grid.saveLayout(file, QStringLiteral("Other"));
    ui::DataGrid second;
    second.setTable(&m_table);
    m_table.fieldByName(QStringLiteral("Active")).visible = true;
    ASSERT_TRUE(second.loadLayout(file, QStringLiteral("Other")));
    EXPECT_EQ(titles(second), QStringList({"Item Name", "ID"}));
    EXPECT_EQ(second.columnWidthChars(QStringLiteral("Name")), 25);
    // An absent section makes loadLayout return false.
    EXPECT_FALSE(second.loadLayout(file, QStringLiteral("Missing")));
}

TEST_F(DataGridTest, TitleClickNamesTheColumnsField)
{
    QStringList clicked;
    m_grid.onTitleClick = [&](const QString& field) { clicked << field; };
    QHeaderView* header = m_grid.view()->horizontalHeader();
    const int c = m_grid.model()->columnOfField(QStringLiteral("Name"));
    // Clicks five pixels into the Name section, at half the header's height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    EXPECT_EQ(clicked, QStringList({"Name"}));
}

}  // namespace
