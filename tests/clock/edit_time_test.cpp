// The supervisor's time editing, through the real dialog: keyboard first.

#include <QCalendarWidget>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "clock/EditUnit.h"
#include "clock_fixture.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/day_count.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/edit_grid.h"
#include "support/help_capture.h"
#include "support/widget_input.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"
#include "support/test_clock.h"
#include "support/trx_peer_driver.h"

namespace {

// Drives the supervisor's time-editing dialog with real key and mouse events, then checks the
// result against the transaction table read back through SQL. Each test builds its rows straight
// into the table with addRow, opens the dialog, loads an employee by typing the ID, and edits
// cells with F2, Tab, clicks and the buttons. Message boxes are answered by the fixture's
// responder: before each action, the test tells it the text it expects and the answer to give. The
// fixture's zone and stopped clock apply to every time conversion, and TrxPeer plays another
// workstation writing to the same data.
const QString kSupervisor = QStringLiteral("Boss-2026");
// The responder matches these as parts of a message's text: compare the short refusal texts
// expected below with the whole text read from the real box. Each one must therefore stay word for
// word what the dialog shows.
const QString kOutBeforeIn = QStringLiteral("Out-time must be after in-time.");
const QString kInvalidInTime = QStringLiteral("A valid in-time is required.");
const QString kUnposted = QStringLiteral("There is an unposted record.");
const QString kManyOpen = QStringLiteral("0015 - You have left more than one record open");
const QString kNotPosted = QStringLiteral("0014 - The changes to this record could not be posted");
// Default day for at() and for Row's in time, so a plain addRow({}) gives an open row at 8:00 on
// this day.
const QDate kDay(2026, 6, 10);

// Converts a wall-clock time on `day` to the engine's day count. A QDateTime built without a zone
// is local time, so the result follows the zone in force during the test. Expected values pass
// through the same conversion as the values the table stores, so EXPECT_DOUBLE_EQ compares like
// with like. For example, at(16, 0) - at(8, 0) is the Elapsed that addRow writes for a default
// eight-to-four row.
double at(int h, int m, QDate day = kDay)
{
    return engine::toDays(QDateTime(day, QTime(h, m)));
}

// Holds one edit dialog per test, plus helpers that act on it only through its widgets. Setup and
// checks are the exception: they work straight on the table and the database.
class EditTimeTest : public ClockScreenTest {
protected:
    // Declared before m_form, so the zone and the stopped clock are already in place when the form
    // is constructed. Members are destroyed in reverse order, so both outlive it.
    qctest::ScopedTimeZone m_zone{"America/New_York"};
    // The fixed "now" is given in UTC; under the zone above it falls in the afternoon of kDay,
    // local time.
    qctest::ManualClock m_clock{QDateTime(kDay, QTime(18, 0), Qt::UTC)};

    // The base setup runs first. EditForm is then pointed at this fixture's dialog, so program
    // code that goes through that global reaches the instance under test. The settings are written
    // only after start() and the standard lists.
    void SetUp() override
    {
        ClockScreenTest::SetUp();
        EditForm = &m_form;
        createDatabase();
        ASSERT_TRUE(start());
        addStandardLists();
        // The digest comes from the same HashPassword the program uses, so answering the
        // supervisor prompt with kSupervisor passes the gate, as the override test relies on.
        SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
        SettingsForm->UseDepartments = true;
        SettingsForm->UseLocations = true;
        SettingsForm->MemosOnEntries = true;
        // A100 is the default employee of Row and of stored(); most tests load it.
        addWorker({.id = QStringLiteral("A100"), .name = QStringLiteral("ANN")});
    }
    // Closes the form without asking, runs FormClose, and clears EditForm before the base
    // teardown. After that, nothing can reach the destroyed dialog through the global.
    void TearDown() override
    {
        // The qualified call runs QDialog's own done() even where the form overrides it. A test
        // that ends with an edit still pending therefore raises no message the responder was not
        // told about.
        if (m_form.isVisible()) m_form.QDialog::done(0);  // past the closing checks
        m_form.FormClose();
        EditForm = nullptr;
        ClockScreenTest::TearDown();
    }

    // Tests that close the dialog with done(0) call this again before their next pass.
    void open()
    {
        m_form.show();
        m_form.activateWindow();
        // QTest key events and QApplication::focusWidget() only behave as for a user once the
        // dialog is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kWaitMs));
    }
    // Finds a named child anywhere under the form. When no child matches, it records a non-fatal
    // failure carrying the name and returns null.
    template <class T>
    T* part(const char* name)
    {
        T* widget = m_form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    ui::EditGrid* grid() { return part<ui::EditGrid>("EditGrid"); }
    QComboBox* idBox() { return part<QComboBox>("EmployeeID"); }
    // Empty text means no message is shown; the loading test compares against QString() for a good
    // ID.
    QString status() { return part<QStatusBar>("StatusBar")->currentMessage(); }
    // Application-wide focus. An editor the grid opens takes the focus itself, so this returns the
    // editor rather than the grid.
    QWidget* focus() { return QApplication::focusWidget(); }

    // Types the ID and leaves the field with Enter, as a supervisor does.
    void load(const QString& id)
    {
        // The focus reason and selectAll put the box in the state where typing replaces the old
        // ID. Without them the text would be appended, which the unknown-ID case does on purpose
        // by pressing End.
        idBox()->setFocus(Qt::TabFocusReason);
        idBox()->lineEdit()->selectAll();
        QTest::keyClicks(idBox(), id);
        QTest::keyClick(idBox(), Qt::Key_Return);
    }
    // A row as the clock screen stores it.
    struct Row {
        QString employee = QStringLiteral("A100");
        double in = at(8, 0);
        // Zero means no out time: addRow then leaves the out fields null and marks the row open.
        double out = 0;
        QString department = QStringLiteral("D1");
        QString workClass = QStringLiteral("WC1");
        QString location = QStringLiteral("L1");
        QString memo{};
    };
    // Writes straight into TrxDM->Trx, bypassing the dialog, so the rows enter with the clock
    // screen's values: Source "C", zone value 4, and every override and edit flag false. Elapsed
    // is out minus in, and Trx Open is true exactly when out is 0.
    void addRow(const Row& r)
    {
        engine::Table& trx = TrxDM->Trx;
        trx.append();
        const auto set = [&](const char* f, const QVariant& v) { trx.fieldByName(QString::fromLatin1(f)).setValue(v); };
        set("Employee ID", r.employee);
        set("In Time", r.in);
        set("In TimeZone", 4);
        // Only a closed row gets out fields. An open row keeps them null, which the tests for
        // emptied out times compare against.
        if (r.out > 0) {
            set("Out Time", r.out);
            set("Out TimeZone", 4);
            set("Elapsed", r.out - r.in);
        }
        set("Department", r.department);
        set("Work Class", r.workClass);
        set("Location", r.location);
        // An empty memo is left unset rather than stored as empty text.
        if (!r.memo.isEmpty()) set("Memo", r.memo);
        set("Pay Period", QStringLiteral("W"));
        set("Trx Open", r.out == 0);
        set("Source", QStringLiteral("C"));
        set("Department Override", false);
        set("Work Class Override", false);
        set("Location Override", false);
        set("In Time Override", false);
        set("Out Time Override", false);
        set("Record Edited", false);
        trx.post();
    }
    // The employee's stored rows, in in-time order, each field by name.
    QList<QVariantMap> stored(const QString& employee = QStringLiteral("A100"))
    {
        engine::Query q(QStringLiteral("DB"));
        q.setSql(QStringLiteral("SELECT * FROM \"Trx\" WHERE \"Employee ID\" = :id ORDER BY \"In Time\", \"Tiebreaker\""));
        q.setParam(QStringLiteral("id"), employee);
        q.open();
        QList<QVariantMap> rows;
        for (q.first(); !q.eof(); q.next()) {
            QVariantMap row;
            for (const auto& f : q.fields()) row.insert(f->name(), f->value());
            rows << row;
        }
        return rows;
    }
    // Counts every row of the log table. Tests compare the count before and after one action, so
    // earlier rows cancel out.
    int logRows()
    {
        engine::Query q(QStringLiteral("DB"));
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM \"TrxLog\""));
        q.open();
        return int(q.field(0).asInteger());
    }
    // Opens the cell's editor with F2, as the label says.
    QWidget* editCell(const QString& field)
    {
        grid()->setFocus();
        grid()->setCurrentField(field);
        QTest::keyClick(grid(), Qt::Key_F2);
        return focus();
    }
    // The time editor of `field` opened with F2; null when another editor opened.
    ui::DateTimePicker* editTime(const QString& field)
    {
        // qobject_cast yields null for a list editor or for the grid.
        return qobject_cast<ui::DateTimePicker*>(editCell(field));
    }
    // A100's form open at its second row, the editor of `field` opened there.
    QWidget* editSecondRowOfA100(const QString& field)
    {
        // Opens the dialog afresh each time, so callers must not have it shown already.
        open();
        load(QStringLiteral("A100"));
        grid()->setFocus();
        // Row 1 is the second row by in time. Column 0 is selected first; editCell then moves
        // within that row to the field.
        grid()->setCurrentIndex(grid()->gridModel()->index(1, 0));
        return editCell(field);
    }
    // Sets the picker's value directly instead of typing it, so this checks the commit on Tab, not
    // the parsing of text. The row then stays in edit until it is left or posted, as the
    // refused-post tests show.
    void setTime(const QString& field, double days)
    {
        auto* picker = editTime(field);
        ASSERT_NE(picker, nullptr) << field.toStdString();
        picker->setDateTime(engine::fromDays(days));
        QTest::keyClick(picker, Qt::Key_Tab);
    }
    void setText(const QString& field, const QString& text)
    {
        auto* combo = qobject_cast<QComboBox*>(editCell(field));
        ASSERT_NE(combo, nullptr) << field.toStdString();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, text);
        QTest::keyClick(combo, Qt::Key_Tab);
    }
    void newRow()
    {
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Insert);
    }
    // Space activates the focused push button, so OK is pressed by keyboard and passes through the
    // same closing checks as a click.
    void pressOK() { QTest::keyClick(part<QPushButton>("OKButton"), Qt::Key_Space); }
    // Reads the text shown by either kind of cell editor, so the Ctrl+Delete test can compare it
    // before and after; any other widget gives an empty string.
    static QString textOf(const QWidget* editor)
    {
        if (const auto* combo = qobject_cast<const QComboBox*>(editor)) return combo->currentText();
        if (const auto* picker = qobject_cast<const ui::DateTimePicker*>(editor)) return picker->text();
        return {};
    }
    // The form's own query behind the grid. State, current position and unposted values are read
    // here, whereas stored() sees only committed rows.
    engine::Query& query() { return m_form.TrxQry; }

    // One dialog per test, reused across the open() and done(0) passes inside a test, so the child
    // widgets that part() finds persist from pass to pass.
    TEditForm m_form;
};

