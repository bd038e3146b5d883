// The editing grid over a live query: edits through the query's own row, keyboard first.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "platform/engine/database.h"
#include "platform/engine/script.h"
#include "platform/engine/table.h"
#include "platform/ui/edit_grid.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"
#include "support/scripted_responder.h"

namespace {

// Item holds IDs 1 to 3, named N1 to N3, behind a live query in ID order. The grid and a spare
// QLineEdit share one window, so a test can move focus out of the grid. The grid shows ID, Name
// and Size, and the extra true on Size makes it the column that takes no editor.
class EditGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDirectory(m_dir.path());
        m_db.open();
        engine::runScript(m_db, QStringLiteral("CREATE TABLE \"Item\" (\"ID\" INTEGER NOT NULL, \"Name\" CHARACTER(20), "
                                               "\"Kind\" CHARACTER(12), \"Size\" FLOAT, PRIMARY KEY (\"ID\"));"));
        // insertRow uses its own Table, so the rows are stored before the query opens.
        for (int id : {1, 2, 3}) insertRow(id, QStringLiteral("N%1").arg(id));
        m_query.setSql(QStringLiteral("SELECT * FROM \"Item\" ORDER BY \"ID\""));
        // The tests edit through this query and then read the stored values back with separate
        // queries.
        m_query.setRequestLive(true);
        m_query.open();
        auto* layout = new QVBoxLayout(&m_window);
        m_grid = new ui::EditGrid(&m_window);
        m_other = new QLineEdit(&m_window);
        layout->addWidget(m_grid);
        layout->addWidget(m_other);
        m_grid->setQuery(&m_query);
        m_grid->setColumns({{QStringLiteral("ID"), 6}, {QStringLiteral("Name"), 20},
                            {QStringLiteral("Size"), 8, true}});
        // Records each field name the grid reports as changed; tests compare the whole list.
        m_grid->onFieldChanged = [this](engine::Field& f) { m_changed << f.name(); };
        m_window.resize(500, 300);
        m_window.show();
        m_window.activateWindow();
        // key() sends to QApplication::focusWidget(), so the window must be active before any test
        // types.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_grid->setFocus();
    }

    void insertRow(int id, const QString& name)
    {
        engine::Table table(m_db);
        table.setTableName(QStringLiteral("Item"));
        table.open();
        table.append();
        table.fieldByName(QStringLiteral("ID")).setValue(id);
        table.fieldByName(QStringLiteral("Name")).setValue(name);
        table.post();
    }
    QString storedName(int id)
    {
        engine::Query q(m_db);
        q.setSql(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = :id"));
        q.setParam(QStringLiteral("id"), id);
        q.open();
        return q.isEmpty() ? QStringLiteral("<none>") : q.fieldByName(QStringLiteral("Name")).asString();
    }
    int storedRows()
    {
        engine::Query q(m_db);
        q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM \"Item\""));
        q.open();
        return int(q.field(0).asInteger());
    }
    QString currentName() const { return m_query.fieldByName(QStringLiteral("Name")).asString(); }
    // Sends to whatever has focus, which is either the grid or an open cell editor.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), k, m); }
    // Goes to the Name cell of the current row and types over it.
    void typeName(const QString& text)
    {
        m_grid->setCurrentField(QStringLiteral("Name"));
        // F2 opens the cell editor; the test fails at once if focus did not move to a QLineEdit.
        QTest::keyClick(m_grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Selecting all first makes the typed text replace the old name rather than add to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }

    QTemporaryDir m_dir;
    engine::Database m_db;
    engine::Query m_query{m_db};
    QWidget m_window;
    ui::EditGrid* m_grid = nullptr;
    QLineEdit* m_other = nullptr;
    QStringList m_changed;
    // Answers the message boxes the grid raises; the Ctrl+Delete test scripts each answer and the
    // flags it expects.
    qctest::ScriptedResponder m_responder;
};

