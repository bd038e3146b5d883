// The clock screen's controls: captions, hints and help numbers, the employee
// ID's behaviour, the keys of the screen and the look of the In/Out button.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolButton>

#include "platform/ui/lookup_combo.h"
#include "clock_fixture.h"

namespace {

// One row per control. The name is the object name looked up on the started screen, and the hint
// holds the tooltip and the status tip joined by the first '|'.
struct ControlCase {
    const char* name;
    const char* caption;  // nullptr: none
    int helpContext;      // 0: the form's
    // Everything after the first '|' is the status tip, trailing spaces included.
    // CancelPasswordsButton's status tip therefore ends in a space.
    const char* hint;
};

// Each row becomes one named test through INSTANTIATE_TEST_SUITE_P below, so a control is added by
// adding a row. Its name then has to be unique and usable as a gtest parameter name.
const ControlCase kControls[] = {
    {"ReportButton", "&Reports", 100001,
     "Reports and Output Processing|Centralized control of reports and other output (export and view time) "
     "functions."},
    {"MaintainListsButton", "Maintain Lists", 100011,
     "Maintain Required Lists|Maintain lists of employees, departments, locations, and work classes.  Add, delete "
     "and edit list items as required."},
    {"SettingsButton", "&Settings", 100020, "Settings|Make settings and set preferences for Quorvane."},
    {"EditButton", "&Edit", 100030, "Edit Employee Time|Bulk add, edit (change), and delete employee time transactions."},
    {"UtilityButton", "&Utility", 100040,
     "Utility Functions|Perform general utility functions including data file repair, backup and restore."},
    {"ExitButton", "E&xit", 100050, "Exit Application|Close program and exit."},
    {"ViewTimeButton", nullptr, 100010,
     "View Time|View time for selected employee (includes only selected employee's time)."},
    {"ChangePasswordButton", nullptr, 100060, "Change Password|Employees may use to change passwords at any time."},
    {"CancelPasswordsButton", nullptr, 100070, "Cancel Passwords|Click to reset password status. "},
    {"AboutButton", nullptr, 100080, "About|Display information about Quorvane Series software."},
    {"HelpButton", nullptr, 10140, "Help|Open online user's guide."},
    {"CancelButton", "Cancel", 10140,
     "Cancel Entry|Cancels this entry before it is saved.  Use this to start over if you need to."},
    {"EmployeeID", nullptr, 10140, "Employee ID|Enter Employee ID, or select from a list (where permitted)."},
    {"WorkClass", nullptr, 10140, "Work Class|Select the work class for this clock cycle."},
    {"Department", nullptr, 10140, "Department|Select the department for this clock cycle."},
    {"Location", nullptr, 10140, "Location|Select the location for this clock cycle."},
    {"Memo", nullptr, 10140, "Memo|You can enter a short descriptive memo if needed."},
    {"DateTimePicker", nullptr, 10140,
     "Clock In/Out Time|Displays the date/time, and permits user override when necessary."},
    {"FullTextMemoButton", nullptr, 10140, "Full Text Memo|Click to enter an attached Full Text Memo document."},
};

// Joins the clock-screen fixture with gtest's parameter interface, so each row runs against a
// freshly created database and a freshly started screen.
class ControlTest : public ClockScreenTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, CarriesItsCaptionHintAndHelpNumber)
{
    const ControlCase& c = GetParam();
    createDatabase();
    // The screen has to be up before any child is looked up. A failed start ends the case here
    // instead of at a null control.
    ASSERT_TRUE(start());
    QWidget* control = child<QWidget>(c.name);
    ASSERT_NE(control, nullptr);
    const QString hint = QString::fromUtf8(c.hint);
    // section(u'|', 0, 0) keeps only the text before the first bar. For ExitButton the tooltip is
    // "Exit Application".
    EXPECT_EQ(control->toolTip(), hint.section(u'|', 0, 0));
    // With no end index the section runs to the end of the string, so later bars would stay in the
    // status tip. For ExitButton it is "Close program and exit.".
    EXPECT_EQ(control->statusTip(), hint.section(u'|', 1));
    EXPECT_EQ(ui::helpContextOf(control), c.helpContext);
    // The caption is only compared for buttons. For combo boxes, the memo and the date picker the
    // row's caption field is never read.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_EQ(button->text(), c.caption ? QString::fromUtf8(c.caption) : QString());
    }

    // The long part goes to the status bar when the pointer is over the control.
    QStatusTipEvent tip(control->statusTip());
    // The event goes straight to the control, and the main window's status bar must then show the
    // same long text. This checks that the tip reaches the window's status bar from a nested
    // control, with no real pointer movement.
    QCoreApplication::sendEvent(control, &tip);
    EXPECT_EQ(m_main->statusBar()->currentMessage(), control->statusTip());
}