TEST_F(EditTimeTest, AnEmployeeIsLoadedByHisIDAloneWhateverTheIDHolds)
{
    // IDs that hold a double quote or spell a column name. Each must load exactly its own single
    // row, because the ID is compared as a value.
    for (const QString& id : {QStringLiteral("A\"B"), QStringLiteral("EMPLOYEE ID"), QStringLiteral("SOURCE")})
        addWorker({.id = id, .name = QStringLiteral("ODD")});
    // Each of the four employees gets one default row, so a row count of 1 proves that only the
    // loaded ID's row came back.
    for (const QString& id : {QStringLiteral("A100"), QStringLiteral("A\"B"), QStringLiteral("EMPLOYEE ID"),
                             QStringLiteral("SOURCE")})
        addRow({.employee = id});
    open();
    // With no employee loaded the Cancel button is hidden; it appears once a load succeeds.
    EXPECT_FALSE(part<QPushButton>("CancelButton")->isVisible());
    for (const QString& id : {QStringLiteral("A\"B"), QStringLiteral("EMPLOYEE ID"), QStringLiteral("SOURCE")}) {
        load(id);
        EXPECT_EQ(status(), QString()) << id.toStdString();
        ASSERT_EQ(grid()->gridModel()->rowCount(), 1) << id.toStdString();
        EXPECT_EQ(query().fieldByName(QStringLiteral("Employee ID")).asString(), id);
        EXPECT_TRUE(part<QPushButton>("CancelButton")->isVisible());
        // The stored pay period code "W" is shown as "Weekly".
        EXPECT_EQ(part<QLineEdit>("PayPeriod")->text(), QStringLiteral("Weekly"));
    }
    load(QStringLiteral("NOBODY"));
    EXPECT_EQ(status(), QStringLiteral("Invalid Employee ID Selected."));
    // The program's clock screen opens this dialog for its Edit button; Help opens its page.
    EXPECT_EQ(m_main->RealDialogOf(TClockDialog::Edit), &m_form);
    // Records the pages opened for this help context instead of showing them.
    qctest::HelpCapture help({TEditForm::HelpContext});
    QTest::keyClick(part<QPushButton>("HelpButton"), Qt::Key_Space);
    EXPECT_EQ(help.openedPages(), QStringList{QStringLiteral("17480.html")});
    EXPECT_EQ(focus(), idBox());
    // A failed load leaves the previous employee's row on view.
    EXPECT_EQ(grid()->gridModel()->rowCount(), 1);  // the previous rows stay on view
}

TEST_F(EditTimeTest, EnterInTheIDGoesToTheGridWhoseKeysWorkAtOnce)
{
    addRow({});
    open();
    ASSERT_EQ(focus(), idBox());
    QTest::keyClicks(idBox(), QStringLiteral("A100"));
    QTest::keyClick(idBox(), Qt::Key_Return);
    ASSERT_EQ(grid()->gridModel()->rowCount(), 1);
    // The focus may land on the grid or on one of its children, such as the viewport.
    ASSERT_TRUE(focus() == grid() || grid()->isAncestorOf(focus())) << "View Time is no tab stop";
    QTest::keyClick(focus(), Qt::Key_F2);
    EXPECT_NE(qobject_cast<ui::DateTimePicker*>(focus()), nullptr) << "F2 opens the time's editor";
    QTest::keyClick(focus(), Qt::Key_Escape);
    // After Esc closes the editor, focus is set back on the grid so that Insert reaches it.
    grid()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focus(), Qt::Key_Insert);
    EXPECT_EQ(query().state(), engine::DataSet::State::Insert);
    // Esc on a row being inserted cancels it and returns the query to Browse.
    QTest::keyClick(focus(), Qt::Key_Escape);
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);

    // Tab from the ID leads there too; View Time answers the mouse and Alt+V.
    idBox()->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(idBox(), Qt::Key_Tab);
    EXPECT_TRUE(focus() == grid() || grid()->isAncestorOf(focus()));
    // The global is pointed at a local view for this test and reset before the view is destroyed
    // at scope end.
    TViewEmployeeTimeForm view;
    ViewEmployeeTimeForm = &view;
    // The driver handles whichever modal dialog opens and closes the view with its Close button.
    // qWaitFor then lets the event loop run until that has happened.
    qctest::ModalDialogDriver driver([&](QWidget*) { view.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click(); });
    QTest::keyClick(&m_form, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.done(); }, kWaitMs));
    ViewEmployeeTimeForm = nullptr;
}

// However the focus comes back to the ID, its text is selected: the next ID
// typed replaces it.
TEST_F(EditTimeTest, TheIDIsSelectedWheneverTheFocusComesBackToIt)
{
    addWorker({.id = QStringLiteral("B200"), .name = QStringLiteral("BEN")});
    addRow({});
    TViewEmployeeTimeForm view;
    ViewEmployeeTimeForm = &view;
    // Types into whatever holds the focus, so each way of returning must leave the focus on the ID
    // box for the typing to reach it.
    const auto enterID = [&](const QString& id) {
        QTest::keyClicks(focus(), id);
        QTest::keyClick(focus(), Qt::Key_Return);
    };
    // Each entry brings the focus back to the ID by a different route. The loop then types B200
    // and expects it to replace the old text entirely, which only happens if the text was selected
    // on return.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Esc in the grid", [&] { QTest::keyClick(focus(), Qt::Key_Escape); }},
        {"Cancel clicked", [&] { QTest::mouseClick(part<QPushButton>("CancelButton"), Qt::LeftButton); }},
        {"an unknown ID", [&] {
             // End moves the caret past A100, so typing X makes the unknown ID A100X.
             QTest::mouseClick(idBox()->lineEdit(), Qt::LeftButton);
             QTest::keyClick(idBox(), Qt::Key_End);
             enterID(QStringLiteral("X"));
             EXPECT_EQ(status(), QStringLiteral("Invalid Employee ID Selected."));
         }},
        {"View Time", [&] {
             qctest::ModalDialogDriver driver(
                 [&](QWidget*) { view.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click(); });
             QTest::mouseClick(part<QToolButton>("ViewTimeButton"), Qt::LeftButton);
             EXPECT_TRUE(driver.done());
             // Reactivating the dialog does what the window manager does when the view closes, so
             // the focus is restored as for a user.
             m_form.activateWindow();  // as the window manager does when the view closes
             EXPECT_TRUE(QTest::qWaitForWindowActive(&m_form, kWaitMs));
         }},
        {"the dialog opened again", [&] {
             // OK with nothing pending closes without a question; open() then shows the same
             // dialog again.
             QTest::keyClick(part<QPushButton>("OKButton"), Qt::Key_Space);
             ASSERT_FALSE(m_form.isVisible());
             open();
         }},
    };
    open();
    // Each pass first loads A100 by selecting and typing, and the employee name confirms that the
    // load took place.
    for (const auto& [way, bringBack] : ways) {
        idBox()->setFocus(Qt::TabFocusReason);
        idBox()->lineEdit()->selectAll();
        enterID(QStringLiteral("A100"));
        ASSERT_EQ(part<QLineEdit>("EmployeeName")->text(), QStringLiteral("ANN")) << way;
        bringBack();
        // Lets queued focus and selection changes settle before the focus is checked.
        QApplication::processEvents();
        ASSERT_EQ(focus(), idBox()) << way;
        enterID(QStringLiteral("B200"));
        EXPECT_EQ(idBox()->currentText(), QStringLiteral("B200")) << way;
        EXPECT_EQ(part<QLineEdit>("EmployeeName")->text(), QStringLiteral("BEN")) << way;
    }
    ViewEmployeeTimeForm = nullptr;
}

// The grid's Ctrl+Delete and the Delete button ask alike: Yes or No, with No
// the default, each in its own words.
TEST_F(EditTimeTest, CtrlDeleteAndTheDeleteButtonAskYesOrNoWithNoTheDefault)
{
    addRow({.in = at(7, 0), .out = at(7, 30)});
    addRow({});
    open();
    QTest::keyClicks(idBox(), QStringLiteral("A100"));
    QTest::keyClick(idBox(), Qt::Key_Return);
    ASSERT_EQ(grid()->gridModel()->rowCount(), 2);
    grid()->setFocus(Qt::OtherFocusReason);
    // The expectation is registered before the key, because the box opens and is answered during
    // the keyClick.
    m_responder.expectMessage(QStringLiteral("Delete record?"), ui::IDNO);
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    m_responder.expectMessage(QStringLiteral("Delete this record. Are you sure?"), ui::IDNO);
    QTest::mouseClick(part<QPushButton>("DeleteButton"), Qt::LeftButton);
    m_responder.verifyAndClear();
    // Both questions were shown: one from Ctrl+Delete and one from the Delete button.
    ASSERT_EQ(m_responder.shown().size(), 2u);
    for (const qctest::ShownDialog& box : m_responder.shown()) {
        // The masks keep only the button set and the default-button field of the flags: Yes/No,
        // with the second button (No) as the default.
        EXPECT_EQ(box.flags & ui::MB_TYPEMASK, ui::MB_YESNO) << box.text.toStdString();
        EXPECT_EQ(box.flags & ui::MB_DEFMASK, ui::MB_DEFBUTTON2) << box.text.toStdString();
    }
    // Answering No to both leaves the two rows stored.
    EXPECT_EQ(stored().size(), 2);

    grid()->setFocus(Qt::OtherFocusReason);
    m_responder.expectMessage(QStringLiteral("Delete record?"), ui::IDYES);
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    // Yes on the grid's question deletes the current row, leaving one of the two.
    EXPECT_EQ(stored().size(), 1);
}

// Describes one new-row case: the setting changes to apply, the worker's default work class, the
// out time to type, and the field values the stored row must carry.
struct NewRowCase {
    const char* name;
    std::function<void()> settings;
    QString defaultWorkClass;
    double out;  // 0: left empty
    // Only the listed fields are checked, and a null QVariant demands a null column.
    QVariantMap expected;
    QString workClass{};  // typed into the new row when given
};

TEST_F(EditTimeTest, NewRowsAreStoredWithTheRulesValuesFieldByField)
{
    // Rows made in the dialog are expected to carry GetTimeZoneHours(), whereas addRow writes a
    // fixed 4.
    const qint32 zone = GetTimeZoneHours();
    // The first case checks the full set of values a new open row gets: Source "E", edited and
    // in-time override flags set, list overrides false. The other cases check only what their
    // setting changes.
    const NewRowCase cases[] = {
        {"no out time", [] {}, QStringLiteral("WC1"), 0,
         {{"Trx Open", true}, {"Elapsed", 0.0}, {"Record Edited", true}, {"In Time Override", true},
          {"In TimeZone", zone}, {"Out Time", QVariant()}, {"Out TimeZone", QVariant()}, {"Source", "E"},
          {"Department", "D1"}, {"Location", "L1"}, {"Department Override", false}, {"Location Override", false},
          {"Work Class Override", false}, {"Pay Period", "W"}}},
        {"out equal to in", [] {}, QStringLiteral("WC1"), at(7, 0),
         {{"Trx Open", false}, {"Elapsed", 0.0}, {"Out Time Override", true}, {"Out TimeZone", zone}}},
        {"departments off", [] { SettingsForm->UseDepartments = false; }, QStringLiteral("WC1"), at(9, 0),
         {{"Department", QVariant()}, {"Department Override", true}}},
        {"static location", [] {
             // With a static location, the new row takes L2 and its override flag stays false.
             SettingsForm->UseStaticLocation = true;
             SettingsForm->StaticLocation = QStringLiteral("L2");
         },
         QStringLiteral("WC1"), at(9, 0), {{"Location", "L2"}, {"Location Override", false}}},
        {"no default work class", [] {}, QString(), at(9, 0), {{"Work Class", "WC1"}, {"Work Class Override", true}},
         QStringLiteral("WC1")},
    };
    // Numbers the workers N1, N2 and so on, so each case reads back only its own row.
    int n = 0;
    for (const NewRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("N%1").arg(++n);
        addWorker({.id = id, .name = QStringLiteral("NEW"), .workClass = c.defaultWorkClass});
        // Resets the two settings the cases change before applying this case's settings, so one
        // case cannot leak into the next.
        SettingsForm->UseDepartments = true;
        SettingsForm->UseStaticLocation = false;
        c.settings();
        open();
        load(id);
        newRow();
        // An in time at 7:00 together with the "out equal to in" case's out time at 7:00 gives a
        // closed row whose Elapsed is 0.
        setTime(QStringLiteral("In Time"), at(7, 0));
        if (c.out > 0) setTime(QStringLiteral("Out Time"), c.out);
        if (!c.workClass.isEmpty()) setText(QStringLiteral("Work Class"), c.workClass);
        EXPECT_TRUE(grid()->postRow());
        const auto rows = stored(id);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("Employee ID").toString(), id);
        EXPECT_DOUBLE_EQ(rows[0].value("In Time").toDouble(), at(7, 0));
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            const QVariant got = rows[0].value(it.key());
            // Null expectations need a null column; doubles are compared with DOUBLE_EQ;
            // everything else is compared through its text form.
            if (engine::isNullValue(it.value()))
                EXPECT_TRUE(engine::isNullValue(got)) << it.key().toStdString() << " " << got.toString().toStdString();
            else if (it.value().typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(got.toDouble(), it.value().toDouble()) << it.key().toStdString();
            else
                EXPECT_EQ(got.toString(), it.value().toString()) << it.key().toStdString();
        }
        // Closes without the unposted-row question, so the next case starts with a fresh open().
        m_form.QDialog::done(0);
    }
}

