/*
 * Exercises two form controls, a multi-column lookup combo and a date-time picker, by sending real
 * keys, clicks, wheel turns, pastes and drops through Qt's event loop and checking the value and
 * text that result. Each test places its control in a Form, between two buttons. A test enters the
 * control with a Tab-reason focus and leaves it by focusing the "After" button, and leaving is the
 * moment typed text is expected to be taken or refused. Refusals show a message that a
 * ScriptedResponder is told to expect and answer. The typing suite runs once per time zone named
 * by its parameter, so daylight-saving gaps are checked both where they exist and where they do
 * not.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/ui/classic_format.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"
#include "support/scripted_responder.h"
#include "support/test_clock.h"
#include "support/widget_input.h"

namespace {

// A window with a button before and after the control, as on a form.
template <class Control>
class Form {
public:
    // Builds the window, shows it and makes it active before anything gets focus, because focus
    // changes and key delivery need an active window. Focus ends on the "Before" button, so a
    // test's first focus on the control is an entry from outside.
    Form()
    {
        // The layout and all three widgets are parented to the window, so the window deletes them
        // and the raw pointers below stay valid for as long as the Form lives.
        auto* layout = new QHBoxLayout(&window);
        before = new QPushButton(QStringLiteral("Before"), &window);
        control = new Control(&window);
        after = new QPushButton(QStringLiteral("After"), &window);
        layout->addWidget(before);
        layout->addWidget(control);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::OtherFocusReason);
    }
    // The window is a plain member, so each test fixture gets a fresh window that is destroyed
    // together with the fixture.
    QWidget window;
    QPushButton* before;
    QPushButton* after;
    Control* control;
};

using qctest::arrowOf;
using qctest::chooseFromContextMenu;
using qctest::shownCalendar;
using qctest::wheelDown;

// --- The lookup combo -------------------------------------------------------

class LookupComboTest : public ::testing::Test {
protected:
    // The form already exists here, because the fixture's members are built before SetUp runs. The
    // combo gets upper-casing, a 12-character limit, two columns whose widths are given in
    // characters, and two rows keyed by their first column.
    void SetUp() override
    {
        combo()->setUpperCase(true);
        combo()->setMaxLength(12);
        combo()->setColumns({{QStringLiteral("Employee ID"), 12}, {QStringLiteral("Employee Name"), 35}});
        combo()->setRows({{QStringLiteral("123"), QStringLiteral("ACTIVE, ANNA")},
                          {QStringLiteral("456"), QStringLiteral("OTHER, OTTO")}});
    }
    ui::LookupCombo* combo() { return m_form.control; }
    // Gives the combo focus with the Tab reason, as keyboard navigation into the field would.
    void enter() { combo()->setFocus(Qt::TabFocusReason); }

    Form<ui::LookupCombo> m_form;
};

// Typed text that is a prefix of a listed key stays as typed after Return and after Tab. For
// example, "12" is not completed to "123" and "1" is not completed to "123". "abc" comes back as
// "ABC" only because of upper-casing, and the item count staying at 2 shows that Return inserted
// nothing.
TEST_F(LookupComboTest, TypedTextIsNeverCompletedToAListedValue)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"12", "12"}, {"1", "1"}, {"4", "4"}, {"123", "123"}, {"abc", "ABC"}};
    for (const auto& c : cases) {
        enter();
        ASSERT_TRUE(combo()->hasFocus());
        // Selecting all first lets each case replace the previous case's text instead of appending
        // to it.
        combo()->lineEdit()->selectAll();
        QTest::keyClicks(combo(), QString::fromLatin1(c.typed));
        QTest::keyClick(combo(), Qt::Key_Return);
        EXPECT_EQ(combo()->currentText(), QString::fromLatin1(c.kept)) << c.typed;
        QTest::keyClick(combo(), Qt::Key_Tab);
        EXPECT_EQ(combo()->currentText(), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(combo()->count(), 2) << "typed text joins no list";
    }
}

TEST_F(LookupComboTest, TheArrowOpensAListOfEveryColumnAndAChoiceTakesTheValue)
{
    // Records each textActivated emission, so the test can count how many times a choice was
    // reported and read the text it carried.
    QSignalSpy chosen(combo(), &QComboBox::textActivated);
    QTest::mouseClick(combo(), Qt::LeftButton, {}, arrowOf(combo()));
    QTableView* view = combo()->listView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
    EXPECT_EQ(view->model()->columnCount(), 2);
    EXPECT_FALSE(view->isColumnHidden(1));
    // The name column was set to 35 characters, so with an average character width of, say, 7
    // pixels, the column must be at least 245 pixels wide. The view must be at least as wide as
    // both columns together.
    const int charWidth = combo()->fontMetrics().averageCharWidth();
    EXPECT_GE(view->columnWidth(1), charWidth * 35);
    EXPECT_GE(view->width(), view->columnWidth(0) + view->columnWidth(1)) << "both columns in sight";
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Employee Name"));

    // Qt takes no release that comes sooner than a double click after the opening.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // Row 1, column 1 is the name "OTHER, OTTO". Clicking that cell must still put the row's first
    // column, "456", into the text and into the single activation signal.
    const QModelIndex second = view->model()->index(1, 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("456"));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("456"));
}

// Replacing the rows while "45" is half typed keeps both the text and the caret at 2, even though
// the new row "4500" begins with "45".
TEST_F(LookupComboTest, NewRowsKeepWhatIsShown)
{
    enter();
    QTest::keyClicks(combo(), QStringLiteral("45"));
    combo()->setRows({{QStringLiteral("4500"), QStringLiteral("NEW")}});
    EXPECT_EQ(combo()->currentText(), QStringLiteral("45"));
    EXPECT_EQ(combo()->lineEdit()->cursorPosition(), 2);
}

// The hook gets the key by reference together with the sending widget. Here it opens the list
// itself, clears the key to 0 and returns true, and the test then expects Ctrl+F to have typed
// nothing into "12".
TEST_F(LookupComboTest, CtrlFGoesToTheLookupKeyHook)
{
    int seenKey = -1;
    QObject* seenSender = nullptr;
    combo()->setLookupKey([&](int& key, QObject* sender) {
        seenKey = key;
        seenSender = sender;
        combo()->showPopup();
        key = 0;
        return true;
    });
    enter();
    QTest::keyClicks(combo(), QStringLiteral("12"));
    QTest::keyClick(combo(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(seenKey, ui::kLookupKeyCode);
    EXPECT_EQ(seenSender, combo());
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo()->listView()->isVisible(); }));
    combo()->hidePopup();
    EXPECT_EQ(combo()->currentText(), QStringLiteral("12")) << "the key typed nothing";
}

// With the drop-down button hidden, none of Alt+Down, F4 or a direct showPopup call may show the
// list.
TEST_F(LookupComboTest, WithoutItsButtonTheListStaysClosed)
{
    combo()->setDropDownButtonVisible(false);
    enter();
    QTest::keyClick(combo(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(combo(), Qt::Key_F4);
    combo()->showPopup();
    EXPECT_FALSE(combo()->listView()->isVisible());
}

// A refused gate leaves the combo as it was, whatever the input path.
TEST_F(LookupComboTest, ARefusedGateLeavesTheComboUnchanged)
{
    // The text "123" is the value that every refused path below must leave in place.
    combo()->setEditText(QStringLiteral("123"));
    int asked = 0;
    // The gate counts its calls, moves focus to the "After" button and refuses, so each input path
    // is checked against a gate that sends the user elsewhere.
    combo()->setEntryGate([&] {
        ++asked;
        m_form.after->setFocus(Qt::OtherFocusReason);
        return false;
    });
    // Each path runs in turn, and pending events are processed before checking, so a list opened
    // later in the event queue would still be seen. Afterwards the list must be hidden and the
    // text still "123".
    const struct {
        const char* path;
        std::function<void()> act;
    } paths[] = {
        {"arrow click", [&] { QTest::mouseClick(combo(), Qt::LeftButton, {}, arrowOf(combo())); }},
        {"click in the text", [&] { QTest::mouseClick(combo()->lineEdit(), Qt::LeftButton); }},
        {"wheel", [&] { wheelDown(combo()); }},
        {"wheel on the text", [&] { wheelDown(combo()->lineEdit()); }},
        {"tab and type", [&] {
             // This path also types "9" and steps with Down, and none of that may change the text
             // while the gate refuses.
             enter();
             QTest::keyClicks(combo(), QStringLiteral("9"));
             QTest::keyClick(combo(), Qt::Key_Down);
             QTest::keyClick(combo(), Qt::Key_Down, Qt::AltModifier);
         }},
        {"pop-up asked for", [&] { combo()->showPopup(); }},
    };
    for (const auto& p : paths) {
        p.act();
        QApplication::processEvents();
        EXPECT_FALSE(combo()->listView()->isVisible()) << p.path;
        EXPECT_EQ(combo()->currentText(), QStringLiteral("123")) << p.path;
    }
    // The count is only required to be at least 1, because the test does not fix how many of the
    // paths consult the gate.
    EXPECT_GE(asked, 1);

    // Once the gate grants entry, the same arrow click that was refused before must open the list.
    combo()->setEntryGate([] { return true; });
    QTest::mouseClick(combo(), Qt::LeftButton, {}, arrowOf(combo()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo()->listView()->isVisible(); })) << "granted: the list opens";
}

// --- The date-time picker ---------------------------------------------------

class DateTimePickerTest : public ::testing::Test {
protected:
    // A two-digit year with AM/PM, so kStart shows as "10/06/26 08:30 AM".
    void SetUp() override
    {
        picker()->setDisplayFormat(QStringLiteral("MM/dd/yy hh:mm AP"));
        picker()->setDateTime(kStart);
    }
    ui::DateTimePicker* picker() { return m_form.control; }
    void enter() { picker()->setFocus(Qt::TabFocusReason); }

    const QDateTime kStart{QDate(2026, 10, 6), QTime(8, 30)};
    Form<ui::DateTimePicker> m_form;
};

// Ctrl+F in the month, day or hour section goes through the lookup hook. The calendar must open on
// kStart's date, and hiding its window without picking a day must leave the value unchanged.
TEST_F(DateTimePickerTest, CtrlFOpensTheCalendarAndChangesNothingElse)
{
    picker()->setLookupKey([&](int& key, QObject* sender) {
        EXPECT_EQ(key, ui::kLookupKeyCode);
        EXPECT_EQ(sender, picker());
        key = 0;
        // The hook's return value is whatever openCalendarPopup reports for the picker.
        return ui::openCalendarPopup(qobject_cast<QDateTimeEdit*>(sender));
    });
    enter();
    for (auto section : {QDateTimeEdit::MonthSection, QDateTimeEdit::DaySection, QDateTimeEdit::HourSection}) {
        picker()->setCurrentSection(section);
        QTest::keyClick(picker(), Qt::Key_F, Qt::ControlModifier);
        QCalendarWidget* calendar = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (calendar = shownCalendar(picker())) != nullptr; }));
        EXPECT_EQ(calendar->selectedDate(), kStart.date());
        calendar->window()->hide();
        QApplication::processEvents();
        EXPECT_EQ(picker()->dateTime(), kStart);
    }
}

// An emptied picker is filled by a day picked from its calendar, by Enter on the day
// the calendar opens at as well as by a click.
TEST_F(DateTimePickerTest, EnterOnTheCalendarsDayFillsAnEmptiedPicker)
{
    // Unlike the hook above, this one checks nothing and only clears the key and opens the
    // calendar.
    picker()->setLookupKey([](int& key, QObject* sender) {
        key = 0;
        return ui::openCalendarPopup(qobject_cast<QDateTimeEdit*>(sender));
    });
    picker()->setAllowEmpty(true);
    enter();
    // Ctrl+A then Delete clears the whole text, and only a picker with allowEmpty set may keep it
    // cleared. Leaving the picker commits the empty state.
    QTest::keyClick(picker(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(picker(), Qt::Key_Delete);
    m_form.after->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(picker()->isEmpty());

    enter();
    QTest::keyClick(picker(), Qt::Key_F, Qt::ControlModifier);
    QCalendarWidget* calendar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (calendar = shownCalendar(picker())) != nullptr; }));
    // Keys go to the calendar's focus widget when it has one, the grid of days, and otherwise to
    // the calendar itself.
    QWidget* days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
    QTest::keyClick(days, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(picker()->isEmpty());
    EXPECT_FALSE(picker()->text().isEmpty());
    // Enter on the day the calendar opened at must give kStart's date, the date the picker held
    // before it was emptied.
    EXPECT_EQ(picker()->date(), kStart.date());
}

// Two digits are read into a 100-year window starting at 1950. Values 50 to 99 become 1950 to
// 1999, and 00 to 49 become 2000 to 2049. For example, "49" becomes 2049 and "50" becomes 1950.
TEST_F(DateTimePickerTest, TwoDigitYearsAreReadFrom1950)
{
    const struct {
        const char* typed;
        int year;
    } cases[] = {{"49", 2049}, {"50", 1950}, {"99", 1999}, {"00", 2000}, {"26", 2026}};
    for (const auto& c : cases) {
        picker()->setDateTime(kStart);
        m_form.before->setFocus(Qt::OtherFocusReason);
        enter();  // the month is selected; Tab moves to the day, then the year
        QTest::keyClick(picker(), Qt::Key_Tab);
        QTest::keyClick(picker(), Qt::Key_Tab);
        QTest::keyClicks(picker(), QString::fromLatin1(c.typed));
        EXPECT_EQ(picker()->date().year(), c.year) << c.typed;
        // Editing another part of the date keeps the year read.
        m_form.before->setFocus(Qt::OtherFocusReason);
        // Re-entering selects the month again, and one Tab reaches the day. Typing "07" must give
        // day 7 of October in the year read above, for example 7 October 1950 for "50".
        enter();
        QTest::keyClick(picker(), Qt::Key_Tab);
        QTest::keyClicks(picker(), QStringLiteral("07"));
        EXPECT_EQ(picker()->date(), QDate(c.year, 10, 7)) << c.typed;
    }
    // The static rule is checked directly at both edges of the window.
    EXPECT_EQ(ui::DateTimePicker::windowedYear(50), 1950);
    EXPECT_EQ(ui::DateTimePicker::windowedYear(49), 2049);
}

TEST_F(DateTimePickerTest, ARefusedGateLeavesThePickerUnchanged)
{
    int asked = 0;
    picker()->setEntryGate([&] {
        ++asked;
        m_form.after->setFocus(Qt::OtherFocusReason);
        return false;
    });
    // The hook calls the picker's own openCalendar, so Ctrl+F in the paths below is refused
    // through the same gate.
    picker()->setLookupKey([&](int& key, QObject*) {
        key = 0;
        return picker()->openCalendar();
    });
    const struct {
        const char* path;
        std::function<void()> act;
    } paths[] = {
        {"arrow click", [&] { QTest::mouseClick(picker(), Qt::LeftButton, {}, arrowOf(picker())); }},
        {"wheel", [&] { wheelDown(picker()); }},
        {"tab and keys", [&] {
             enter();
             QTest::keyClick(picker(), Qt::Key_Down);
             QTest::keyClicks(picker(), QStringLiteral("05"));
             // Down, typed digits and Ctrl+F all come after a refused entry, and the test expects
             // none of them to change the value or show a calendar.
             QTest::keyClick(picker(), Qt::Key_F, Qt::ControlModifier);
         }},
        {"calendar asked for", [&] { picker()->openCalendar(); }},
    };
    for (const auto& p : paths) {
        p.act();
        QApplication::processEvents();
        EXPECT_EQ(shownCalendar(picker()), nullptr) << p.path;
        EXPECT_EQ(picker()->dateTime(), kStart) << p.path;
    }
    EXPECT_GE(asked, 1);

    // After the gate grants entry, the arrow click must show the calendar.
    picker()->setEntryGate([] { return true; });
    QTest::mouseClick(picker(), Qt::LeftButton, {}, arrowOf(picker()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownCalendar(picker()) != nullptr; })) << "granted: it opens";
}

// Types each character, "\b" as Backspace.
void typeKeys(QWidget* widget, const char* keys)
{
    // Each character is sent as its own key click, so "0\b9" types 0, erases it with Backspace,
    // then types 9. This is what lets a case string mix text and corrections.
    for (const char* k = keys; *k; ++k) {
        if (*k == '\b')
            QTest::keyClick(widget, Qt::Key_Backspace);
        else
            QTest::keyClicks(widget, QString(QLatin1Char(*k)));
    }
}

// The step keys Up, Down, PageUp and PageDown and the wheel must leave kStart unchanged. Only the
// typed characters set the value. Separators may be left out ("1007261130p"), fields may have
// single digits ("2/3/27 9:5 a"), "12:00 A" is midnight, and "0830PM" is 20:30.
TEST_F(DateTimePickerTest, TheValueIsTheTextTypedAndNoStepKeyOrWheelChangesIt)
{
    const auto at = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); };
    const struct {
        const char* keys;  // typed from the first section, then the picker is left
        QDateTime value;
    } cases[] = {
        {"10/07/26 11:30 P", at(2026, 10, 7, 23, 30)},
        {"1007261130p", at(2026, 10, 7, 23, 30)},
        {"2/3/27 9:5 a", at(2027, 2, 3, 9, 5)},
        {"12/31/49 12:00 A", at(2049, 12, 31, 0, 0)},
        {"10/06/26 0830PM", at(2026, 10, 6, 20, 30)},
        {"10/0\b9/26 08:30 A", at(2026, 10, 9, 8, 30)},  // Backspace takes back the digit
        {"10/06/26 1", at(2026, 10, 6, 1, 30)},           // a half-typed hour reads as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        picker()->setDateTime(kStart);
        enter();
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
            QTest::keyClick(picker(), key);
        wheelDown(picker());
        EXPECT_EQ(picker()->dateTime(), kStart);
        typeKeys(picker(), c.keys);
        m_form.after->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(picker()->dateTime(), c.value);
        // After leaving, the text is the value reformatted with the current locale. For example,
        // "2/3/27 9:5 a" is shown as "02/03/27 09:05 AM".
        EXPECT_EQ(picker()->text(), QLocale().toString(c.value, QStringLiteral("MM/dd/yy hh:mm AP")));
    }
    // Typing begins in the section the caret was put in: the time alone.
    picker()->setDateTime(kStart);
    enter();
    // Putting the caret in the hour section first makes "1130p" change only the time, so the date
    // stays 10/06/26.
    picker()->setCurrentSection(QDateTimeEdit::HourSection);
    typeKeys(picker(), "1130p");
    m_form.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(picker()->dateTime(), at(2026, 10, 6, 23, 30));
    // Pasted text is taken as if typed.
    QApplication::clipboard()->setText(QStringLiteral("12/25/26 07:45 PM"));
    // Ctrl+V on entry pastes the clipboard text, and after leaving the value must be 25 December
    // 2026 at 19:45.
    enter();
    QTest::keyClick(picker(), Qt::Key_V, Qt::ControlModifier);
    m_form.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(picker()->dateTime(), at(2026, 12, 25, 19, 45));
}

// 30 February cannot be read. Leaving the picker shows the quoted message, the picker keeps focus
// and the typed text stays as typed.
TEST_F(DateTimePickerTest, AnUnreadableTextKeepsTheFocusAndAnEmptyValueIsOnlyWhereAllowed)
{
    qctest::ScriptedResponder responder;
    enter();
    // Only the date is typed, so the time 08:30 AM left over from kStart becomes part of the text
    // quoted in the message.
    typeKeys(picker(), "02/30/26");
    responder.expectMessage(QStringLiteral("'02/30/26 08:30 AM' is not a valid date and time."), ui::IDOK);
    m_form.after->setFocus(Qt::TabFocusReason);
    responder.verifyAndClear();
    EXPECT_EQ(QApplication::focusWidget(), picker());
    EXPECT_EQ(picker()->text(), QStringLiteral("02/30/26 08:30 AM"));
    // A second call to acceptInput must refuse again, and the responder was cleared just before
    // this call.
    EXPECT_FALSE(picker()->acceptInput()) << "told once; asked again it refuses without a second message";
    QTest::keyClick(picker(), Qt::Key_A, Qt::ControlModifier);
    typeKeys(picker(), "02/28/26");
    m_form.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(picker()->date(), QDate(2026, 2, 28));

    // Delete on the whole text empties only a picker that allows it.
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        picker()->setAllowEmpty(allow);
        enter();
        QTest::keyClick(picker(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(picker(), Qt::Key_Delete);
        m_form.after->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(picker()->isEmpty(), allow);
        EXPECT_EQ(picker()->text().isEmpty(), allow);
    }
    // Typing a full value into the emptied picker fills it again.
    enter();
    typeKeys(picker(), "03/01/26 10:00 A");
    m_form.after->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(picker()->isEmpty());
    EXPECT_EQ(picker()->dateTime(), QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
}

// Where a click or a drop puts the caret at the character position.
QPoint pointAt(QLineEdit* line, int position)
{
    // Scans from the left edge along the vertical middle of the line edit for the first x where
    // the caret would land at the given position. If no x gives that position the test fails, and
    // the origin is returned.
    for (int x = 0; x < line->width(); ++x)
        if (line->cursorPositionAt(QPoint(x, line->height() / 2)) == position) return {x, line->height() / 2};
    ADD_FAILURE() << "no point puts the caret at " << position;
    return {};
}

// Text pasted from the context menu is typed as keys are, and a drop is refused: the text shown is the text taken, both over the
// whole text and going on from a half-typed one.
TEST_F(DateTimePickerTest, TextPastedFromTheMenuIsTypedAsKeysAreAndADropIsRefused)
{
    // Drags, drops and context menus are sent to the inner QLineEdit of the picker, not to the
    // picker itself.
    QLineEdit* line = picker()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    const QString whole = QStringLiteral("12/25/26 07:45 PM");
    const QString rest = QStringLiteral("26 07:45 PM");
    // Sends a drag-enter and then a drop at the character position. Both must end up not accepted.
    const auto drop = [&](const QString& text, int position) {
        QMimeData data;
        data.setText(text);
        const QPoint at = pointAt(line, position);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &enter);
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &dropped);
        EXPECT_FALSE(enter.isAccepted());
        EXPECT_FALSE(dropped.isAccepted());
    };
    // The context-menu paste is expected to act as typing, while the drop is expected to be
    // refused and change nothing.
    const struct {
        const char* way;
        std::function<void(const QString& text, int position)> put;
        bool typed;  // else refused
    } ways[] = {
        {"context menu paste", [&](const QString& text, int) {
             QApplication::clipboard()->setText(text);
             EXPECT_TRUE(chooseFromContextMenu(line, QStringLiteral("&Paste")));
         }, true},
        {"drop", drop, false},
    };
    const QDateTime typed(QDate(2026, 12, 25), QTime(19, 45));
    for (const auto& w : ways) {
        for (const bool halfTyped : {false, true}) {
            SCOPED_TRACE(std::string(w.way) + (halfTyped ? " after 12/25/" : " over the whole text"));
            picker()->setDateTime(kStart);
            enter();
            if (halfTyped) {
                QTest::keyClicks(picker(), QStringLiteral("12/25/"));
                w.put(rest, 7);  // in the year's section
            } else {
                QTest::keyClick(picker(), Qt::Key_A, Qt::ControlModifier);
                w.put(whole, 0);
            }
            // A paste gives 12/25/26 07:45 PM in both cases. A refused drop over the whole text
            // leaves kStart. A refused drop after "12/25/" is typed keeps that half-typed date, so
            // it gives 25 December 2026 at kStart's 08:30.
            const QDateTime expected = w.typed ? typed : halfTyped ? QDateTime(QDate(2026, 12, 25), kStart.time()) : kStart;
            const QString shown = QLocale().toString(expected, QStringLiteral("MM/dd/yy hh:mm AP"));
            // The text is checked both before and after leaving, so a shown text that differs from
            // the value taken would be caught.
            EXPECT_EQ(picker()->text(), shown);
            m_form.after->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(picker()->dateTime(), expected);
            EXPECT_EQ(picker()->text(), shown);
        }
    }
}

// Pasting nothing changes nothing: an emptied picker stays empty.
TEST_F(DateTimePickerTest, AnEmptyPasteLeavesAnEmptiedPickerEmpty)
{
    // The clipboard is cleared before Ctrl+V, so the paste has nothing to insert. The emptied
    // picker must show no text and still be empty after leaving.
    picker()->setAllowEmpty(true);
    enter();
    QTest::keyClick(picker(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(picker(), Qt::Key_Delete);
    ASSERT_TRUE(picker()->isEmpty());
    QApplication::clipboard()->clear();
    QTest::keyClick(picker(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(picker()->text(), QString());
    m_form.after->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(picker()->isEmpty());
    EXPECT_EQ(picker()->text(), QString());
}

// A middle click pastes the selection clipboard where it was made, as typed.
TEST_F(DateTimePickerTest, AMiddleClickPastesTheSelectionAsTyped)
{
    // Middle-click pasting uses the selection clipboard, so the test is skipped on platforms that
    // do not have one.
    if (!QApplication::clipboard()->supportsSelection()) GTEST_SKIP() << "the platform has no selection clipboard";
    QLineEdit* line = picker()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    for (const bool halfTyped : {false, true}) {
        SCOPED_TRACE(halfTyped ? "after 12/25/" : "at the start");
        picker()->setDateTime(kStart);
        enter();
        if (halfTyped) QTest::keyClicks(picker(), QStringLiteral("12/25/"));
        QApplication::clipboard()->setText(halfTyped ? QStringLiteral("26 07:45 PM") : QStringLiteral("12/25/26 07:45 PM"),
                                           QClipboard::Selection);
        // The middle click lands at the given character, so "26 07:45 PM" continues the half-typed
        // "12/25/". At the start, the whole text is pasted instead.
        QTest::mouseClick(line, Qt::MiddleButton, {}, pointAt(line, halfTyped ? 7 : 0));
        EXPECT_EQ(picker()->text(), QStringLiteral("12/25/26 07:45 PM"));
        m_form.after->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(picker()->dateTime(), QDateTime(QDate(2026, 12, 25), QTime(19, 45)));
        EXPECT_EQ(picker()->text(), QStringLiteral("12/25/26 07:45 PM"));
    }
}

// --- Typing into the pickers of the forms, with and without daylight saving --

// The pickers as the forms set them up: the time editing grid's in and out
// times (two-digit years, none before 31 December 2003), the clock screen's
// time (four-digit year, seconds) and the report selection's dates.
struct PickerSetup {
    // Used only in failure traces, to tell the cases apart.
    const char* name;
    // Passed to setDisplayFormat exactly as it is.
    QString format;
    // A null value leaves the picker's minimum as it is.
    QDateTime minimum;  // none: the picker's own
};

// The forms' own patterns are turned into Qt display formats by ui::qtDateTimeFormat. The typing
// cases expect both grid pickers to show two-digit years and AM/PM.
const PickerSetup kGridIn{"grid in time", ui::qtDateTimeFormat(QStringLiteral("mm/dd/yy (ddd) hh:nn AM/PM")),
                          QDateTime(QDate(2003, 12, 31), QTime(0, 0))};
const PickerSetup kGridOut{"grid out time", ui::qtDateTimeFormat(QStringLiteral("mm/dd/yy hh:nn AM/PM")),
                           QDateTime(QDate(2003, 12, 31), QTime(0, 0))};
const PickerSetup kClock{"clock screen", QStringLiteral("MM/dd/yyyy (ddd) hh:mm:ss AP"), {}};
const PickerSetup kReport{"report cutoff", QStringLiteral("MM/dd/yyyy hh:mmAP"), {}};

// Builds a date and time from numbers, with no time zone or offset given.
QDateTime at(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// 2:30 AM on 8 March 2026 is skipped in New York: the clocks go from 2:00 to 3:00.
const QDateTime kSkipped = at(2026, 3, 8, 2, 30);

// The parameter is a time zone name, and m_zone applies it while each test runs.
class PickerTypingTest : public ::testing::TestWithParam<const char*> {
protected:
    // Discards any pending input first, because each case in a loop reuses the same picker. The
    // format is set before the value so the value is shown in that format, and the minimum is set
    // before the value is checked against it.
    void setUp(const PickerSetup& setup, const QDateTime& start)
    {
        picker()->discardInput();
        picker()->setDisplayFormat(setup.format);
        if (setup.minimum.isValid()) picker()->setMinimumDateTime(setup.minimum);
        picker()->setDateTime(start);
    }
    ui::DateTimePicker* picker() { return m_form.control; }
    // Focusing "Before" first makes every call a fresh focus-in, even when the picker already has
    // focus, since setting focus on the focused widget changes nothing.
    void enter()
    {
        m_form.before->setFocus(Qt::OtherFocusReason);
        picker()->setFocus(Qt::TabFocusReason);
    }
    // The value as it is stored: its wall clock.
    static QString wall(const QDateTime& value) { return value.date().toString(Qt::ISODate) + value.time().toString(u" hh:mm:ss"); }

    // Declared first, so the zone is set before kStart and the form are built, because members are
    // initialised in the order they are declared.
    qctest::ScopedTimeZone m_zone{GetParam()};
    const QDateTime kStart = at(2026, 1, 5, 6, 0);
    Form<ui::DateTimePicker> m_form;
};

// Keys typed from the first section, in the order a person types them ("\b" is
// Backspace), then Tab: the value taken, or a refusal with a message and the
// focus kept. Text pasted by key or from the menu is typed the same way.
TEST_P(PickerTypingTest, EveryTypedTimeIsTakenAsTypedOrRefused)
{
    const QString invalid = QStringLiteral("is not a valid date and time.");
    const QString outside = QStringLiteral("is not a date and time from 12/31/2003 12:00 AM to ");
    // A null stored value means the case must be refused with its message. A null start means
    // kStart. The partial edits rely on start: "03/09" typed over kSkipped keeps its 2:30, and
    // "03/08" typed over 7 March at 2:30 lands exactly on the skipped time.
    const struct {
        const PickerSetup& setup;
        const char* keys;
        QDateTime stored;  // none: refused with the message
        QString message = {};
        QDateTime start = {};
    } cases[] = {
        // A time daylight saving skips is kept as typed, in every picker.
        {kGridIn, "03/08/26 2:30 AM", kSkipped},
        {kGridIn, "030826 230A", kSkipped},
        {kGridOut, "03/08/26 02:30 AM", kSkipped},
        {kClock, "03/08/2026 02:30:00 AM", kSkipped},
        {kReport, "03/08/2026 02:30AM", kSkipped},
        // ... also stored in it before, and edited in part.
        {kGridIn, "03/09", at(2026, 3, 9, 2, 30), {}, kSkipped},
        {kGridIn, "03/08", kSkipped, {}, at(2026, 3, 7, 2, 30)},
        {kClock, "0308", kSkipped, {}, at(2026, 3, 7, 2, 30)},
        // Years outside the range are refused, never moved to its edge.
        {kGridIn, "12/14/68 11:30 PM", {}, outside},
        {kGridOut, "01/01/99 11:30 PM", {}, outside},
        // 24-hour typing into a 12-hour field.
        {kGridIn, "12/14/26 2330", at(2026, 12, 14, 23, 30)},
        {kGridIn, "12/14/26 23:30", at(2026, 12, 14, 23, 30)},
        {kGridOut, "12/14/26 13:30", at(2026, 12, 14, 13, 30)},
        {kGridOut, "12/14/26 1330", at(2026, 12, 14, 13, 30)},
        {kClock, "12/14/2026 2330", at(2026, 12, 14, 23, 30)},
        {kReport, "12/14/2026 1330", at(2026, 12, 14, 13, 30)},
        {kGridIn, "12/14/26 230P", at(2026, 12, 14, 14, 30)},  // one minute digit: the hour had one too
        {kGridIn, "12/14/26 2330A", {}, invalid},
        // A four-digit year in a two-digit field, and the reverse.
        {kGridIn, "12/14/2026 11:30 PM", at(2026, 12, 14, 23, 30)},
        {kGridOut, "12/14/2026 11:30 PM", at(2026, 12, 14, 23, 30)},
        {kClock, "1214261130P", at(2026, 12, 14, 23, 30)},
        {kClock, "12/14/26 11:30 PM", at(2026, 12, 14, 23, 30)},
        {kReport, "121426 1130P", at(2026, 12, 14, 23, 30)},
        {kGridIn, "121426 1130PM", at(2026, 12, 14, 23, 30)},
        {kGridIn, "12/14/203 11:30 PM", {}, invalid},
        // Backspace takes back the character before the caret.
        {kGridIn, "12/14/25\b6 11:30 PM", at(2026, 12, 14, 23, 30)},
        {kClock, "12/14/2025\b6 11:30 PM", at(2026, 12, 14, 23, 30)},
        {kGridOut, "12/14/26 11:3\b45 PM", at(2026, 12, 14, 23, 45)},
    };
    // The responder is told before each refused Tab which message to answer with IDOK, and it is
    // checked and cleared after that Tab.
    qctest::ScriptedResponder responder;
    QLineEdit* line = picker()->findChild<QLineEdit*>();
    const struct {
        const char* way;
        std::function<void(const char* keys)> put;
    } ways[] = {
        {"typed", [&](const char* keys) { typeKeys(picker(), keys); }},
        {"pasted by key", [&](const char* keys) {
             QApplication::clipboard()->setText(QString::fromLatin1(keys));
             QTest::keyClick(picker(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(picker(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"pasted from the menu", [&](const char* keys) {
             QApplication::clipboard()->setText(QString::fromLatin1(keys));
             QTest::keyClick(picker(), Qt::Key_A, Qt::ControlModifier);
             EXPECT_TRUE(chooseFromContextMenu(line, QStringLiteral("&Paste")));
         }},
    };
    for (const auto& c : cases) {
        for (const auto& w : ways) {
            // Cases containing Backspace run only as typed keys, because a pasted string would
            // carry the backspace as a character instead of as a correction.
            if (std::string_view(w.way) != "typed" && std::string_view(c.keys).find('\b') != std::string_view::npos) continue;
            SCOPED_TRACE(std::string(c.setup.name) + ": " + w.way + " \"" + c.keys + "\"");
            const QDateTime start = c.start.isNull() ? kStart : c.start;
            setUp(c.setup, start);
            enter();
            w.put(c.keys);
            // The message is expected only for refusals, and it must be registered before the Tab
            // that raises it.
            if (c.stored.isNull()) responder.expectMessage(c.message, ui::IDOK);
            m_form.after->setFocus(Qt::TabFocusReason);
            responder.verifyAndClear();
            if (c.stored.isNull()) {
                EXPECT_EQ(QApplication::focusWidget(), picker()) << "refused: the picker keeps the focus";
            } else {
                EXPECT_EQ(wall(picker()->dateTime()), wall(c.stored));
                // The expected text formats the stored digits as UTC, where no hour is skipped.
                // That way kSkipped is expected to show as 02:30 AM even in New York.
                EXPECT_EQ(picker()->text(), QLocale().toString(QDateTime(c.stored.date(), c.stored.time(), Qt::UTC), c.setup.format));
            }
        }
    }
}

// The calendar opens on F4 and Alt+Down, on the text typed; a day picked keeps
// the time, also one daylight saving skips on that day; Esc leaves the value.
TEST_P(PickerTypingTest, TheCalendarTakesOnlyADayPicked)
{
    // Presses the opening key and waits for the calendar shown for the picker. It returns null if
    // no calendar appears.
    const auto open = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(picker(), key, modifiers);
        QCalendarWidget* calendar = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (calendar = shownCalendar(picker())) != nullptr; }));
        return calendar;
    };
    // The cast gives both branches of the conditional the same type.
    const auto days = [](QCalendarWidget* calendar) {
        return calendar->focusWidget() ? calendar->focusWidget() : static_cast<QWidget*>(calendar);
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } openers[] = {{Qt::Key_F4, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}};
    for (const auto& o : openers) {
        SCOPED_TRACE(o.key == Qt::Key_F4 ? "F4" : "Alt+Down");
        setUp(kGridIn, kStart);
        enter();
        // The typed date is not yet taken when the calendar opens, and the calendar must still
        // open on it.
        typeKeys(picker(), "03/07/26 2:30 AM");
        QCalendarWidget* calendar = open(o.key, o.modifiers);
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 7)) << "opened on the text typed";
        // Right moves from 7 March to 8 March, and Return picks that day. The typed time of 2:30
        // is kept even on the day New York skips it.
        QTest::keyClick(days(calendar), Qt::Key_Right);
        QTest::keyClick(days(calendar), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(wall(picker()->dateTime()), wall(kSkipped));

        // Moving to another day and then pressing Esc must close the calendar and leave the 8
        // March value as it was.
        for (const Qt::Key step : {Qt::Key_Right, Qt::Key_Down}) {
            calendar = open(o.key, o.modifiers);
            ASSERT_NE(calendar, nullptr);
            QTest::keyClick(days(calendar), step);
            QTest::keyClick(days(calendar), Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(shownCalendar(picker()), nullptr);
            EXPECT_EQ(wall(picker()->dateTime()), wall(kSkipped)) << "Esc leaves the value";
        }
        // Leaving the picker after the calendar must not move the skipped time either.
        m_form.after->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(wall(picker()->dateTime()), wall(kSkipped));
    }
}

// Focus lost to another window and back keeps the text typed, taken when the
// picker is left.
TEST_P(PickerTypingTest, TypingSurvivesAnotherWindowTakingTheFocus)
{
    // The typed 24-hour "2330" has not been taken when the other window becomes active.
    setUp(kGridOut, kStart);
    enter();
    typeKeys(picker(), "12/14/26 2330");
    // The other window is destroyed when the test ends, after focus has already come back.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(&m_form.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form.window));
    // Focus returns to the picker, and the text typed into it is taken only when the "After"
    // button gets focus.
    EXPECT_EQ(QApplication::focusWidget(), picker());
    m_form.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(wall(picker()->dateTime()), wall(at(2026, 12, 14, 23, 30)));
}

// Test names may hold only letters, digits and underscores, so the zone names are mapped to "UTC"
// or "NewYork" by their first letter.
INSTANTIATE_TEST_SUITE_P(Zones, PickerTypingTest, ::testing::Values("America/New_York", "UTC"),
                         [](const auto& info) { return std::string(info.param[0] == 'U' ? "UTC" : "NewYork"); });

}  // namespace