// Each instance is named after its control, for example
// Controls/ControlTest.CarriesItsCaptionHintAndHelpNumber/ExitButton.
INSTANTIATE_TEST_SUITE_P(Controls, ControlTest, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

using ScreenTest = ClockScreenTest;

TEST_F(ScreenTest, TheLayoutFollowsTheOrderOfTheButtonsAndGroups)
{
    createDatabase();
    ASSERT_TRUE(start());
    // The left column from top to bottom. The loop below checks this order.
    const char* column[] = {"ReportButton", "MaintainListsButton", "SettingsButton",
                            "EditButton",   "UtilityButton",       "ExitButton"};
    // Starting at -1 lets the first button pass with any top of 0 or more. After that each top
    // must lie strictly below the previous bottom, so overlapping buttons fail.
    int previousBottom = -1;
    // Every button in the column must share the Reports button's left edge exactly, not just
    // roughly.
    const int left = child<QWidget>("ReportButton")->geometry().left();
    for (const char* name : column) {
        const QRect r = child<QWidget>(name)->geometry();
        EXPECT_GT(r.top(), previousBottom) << name << " below the one before";
        EXPECT_EQ(r.left(), left) << name;
        previousBottom = r.bottom();
    }
    const QRect identification = child<QWidget>("IdentificationGroup")->geometry();
    const QRect entry = child<QWidget>("EntryGroup")->geometry();
    // Both groups sit right of the button column, and the identification group ends above the
    // entry group. The rectangles are compared as each widget's geometry reports them.
    EXPECT_GT(identification.left(), child<QWidget>("ReportButton")->geometry().right());
    EXPECT_LT(identification.bottom(), entry.top());
    // mapTo gives the help button's top-left corner in main-window coordinates. It has to lie
    // above the identification group's top.
    const QPoint help = child<QWidget>("HelpButton")->mapTo(m_main.get(), QPoint(0, 0));
    EXPECT_LT(help.y(), identification.top());
}

TEST_F(ScreenTest, TheEmployeeIDIsUpperCaseAndShowsCancelWhileTyped)
{
    createDatabase();
    ASSERT_TRUE(start());
    auto* id = child<QComboBox>("EmployeeID");
    auto* cancel = child<QPushButton>("CancelButton");
    // A message planted before typing, so the check after typing shows that typing in the ID
    // clears the status bar.
    m_main->statusBar()->showMessage(QStringLiteral("old news"));
    // With an empty ID there is nothing to cancel, so Cancel starts hidden.
    EXPECT_FALSE(cancel->isVisible());

    // The lower-case "a7" comes back as "A7": the field upper-cases what is typed.
    QTest::keyClicks(id, QStringLiteral("a7"));
    EXPECT_EQ(id->currentText(), QStringLiteral("A7"));
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(m_main->statusBar()->currentMessage().isEmpty());

    // These 15 characters after the 2 already there would make 17. The field stops at 12, keeping
    // "A7BCDEFGHIJK".
    QTest::keyClicks(id, QStringLiteral("bcdefghijklmnop"));
    EXPECT_EQ(id->currentText().size(), 12) << "an ID has at most 12 characters";

    // Emptying the text from code, not by typing, also hides Cancel again.
    id->setEditText(QString());
    EXPECT_FALSE(cancel->isVisible());
}

TEST_F(ScreenTest, EnterInTheEmployeeIDMovesTheFocusOn)
{
    createDatabase();
    ASSERT_TRUE(start());
    auto* id = child<QComboBox>("EmployeeID");
    // Right after start the ID holds the focus, so the Return below reaches it.
    ASSERT_EQ(focused(), id);
    // An empty ID is left, found invalid, and gets the focus back.
    QTest::keyClick(id, Qt::Key_Return);
    // The invalid-ID message comes asynchronously, so the test waits up to kWaitMs instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_main->statusBar()->currentMessage() == QStringLiteral("Invalid Employee ID Selected."); },
        kWaitMs));
    EXPECT_EQ(focused(), id);

    // A known one is left for the In/Out button.
    addStandardLists();
    addWorker({.id = QStringLiteral("E1")});
    QTest::keyClicks(id, QStringLiteral("E1"));
    QTest::keyClick(id, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() != id; }, kWaitMs));
    // The focus lands on the In/Out button panel, the widget whose Return records the clock event.
    EXPECT_EQ(focused(), child<QWidget>("InOutButtonPanel"));
}