TEST_F(EditTimeTest, AnOutTimeBeforeTheInTimeOrAnInTimeBefore2004IsRefusedAndTheRowStaysInEdit)
{
    addRow({.in = at(8, 0), .out = at(16, 0)});
    // A second row dated well before the in times the rules accept; by in-time order it becomes
    // row 0.
    addRow({.in = at(8, 0, QDate(2003, 6, 1)), .out = at(9, 0, QDate(2003, 6, 1))});
    open();
    load(QStringLiteral("A100"));
    // Rows in in-time order: the 2003 row first.
    grid()->setFocus();
    // Down reaches the row from 8:00 to 16:00.
    QTest::keyClick(grid(), Qt::Key_Down);
    // An out time of 7:59 is one minute before the in time of 8:00.
    setTime(QStringLiteral("Out Time"), at(7, 59));
    m_responder.expectMessage(kOutBeforeIn, ui::IDOK);
    EXPECT_FALSE(grid()->postRow());
    EXPECT_EQ(query().state(), engine::DataSet::State::Edit);
    // After the refusal the grid moves to the In Time column while keeping the typed out time, as
    // the next check reads.
    EXPECT_EQ(grid()->currentField(), QStringLiteral("In Time"));
    EXPECT_DOUBLE_EQ(query().fieldByName(QStringLiteral("Out Time")).asFloat(), at(7, 59));
    grid()->cancelRow();
    QTest::keyClick(grid(), Qt::Key_Up);
    // Only the department changes, yet the post still checks the row's old in time and refuses it.
    setText(QStringLiteral("Department"), QStringLiteral("D2"));
    m_responder.expectMessage(kInvalidInTime, ui::IDOK);
    EXPECT_FALSE(grid()->postRow());
    grid()->cancelRow();
    const auto rows = stored();
    EXPECT_EQ(rows[0].value("Department").toString(), QStringLiteral("D1"));
    EXPECT_DOUBLE_EQ(rows[1].value("Out Time").toDouble(), at(16, 0));
}

TEST_F(EditTimeTest, ADepartmentOnlyEditKeepsTheClockScreensStampsAndACancelledTimeEditMarksNothing)
{
    // The same scenario runs twice, without and then with transaction logging.
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging);
        // Each pass uses a different employee, because the rows added in the first pass stay in
        // the table.
        const QString id = logging ? QStringLiteral("LOGGED") : QStringLiteral("A100");
        if (logging) addWorker({.id = id});
        SettingsForm->TrxLogging = logging;
        addRow({.employee = id, .in = at(8, 0), .out = at(16, 0)});
        // The second row falls on the next day, so it is rows[1] in in-time order.
        addRow({.employee = id, .in = at(8, 0, kDay.addDays(1)), .out = at(16, 0, kDay.addDays(1))});
        const int logBefore = logRows();
        // A snapshot of row 1 taken before the edit, so the clock screen's stamps can be compared
        // afterwards.
        const QVariantMap before = stored(id).at(1);
        open();
        load(id);
        // An in-time edit given up with Esc marks nothing.
        setTime(QStringLiteral("In Time"), at(7, 0));
        QTest::keyClick(grid(), Qt::Key_Escape);
        EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
        QTest::keyClick(grid(), Qt::Key_Down);
        setText(QStringLiteral("Department"), QStringLiteral("D2"));
        // Leaving the row with Up is what posts the department change; no explicit post is made.
        QTest::keyClick(grid(), Qt::Key_Up);  // leaving the row posts it
        EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
        const auto rows = stored(id);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_DOUBLE_EQ(rows[0].value("In Time").toDouble(), at(8, 0));
        const QVariantMap& row = rows[1];
        EXPECT_EQ(row.value("Department").toString(), QStringLiteral("D2"));
        EXPECT_EQ(row.value("Record Edited").toInt(), 1);
        EXPECT_EQ(row.value("Department Override").toInt(), 1);
        EXPECT_EQ(row.value("Work Class Override").toInt(), 0);
        EXPECT_EQ(row.value("Location Override").toInt(), 0);
        EXPECT_EQ(row.value("In Time Override").toInt(), 0);
        EXPECT_EQ(row.value("Out Time Override").toInt(), 0);
        EXPECT_EQ(row.value("In TimeZone").toInt(), 4);
        EXPECT_EQ(row.value("Out TimeZone").toInt(), 4);
        EXPECT_EQ(row.value("Source").toString(), QStringLiteral("C"));
        // A department-only edit keeps the user, workstation and update stamps the row was written
        // with.
        for (const char* stamp : {"User ID", "Workstation ID", "Date Updated"})
            EXPECT_EQ(row.value(stamp), before.value(stamp)) << stamp;
        // Only the logging pass writes a log row.
        EXPECT_EQ(logRows(), logBefore + (logging ? 1 : 0));
        m_form.QDialog::done(0);
    }
}

TEST_F(EditTimeTest, ClosingAsksAboutAnUnpostedRowAndRefusesTwoOpenRows)
{
    addRow({.in = at(8, 0)});
    // OK with a change: No drops it, Yes posts it (the count then finds one open row);
    // either way the dialog closes.
    for (int answer : {ui::IDNO, ui::IDYES}) {
        open();
        load(QStringLiteral("A100"));
        setText(QStringLiteral("Department"), QStringLiteral("D2"));
        // Besides the text, the question's flags must be Yes/No with the stop icon.
        m_responder.expectMessage(kUnposted, answer, ui::MB_YESNO | ui::MB_ICONSTOP);
        pressOK();
        EXPECT_FALSE(m_form.isVisible());
        EXPECT_EQ(stored().at(0).value("Department").toString(),
                  answer == ui::IDYES ? QStringLiteral("D2") : QStringLiteral("D1"));
    }

    // A second open row: Yes is refused by the rule first, then 0015 keeps the dialog open.
    open();
    load(QStringLiteral("A100"));
    // A new row with only an out time of 9:00 has no in time, so its post is refused.
    newRow();
    setTime(QStringLiteral("Out Time"), at(9, 0));
    // The expectations are answered in order: Yes to posting, then OK to the in-time refusal.
    m_responder.expectMessage(kUnposted, ui::IDYES).expectMessage(kInvalidInTime, ui::IDOK);
    pressOK();
    // The refused post keeps the dialog open.
    EXPECT_TRUE(m_form.isVisible());
    QTest::keyClick(grid(), Qt::Key_Escape);  // the new row goes
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
    newRow();
    // An in time at 10:00 with no out time would make a second open row beside the stored one at
    // 8:00.
    setTime(QStringLiteral("In Time"), at(10, 0));
    // The table keeps one open row per employee: the post is refused with 0015's text
    // and the row stays in insert with what was typed.
    m_responder.expectMessage(kUnposted, ui::IDYES).expectMessage(kManyOpen, ui::IDOK);
    // close() goes through the close event, which runs the same unposted-row checks as OK.
    m_form.close();  // the close box passes the same checks
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_EQ(query().state(), engine::DataSet::State::Insert);
    EXPECT_DOUBLE_EQ(query().fieldByName(QStringLiteral("In Time")).asFloat(), at(10, 0));
    ASSERT_EQ(stored().size(), 1);

    // Esc cancels the edit first, then puts the employee away; it never closes.
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_FALSE(part<QPushButton>("CancelButton")->isVisible());
    EXPECT_FALSE(query().isActive());
    EXPECT_TRUE(m_form.isVisible());
    // Delete asks, deletes and says so; with nothing left it says it could not.
    load(QStringLiteral("A100"));
    // The one stored row is deleted after the Yes, and the confirmation follows.
    m_responder.expectMessage(QStringLiteral("Delete this record"), ui::IDYES)
        .expectMessage(QStringLiteral("Record was deleted as requested."), ui::IDOK);
    QTest::keyClick(part<QPushButton>("DeleteButton"), Qt::Key_Space);
    EXPECT_TRUE(stored().isEmpty());
    // With no row left, the same question is asked, and the answer is that the record could not be
    // deleted.
    m_responder.expectMessage(QStringLiteral("Delete this record"), ui::IDYES)
        .expectMessage(QStringLiteral("Record could not be deleted at this time."), ui::IDOK);
    QTest::keyClick(part<QPushButton>("DeleteButton"), Qt::Key_Space);
    pressOK();
    EXPECT_FALSE(m_form.isVisible());
}

TEST_F(EditTimeTest, LoadingAgainAsksAboutARowEditStillPending)
{
    addRow({.in = at(8, 0), .out = at(9, 0)});
    open();
    load(QStringLiteral("A100"));
    // Both passes work on the same loaded employee. Loading the ID again while an edit is pending
    // asks about it, and No drops the edit while Yes posts it.
    for (int answer : {ui::IDNO, ui::IDYES}) {
        setText(QStringLiteral("Department"), QStringLiteral("D2"));
        m_responder.expectMessage(kUnposted, answer);
        load(QStringLiteral("A100"));
        EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
        EXPECT_EQ(stored().at(0).value("Department").toString(),
                  answer == ui::IDYES ? QStringLiteral("D2") : QStringLiteral("D1"));
    }
}

TEST_F(EditTimeTest, TitleClicksReorderAndMemosSortWithoutRegardToCase)
{
    // Stored in in-time order, the memos read b, C, A.
    addRow({.in = at(8, 0), .out = at(9, 0), .memo = QStringLiteral("b")});
    addRow({.in = at(10, 0), .out = at(11, 0), .memo = QStringLiteral("C")});
    addRow({.in = at(12, 0), .out = at(13, 0), .memo = QStringLiteral("A")});
    open();
    load(QStringLiteral("A100"));
    const auto memos = [&] {
        QStringList m;
        const int col = grid()->gridModel()->columnOfField(QStringLiteral("Memo"));
        for (int r = 0; r < grid()->gridModel()->rowCount(); ++r)
            m << grid()->gridModel()->index(r, col).data().toString();
        return m;
    };
    EXPECT_EQ(memos(), (QStringList{"b", "C", "A"}));
    // Sorted without regard to case, they give A, b, C. A plain code-point order would give A, C,
    // b, because capitals come before lower-case letters.
    grid()->onTitleClick(QStringLiteral("Memo"));
    EXPECT_EQ(memos(), (QStringList{"A", "b", "C"}));
    EXPECT_TRUE(query().sql().contains(QStringLiteral("COLLATE NOCASE")));
    grid()->onTitleClick(QStringLiteral("Out Time"));
    // Sorting on another column drops the case-free collation from the query text.
    EXPECT_FALSE(query().sql().contains(QStringLiteral("NOCASE")));
}