TEST_F(EditGridTest, EditsGoThroughTheQueryRowAndPostWhenTheRowIsLeft)
{
    // The grid and the query share one cursor.
    key(Qt::Key_Down);
    EXPECT_EQ(currentName(), QStringLiteral("N2"));
    typeName(QStringLiteral("renamed"));
    key(Qt::Key_Tab);  // the cell is left, the row is still in edit
    EXPECT_EQ(m_query.state(), engine::DataSet::State::Edit);
    EXPECT_EQ(m_changed, QStringList{QStringLiteral("Name")});
    // While the row is still in edit, the stored name is unchanged.
    EXPECT_EQ(storedName(2), QStringLiteral("N2"));
    // The row header of a row in edit reads "I".
    EXPECT_EQ(m_grid->gridModel()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("I"));
    key(Qt::Key_Up);  // leaving the row posts it
    EXPECT_EQ(m_query.state(), engine::DataSet::State::Browse);
    EXPECT_EQ(storedName(2), QStringLiteral("renamed"));
    EXPECT_EQ(currentName(), QStringLiteral("N1"));
    // Read-only columns take no editor.
    m_grid->setCurrentField(QStringLiteral("Size"));
    QTest::keyClick(m_grid, Qt::Key_F2);
    // No index widget on the current cell means the read-only column opened no editor.
    EXPECT_EQ(m_grid->indexWidget(m_grid->currentIndex()), nullptr);
}

TEST_F(EditGridTest, EscCancelsTheRowEditFromTheCellAndFromTheGrid)
{
    // First, Esc goes to the open editor. Then Tab closes the editor and Esc goes to the grid.
    // Both ways must leave Browse state with N1 back in the query and the model.
    for (bool fromCell : {true, false}) {
        typeName(QStringLiteral("gone"));
        if (!fromCell) key(Qt::Key_Tab);
        key(Qt::Key_Escape);
        EXPECT_EQ(m_query.state(), engine::DataSet::State::Browse) << fromCell;
        EXPECT_EQ(currentName(), QStringLiteral("N1")) << fromCell;
        EXPECT_EQ(m_grid->gridModel()->index(0, 1).data().toString(), QStringLiteral("N1"));
    }
    EXPECT_EQ(storedName(1), QStringLiteral("N1"));
}

TEST_F(EditGridTest, NewRowsComeFromDownOnTheLastRowAndAnUntouchedOneIsDroppedWhenTheGridIsLeft)
{
    int newRows = 0;
    // New rows get ID 10 plus the count, so the first is 11 and the second 12, which is why the
    // added row is later found under 12.
    m_query.onNewRecord = [&](engine::DataSet& ds) {
        ++newRows;
        ds.fieldByName(QStringLiteral("ID")).setValue(10 + newRows);
    };
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // From row 0, the first two Downs reach rows 1 and 2, and the third goes past the last row,
    // adding row 3.
    key(Qt::Key_Down);  // past the last row: a new row
    EXPECT_EQ(m_query.state(), engine::DataSet::State::Insert);
    EXPECT_EQ(m_grid->gridModel()->rowCount(), 4);
    EXPECT_EQ(m_grid->currentIndex().row(), 3);
    key(Qt::Key_Down);  // an untouched new row makes no second one
    EXPECT_EQ(newRows, 1);
    m_other->setFocus();  // leaving the grid drops it
    EXPECT_EQ(m_query.state(), engine::DataSet::State::Browse);
    EXPECT_EQ(m_grid->gridModel()->rowCount(), 3);
    EXPECT_EQ(storedRows(), 3);

    m_grid->setFocus();
    // Insert starts the second new record (ID 12) without going past the last row.
    key(Qt::Key_Insert);
    typeName(QStringLiteral("added"));
    m_other->setFocus();  // a filled-in row stays pending when the grid is left
    EXPECT_EQ(m_query.state(), engine::DataSet::State::Insert);
    // postRow returns true once the pending row is stored.
    EXPECT_TRUE(m_grid->postRow());
    EXPECT_EQ(storedName(12), QStringLiteral("added"));
    EXPECT_EQ(storedRows(), 4);
}