TEST_F(ScreenTest, EscapeCancelsTheEntry)
{
    createDatabase();
    ASSERT_TRUE(start());
    addStandardLists();
    addWorker({.id = QStringLiteral("E1"), .name = QStringLiteral("SOMEONE")});
    auto* id = child<QComboBox>("EmployeeID");
    QTest::keyClicks(id, QStringLiteral("E1"));
    QTest::keyClick(id, Qt::Key_Return);
    // Waiting for the focus to reach the panel shows that the entry was prepared. The name check
    // next confirms that the worker's row was read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == child<QWidget>("InOutButtonPanel"); }, kWaitMs));
    ASSERT_EQ(child<QLineEdit>("EmployeeName")->text(), QStringLiteral("SOMEONE"));

    // Escape is sent to whatever holds the focus, here the panel, not to the ID. The cancel
    // therefore has to work from there.
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(focused(), id);
    EXPECT_TRUE(child<QLineEdit>("EmployeeName")->text().isEmpty()) << "entering the ID clears the entry";
    // The last ID stays in the field but fully selected, so new typing overwrites it instead of
    // appending.
    EXPECT_EQ(id->lineEdit()->selectedText(), QStringLiteral("E1")) << "the next typing replaces the last ID";
}

TEST_F(ScreenTest, EmployeeLookupCanBeTakenAway)
{
    createDatabase();
    // The setting is written before start, so the screen comes up with the ID's drop-down button
    // hidden.
    writeSetting("DL", true);
    ASSERT_TRUE(start());
    auto* id = child<ui::LookupCombo>("EmployeeID");
    EXPECT_FALSE(id->dropDownButtonVisible());
    // The setting is changed only in memory. The button is re-evaluated when the ID gains the
    // focus, so the focus is first moved away: setFocus on the widget that already has the focus
    // would not enter it again.
    SettingsForm->DisableEmployeeLookup = false;
    child<QWidget>("DateTimePicker")->setFocus();
    id->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(id->dropDownButtonVisible());
}