TEST_F(EditTimeTest, OverrideGatesAskTheSupervisorBeforeTheListCanBeChanged)
{
    addRow({.in = at(8, 0), .out = at(9, 0)});
    // Changing the work class now goes through the supervisor gate.
    SettingsForm->OverrideWorkClass = true;
    open();
    load(QStringLiteral("A100"));
    // The first prompt is answered with std::nullopt, and the list change does not take: the row
    // stays in Browse.
    m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
    setText(QStringLiteral("Work Class"), QStringLiteral("WC2"));
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
    // The second prompt is answered with the password, so the gate opens for the following
    // attempts.
    m_responder.expectText(kSupervisor, QStringLiteral("Supervisor"));
    // Only an entry of the list is taken: another text is refused and the focus stays.
    m_responder.expectMessage(QStringLiteral("Work Class \"NOSUCH\" is not on file."), ui::IDOK);
    setText(QStringLiteral("Work Class"), QStringLiteral("NOSUCH"));
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
    // The cell's list editor carries this object name, so it can be found while it keeps the
    // focus.
    auto* combo = part<QComboBox>("WorkClass");
    ASSERT_EQ(focus(), combo);
    // The gate remembers the supervisor for a while: no second prompt.
    combo->lineEdit()->selectAll();
    // No second prompt is expected here, because the gate still remembers the supervisor.
    QTest::keyClicks(combo, QStringLiteral("WC2"));
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_TRUE(grid()->postRow());
    EXPECT_EQ(stored().at(0).value("Work Class").toString(), QStringLiteral("WC2"));
    EXPECT_EQ(stored().at(0).value("Work Class Override").toInt(), 1);
}

TEST_F(EditTimeTest, ANewMemoJoinsTheListOnlyWithMemoLookupOn)
{
    addRow({.in = at(8, 0), .out = at(9, 0)});
    for (bool lookup : {false, true}) {
        SettingsForm->MemoLookup = lookup;
        open();
        load(QStringLiteral("A100"));
        // Each pass uses a different memo text, so each locate() check is independent of the other
        // pass.
        const QString memo = lookup ? QStringLiteral("Kept") : QStringLiteral("Dropped");
        setText(QStringLiteral("Memo"), memo);
        EXPECT_TRUE(grid()->postRow());
        EXPECT_EQ(stored().at(0).value("Memo").toString(), memo);
        EXPECT_EQ(MemoDM->Memo.locate(QStringLiteral("Memo"), {memo}), lookup) << memo.toStdString();
        m_form.QDialog::done(0);
    }
}

TEST_F(EditTimeTest, CtrlFOpensTheEmployeeListOnlyWhenLookupIsAllowedAndAlwaysOpensTheCalendar)
{
    addRow({.in = at(8, 0), .out = at(9, 0)});
    // The ID box is cast to LookupCombo to reach its drop-down button and list.
    auto* id = static_cast<ui::LookupCombo*>(idBox());
    // With lookup disabled, Ctrl+F must neither show the drop-down button nor open the list.
    for (bool disabled : {true, false}) {
        SCOPED_TRACE(disabled);
        SettingsForm->DisableEmployeeLookup = disabled;
        open();
        id->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(id->dropDownButtonVisible(), !disabled);
        QTest::keyClick(id, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(id->listView()->isVisible(), !disabled);
        // Hides any open popup before closing, so the next pass starts with the list closed.
        id->hidePopup();
        m_form.QDialog::done(0);
    }
    open();
    load(QStringLiteral("A100"));
    auto* picker = editTime(QStringLiteral("In Time"));
    ASSERT_NE(picker, nullptr);
    // Ctrl+F in a time editor opens its calendar popup. The wait lets the event loop run until the
    // popup shows, and its window is hidden afterwards.
    QTest::keyClick(picker, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->calendarWidget()->isVisible(); }, kWaitMs));
    picker->calendarWidget()->window()->hide();
}

TEST_F(EditTimeTest, TwoDigitYearsTypedInTheTimeEditorAreReadFrom1950)
{
    addRow({.in = at(8, 0), .out = at(9, 0)});
    open();
    load(QStringLiteral("A100"));
    auto* picker = editTime(QStringLiteral("Out Time"));
    ASSERT_NE(picker, nullptr);
    // Only the year section is selected, so the two digits typed replace just the year.
    picker->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(picker, QStringLiteral("49"));
    QTest::keyClick(picker, Qt::Key_Tab);
    // "49" is read into the later century.
    EXPECT_EQ(engine::fromDays(query().fieldByName(QStringLiteral("Out Time")).asFloat()).date().year(), 2049);
    grid()->cancelRow();
    // 1950, not 2050: before the earliest date, so refused, never moved to 31 December 2003.
    picker = editTime(QStringLiteral("Out Time"));
    ASSERT_NE(picker, nullptr);
    picker->setSelectedSection(QDateTimeEdit::YearSection);
    // "50" falls into the earlier century, before the earliest accepted date, so it is refused
    // rather than clamped.
    QTest::keyClicks(picker, QStringLiteral("50"));
    m_responder.expectMessage(QStringLiteral("is not a date and time from 12/31/2003 12:00 AM"), ui::IDOK);
    QTest::keyClick(picker, Qt::Key_Tab);
    // After the refusal the editor keeps the focus; Esc then leaves the stored out time unchanged.
    EXPECT_EQ(focus(), picker);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(stored().at(0).value("Out Time").toDouble(), at(9, 0));
}

// Times typed and keys pressed in the grid, read back from the table.

TEST_F(EditTimeTest, UpAndDownMoveBetweenRowsFromEveryEditorAndNeverChangeItsValue)
{
    // Two rows, yesterday's and today's, so Up and Down from either row reach the other.
    addRow({.in = at(8, 0, kDay.addDays(-1)), .out = at(16, 0, kDay.addDays(-1))});
    addRow({.in = at(8, 0), .out = at(17, 0)});
    const QList<QVariantMap> before = stored();
    open();
    load(QStringLiteral("A100"));
    const struct {
        const char* field;
        int fromRow;
        Qt::Key key;
    } cases[] = {
        {"Out Time", 1, Qt::Key_Up},   // reached by Tab from the in time, as a supervisor does
        {"In Time", 0, Qt::Key_Down},  {"Out Time", 0, Qt::Key_Down}, {"Work Class", 1, Qt::Key_Up},
        {"Department", 0, Qt::Key_Down}, {"Location", 1, Qt::Key_Up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->gridModel()->index(c.fromRow, 0));
        // For Out Time, the in time's editor is opened and Tab moves the editing to the out time,
        // as a user would reach it.
        QWidget* editor = editCell(QString::fromLatin1(c.field));
        if (QString::fromLatin1(c.field) == QStringLiteral("Out Time")) {
            editCell(QStringLiteral("In Time"));
            QTest::keyClick(focus(), Qt::Key_Tab);
            editor = focus();
            ASSERT_NE(qobject_cast<ui::DateTimePicker*>(editor), nullptr);
        }
        // Turning the wheel over the open editor must not change its value, as the unchanged
        // stored rows confirm.
        qctest::wheelDown(editor);
        QTest::keyClick(editor, c.key);
        // The key moves the current row up or down by one, and nothing is left in edit.
        EXPECT_EQ(query().currentPosition(), c.key == Qt::Key_Up ? c.fromRow - 1 : c.fromRow + 1);
        EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
        EXPECT_EQ(stored(), before);
    }
    // Nothing is left unposted, so OK closes the dialog without asking.
    pressOK();  // nothing left unposted: no question
    EXPECT_FALSE(m_form.isVisible());
}

// One typed-text case: the cell's field, the keys typed, and the value the post must store.
struct Typed {
    const char* field;
    const char* keys;  // typed into the cell's picker from its first section, then Tab
    double stored;
};

TEST_F(EditTimeTest, ATimeTypedAsTheCellShowsItIsTheTimeStored)
{
    addRow({.in = at(8, 0), .out = at(16, 0)});
    const QDate next = kDay.addDays(1);
    // The out-time cases come first and leave the out time at 2:04 on the next day, so each in
    // time typed afterwards stays before it and none is refused as out before in.
    const Typed cases[] = {
        {"Out Time", "06/10/26 11:30 P", at(23, 30)},
        {"Out Time", "061026 0915PM", at(21, 15)},
        {"Out Time", "6/10/26 10:05 pm", at(22, 5)},
        {"Out Time", "06/11/26 1:05 A", at(1, 5, next)},
        {"Out Time", "06/11/26 2:4", at(2, 4, next)},  // a half-typed minute reads as written
        {"In Time", "06/10/26 7:15 A", at(7, 15)},     // the weekday is passed over
        {"In Time", "0610260645AM", at(6, 45)},
        {"In Time", "06/09/26 11:30 P", at(23, 30, kDay.addDays(-1))},
        {"In Time", "12/31/03 11:30 P", at(23, 30, QDate(2003, 12, 31))},
    };
    open();
    load(QStringLiteral("A100"));
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.keys);
        auto* picker = editTime(QString::fromLatin1(c.field));
        ASSERT_NE(picker, nullptr);
        QTest::keyClicks(picker, QString::fromLatin1(c.keys));
        QTest::keyClick(picker, Qt::Key_Tab);
        // Each case is posted, so the next case starts from the value just stored.
        EXPECT_TRUE(grid()->postRow());
        EXPECT_DOUBLE_EQ(stored().at(0).value(QString::fromLatin1(c.field)).toDouble(), c.stored);
    }
    const double out = stored().at(0).value("Out Time").toDouble();
    // A text that names no date and time is refused, and the focus stays to mend it.
    for (const char* keys : {"02/31/26", "00/10/26"}) {
        SCOPED_TRACE(keys);
        auto* picker = editTime(QStringLiteral("Out Time"));
        ASSERT_NE(picker, nullptr);
        QTest::keyClicks(picker, QString::fromLatin1(keys));
        m_responder.expectMessage(QStringLiteral("is not a valid date and time."), ui::IDOK);
        QTest::keyClick(picker, Qt::Key_Tab);
        EXPECT_EQ(focus(), picker);
        // The first eight characters, the date as typed, stay in the editor for mending.
        EXPECT_EQ(picker->text().left(8), QString::fromLatin1(keys));
        // A post made while the refused text is still in the editor asks it again, with the same
        // message.
        m_responder.expectMessage(QStringLiteral("is not a valid date and time."), ui::IDOK);
        EXPECT_FALSE(grid()->postRow());
        QTest::keyClick(picker, Qt::Key_Escape);
        EXPECT_DOUBLE_EQ(stored().at(0).value("Out Time").toDouble(), out);
    }
}

