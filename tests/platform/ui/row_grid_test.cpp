/*
 * Tests ui::RowGrid against a real engine database kept in a temporary directory. SetUp creates an
 * Item table with two rows, opens an ordered query over it and shows the grid on that query. The
 * tests then give the grid rows of their own, either copies of the query's rows or a row count
 * with a read function. They check cells, the current row, the footer, column widths, header and
 * cell clicks, and a column layout saved to and loaded from an ini file.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/script.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/row_grid.h"

namespace {

// A grid over a query's rows that the test rewrites, as a view does with rounding.
class RowGridTest : public ::testing::Test {
protected:
    // The steps run in order: a valid directory, an open database, the table script, the insert,
    // then the query. The query is opened before setDataSet, and the grid is shown last.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDirectory(m_dir.path());
        m_db.open();
        engine::runScript(
            m_db, QStringLiteral(
                      "CREATE TABLE \"Item\" (\"ID\" INTEGER NOT NULL, \"Name\" CHARACTER(20), "
                      "\"Active\" BOOLEAN, \"Hours\" FLOAT, PRIMARY KEY (\"ID\"));"));
        engine::Query insert(m_db);
        insert.setSql(
            QStringLiteral("INSERT INTO \"Item\" VALUES (1, 'ONE', 1, 1.5), (2, 'TWO', 0, 2.25)"));
        insert.execSql();
        m_query.setSql(QStringLiteral(
            "SELECT \"ID\", \"Name\", \"Active\", \"Hours\" FROM \"Item\" ORDER BY \"ID\""));
        m_query.open();
        // The fixed size and show() give the view real geometry, which the header and cell clicks
        // in the tests below need.
        m_grid.resize(500, 300);
        m_grid.setDataSet(&m_query);
        m_grid.show();
    }

    // Copies every row of the query's store, value by value, so a test can change the copy while
    // the query stays as it was.
    std::vector<QVector<QVariant>> queryRows() const {
        std::vector<QVector<QVariant>> rows;
        for (int r = 0; r < m_query.rowCount(); ++r) {
            QVector<QVariant> values;
            for (int c = 0; c < m_query.store().columnCount(); ++c) values << m_query.store().value(r, c);
            rows.push_back(values);
        }
        return rows;
    }
    QString cell(int row, const QString& field) const {
        // Finds the column by field name, so the checks still hold when a layout has moved or
        // renamed the columns.
        return m_grid.model()->index(row, m_grid.model()->columnOfField(field)).data().toString();
    }
    QStringList titles() const {
        QStringList t;
        // Reads the display text of each horizontal header section in model column order.
        for (int c = 0; c < m_grid.model()->columnCount(); ++c)
            t << m_grid.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return t;
    }

    QTemporaryDir m_dir;
    engine::Database m_db;
    engine::Query m_query{m_db};
    ui::RowGrid m_grid;
};

TEST_F(RowGridTest, ShowsTheOwnersRowsWithCustomTextsAndAFooter) {
    auto rows = queryRows();
    rows[1][m_query.fieldByName(QStringLiteral("Hours")).index()] = 9.0;  // the owner's copy only
    // The text function formats Hours: 9.0 shows as "h9" because QString::arg(double) drops
    // trailing zeros by default.
    m_grid.model()->setTextOf(QStringLiteral("Hours"), [](const engine::Field&, const QVariant& v) {
        return QStringLiteral("h%1").arg(v.toDouble());
    });
    m_grid.setRows(rows);
    m_grid.setFooterText(QStringLiteral("hours"), QStringLiteral("10.50"));

    EXPECT_EQ(m_grid.model()->rowCount(), 2);
    EXPECT_EQ(cell(0, QStringLiteral("Name")), QStringLiteral("ONE"));
    EXPECT_EQ(cell(1, QStringLiteral("Hours")), QStringLiteral("h9"));
    // The store still holds 2.25, which shows the grid displays the copy handed to setRows.
    EXPECT_EQ(m_query.store().value(1, 3).toDouble(), 2.25);
    EXPECT_EQ(m_grid.footerText(QStringLiteral("Hours")), QStringLiteral("10.50"));
    // After rows are set the first row is current; after an empty set, shown below, no row is
    // current (-1).
    EXPECT_EQ(m_grid.currentRow(), 0);

    m_grid.setRows({});
    EXPECT_EQ(m_grid.model()->rowCount(), 0);
    EXPECT_EQ(m_grid.currentRow(), -1);
}

// New rows, fewer, more or as many, replace the old ones; the columns keep the widths
// the user gave them, and rows read through a function are read as they are shown.
TEST_F(RowGridTest, NewRowsKeepTheColumnsAsTheUserLeftThem) {
    m_grid.setRows(queryRows());
    QHeaderView* header = m_grid.view()->horizontalHeader();
    const int name = m_grid.model()->columnOfField(QStringLiteral("Name"));
    // The user's width of 240 is set once and must survive every later setRows.
    header->resizeSection(name, 240);
    QStringList read;
    // The counts 1, 3, 3, 0, 2 give fewer, more, as many and no rows compared with the call
    // before.
    for (const int count : {1, 3, 3, 0, 2}) {
        SCOPED_TRACE(count);
        read.clear();
        // The reader returns "N<count>-<row>", for example "N3-2", and logs only reads of the Name
        // field. The log shows whether Name was read before any cell was asked for.
        m_grid.setRows(count, [&](int row, int fieldIndex) {
            if (fieldIndex == m_query.fieldByName(QStringLiteral("Name")).index())
                read << QStringLiteral("row %1").arg(row);
            return QVariant(QStringLiteral("N%1-%2").arg(count).arg(row));
        });
        EXPECT_TRUE(read.isEmpty()) << "nothing is read before it is shown";
        ASSERT_EQ(m_grid.model()->rowCount(), count);
        // cell() asks the model for each Name value, which is when the reader runs.
        for (int r = 0; r < count; ++r)
            EXPECT_EQ(cell(r, QStringLiteral("Name")), QStringLiteral("N%1-%2").arg(count).arg(r));
        EXPECT_EQ(header->sectionSize(name), 240);
        // The current row falls to -1 only for count 0; otherwise it is the first row.
        EXPECT_EQ(m_grid.currentRow(), count ? 0 : -1);
    }
}

TEST_F(RowGridTest, TitleClickAndDoubleClickReachTheOwner) {
    m_grid.setRows(queryRows());
    QStringList clicked;
    int doubleClicks = 0;
    m_grid.onTitleClick = [&](const QString& field) { clicked << field; };
    m_grid.onDoubleClick = [&] { ++doubleClicks; };
    QHeaderView* header = m_grid.view()->horizontalHeader();
    const int c = m_grid.model()->columnOfField(QStringLiteral("Hours"));
    // Clicks five pixels inside the Hours header section, at half the header's height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    const QRect cellRect = m_grid.view()->visualRect(m_grid.model()->index(1, 0));
    // The single click makes row 1 current; the double click that follows must reach onDoubleClick
    // exactly once.
    QTest::mouseClick(m_grid.view()->viewport(), Qt::LeftButton, {}, cellRect.center());
    QTest::mouseDClick(m_grid.view()->viewport(), Qt::LeftButton, {}, cellRect.center());
    EXPECT_EQ(clicked, QStringList({"Hours"}));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(m_grid.currentRow(), 1);
}

TEST_F(RowGridTest, LayoutRoundTripsAndSurvivesReopeningTheQuery) {
    const QString file = m_dir.filePath(QStringLiteral("USER.ini"));
    ini::IniFile ini(file);
    // The layout has two entries, Column0 and Column1. Each names its field first and its title
    // last, so Hours comes first titled "Total" and ID comes second.
    ini.writeInt32(QStringLiteral("G"), QStringLiteral("Count"), 2);
    ini.writeString(QStringLiteral("G"), QStringLiteral("Column0"),
                    QStringLiteral("Hours;;7;;Total"));
    ini.writeString(QStringLiteral("G"), QStringLiteral("Column1"), QStringLiteral("ID;;4;;ID"));
    ini.save();
    ASSERT_TRUE(m_grid.loadLayout(file, QStringLiteral("G")));
    EXPECT_EQ(titles(), QStringList({"Total", "ID"}));

    // Reopening the query and then calling reloadColumns must keep the loaded order and titles.
    m_query.close();
    m_query.open();
    m_grid.reloadColumns();
    EXPECT_EQ(titles(), QStringList({"Total", "ID"}));

    // Saved under a new section name. Column0 must come back with exactly the text it was loaded
    // from.
    m_grid.saveLayout(file, QStringLiteral("Saved"));
    ini::IniFile back(file);
    back.load();
    EXPECT_EQ(back.readString(QStringLiteral("Saved"), QStringLiteral("Column0")),
              QStringLiteral("Hours;;7;;Total"));
    // A section that does not exist makes loadLayout return false.
    EXPECT_FALSE(m_grid.loadLayout(file, QStringLiteral("Missing")));
}

}  // namespace