TEST_F(ScreenTest, ClearEntryEmptiesTheEntryButKeepsTheID)
{
    createDatabase();
    ASSERT_TRUE(start());
    // The ID is set first so the test can check that ClearEntry keeps it while it empties
    // everything else.
    child<QComboBox>("EmployeeID")->setEditText(QStringLiteral("E1"));
    for (const char* edit : {"EmployeeName", "PayPeriod", "WorkClassDescription", "DeptDescription",
                             "LocationDescription"})
        child<QLineEdit>(edit)->setText(QStringLiteral("X"));
    for (const char* combo : {"WorkClass", "Department", "Location", "Memo"})
        child<QComboBox>(combo)->setEditText(QStringLiteral("Y"));
    child<QTextEdit>("FullText")->setPlainText(QStringLiteral("long"));
    // The label and the panel are made to look like a prepared entry too, so every part ClearEntry
    // resets starts out filled.
    child<QLabel>("InOutButtonLabel")->setText(QStringLiteral("IN"));
    child<QWidget>("InOutPanel")->show();

    // Called directly, not through a key, so only ClearEntry's own work is checked.
    m_main->ClearEntry();
    for (const char* edit : {"EmployeeName", "PayPeriod", "WorkClassDescription", "DeptDescription",
                             "LocationDescription"})
        EXPECT_TRUE(child<QLineEdit>(edit)->text().isEmpty()) << edit;
    for (const char* combo : {"WorkClass", "Department", "Location", "Memo"})
        EXPECT_TRUE(child<QComboBox>(combo)->currentText().isEmpty()) << combo;
    EXPECT_TRUE(child<QTextEdit>("FullText")->toPlainText().isEmpty());
    EXPECT_TRUE(child<QLabel>("InOutButtonLabel")->text().isEmpty());
    EXPECT_FALSE(child<QWidget>("InOutPanel")->isVisible());
    // Cancel must end up hidden even though the ID still holds E1.
    EXPECT_FALSE(child<QWidget>("CancelButton")->isVisible());
    EXPECT_EQ(child<QComboBox>("EmployeeID")->currentText(), QStringLiteral("E1"));
}

TEST_F(ScreenTest, TheInOutButtonIsPressedInAndHighlightedWithTheFocus)
{
    createDatabase();
    ASSERT_TRUE(start());
    addStandardLists();
    addWorker({.id = QStringLiteral("E1")});
    auto* id = child<QComboBox>("EmployeeID");
    QTest::keyClicks(id, QStringLiteral("E1"));
    auto* panel = child<QFrame>("InOutButtonPanel");
    child<QWidget>("DateTimePicker")->setFocus(Qt::TabFocusReason);  // leaves the ID: the entry is prepared
    // The panel only shows once the entry is prepared. Without that, the mouse press below would
    // hit a hidden widget.
    ASSERT_TRUE(panel->isVisible());
    // A press without a release: the panel looks sunken, takes the focus and takes the highlight
    // colour of the main window's palette.
    QTest::mousePress(panel, Qt::LeftButton);
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(focused(), panel);
    EXPECT_EQ(panel->palette().color(QPalette::Window), m_main->palette().color(QPalette::Highlight));

    // The focus leaves while the mouse button is still down. The colour follows the focus at once,
    // and the shadow is only checked after the release.
    child<QWidget>("DateTimePicker")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(panel->palette().color(QPalette::Window), m_main->palette().color(QPalette::Button));
    QTest::mouseRelease(panel, Qt::LeftButton);
    EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
}

TEST_F(ScreenTest, ATypedMemoJoinsTheListOnlyWhenTheListIsInUse)
{
    createDatabase();
    ASSERT_TRUE(start());
    // Counts every row of the memo table by walking it from first to eof. The fresh database has
    // no memo rows here.
    const auto memoCount = [] {
        int count = 0;
        for (MemoDM->Memo.first(); !MemoDM->Memo.eof(); MemoDM->Memo.next()) ++count;
        return count;
    };
    SettingsForm->MemoLookup = false;
    // With the memo lookup off, a memo that is not in the list is not stored.
    m_main->MemoNotInList(QStringLiteral("LATE BUS"));
    EXPECT_EQ(memoCount(), 0);
    SettingsForm->MemoLookup = true;
    // The same text with the lookup on adds exactly one row.
    m_main->MemoNotInList(QStringLiteral("LATE BUS"));
    EXPECT_EQ(memoCount(), 1);
}

TEST(PayPeriod, EachCodeHasItsText)
{
    // Code and expected text. The lower-case "w", the empty code and the unknown "X" all give
    // "Other", so a code only matches in its exact case.
    const std::pair<const char*, const char*> cases[] = {
        {"W", "Weekly"},    {"B", "Biweeky"}, {"S", "Semi-monthly"}, {"M", "Monthly"}, {"Q", "Quarterly"},
        {"A", "Annually"}, {"D", "Daily"},   {"w", "Other"},        {"", "Other"},   {"X", "Other"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(PayPeriodText(QString::fromLatin1(code)), QString::fromLatin1(text)) << code;
}

}  // namespace