// What the pickers' typing rule gives, stored through the grid: a time daylight
// saving skips is kept as typed (and a stored one opens as itself), years out of
// the range are refused, hours 13 to 23 and four-digit years are read as typed,
// Backspace takes back the digit before the caret.
TEST_F(EditTimeTest, EveryTimeTypedIsStoredAsTypedOrRefused)
{
    const QDate skippedDay(2026, 3, 8);  // 2:00 to 3:00 AM does not exist in New York
    const QString outside = QStringLiteral("is not a date and time from 12/31/2003 12:00 AM");
    const struct {
        const char* field;
        const char* keys;  // from the first section ("\b" is Backspace), then Tab
        double stored;     // 0: refused with the message
        QString message = {};
    } cases[] = {
        {"Out Time", "03/08/26 2:59 AM", at(2, 59, skippedDay)},
        {"In Time", "03/08/26 2:30 AM", at(2, 30, skippedDay)},
        {"Out Time", "12/14/68 11:30 PM", 0, outside},
        {"In Time", "01/01/99 11:30 PM", 0, outside},
        {"Out Time", "06/10/26 2330", at(23, 30)},
        {"Out Time", "06/10/26 13:30", at(13, 30)},
        {"Out Time", "06/10/2026 11:30 PM", at(23, 30)},
        {"Out Time", "06/10/25\b6 11:30 PM", at(23, 30)},
    };
    // The row runs from 1:00 to 1:30 on the skipped day. The out time of 2:59 is typed first, so
    // the in time of 2:30 that follows still falls before it.
    addRow({.in = at(1, 0, skippedDay), .out = at(1, 30, skippedDay)});
    open();
    load(QStringLiteral("A100"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const QString field = QString::fromLatin1(c.field);
        // The stored value before each case; a refusal must leave it unchanged.
        const double before = stored().at(0).value(field).toDouble();
        auto* picker = editTime(field);
        ASSERT_NE(picker, nullptr);
        QTest::keyClicks(picker, QString::fromLatin1(c.keys));  // '\b' is Backspace
        // A stored value of 0 marks a case that must be refused. Tab raises the message, the
        // editor keeps the focus, and Esc abandons the text.
        if (c.stored == 0) {
            m_responder.expectMessage(c.message, ui::IDOK);
            QTest::keyClick(picker, Qt::Key_Tab);
            EXPECT_EQ(focus(), picker);
            QTest::keyClick(picker, Qt::Key_Escape);
            EXPECT_DOUBLE_EQ(stored().at(0).value(field).toDouble(), before);
            continue;
        }
        QTest::keyClick(picker, Qt::Key_Tab);
        EXPECT_TRUE(grid()->postRow());
        EXPECT_DOUBLE_EQ(stored().at(0).value(field).toDouble(), c.stored);
    }
    // A stored time in the skipped hour opens as itself; a part typed keeps the rest.
    auto* picker = editTime(QStringLiteral("In Time"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), QStringLiteral("03/08/26 (Sun) 02:30 AM"));
    // Typing only the month and day replaces those sections and keeps the rest, so the row stores
    // 2:30 on the following day.
    QTest::keyClicks(picker, QStringLiteral("03/09"));
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_TRUE(grid()->postRow());
    EXPECT_DOUBLE_EQ(stored().at(0).value("In Time").toDouble(), at(2, 30, QDate(2026, 3, 9)));
}

// Another application taking the focus leaves the text typed in the cell's
// editor, taken when the cell is left.
TEST_F(EditTimeTest, TextTypedInACellSurvivesAnotherWindowTakingTheFocus)
{
    addRow({.in = at(8, 0), .out = at(16, 0)});
    open();
    load(QStringLiteral("A100"));
    auto* picker = editTime(QStringLiteral("Out Time"));
    ASSERT_NE(picker, nullptr);
    // A half-typed minute; the rest follows after the other window.
    QTest::keyClicks(picker, QStringLiteral("06/10/26 11:3"));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, kWaitMs));
    m_form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kWaitMs));
    // When the dialog is active again, the focus is back in the same editor, with the partly typed
    // text kept.
    EXPECT_EQ(focus(), picker);
    // "5 P" completes the time as 11:35 PM.
    QTest::keyClicks(picker, QStringLiteral("5 P"));
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_TRUE(grid()->postRow());
    EXPECT_DOUBLE_EQ(stored().at(0).value("Out Time").toDouble(), at(23, 35));
}

TEST_F(EditTimeTest, TheRealRefusalMessageLeavesTheTypedTextInItsEditor)
{
    addRow({.in = at(8, 0), .out = at(16, 0)});
    open();
    load(QStringLiteral("A100"));
    auto* picker = editTime(QStringLiteral("Out Time"));
    ASSERT_NE(picker, nullptr);
    QTest::keyClicks(picker, QStringLiteral("02/31/26"));
    QString shown;
    {
        // Inside this block message boxes are real, so the driver reads the actual label text and
        // answers it with Return.
        qctest::RealDialogs real;
        qctest::ModalDialogDriver driver([&](QWidget* box) {
            shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::keyClick(picker, Qt::Key_Tab);
        EXPECT_TRUE(driver.done());
    }
    // The refusal quotes the typed date together with the time sections kept from the stored 16:00
    // out time.
    EXPECT_EQ(shown, QStringLiteral("'02/31/26 04:00 PM' is not a valid date and time."));
    // The window manager gives the dialog back its focus: the editor that had it.
    m_form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kWaitMs));
    EXPECT_EQ(focus(), picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->text(), QStringLiteral("02/31/26 04:00 PM"));
    // Ctrl+A selects the whole text, so the retyped time replaces it.
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, QStringLiteral("06/10/26 5:15 P"));
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_TRUE(grid()->postRow());
    EXPECT_DOUBLE_EQ(stored().at(0).value("Out Time").toDouble(), at(17, 15));
}

// Every way of leaving a cell asks its editor first, as Tab does: a refused text
// stays in the open editor with the focus and one message; an accepted one is
// taken.
TEST_F(EditTimeTest, EveryWayOfLeavingACellAsksItsEditorFirst)
{
    // Three rows on consecutive days. Row 1 is edited, and rows 0 and 2 are the targets of clicks
    // and drags.
    addRow({.in = at(8, 0, kDay.addDays(-1)), .out = at(16, 0, kDay.addDays(-1))});
    addRow({.in = at(8, 0), .out = at(16, 0)});
    addRow({.in = at(8, 0, kDay.addDays(1)), .out = at(16, 0, kDay.addDays(1))});
    // Centre of a cell in viewport coordinates, where the mouse events are sent.
    const auto cellCentre = [&](int row, const char* field) {
        const int column = grid()->gridModel()->columnOfField(QString::fromLatin1(field));
        return grid()->visualRect(grid()->gridModel()->index(row, column)).center();
    };
    // Clicks the middle of a column's title in the header's viewport.
    const auto clickTitle = [&](const char* field) {
        QHeaderView* header = grid()->horizontalHeader();
        const int column = grid()->gridModel()->columnOfField(QString::fromLatin1(field));
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const struct {
        const char* way;
        std::function<void(QWidget* editor)> leave;
        bool closesTheDialog = false;
    } ways[] = {
        {"click on another row", [&](QWidget*) {
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(0, "Out Time"));
         }},
        {"click on another cell of the row", [&](QWidget*) {
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(1, "Work Class"));
         }},
        {"drag over other cells", [&](QWidget*) {
             QTest::mousePress(grid()->viewport(), Qt::LeftButton, {}, cellCentre(0, "Out Time"));
             QTest::mouseMove(grid()->viewport(), cellCentre(0, "Work Class"));
             QTest::mouseMove(grid()->viewport(), cellCentre(2, "Work Class"));
             QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, cellCentre(2, "Work Class"));
         }},
        {"double click on another row", [&](QWidget*) {
             QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(2, "Out Time"));
         }},
        {"click on a column title", [&](QWidget*) { clickTitle("Work Class"); }},
        {"click on a row's indicator", [&](QWidget*) {
             // Clicks near the top of row 0's indicator in the vertical header.
             QHeaderView* rows = grid()->verticalHeader();
             QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(rows->width() / 2, rows->sectionViewportPosition(0) + 2));
         }},
        {"click outside the grid", [&](QWidget*) { QTest::mouseClick(idBox(), Qt::LeftButton); }},
        {"click on OK", [&](QWidget*) { QTest::mouseClick(part<QPushButton>("OKButton"), Qt::LeftButton); }, true},
        {"Alt+Up", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Up, Qt::AltModifier); }},
        {"Ctrl+Down", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Down, Qt::ControlModifier); }},
        {"Ctrl+Up", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Up, Qt::ControlModifier); }},
        {"Ctrl+Home", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Home, Qt::ControlModifier); }},
        {"Ctrl+End", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier); }},
        {"Ctrl+Right", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Right, Qt::ControlModifier); }},
        {"Ctrl+Tab", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+PageDown", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_PageDown, Qt::ControlModifier); }},
        {"Alt+Left", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Left, Qt::AltModifier); }},
        {"Alt+Right", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Right, Qt::AltModifier); }},
        {"Alt+PageDown", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_PageDown, Qt::AltModifier); }},
        {"Alt+Home", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Home, Qt::AltModifier); }},
        {"Ctrl+PageUp", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_PageUp, Qt::ControlModifier); }},
        {"Shift+Down", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Down, Qt::ShiftModifier); }},
        {"Ctrl+Shift+Down", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Alt+Shift+Up", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier); }},
        {"Shift+Tab", [&](QWidget* e) { QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"right click on another row", [&](QWidget*) {
             QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, cellCentre(0, "Out Time"));
         }},
        {"ctrl click on another row", [&](QWidget*) {
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(0, "Out Time"));
         }},
        {"shift click on another row", [&](QWidget*) {
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(2, "In Time"));
         }},
        {"click on the elapsed time of the row", [&](QWidget*) {
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(1, "Elapsed"));
         }},
        {"click on the in time of the row", [&](QWidget*) {
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(1, "In Time"));
         }},
        {"click below the rows", [&](QWidget*) {
             // Clicks near the bottom of the viewport, below the three rows, where there is no
             // cell.
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(cellCentre(2, "Work Class").x(), grid()->viewport()->height() - 3));
         }},
        {"double click on the work class of the row", [&](QWidget*) {
             QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(1, "Work Class"));
         }},
    };
    const QString invalid = QStringLiteral("is not a valid date and time.");
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // A snapshot taken before the pass; a refused leave must change no stored row.
        const QList<QVariantMap> before = stored();
        auto* picker = qobject_cast<ui::DateTimePicker*>(editSecondRowOfA100(QStringLiteral("Out Time")));
        ASSERT_NE(picker, nullptr);
        const QModelIndex cell = grid()->currentIndex();
        // Counts the refusal messages shown so far, so each pass can check it added exactly one,
        // then exactly two.
        const auto told = [&] { return m_responder.messages().filter(invalid).size(); };
        const auto toldBefore = told();

        QTest::keyClicks(picker, QStringLiteral("02/31/26 11:30 P"));
        const QString typed = picker->text();
        // Every way of leaving must raise exactly this one refusal and leave the editor, its text,
        // the current cell and the selection where they were.
        m_responder.expectMessage(invalid, ui::IDOK);
        w.leave(picker);
        m_responder.verifyAndClear();
        EXPECT_EQ(told(), toldBefore + 1);
        EXPECT_TRUE(m_form.isVisible());
        EXPECT_EQ(focus(), picker);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->text(), typed);
        EXPECT_EQ(grid()->currentIndex(), cell);
        EXPECT_EQ(query().currentPosition(), 1);
        EXPECT_EQ(grid()->selectionModel()->selectedIndexes(), QModelIndexList{cell});
        EXPECT_EQ(stored(), before);
        // Still the grid's open editor: a post asks it again (after a key, as a
        // refusal made on leaving is told once).
        QTest::keyClick(picker, Qt::Key_End);
        EXPECT_EQ(picker->text(), typed);
        m_responder.expectMessage(invalid, ui::IDOK);
        EXPECT_FALSE(grid()->postRow());
        m_responder.verifyAndClear();

        // Mended, the same way takes it.
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(picker, QStringLiteral("06/10/26 11:30 P"));
        // OK asks about the unposted row first, and Yes lets it post the mended text.
        if (w.closesTheDialog) m_responder.expectMessage(kUnposted, ui::IDYES);
        w.leave(picker);
        // Some ways post by leaving the row; the ones that stay in the row leave it in edit, so
        // the pass posts here.
        if (query().isActive() && query().isEditing()) {
            EXPECT_TRUE(grid()->postRow());
        }
        EXPECT_DOUBLE_EQ(stored().at(1).value("Out Time").toDouble(), at(23, 30));
        m_responder.verifyAndClear();
        EXPECT_EQ(told(), toldBefore + 2);

        // Put back for the next way.
        if (m_form.isVisible()) m_form.QDialog::done(0);
        engine::Table& trx = TrxDM->Trx;
        for (trx.first(); !trx.eof(); trx.next()) {
            if (trx.fieldByName(QStringLiteral("In Time")).asFloat() != at(8, 0)) continue;
            trx.edit();
            trx.fieldByName(QStringLiteral("Out Time")).setValue(at(16, 0));
            trx.post();
        }
    }
    // A list cell's refusal holds the same way.
    auto* combo = qobject_cast<QComboBox*>(editSecondRowOfA100(QStringLiteral("Department")));
    ASSERT_NE(combo, nullptr);
    QTest::keyClicks(combo, QStringLiteral("NOSUCH"));
    m_responder.expectMessage(QStringLiteral("\"NOSUCH\" is not on file."), ui::IDOK);
    // A click on row 0 must be refused while the list editor holds an unknown entry.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(0, "Department"));
    m_responder.verifyAndClear();
    EXPECT_EQ(focus(), combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("NOSUCH"));
    EXPECT_EQ(query().currentPosition(), 1);
    // Esc abandons the text, and the stored department stays D1.
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(stored().at(1).value("Department").toString(), QStringLiteral("D1"));
}