TEST_F(EditGridTest, RefusedPostsKeepTheRowInEditWithTheUsersValues)
{
    // seen starts with code 0, so a silently abandoned post leaves it at 0.
    engine::EngineError seen(0, {});
    m_grid->onPostError = [&](const engine::EngineError& e) { seen = e; };
    bool abandon = true;
    // PostAbandoned refuses the post without an error report; an EngineError refuses it and
    // reaches onPostError.
    m_query.beforePost = [&](engine::DataSet&) {
        if (abandon) throw ui::PostAbandoned{};
        throw engine::EngineError(engine::RecordChanged, QStringLiteral("changed elsewhere"));
    };
    // The silent refusal runs first, then the reported one; the row stays in edit with the typed
    // value both times.
    for (bool silent : {true, false}) {
        abandon = silent;
        typeName(QStringLiteral("kept"));
        key(Qt::Key_Down);
        EXPECT_EQ(m_query.state(), engine::DataSet::State::Edit);
        EXPECT_EQ(currentName(), QStringLiteral("kept"));
        EXPECT_EQ(m_grid->currentIndex().row(), 0);  // the grid stays on the row
        EXPECT_EQ(seen.code(), silent ? 0 : int(engine::RecordChanged));
    }
    EXPECT_EQ(storedName(1), QStringLiteral("N1"));
}

TEST_F(EditGridTest, CtrlDeleteAsksFirstAndDeletesTheCurrentRow)
{
    key(Qt::Key_Down);
    // A yes/no question whose second button, No, is the default.
    const unsigned yesNoNoDefault = ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2;
    // Answering No leaves all three rows stored.
    m_responder.expectMessage(QStringLiteral("Delete record?"), ui::IDNO, yesNoNoDefault);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedRows(), 3);
    m_responder.expectMessage(QStringLiteral("Delete record?"), ui::IDYES, yesNoNoDefault);
    // Answering Yes deletes the current row, ID 2.
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedRows(), 2);
    EXPECT_EQ(storedName(2), QStringLiteral("<none>"));
    EXPECT_EQ(m_grid->gridModel()->rowCount(), 2);
    // After the delete, the grid's current row and the query's position still agree.
    EXPECT_EQ(m_grid->currentIndex().row(), m_query.currentPosition());
}

TEST_F(EditGridTest, TitlesAreFieldNamesAndClicksGoToTheOwner)
{
    QString clicked;
    m_grid->onTitleClick = [&](const QString& f) { clicked = f; };
    EXPECT_EQ(m_grid->gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    QHeaderView* header = m_grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(clicked, QStringLiteral("Name"));
    // The current row's header shows a right-pointing triangle while it is not in edit.
    EXPECT_EQ(m_grid->gridModel()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("\u25B6"));
}

TEST_F(EditGridTest, ALentEditorServesItsColumnAndChangesTheFieldOnlyWhenTheUserChangedIt)
{
    // The combo belongs to the window; comboColumnEditor lends it to the grid for the Kind column.
    auto* combo = new ui::LookupCombo(&m_window);
    // Upper case turns the typed "tool" into "TOOL" in the field.
    combo->setUpperCase(true);
    m_grid->setColumns({{QStringLiteral("ID"), 6}, {QStringLiteral("Kind"), 12}});
    m_grid->setColumnEditor(QStringLiteral("Kind"), ui::comboColumnEditor(combo));
    m_grid->setCurrentField(QStringLiteral("Kind"));
    QTest::keyClick(m_grid, Qt::Key_F2);
    EXPECT_TRUE(combo->isVisible());
    // Leaving the combo without typing must not start an edit or report a change.
    key(Qt::Key_Tab);  // left unchanged: the row is not touched
    EXPECT_EQ(m_query.state(), engine::DataSet::State::Browse);
    EXPECT_TRUE(m_changed.isEmpty());
    EXPECT_FALSE(combo->isVisible());
    m_grid->setCurrentField(QStringLiteral("Kind"));
    QTest::keyClick(m_grid, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), combo);
    QTest::keyClicks(combo, QStringLiteral("tool"));
    const int row = m_grid->currentIndex().row();
    key(Qt::Key_Tab);  // Tab from the last column goes on to the next row, posting this one
    EXPECT_EQ(m_changed, QStringList{QStringLiteral("Kind")});
    EXPECT_EQ(m_grid->gridModel()->index(row, 1).data().toString(), QStringLiteral("TOOL"));
    EXPECT_EQ(m_grid->currentIndex().row(), row + 1);
    EXPECT_EQ(m_query.currentPosition(), row + 1);
    EXPECT_EQ(combo->parent(), m_grid);  // back with its owner, reused for the next row
}

}  // namespace