// A refusal told on leaving is not told twice for the same text; a text mended
// since without a key (pasted from the picker's menu over a mouse selection)
// is asked afresh, and the next click leaves the cell.
TEST_F(EditTimeTest, ATextMendedWithTheMouseAfterARefusalLeavesOnTheNextClick)
{
    addRow({.in = at(8, 0), .out = at(16, 0)});
    open();
    load(QStringLiteral("A100"));
    grid()->setFocus();
    grid()->setCurrentIndex(grid()->gridModel()->index(0, 0));
    auto* picker = editTime(QStringLiteral("Out Time"));
    ASSERT_NE(picker, nullptr);
    // The picker's inner line edit, which receives the mouse drag and the context menu.
    auto* line = picker->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(picker, QStringLiteral("02/31/26 11:30 P"));
    m_responder.expectMessage(QStringLiteral("is not a valid date and time."), ui::IDOK);
    // A click on the ID box shows the refusal once and keeps the focus in the picker.
    QTest::mouseClick(idBox()->lineEdit(), Qt::LeftButton);
    m_responder.verifyAndClear();
    ASSERT_EQ(focus(), picker);

    // Selected and pasted with the mouse only.
    const int y = line->height() / 2;
    // A mouse drag across the line edit selects its whole text, with no key pressed.
    QTest::mousePress(line, Qt::LeftButton, {}, QPoint(1, y));
    QTest::mouseMove(line, QPoint(line->width() - 2, y));
    QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(line->width() - 2, y));
    ASSERT_EQ(line->selectedText(), picker->text());
    QApplication::clipboard()->setText(QStringLiteral("06/10/26 11:30 PM"));
    // Pasting from the context menu replaces the selection, again with no key.
    ASSERT_TRUE(qctest::chooseFromContextMenu(line, QStringLiteral("&Paste")));
    ASSERT_EQ(picker->text(), QStringLiteral("06/10/26 11:30 PM"));
    ASSERT_EQ(focus(), picker);

    // This click asks the mended text afresh; it is accepted, so the focus leaves for the ID box.
    QTest::mouseClick(idBox()->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(focus(), idBox());
    EXPECT_FALSE(picker->isVisible());
    // Only the first refusal was ever shown.
    EXPECT_EQ(m_responder.messages().filter(QStringLiteral("is not a valid")).size(), 1);
    EXPECT_TRUE(grid()->postRow());
    EXPECT_DOUBLE_EQ(stored().at(0).value("Out Time").toDouble(), at(23, 30));
}

// A move refused when made by code leaves the next click whole: a click on the
// selected cell opens its editor.
TEST_F(EditTimeTest, AMoveRefusedByCodeDoesNotSwallowTheNextClick)
{
    addRow({.in = at(8, 0, kDay.addDays(-1)), .out = at(16, 0, kDay.addDays(-1))});
    addRow({.in = at(8, 0), .out = at(16, 0)});
    auto* picker = qobject_cast<ui::DateTimePicker*>(editSecondRowOfA100(QStringLiteral("Out Time")));
    ASSERT_NE(picker, nullptr);
    const QModelIndex cell = grid()->currentIndex();
    QTest::keyClicks(picker, QStringLiteral("02/31/26 11:30 P"));
    m_responder.expectMessage(QStringLiteral("is not a valid date and time."), ui::IDOK);
    // A move made by code to row 0 in the same column is refused, like a user's move.
    grid()->setCurrentIndex(grid()->gridModel()->index(0, cell.column()));
    m_responder.verifyAndClear();
    ASSERT_EQ(grid()->currentIndex(), cell);

    // Esc closes the editor; the cell stays current and selected.
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_FALSE(picker->isVisible());
    ASSERT_EQ(grid()->currentIndex(), cell);
    ASSERT_TRUE(grid()->selectionModel()->isSelected(cell));
    // The user's next click, not one the view takes as closing the editor again.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(cell).center());
    // The longer wait allows for an editor that opens only after a delay, following a click on a
    // cell that is already selected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return focus() == picker; }, 3000));
    EXPECT_TRUE(picker->isVisible());
}

TEST_F(EditTimeTest, TheTimeCellsShowTheirWholeTextAndAnOpenRowsOutTimeIsBlank)
{
    addRow({.in = at(8, 0)});  // as the clock screen opens it: out time 0
    {
        // The out time and its zone are overwritten with zeros, not nulls, as a clock-screen row
        // holds them.
        engine::Table& trx = TrxDM->Trx;
        trx.first();
        trx.edit();
        trx.fieldByName(QStringLiteral("Out Time")).setValue(0.0);
        trx.fieldByName(QStringLiteral("Out TimeZone")).setValue(0);
        trx.post();
    }
    open();
    load(QStringLiteral("A100"));
    const auto cell = [&](const char* field) {
        return grid()->gridModel()->index(0, grid()->gridModel()->columnOfField(QString::fromLatin1(field))).data();
    };
    // An out time of 0 shows as a blank cell.
    EXPECT_EQ(cell("Out Time").toString(), QString());
    EXPECT_EQ(cell("In Time").toString(), QStringLiteral("06/10/26 (Wed) 08:00 AM"));
    for (const char* field : {"In Time", "Out Time"}) {
        SCOPED_TRACE(field);
        auto* picker = editTime(QString::fromLatin1(field));
        ASSERT_NE(picker, nullptr);
        // The editor must be at least as wide as its size hint, so no part of the text is clipped.
        EXPECT_GE(picker->width(), picker->sizeHint().width()) << "the editor clips its text";
        const int column = grid()->gridModel()->columnOfField(QString::fromLatin1(field));
        EXPECT_GE(grid()->columnWidth(column), picker->sizeHint().width());
        // Tab leaves without typing, which must not count as an edit.
        QTest::keyClick(picker, Qt::Key_Tab);
    }
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);  // the empty out time was left as it was
    // The zero is kept as it was stored; it is not turned into null.
    EXPECT_DOUBLE_EQ(stored().at(0).value("Out Time").toDouble(), 0.0);
}

TEST_F(EditTimeTest, DeleteOrBackspaceOnTheOutTimeOpensTheRowAgainUnderTheOneOpenRowRule)
{
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(key);
        // The Backspace pass uses B200, which also holds an open row on the next day.
        const bool otherOpen = key == Qt::Key_Backspace;
        const QString id = otherOpen ? QStringLiteral("B200") : QStringLiteral("A100");
        if (otherOpen) addWorker({.id = id});
        addRow({.employee = id, .in = at(8, 0), .out = at(16, 0)});
        if (otherOpen) addRow({.employee = id, .in = at(8, 0, kDay.addDays(1))});
        open();
        load(id);
        grid()->setFocus();
        // Row 0 is the closed row from 8:00 to 16:00 in both passes.
        grid()->setCurrentField(QStringLiteral("Out Time"));
        // Delete or Backspace on the cell opens its editor with the text already empty.
        QTest::keyClick(grid(), key);
        auto* picker = qobject_cast<ui::DateTimePicker*>(focus());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->text(), QString());
        QTest::keyClick(picker, Qt::Key_Tab);
        // Emptying the out time reopens the row. For B200 that would make a second open row, so
        // the post is refused.
        if (otherOpen) m_responder.expectMessage(kManyOpen, ui::IDOK);
        EXPECT_EQ(grid()->postRow(), !otherOpen);
        const QVariantMap row = stored(id).at(0);
        if (otherOpen) {
            EXPECT_DOUBLE_EQ(row.value("Out Time").toDouble(), at(16, 0));
            grid()->cancelRow();
        } else {
            // A row reopened by emptying its out time is stored with a null out time and zone,
            // marked open, and with Elapsed 0.
            EXPECT_TRUE(engine::isNullValue(row.value("Out Time")));
            EXPECT_TRUE(engine::isNullValue(row.value("Out TimeZone")));
            EXPECT_EQ(row.value("Trx Open").toInt(), 1);
            EXPECT_DOUBLE_EQ(row.value("Elapsed").toDouble(), 0.0);
        }
        m_form.QDialog::done(0);
    }
}

TEST_F(EditTimeTest, TypingInAListCellReplacesItsTextAndSelectsTheEntryItNames)
{
    addRow({.in = at(8, 0), .out = at(16, 0)});
    open();
    load(QStringLiteral("A100"));
    // Each case types into a list cell. Lower-case text selects the entry with its stored
    // spelling, and a dormant entry can be chosen too.
    const struct {
        const char* field;
        const char* typed;
        const char* stored;
    } cases[] = {{"Work Class", "wc2", "WC2"}, {"Department", "D2", "D2"}, {"Location", "l2", "L2"},
                 {"Work Class", "WCX", "WCX"}};  // a dormant entry is on offer too
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* combo = qobject_cast<QComboBox*>(editCell(QString::fromLatin1(c.field)));
        ASSERT_NE(combo, nullptr);
        QTest::keyClicks(combo, QString::fromLatin1(c.typed));
        QTest::keyClick(combo, Qt::Key_Tab);
        // Each case is posted, so stored() reflects it before the next case runs.
        EXPECT_TRUE(grid()->postRow());
        EXPECT_EQ(stored().at(0).value(QString::fromLatin1(c.field)).toString(), QString::fromLatin1(c.stored));
    }
    // An unknown entry is refused in the Department and Location lists, the focus stays in the
    // editor, and Esc abandons the text.
    for (const char* field : {"Department", "Location"}) {
        SCOPED_TRACE(field);
        auto* combo = qobject_cast<QComboBox*>(editCell(QString::fromLatin1(field)));
        ASSERT_NE(combo, nullptr);
        QTest::keyClicks(combo, QStringLiteral("NOSUCH"));
        m_responder.expectMessage(QStringLiteral("\"NOSUCH\" is not on file."), ui::IDOK);
        QTest::keyClick(combo, Qt::Key_Tab);
        EXPECT_EQ(focus(), combo);
        QTest::keyClick(combo, Qt::Key_Escape);
    }
    // The department stays D2, as stored by the second case.
    EXPECT_EQ(stored().at(0).value("Department").toString(), QStringLiteral("D2"));
}

TEST_F(EditTimeTest, ARefusedPostLeavesTheRowCurrentInTheInTimeColumnWhicheverKeyLeftIt)
{
    addRow({.in = at(8, 0, kDay.addDays(-1)), .out = at(9, 0, kDay.addDays(-1))});
    addRow({.in = at(8, 0), .out = at(16, 0)});
    addRow({.in = at(8, 0, kDay.addDays(1)), .out = at(9, 0, kDay.addDays(1))});
    open();
    load(QStringLiteral("A100"));
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->gridModel()->index(1, 0));
        // An out time of 7:00 is before row 1's in time of 8:00.
        setTime(QStringLiteral("Out Time"), at(7, 0));
        // Moving to Work Class first means the check on In Time below proves the column moved.
        grid()->setCurrentField(QStringLiteral("Work Class"));
        m_responder.expectMessage(kOutBeforeIn, ui::IDOK);
        // Up or Down tries to leave the row, which posts it, and the post is refused.
        QTest::keyClick(grid(), key);
        EXPECT_EQ(query().currentPosition(), 1);
        EXPECT_EQ(query().state(), engine::DataSet::State::Edit);
        EXPECT_EQ(grid()->currentIndex().row(), 1);
        EXPECT_EQ(grid()->currentField(), QStringLiteral("In Time"));
        EXPECT_EQ(grid()->selectionModel()->selectedIndexes(), QModelIndexList{grid()->currentIndex()});
        // Each pass cancels, so the next starts from the stored row.
        grid()->cancelRow();
    }
    EXPECT_DOUBLE_EQ(stored().at(1).value("Out Time").toDouble(), at(16, 0));
}

TEST_F(EditTimeTest, TheDeleteButtonOnANewRowDropsOnlyThatRow)
{
    addWorker({.id = QStringLiteral("B200")});
    addRow({.in = at(8, 0), .out = at(16, 0)});
    // Fetched once; the form's button outlives each open() and done(0) pass.
    auto* deleteButton = part<QPushButton>("DeleteButton");
    const struct {
        const char* employee;
        bool typed;  // an in time typed into the new row first
    } cases[] = {{"A100", true}, {"A100", false}, {"B200", true}, {"B200", false}};
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.employee);
        SCOPED_TRACE(id.toStdString() + (c.typed ? " typed" : " untouched"));
        // The row count before the pass, which deleting the new row must not change.
        const int rows = int(stored(id).size());
        open();
        load(id);
        newRow();
        if (c.typed) setTime(QStringLiteral("In Time"), at(10, 0, kDay.addDays(3)));
        // Both the question and the confirmation appear, even though no stored row is removed.
        m_responder.expectMessage(QStringLiteral("Delete this record"), ui::IDYES)
            .expectMessage(QStringLiteral("Record was deleted as requested."), ui::IDOK);
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        EXPECT_EQ(stored(id).size(), rows);
        EXPECT_EQ(grid()->gridModel()->rowCount(), rows);
        EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
        m_form.QDialog::done(0);
    }
    // The grid's own Ctrl+Delete does the same.
    open();
    load(QStringLiteral("A100"));
    newRow();
    setTime(QStringLiteral("In Time"), at(10, 0, kDay.addDays(3)));
    // The grid's own question is the short one.
    m_responder.expectMessage(QStringLiteral("Delete record?"), ui::IDYES);
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
}

// Another workstation's clock events while the supervisor edits.

QString days(double value)
{
    // Seventeen significant digits are enough for a double to survive the trip through text, so
    // the peer receives exactly the value at() produced.
    return QString::number(value, 'g', 17);
}

TEST_F(EditTimeTest, AClockOutElsewhereRefusesTheEditOfTheOpenRowUntilItIsCancelledAndReadAgain)
{
    // Logging is on, so the test can check that the refused post leaves no log row behind.
    SettingsForm->TrxLogging = true;
    addRow({.in = at(8, 0)});
    open();
    load(QStringLiteral("A100"));
    setText(QStringLiteral("Department"), QStringLiteral("D2"));
    // The peer acts on the same data path as another workstation.
    qctest::TrxPeer peer(dataPath());
    // The peer closes the employee's open row at 16:00 while the department edit is still pending
    // here.
    peer.ok(QStringLiteral("clock-out A100 ") + days(at(16, 0)));
    const int logBefore = logRows();

    m_responder.expectMessage(kNotPosted, ui::IDOK);
    EXPECT_FALSE(grid()->postRow());
    EXPECT_EQ(query().state(), engine::DataSet::State::Edit);
    // The refused edit keeps its typed department in the form's query.
    EXPECT_EQ(query().fieldByName(QStringLiteral("Department")).asString(), QStringLiteral("D2"));
    EXPECT_EQ(logRows(), logBefore);  // the log row went with the refused post
    EXPECT_EQ(stored().at(0).value("Department").toString(), QStringLiteral("D1"));

    // Cancelling reads the row as the other workstation left it; the retry posts.
    QTest::keyClick(grid(), Qt::Key_Escape);
    // Esc re-reads the row. The wait lets the event loop run until the query is active again and
    // shows the peer's out time.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return query().isActive() && query().fieldByName(QStringLiteral("Out Time")).asFloat() > 10; }, kWaitMs));
    // Retried on the re-read row, the edit posts, and the peer's out time stays.
    setText(QStringLiteral("Department"), QStringLiteral("D2"));
    EXPECT_TRUE(grid()->postRow());
    const QVariantMap row = stored().at(0);
    EXPECT_EQ(row.value("Department").toString(), QStringLiteral("D2"));
    EXPECT_DOUBLE_EQ(row.value("Out Time").toDouble(), at(16, 0));
    EXPECT_EQ(row.value("Trx Open").toInt(), 0);
    EXPECT_EQ(logRows(), logBefore + 1);
}

TEST_F(EditTimeTest, ARowDeletedElsewhereWhileInEditIsRefusedAndGoesFromViewOnCancel)
{
    // A closed row at 7:00 and the open row at 8:00, which Down reaches.
    addRow({.in = at(7, 0), .out = at(7, 30)});
    addRow({.in = at(8, 0)});
    open();
    load(QStringLiteral("A100"));
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Down);
    setText(QStringLiteral("Department"), QStringLiteral("D2"));
    qctest::TrxPeer peer(dataPath());
    // The peer deletes the employee's open row, the one in edit here.
    peer.ok(QStringLiteral("delete-open A100"));
    m_responder.expectMessage(kNotPosted, ui::IDOK);
    EXPECT_FALSE(grid()->postRow());
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_EQ(query().state(), engine::DataSet::State::Browse);
    // After Esc, the deleted row has gone from the grid as well as from the table.
    EXPECT_EQ(grid()->gridModel()->rowCount(), 1);
    EXPECT_EQ(stored().size(), 1);
    // The remaining row can still be edited.
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Up);
    setText(QStringLiteral("Department"), QStringLiteral("D2"));
    EXPECT_TRUE(grid()->postRow());
    EXPECT_EQ(stored().at(0).value("Department").toString(), QStringLiteral("D2"));
}

TEST_F(EditTimeTest, OneOpenRowPerEmployeeWhoeverWritesFirstAndTheClockClosesARowOpenedHere)
{
    // A100 starts with no rows.
    open();
    load(QStringLiteral("A100"));
    qctest::TrxPeer peer(dataPath());
    // The employee clocks in while the supervisor adds an open row: the editor's post is refused.
    newRow();
    setTime(QStringLiteral("In Time"), at(8, 0));
    // The peer clocks in before the supervisor's open row is posted.
    peer.ok(QStringLiteral("clock-in A100 ") + days(at(9, 0)));
    m_responder.expectMessage(kManyOpen, ui::IDOK);
    EXPECT_FALSE(grid()->postRow());
    EXPECT_EQ(query().state(), engine::DataSet::State::Insert);
    ASSERT_EQ(stored().size(), 1);
    // The only stored row is the peer's, with Source "C".
    EXPECT_EQ(stored().at(0).value("Source").toString(), QStringLiteral("C"));
    QTest::keyClick(grid(), Qt::Key_Escape);

    // The supervisor's open row first: the clock-in elsewhere is refused.
    peer.ok(QStringLiteral("clock-out A100 ") + days(at(10, 0)));
    newRow();
    setTime(QStringLiteral("In Time"), at(11, 0));
    // The supervisor's row at 11:00 is open and comes after the peer's row in in-time order.
    EXPECT_TRUE(grid()->postRow());
    EXPECT_EQ(stored().at(1).value("Source").toString(), QStringLiteral("E"));
    // step() returns the peer's reply instead of requiring success, so the refusal text can be
    // checked.
    EXPECT_EQ(peer.step(QStringLiteral("clock-in A100 ") + days(at(12, 0))), QStringLiteral("refused already-in"));

    // The clock closes the row opened here.
    peer.ok(QStringLiteral("clock-out A100 ") + days(at(13, 0)));
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[1].value("In Time").toDouble(), at(11, 0));
    EXPECT_DOUBLE_EQ(rows[1].value("Out Time").toDouble(), at(13, 0));
    EXPECT_EQ(rows[1].value("Trx Open").toInt(), 0);
}

TEST_F(EditTimeTest, ViewTimeShowsTheTypedEmployeesTimeAboveTheDialog)
{
    TViewEmployeeTimeForm view;
    ViewEmployeeTimeForm = &view;
    addRow({});
    // The ViewTime setting is off, yet the button still shows the view.
    SettingsForm->ViewTime = false;
    open();
    idBox()->setFocus(Qt::TabFocusReason);
    // The ID is typed but not entered, so the view must use the text as typed.
    QTest::keyClicks(idBox(), QStringLiteral("A100"));

    QString shownID;
    bool editorShown = false;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_EQ(dialog, &view);
        shownID = view.findChild<QLineEdit*>(QStringLiteral("EmployeeID"))->text();
        // Checked while the view is open: the editing dialog must still be shown underneath it.
        editorShown = m_form.isVisible();
        view.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });
    part<QToolButton>("ViewTimeButton")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(shownID, QStringLiteral("A100"));
    EXPECT_TRUE(editorShown) << "the editor stays shown under the view";
    // Showing the view also fills in the employee's name.
    EXPECT_EQ(part<QLineEdit>("EmployeeName")->text(), QStringLiteral("ANN"));

    // Sets an unknown ID without key events; the button then refuses it with the usual status
    // message.
    idBox()->setEditText(QStringLiteral("NOBODY"));
    part<QToolButton>("ViewTimeButton")->click();
    EXPECT_EQ(status(), QStringLiteral("Invalid Employee ID Selected."));
    ViewEmployeeTimeForm = nullptr;
}

// Ctrl+Delete is the grid's delete from every cell, its editor open or not: the
// question comes, and the cell keeps its text whatever the answer.
TEST_F(EditTimeTest, CtrlDeleteInAnOpenEditorAsksToDeleteTheRowAndLeavesTheCellAsItWas)
{
    // With memo lookup on, the memo cell opens a list editor, like the other list cells.
    SettingsForm->MemoLookup = true;
    addRow({.in = at(8, 0, kDay.addDays(-1)), .out = at(16, 0, kDay.addDays(-1)), .memo = QStringLiteral("Drove the van")});
    addRow({.in = at(8, 0), .out = at(16, 0), .memo = QStringLiteral("Drove the van")});
    const QList<QVariantMap> before = stored();
    open();
    load(QStringLiteral("A100"));
    // Each field is edited on row 1, and every pass must leave both stored rows unchanged.
    for (const char* field : {"In Time", "Out Time", "Work Class", "Department", "Location", "Memo"}) {
        SCOPED_TRACE(field);
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->gridModel()->index(1, 0));
        QWidget* editor = editCell(QString::fromLatin1(field));
        ASSERT_NE(editor, nullptr);
        // The whole time selected, or the caret before a list entry's or memo's first word.
        if (auto* picker = qobject_cast<ui::DateTimePicker*>(editor)) picker->selectAll();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->lineEdit()->setCursorPosition(0);
        const QString text = textOf(editor);
        m_responder.expectMessage(QStringLiteral("Delete record?"), ui::IDNO);
        // Ctrl+Delete is sent to the open editor, not to the grid.
        QTest::keyClick(focus(), Qt::Key_Delete, Qt::ControlModifier);
        m_responder.verifyAndClear();
        EXPECT_EQ(textOf(editor), text);
        QTest::keyClick(focus(), Qt::Key_Tab);
        // Posting after Tab must store nothing new, since no text changed.
        EXPECT_TRUE(grid()->postRow());
        EXPECT_EQ(stored(), before);
    }
    grid()->setCurrentIndex(grid()->gridModel()->index(1, 0));
    QWidget* editor = editCell(QStringLiteral("Memo"));
    // Yes from the memo editor deletes row 1, leaving only the first row as it was.
    m_responder.expectMessage(QStringLiteral("Delete record?"), ui::IDYES);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    m_responder.verifyAndClear();
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().at(0), before.at(0));
    // Nothing is pending, so OK closes the dialog without asking.
    pressOK();
    EXPECT_FALSE(m_form.isVisible());
}

// A key typed on a memo cell starts a new memo, as in every other cell; F2 opens
// the memo to edit it. A memo too long for its column is refused, never cut, and
// never joins the memo list.
TEST_F(EditTimeTest, TypingOnAMemoCellReplacesItAndATooLongMemoIsRefusedWhole)
{
    SettingsForm->MemoLookup = true;
    // This memo is 31 characters long, and the too-long memo below is built from it.
    const QString old = QStringLiteral("Drove the company van to Albany");
    addRow({.in = at(8, 0), .out = at(16, 0), .memo = old});
    open();
    load(QStringLiteral("A100"));
    const auto memoEditor = [&] { return qobject_cast<QComboBox*>(focus()); };

    grid()->setFocus();
    grid()->setCurrentField(QStringLiteral("Memo"));
    // A character typed on the cell opens the editor with that character as the new text.
    QTest::keyClick(grid(), 'L');
    ASSERT_NE(memoEditor(), nullptr);
    QTest::keyClicks(focus(), QStringLiteral("unch"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_TRUE(grid()->postRow());
    EXPECT_EQ(stored().at(0).value("Memo").toString(), QStringLiteral("Lunch"));

    // F2 opens the existing memo instead, so the typed text is added to it.
    editCell(QStringLiteral("Memo"));
    ASSERT_NE(memoEditor(), nullptr);
    QTest::keyClicks(focus(), QStringLiteral(" break"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_TRUE(grid()->postRow());
    EXPECT_EQ(stored().at(0).value("Memo").toString(), QStringLiteral("Lunch break"));

    const QString tooLong = old + QStringLiteral(" and back");  // 40 characters
    editCell(QStringLiteral("Memo"));
    QComboBox* combo = memoEditor();
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->selectAll();
    // Forty characters exceed the 35-character limit, so Tab refuses the memo.
    QTest::keyClicks(combo, tooLong);
    m_responder.expectMessage(QStringLiteral("at most 35 characters"), ui::IDOK);
    QTest::keyClick(combo, Qt::Key_Tab);
    m_responder.verifyAndClear();
    EXPECT_EQ(focus(), combo);
    // The text is kept whole in the editor, not cut to the limit.
    EXPECT_EQ(combo->currentText(), tooLong);
    m_responder.expectMessage(QStringLiteral("at most 35 characters"), ui::IDOK);
    // A post made with the memo still too long is refused with the same message.
    EXPECT_FALSE(grid()->postRow());
    m_responder.verifyAndClear();
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(stored().at(0).value("Memo").toString(), QStringLiteral("Lunch break"));
    EXPECT_TRUE(MemoDM->Memo.locate(QStringLiteral("Memo"), {QStringLiteral("Lunch break")}));
    // The memo list gains no entry cut down to 35 characters.
    EXPECT_FALSE(MemoDM->Memo.locate(QStringLiteral("Memo"), {tooLong.left(35)}));
}

// Enter leaves a time cell as Tab does: an out time emptied stays empty.
TEST_F(EditTimeTest, AnOutTimeEmptiedAndLeftWithEnterIsStoredEmpty)
{
    const struct {
        const char* way;
        bool onTheCell;
    } ways[] = {{"Delete on the cell", true}, {"F2, whole text, Backspace", false}};
    for (const auto& [way, onTheCell] : ways) {
        SCOPED_TRACE(way);
        // Each pass adds its own row and deletes it at the end, so every pass starts with exactly
        // one row.
        addRow({.in = at(8, 0), .out = at(16, 0)});
        open();
        load(QStringLiteral("A100"));
        grid()->setFocus();
        grid()->setCurrentField(QStringLiteral("Out Time"));
        if (onTheCell) {
            QTest::keyClick(grid(), Qt::Key_Delete);
        } else {
            // F2 opens the editor with its text; Ctrl+A and Backspace then empty it.
            QTest::keyClick(grid(), Qt::Key_F2);
            QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(focus(), Qt::Key_Backspace);
        }
        auto* picker = qobject_cast<ui::DateTimePicker*>(focus());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->text(), QString());
        // Return closes the emptied editor, just as Tab does.
        QTest::keyClick(picker, Qt::Key_Return);
        EXPECT_FALSE(picker->isVisible());
        EXPECT_EQ(grid()->gridModel()->index(0, grid()->gridModel()->columnOfField(QStringLiteral("Out Time"))).data().toString(),
                  QString());
        EXPECT_TRUE(grid()->postRow());
        const QVariantMap row = stored().at(0);
        EXPECT_TRUE(engine::isNullValue(row.value("Out Time")));
        EXPECT_EQ(row.value("Trx Open").toInt(), 1);
        m_form.QDialog::done(0);
        // Deletes the pass's only row straight from the table.
        TrxDM->Trx.first();
        TrxDM->Trx.deleteRecord();
    }
}

// A new row's elapsed time counts from its in time only: with none typed yet it is
// no time at all, and the post asks for the in time.
TEST_F(EditTimeTest, ANewRowWithAnOutTimeButNoInTimeShowsNoElapsedTimeAndAsksForTheInTime)
{
    addRow({.in = at(8, 0), .out = at(16, 0)});
    open();
    load(QStringLiteral("A100"));
    // The new row follows the one stored row, at index 1.
    newRow();
    auto* picker = editTime(QStringLiteral("Out Time"));
    ASSERT_NE(picker, nullptr);
    QTest::keyClicks(picker, QStringLiteral("06/11/26 5:00 P"));
    QTest::keyClick(picker, Qt::Key_Tab);
    const int elapsed = grid()->gridModel()->columnOfField(QStringLiteral("Elapsed"));
    // With no in time yet, the elapsed cell shows the format of 0.
    EXPECT_EQ(grid()->gridModel()->index(1, elapsed).data().toString(), FormatElapsed(0));
    m_responder.expectMessage(kInvalidInTime, ui::IDOK);
    EXPECT_FALSE(grid()->postRow());
    m_responder.verifyAndClear();
    // The refused post moves the grid to the In Time column, where the missing in time must be
    // typed.
    EXPECT_EQ(grid()->currentField(), QStringLiteral("In Time"));
    grid()->cancelRow();
    EXPECT_EQ(stored().size(), 1);
}

// After a refused post the highlight is on the in time, wherever the row was left from.
TEST_F(EditTimeTest, AfterOutBeforeInTheInTimeCellIsTheOneHighlighted)
{
    // Yesterday's row and today's row, so row 1 can be left upwards.
    addRow({.in = at(8, 0, kDay.addDays(-1)), .out = at(9, 0, kDay.addDays(-1))});
    addRow({.in = at(8, 0), .out = at(16, 0)});
    const struct {
        const char* way;
        bool asksToPost;  // OK asks about the unposted row first
        std::function<void(QWidget* picker)> leave;
    } ways[] = {
        {"Tab, then Up", false, [&](QWidget* p) { QTest::keyClick(p, Qt::Key_Tab); QTest::keyClick(grid(), Qt::Key_Up); }},
        {"Enter, then Up", false, [&](QWidget* p) { QTest::keyClick(p, Qt::Key_Return); QTest::keyClick(grid(), Qt::Key_Up); }},
        {"Up", false, [&](QWidget* p) { QTest::keyClick(p, Qt::Key_Up); }},
        {"Down from the last row", false, [&](QWidget* p) { QTest::keyClick(p, Qt::Key_Down); }},
        {"Tab, then Down from the last row", false, [&](QWidget* p) { QTest::keyClick(p, Qt::Key_Tab); QTest::keyClick(grid(), Qt::Key_Down); }},
        {"Tab, then Insert", false, [&](QWidget* p) { QTest::keyClick(p, Qt::Key_Tab); QTest::keyClick(grid(), Qt::Key_Insert); }},
        {"Tab, then a title click", false, [&](QWidget* p) {
             QTest::keyClick(p, Qt::Key_Tab);
             QHeaderView* header = grid()->horizontalHeader();
             QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
         }},
        {"click on the other row's elapsed time", false, [&](QWidget*) {
             const QModelIndex other = grid()->gridModel()->index(0, 2);
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(other).center());
         }},
        {"Tab, then a click on the other row", false, [&](QWidget* p) {
             QTest::keyClick(p, Qt::Key_Tab);
             const QModelIndex other = grid()->gridModel()->index(0, 1);
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(other).center());
         }},
        {"Tab, then Ctrl+Up", false, [&](QWidget* p) { QTest::keyClick(p, Qt::Key_Tab); QTest::keyClick(grid(), Qt::Key_Up, Qt::ControlModifier); }},
        {"Tab, then OK and Yes to post", true, [&](QWidget* p) {
             QTest::keyClick(p, Qt::Key_Tab);
             QTest::mouseClick(part<QPushButton>("OKButton"), Qt::LeftButton);
         }},
    };
    // The outer loop runs every way twice: once on an existing row and once on a new row. The
    // inner for loop is its body.
    for (const bool newRow : {false, true})
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        SCOPED_TRACE(newRow);
        if (newRow) {
            // For the new-row pass, Down from the last row starts a new row at index 2, and its in
            // time is set to 8:00 on the next day.
            open();
            load(QStringLiteral("A100"));
            grid()->setFocus();
            grid()->setCurrentIndex(grid()->gridModel()->index(1, 0));
            QTest::keyClick(grid(), Qt::Key_Down);
            auto* in = editCell(QStringLiteral("In Time"));
            QTest::keyClicks(in, QStringLiteral("06/11/26 8:00 A"));
            QTest::keyClick(in, Qt::Key_Tab);
        }
        auto* picker = qobject_cast<ui::DateTimePicker*>(newRow ? editCell(QStringLiteral("Out Time")) : editSecondRowOfA100(QStringLiteral("Out Time")));
        ASSERT_NE(picker, nullptr);
        // 7:00 on kDay is before the in time in both passes.
        QTest::keyClicks(picker, QStringLiteral("06/10/26 7:00 A"));
        // OK asks to post first, and Yes leads to the out-before-in refusal.
        if (w.asksToPost) m_responder.expectMessage(kUnposted, ui::IDYES);
        m_responder.expectMessage(kOutBeforeIn, ui::IDOK);
        w.leave(picker);
        m_responder.verifyAndClear();
        EXPECT_TRUE(m_form.isVisible());
        EXPECT_EQ(grid()->currentIndex().row(), newRow ? 2 : 1);
        EXPECT_EQ(grid()->currentField(), QStringLiteral("In Time"));
        EXPECT_EQ(grid()->selectionModel()->selectedIndexes(), QModelIndexList{grid()->currentIndex()});
        // Cancels and closes, so the next way starts from the stored rows.
        grid()->cancelRow();
        m_form.QDialog::done(0);
    }
    // No way of leaving stored the refused out time.
    EXPECT_DOUBLE_EQ(stored().at(1).value("Out Time").toDouble(), at(16, 0));
}

}  // namespace
