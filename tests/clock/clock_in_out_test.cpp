// The clock cycle at the clock screen: an employee types his ID, leaves it,
// presses IN, and later the same for OUT. Driven through the real screen over a
// real data folder; other workstations are processes of their own.

#include <gmock/gmock.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "clock/ConfirmClockInOutUnit.h"
#include "clock_fixture.h"
#include "data/Timeutilities.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/ui/date_time_picker.h"
#include "support/modal_dialog_driver.h"
#include "support/peer_workstation.h"
#include "support/real_dialogs.h"
#include "support/default_answers.h"
#include "support/test_clock.h"
#include "support/trx_peer_driver.h"
#include "support/widget_input.h"

namespace {

using ::testing::Eq;

// Exact refusal texts for an employee whose clock-in or clock-out another workstation stored after
// this screen prepared its own. They are compared with Eq, so a changed word or a dropped final
// period fails the tests.
const QString kAlreadyIn = QStringLiteral("Employee is already clocked in.");
const QString kAlreadyOut = QStringLiteral("Employee is already clocked out.");
// Supervisor password that answers the gate prompts. SetUp stores only its hash in the settings,
// so a prompt passes only when a test types this exact text.
const QString kSupervisor = QStringLiteral("Boss-2026");
// The test day. Every expected time below is a wall-clock time on this day in the fixture's zone.
const QDate kDay(2026, 6, 10);

// A local time of the test day as a day count.
double local(int h, int m, int s = 0)
{
    // Converts a wall-clock time of the test day, in the process's current zone, to the engine's
    // day count (whole days plus a fraction). So local(9, 0) equals a stored 09:00 as a double,
    // and local(17, 30) - local(9, 0) is 8.5/24 of a day.
    return engine::toDays(QDateTime(kDay, QTime(h, m, s)));
}

using PeerWorkstation = qctest::TrxPeer;

// Answers every message box with its default button (OK) and notes its text;
// for the runs whose messages depend on which workstation was first.
class RecordingResponder : public qctest::DefaultAnswers {
public:
    // Installs itself as the message-box responder for its lifetime and keeps the one it replaced,
    // which the destructor puts back. A recorder must therefore end within the scope that made it.
    RecordingResponder() : m_previous(ui::setResponder(this)) {}
    ~RecordingResponder() override { ui::setResponder(m_previous); }
    // Copying is deleted because each copy would restore the previous responder, the second one
    // after the first had already done it.
    RecordingResponder(const RecordingResponder&) = delete;
    RecordingResponder& operator=(const RecordingResponder&) = delete;

    // Texts of the boxes shown since the caller last cleared it. The concurrent test clears it
    // before each employee and reads it after the press.
    QStringList messages;

    // Any text prompt, such as a password request, is a test failure with this recorder. Returning
    // nullopt answers it as a cancelled prompt so the screen can go on.
    std::optional<QString> textPrompt(const QString&, const QString& label, ui::EchoMode, const QString&) override
    {
        ADD_FAILURE() << "unexpected prompt " << label.toStdString();
        return std::nullopt;
    }

protected:
    // Called with the text of every box shown; the OK answer itself comes from the DefaultAnswers
    // base.
    void shown(const QString& text) override { messages << text; }

private:
    ui::Responder* m_previous;
};

// Fixture for the clock tests. Before each test body it sets a fixed zone and a manual clock,
// creates a new database, starts the running screen and adds the standard lists.
class ClockInOutTest : public ClockScreenTest {
protected:
    // 09:00:30 in New York, in daylight-saving time: the zone is stored as 4.
    qctest::ScopedTimeZone m_zone{"America/New_York"};
    // 13:00:30 UTC is 09:00:30 in the zone above while daylight saving is on (UTC minus four
    // hours). The clock moves only when a test calls advanceMSecs.
    qctest::ManualClock m_clock{QDateTime(kDay, QTime(13, 0, 30), Qt::UTC)};

    void SetUp() override
    {
        // Wires the global forms and data modules and sets the temporary workstation file name
        // first; createDatabase writes into that file.
        ClockScreenTest::SetUp();
        // The database must exist, and the workstation file must point to it, before start()
        // brings the screen up.
        createDatabase();
        // start() returns false if the screen closes instead of becoming active. ASSERT stops the
        // test before any step runs against a screen that is not there.
        ASSERT_TRUE(start());
        // The shown time keeps still unless the test moves the clock or the picker.
        m_main->TimeUpdateTimer->setInterval(24 * 3600 * 1000);
        // Added after start(), through the data modules the running screen uses. WC1, D1 and L1
        // match the Worker defaults.
        addStandardLists();
        // Only the hash is kept in the settings; the gate prompts are checked against it.
        SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
    }

    // Each accessor looks the widget up by object name on every call. When it is missing, child
    // records a failure naming it.
    QComboBox* id() const { return child<QComboBox>("EmployeeID"); }
    QString caption() const { return child<QLabel>("InOutButtonLabel")->text(); }
    ui::DateTimePicker* picker() const { return child<ui::DateTimePicker>("DateTimePicker"); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }

    // Types the ID as an employee does and leaves it with Enter.
    void leaveID(const QString& text)
    {
        // A dialog or pop-up from an earlier step may still hold activation; the screen is made
        // active before keys go to its ID.
        activateScreen();
        // Focus is set only when the ID lacks it, so an ID that already has focus gets no new
        // focus-in.
        if (focused() != id()) id()->setFocus(Qt::TabFocusReason);
        // After a clock event the last ID stays in the field. Selecting it makes the typed text
        // replace it, so typing E2 over E1 gives E2, not E1E2.
        id()->lineEdit()->selectAll();
        QTest::keyClicks(id(), text);
        // Clearing the status bar lets the wait below tell a fresh refusal from an older message.
        m_main->statusBar()->clearMessage();
        QTest::keyClick(id(), Qt::Key_Return);
        // Returns once Enter has prepared the entry (focus moved on) or the ID was refused (a
        // status message appeared). Since this is a void helper, a failed ASSERT returns from the
        // helper only, not from the test.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return focused() != id() || !m_main->statusBar()->currentMessage().isEmpty(); }, kWaitMs));
    }
    // The screen is the active window again once a dialog or pop-up over it has gone.
    void activateScreen()
    {
        // Nothing to do when the screen is already active; otherwise it waits up to kWaitMs for
        // the window system to activate it.
        if (m_main->isActiveWindow()) return;
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get(), kWaitMs));
    }
    // Departments and locations in use, as well as work classes.
    void showAllLists()
    {
        // ApplyDisplaySettings reads both flags, so it must run after they are set for the
        // department and location controls to show.
        SettingsForm->UseDepartments = true;
        SettingsForm->UseLocations = true;
        m_main->ApplyDisplaySettings();
    }
    // Enter on the In/Out button.
    void press() { QTest::keyClick(child<QWidget>("InOutButtonPanel"), Qt::Key_Return); }

    // The employee's rows as the file holds them now.
    int rowCount(const QString& employee)
    {
        // refresh rereads the file, so rows written by other workstations or processes are
        // counted. The walk leaves the cursor at end of file, so callers must locate a row before
        // reading its fields.
        engine::Table& trx = TrxDM->Trx;
        trx.refresh();
        int count = 0;
        for (trx.first(); !trx.eof(); trx.next())
            if (TrxDM->TrxEmployeeID->asString() == employee) ++count;
        return count;
    }
    // Makes the employee's only row current.
    bool onlyRow(const QString& employee)
    {
        // Exactly one row is required. Zero rows or a duplicate clock-in fail before LocateTrx, so
        // a second row cannot pass as the expected one.
        if (rowCount(employee) != 1) return false;
        // LocateTrx makes that row current, so f() reads its fields.
        return TrxDM->LocateTrx(QStringLiteral("Employee ID"), employee);
    }
    // Reads a field of the current Trx row. It is only meaningful after onlyRow, FindOpenTrx or
    // another call that positions the table.
    static engine::Field& f(const char* name) { return TrxDM->Trx.fieldByName(QString::fromLatin1(name)); }
    int logRows()
    {
        // With transaction logging on, each stored clock event adds one log row; this counts them
        // after a refresh.
        engine::Table& log = TrxLogDM->TrxLog;
        log.refresh();
        int count = 0;
        for (log.first(); !log.eof(); log.next()) ++count;
        return count;
    }

    // A complete clock-in of the employee with what the screen offers.
    void clockIn(const QString& employee)
    {
        // Fails the test if the screen offers OUT, which would mean the employee already has an
        // open row.
        leaveID(employee);
        ASSERT_EQ(caption(), QStringLiteral("IN"));
        press();
    }
};

TEST_F(ClockInOutTest, ClockInAndClockOutStoreTheRowFieldByField)
{
    // Logging is on so logRows can count one row per clock event.
    SettingsForm->TrxLogging = true;
    // Departments and locations are shown, so their defaults and descriptions fill in as well.
    showAllLists();
    // Pay period B, which the screen shows below as its description text.
    addWorker({.id = QStringLiteral("E1"), .name = QStringLiteral("ANN LEE"), .payPeriod = QStringLiteral("B")});

    leaveID(QStringLiteral("E1"));
    EXPECT_EQ(caption(), QStringLiteral("IN"));
    EXPECT_EQ(focused(), child<QWidget>("InOutButtonPanel"));
    EXPECT_EQ(child<QLineEdit>("EmployeeName")->text(), QStringLiteral("ANN LEE"));
    EXPECT_EQ(child<QLineEdit>("PayPeriod")->text(), QStringLiteral("Biweeky"));
    EXPECT_EQ(combo("WorkClass")->currentText(), QStringLiteral("WC1"));
    EXPECT_EQ(child<QLineEdit>("WorkClassDescription")->text(), QStringLiteral("ASSEMBLY"));
    EXPECT_EQ(combo("Department")->currentText(), QStringLiteral("D1"));
    EXPECT_EQ(child<QLineEdit>("DeptDescription")->text(), QStringLiteral("SHOP"));
    EXPECT_EQ(combo("Location")->currentText(), QStringLiteral("L1"));
    EXPECT_EQ(child<QLineEdit>("LocationDescription")->text(), QStringLiteral("NORTH"));
    // The picker holds the clock's wall time with its seconds; only the stored value is cut to the
    // minute.
    EXPECT_EQ(picker()->dateTime(), QDateTime(kDay, QTime(9, 0, 30)));
    // The zone number the fixture's comment gives for daylight time in that zone.
    EXPECT_EQ(m_main->EntryTimeZone, 4);

    // A typed memo and a full text, both stored with the clock-in.
    combo("Memo")->setEditText(QStringLiteral("LATE BUS"));
    child<QTextEdit>("FullText")->setPlainText(QStringLiteral("Bus 12 broke down."));
    press();

    // After storing, focus goes back to the ID and the caption empties, ready for the next
    // employee.
    EXPECT_EQ(focused(), id());
    EXPECT_TRUE(caption().isEmpty());
    EXPECT_EQ(id()->currentText(), QStringLiteral("E1")) << "the last ID stays, to be typed over";
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    // 09:00:30 on the picker is stored as 09:00.
    EXPECT_EQ(f("In Time").asFloat(), local(9, 0)) << "cut to the minute";
    EXPECT_EQ(f("In TimeZone").asInteger(), 4);
    // An open row holds 0 in its out time and out zone until the clock-out fills them.
    EXPECT_EQ(f("Out Time").asFloat(), 0.0);
    EXPECT_EQ(f("Out TimeZone").asInteger(), 0);
    EXPECT_EQ(f("Pay Period").asString(), QStringLiteral("B"));
    EXPECT_EQ(f("Work Class").asString(), QStringLiteral("WC1"));
    EXPECT_EQ(f("Department").asString(), QStringLiteral("D1"));
    EXPECT_EQ(f("Location").asString(), QStringLiteral("L1"));
    // Nothing was changed from the defaults, so no override flag is set.
    for (const char* flag : {"In Time Override", "Out Time Override", "Department Override", "Location Override",
                             "Work Class Override", "Record Edited"})
        EXPECT_FALSE(f(flag).asBoolean()) << flag;
    EXPECT_EQ(f("Memo").asString(), QStringLiteral("LATE BUS"));
    EXPECT_EQ(f("Long Memo").asString(), QStringLiteral("Bus 12 broke down."));
    EXPECT_TRUE(f("Trx Open").asBoolean());
    // C marks a row made at the clock screen; the same check after the clock-out shows the mark is
    // kept.
    EXPECT_EQ(f("Source").asString(), QStringLiteral("C"));
    EXPECT_FALSE(f("Workstation ID").asString().isEmpty());
    EXPECT_EQ(logRows(), 1);

    // Eight and a half hours later (17:30:50): the open row is offered for the clock-out.
    m_clock.advanceMSecs((8 * 3600 + 30 * 60 + 20) * 1000LL);
    leaveID(QStringLiteral("E1"));
    EXPECT_EQ(caption(), QStringLiteral("OUT"));
    // The open row's memo and full text come back with the OUT entry.
    EXPECT_EQ(combo("Memo")->currentText(), QStringLiteral("LATE BUS"));
    EXPECT_EQ(child<QTextEdit>("FullText")->toPlainText(), QStringLiteral("Bus 12 broke down."));
    // Changing D1 to D2 at clock-out stores D2 and sets Department Override; the work class and
    // out time stay unflagged.
    combo("Department")->setEditText(QStringLiteral("D2"));
    combo("Memo")->setEditText(QStringLiteral("STAYED LATE"));
    press();

    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("In Time").asFloat(), local(9, 0));
    EXPECT_EQ(f("In TimeZone").asInteger(), 4);
    EXPECT_EQ(f("Out Time").asFloat(), local(17, 30));
    EXPECT_EQ(f("Out TimeZone").asInteger(), 4);
    // 17:30 − 09:00 = 8.5 h = 8.5/24 ≈ 0.354 of a day. It is compared with a tolerance because it
    // is a difference of two doubles.
    EXPECT_NEAR(f("Elapsed").asFloat(), 8.5 / 24.0, 1e-9);
    EXPECT_EQ(f("Pay Period").asString(), QStringLiteral("B"));
    EXPECT_EQ(f("Department").asString(), QStringLiteral("D2"));
    EXPECT_TRUE(f("Department Override").asBoolean());
    EXPECT_FALSE(f("Out Time Override").asBoolean());
    EXPECT_FALSE(f("Work Class Override").asBoolean());
    EXPECT_EQ(f("Memo").asString(), QStringLiteral("STAYED LATE"));
    EXPECT_FALSE(f("Trx Open").asBoolean());
    EXPECT_EQ(f("Source").asString(), QStringLiteral("C"));
    // The clock-out adds the second log row.
    EXPECT_EQ(logRows(), 2);

    // The next clock-in starts a new row with no long memo of the last one.
    clockIn(QStringLiteral("E1"));
    EXPECT_EQ(rowCount(QStringLiteral("E1")), 2);
    // FindOpenTrx makes the new open row current, so f() reads it rather than the closed one.
    ASSERT_TRUE(TrxDM->FindOpenTrx(QStringLiteral("E1")));
    EXPECT_TRUE(f("Long Memo").asString().isEmpty());
}

// One shift of the picker in seconds, and whether the clock-in must be flagged as overridden.
struct TimeChangeCase {
    int seconds;
    bool overridden;
};

// Runs the whole clock cycle once for each shift.
class TimeOverrideTest : public ClockInOutTest, public ::testing::WithParamInterface<TimeChangeCase> {};

TEST_P(TimeOverrideTest, AChangeOfAMinuteOrMoreEitherWayIsAnOverride)
{
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    // From 09:00:30, +59 gives 09:01:29 and −59 gives 08:59:31, and neither is flagged, although
    // 09:01:29 is stored as 09:01. The override therefore depends on a full minute of difference
    // from the shown time, not on a change of the stored minute.
    picker()->setDateTime(picker()->dateTime().addSecs(GetParam().seconds));
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("In Time Override").asBoolean(), GetParam().overridden);

    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    // The out time is set 3600 + shift seconds past the shown time. For every case that is at
    // least 59 min 1 s off the clock, so it is always flagged.
    picker()->setDateTime(picker()->dateTime().addSecs(3600 + GetParam().seconds));
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_FALSE(f("Trx Open").asBoolean());
    EXPECT_EQ(f("Out Time Override").asBoolean(), true) << "an hour ahead of the clock";
    EXPECT_EQ(f("In Time Override").asBoolean(), GetParam().overridden) << "kept at clock-out";
}

// Covers both signs on both sides of the 60-second line.
INSTANTIATE_TEST_SUITE_P(Changes, TimeOverrideTest,
                         ::testing::Values(TimeChangeCase{0, false}, TimeChangeCase{59, false},
                                           TimeChangeCase{60, true}, TimeChangeCase{-59, false},
                                           TimeChangeCase{-60, true}));

// The running clock keeps the zone's time as the clock read does (1:59:59 AM goes
// on to 3:00:00 when daylight saving begins); a time typed into the skipped hour
// runs on from itself.
TEST_F(ClockInOutTest, TheRunningClockFollowsTheZoneAndATypedSkippedTimeRunsOn)
{
    // The day daylight saving begins in the fixture's zone.
    const QDate change(2026, 3, 8);
    picker()->setDateTime(QDateTime(change, QTime(1, 59, 59)));
    // The tick is called directly because SetUp stretched the timer to a day. One tick moves
    // 1:59:59 across the skipped hour to 3:00:00.
    m_main->TimeUpdateTimerTimer();
    EXPECT_EQ(picker()->dateTime(), QDateTime(change, QTime(3, 0, 0)));
    // A time inside the skipped hour, which only typing can produce.
    picker()->setDateTime(QDateTime(change, QTime(2, 30, 0)));
    m_main->TimeUpdateTimerTimer();
    // One second on, on the same day: the tick counts on from the typed wall time.
    EXPECT_EQ(picker()->dateTime().date(), change);
    EXPECT_EQ(picker()->dateTime().time(), QTime(2, 30, 1));
}

TEST_F(ClockInOutTest, AnOutTimeBeforeTheInTimeIsRefusedAndAnEqualOnePasses)
{
    addWorker({.id = QStringLiteral("E1")});
    // Stored as 09:00, the clock's 09:00:30 cut to the minute.
    clockIn(QStringLiteral("E1"));  // stored as 09:00

    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    // One second before the stored in time.
    picker()->setDateTime(QDateTime(kDay, QTime(8, 59, 59)));
    // The message shows both times to the minute, but it computes hours worked from 08:59:59 −
    // 09:00:00. That is one second negative, −1/86400 of a day, passed through FormatElapsed.
    const QString expected = QStringLiteral("Out-time must be after in-time.  Your in-time was 06/10/2026 09:00a.  "
                                            "Your out-time is 06/10/2026 08:59a, resulting in hours worked of ") +
                             FormatElapsed(-1.0 / 86400.0) +
                             QStringLiteral("; please override your out time to correct. ");
    // Eq requires the whole text; the box is answered OK.
    m_responder.expectMessage(Eq(expected), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    // A refused press clears the entry and leaves the row open.
    EXPECT_TRUE(caption().isEmpty()) << "the entry is cleared";
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_TRUE(f("Trx Open").asBoolean());

    // The in time moved past the out time by a supervisor's edit after the
    // entry was prepared: the stored row decides.
    leaveID(QStringLiteral("E1"));
    picker()->setDateTime(QDateTime(kDay, QTime(9, 30, 0)));
    ASSERT_TRUE(TrxDM->FindOpenTrx(QStringLiteral("E1")));
    // The edit goes through TrxDM, as a supervisor's change would.
    TrxDM->EditTrx();
    f("In Time").setValue(local(10, 0));
    TrxDM->PostTrx();
    // Only the part of the message naming both times is given here.
    m_responder.expectMessage(QStringLiteral("Your in-time was 06/10/2026 10:00a.  Your out-time is 06/10/2026 09:30a"),
                              ui::IDOK);
    press();
    m_responder.verifyAndClear();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_TRUE(f("Trx Open").asBoolean());

    leaveID(QStringLiteral("E1"));
    // 10:00 equals the stored in time.
    picker()->setDateTime(QDateTime(kDay, QTime(10, 0, 0)));
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_FALSE(f("Trx Open").asBoolean());
    EXPECT_EQ(f("Elapsed").asFloat(), 0.0) << "an out time equal to the in time passes";
}

// Texts of the invalid-default messages, matched exactly by the tests below.
const QString kBadWorkClass = QStringLiteral(
    "Default work class for this employee is invalid and is being ignored. Please choose a different work class.");
const QString kBadDepartment = QStringLiteral(
    "Default department for this employee is invalid and is being ignored. Please choose a different department.");
const QString kBadLocation = QStringLiteral(
    "Default location for this employee is invalid and is being ignored. Please choose a different location.");
// Shown when the static location chosen in Settings is missing or dormant; it refuses both
// clock-in and clock-out.
const QString kBadStaticLocation = QStringLiteral(
    "0006 - An invalid static location has been specified in 'Settings'.  You cannot clock in/out until this is "
    "corrected.");

// One employee whose default in one list is missing, dormant or empty, together with the combo
// expected to stay empty and the message expected.
struct BadDefaultCase {
    const char* name;
    const char* workClass;
    const char* department;
    const char* location;
    const char* combo;  // the combo left empty
    const QString* message;
};

// Each list gets a missing case and a dormant case; only the work class also gets an empty one.
const BadDefaultCase kBadDefaults[] = {
    {"MissingWorkClass", "WC9", "D1", "L1", "WorkClass", &kBadWorkClass},
    {"DormantWorkClass", "WCX", "D1", "L1", "WorkClass", &kBadWorkClass},
    {"NoWorkClass", "", "D1", "L1", "WorkClass", &kBadWorkClass},
    {"MissingDepartment", "WC1", "D9", "L1", "Department", &kBadDepartment},
    {"DormantDepartment", "WC1", "DX", "L1", "Department", &kBadDepartment},
    {"MissingLocation", "WC1", "D1", "L9", "Location", &kBadLocation},
    {"DormantLocation", "WC1", "D1", "LX", "Location", &kBadLocation},
};

// Runs once per row of kBadDefaults.
class BadDefaultTest : public ClockInOutTest, public ::testing::WithParamInterface<BadDefaultCase> {};

TEST_P(BadDefaultTest, IsReportedAndLeftEmptyAndTheClockInGoesOn)
{
    const BadDefaultCase& c = GetParam();
    showAllLists();
    addWorker({.id = QStringLiteral("E1"), .workClass = QString::fromLatin1(c.workClass),
               .department = QString::fromLatin1(c.department), .location = QString::fromLatin1(c.location)});
    // The message comes while the ID is being left, before the entry shows.
    m_responder.expectMessage(Eq(*c.message), ui::IDOK);
    leaveID(QStringLiteral("E1"));
    m_responder.verifyAndClear();
    EXPECT_EQ(caption(), QStringLiteral("IN"));
    // The bad default is not put into its combo.
    EXPECT_TRUE(combo(c.combo)->currentText().isEmpty());
    EXPECT_EQ(focused(), child<QWidget>("InOutButtonPanel"));
    // Pressing with that list entry empty still stores the clock-in.
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    // Only the work class combo's name differs from its field name; Department and Location are
    // the same in both.
    const char* field = QByteArray(c.combo) == "WorkClass" ? "Work Class" : c.combo;
    EXPECT_TRUE(f(field).asString().isEmpty());
}

// Each test is named after its case, for example DormantWorkClass.
INSTANTIATE_TEST_SUITE_P(Defaults, BadDefaultTest, ::testing::ValuesIn(kBadDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockInOutTest, AStaticLocationTakesThePlaceOfTheDefaultAndCannotBeChanged)
{
    SettingsForm->UseLocations = true;
    // After ApplyDisplaySettings, the static location stands in for the employee's own default
    // location.
    SettingsForm->UseStaticLocation = true;
    SettingsForm->StaticLocation = QStringLiteral("L2");
    m_main->ApplyDisplaySettings();
    addWorker({.id = QStringLiteral("E1")});  // his own default is L1, and he may change it

    leaveID(QStringLiteral("E1"));
    // L2 from the settings replaces the employee's L1.
    EXPECT_EQ(combo("Location")->currentText(), QStringLiteral("L2"));
    EXPECT_EQ(child<QLineEdit>("LocationDescription")->text(), QStringLiteral("SOUTH"));
    // Disabled even though this employee may change his location.
    EXPECT_FALSE(combo("Location")->isEnabled());
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("Location").asString(), QStringLiteral("L2"));
    // Flagged because L2 differs from the employee's default L1.
    EXPECT_TRUE(f("Location Override").asBoolean());

    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    EXPECT_FALSE(combo("Location")->isEnabled());
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    // The clock-out keeps the flag.
    EXPECT_TRUE(f("Location Override").asBoolean());
    EXPECT_FALSE(f("Trx Open").asBoolean());
}

TEST_F(ClockInOutTest, AnInvalidStaticLocationRefusesEveryClockEvent)
{
    SettingsForm->UseLocations = true;
    SettingsForm->UseStaticLocation = true;
    // LX is one of the standard dormant entries.
    SettingsForm->StaticLocation = QStringLiteral("LX");  // dormant
    m_main->ApplyDisplaySettings();
    addWorker({.id = QStringLiteral("E1")});

    // The refusal shows once when the ID is left and again at the press; each expectation covers
    // one box.
    m_responder.expectMessage(Eq(kBadStaticLocation), ui::IDOK);
    leaveID(QStringLiteral("E1"));
    EXPECT_TRUE(combo("Location")->currentText().isEmpty());
    m_responder.expectMessage(Eq(kBadStaticLocation), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    // Nothing is stored.
    EXPECT_EQ(rowCount(QStringLiteral("E1")), 0);

    // The same for a clock-out of a row stored before the setting went bad.
    SettingsForm->StaticLocation = QStringLiteral("L2");
    clockIn(QStringLiteral("E1"));
    // L9 is in no list.
    SettingsForm->StaticLocation = QStringLiteral("L9");  // missing
    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    m_responder.expectMessage(Eq(kBadStaticLocation), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    // The refused clock-out leaves the row open.
    EXPECT_TRUE(f("Trx Open").asBoolean());
}

TEST_F(ClockInOutTest, TheListsFollowTheEmployeesRightsAtClockInAndClockOut)
{
    showAllLists();
    // FREE keeps all rights, BOUND has none, and NODEPT has an empty default department.
    addWorker({.id = QStringLiteral("FREE")});
    addWorker({.id = QStringLiteral("BOUND"),
               .canOverrideWorkClass = false,
               .canOverrideDept = false,
               .canOverrideLocation = false});
    addWorker({.id = QStringLiteral("NODEPT"), .department = QString()});
    // NODEPT's empty default department is reported while his ID is left.
    m_responder.expectMessage(Eq(kBadDepartment), ui::IDOK);
    clockIn(QStringLiteral("NODEPT"));

    // BOUND is clocked in now, so his later clock-out comes right after FREE's entry.
    clockIn(QStringLiteral("BOUND"));
    leaveID(QStringLiteral("FREE"));
    // All three lists are open to an employee with rights.
    for (const char* name : {"WorkClass", "Department", "Location"}) EXPECT_TRUE(combo(name)->isEnabled()) << name;
    combo("WorkClass")->setEditText(QStringLiteral("WC2"));
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("FREE")));
    // WC2 over the default WC1 sets Work Class Override.
    EXPECT_TRUE(f("Work Class Override").asBoolean());

    // The clock-out of an employee without rights, right after one with them.
    leaveID(QStringLiteral("BOUND"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    // The previous employee's rights do not carry over: BOUND's lists are disabled.
    for (const char* name : {"WorkClass", "Department", "Location"}) EXPECT_FALSE(combo(name)->isEnabled()) << name;
    press();

    // An employee without a default department never overrides it.
    leaveID(QStringLiteral("NODEPT"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    combo("Department")->setEditText(QStringLiteral("D2"));
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("NODEPT")));
    EXPECT_EQ(f("Department").asString(), QStringLiteral("D2"));
    // D2 is stored but not flagged, because with no default department there is nothing to
    // override.
    EXPECT_FALSE(f("Department Override").asBoolean());
}

// A dormant work class, department or location is refused at the clock whether it
// is the employee's default or typed over it; a row that holds one from before
// still closes with it.
TEST_F(ClockInOutTest, ADormantEntryIsRefusedTypedAsAsTheDefault)
{
    showAllLists();
    addWorker({.id = QStringLiteral("E1")});  // WC1, D1, L1, and he may change them
    struct Case {
        const char* combo;
        const char* field;
        const char* dormant;
        const QString* message;
    };
    // Each dormant entry is typed in lower case, for example wcx for WCX, and must still be
    // refused.
    for (const Case& c : {Case{"WorkClass", "Work Class", "wcx", &kBadWorkClass},
                          Case{"Department", "Department", "dx", &kBadDepartment},
                          Case{"Location", "Location", "lx", &kBadLocation}}) {
        SCOPED_TRACE(c.combo);
        leaveID(QStringLiteral("E1"));
        ASSERT_EQ(caption(), QStringLiteral("IN"));
        QComboBox* box = combo(c.combo);
        // Tab reason, as when a user tabs into the combo.
        box->setFocus(Qt::TabFocusReason);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.dormant));
        m_responder.expectMessage(Eq(*c.message), ui::IDOK);
        press();
        m_responder.verifyAndClear();
        // Each refused press leaves no row, so the next case again starts from IN.
        EXPECT_EQ(rowCount(QStringLiteral("E1")), 0);
    }

    // Clock-in with WC1 while it is still in use.
    clockIn(QStringLiteral("E1"));
    engine::Table& wc = WCDM->WC;
    ASSERT_TRUE(WCDM->FindWorkClass(QStringLiteral("WC1")));
    // WC1 is made dormant through WCDM after the clock-in.
    wc.edit();
    wc.fieldByName(QStringLiteral("Work Class Dormant")).setValue(true);
    wc.post();
    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_FALSE(f("Trx Open").asBoolean());
    // The row closes and keeps WC1.
    EXPECT_EQ(f("Work Class").asString(), QStringLiteral("WC1"));
}

// A memo is kept as the employee meant it, without the blanks typed around it: the
// same text in the row and in the list of memos.
TEST_F(ClockInOutTest, AMemoIsStoredTrimmedInTheRowAndInTheMemoList)
{
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    QComboBox* memo = combo("Memo");
    // The memo combo must be shown to take keys.
    ASSERT_TRUE(memo->isVisible());
    memo->setFocus(Qt::TabFocusReason);
    // Typed with two blanks on each side; both the row and the memo list must hold it without
    // them.
    QTest::keyClicks(memo, QStringLiteral("  Spaced Memo  "));
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("Memo").asString(), QStringLiteral("Spaced Memo"));
    QStringList remembered;
    engine::Table& memos = MemoDM->Memo;
    memos.refresh();
    for (memos.first(); !memos.eof(); memos.next()) remembered << memos.fieldByName(QStringLiteral("Memo")).asString();
    // A fresh database has no memos, so the list holds exactly this one, once.
    EXPECT_EQ(remembered, QStringList{QStringLiteral("Spaced Memo")});
}

// One supervisor gate: the control's object name, a pointer to the settings flag that turns the
// gate on, and the text the prompt caption ends with.
struct GateCase {
    const char* control;
    bool TSettingsRecord::*setting;
    const char* action;
};

// The four gated controls, with the action texts compared against the prompt caption exactly as
// written.
const GateCase kGates[] = {
    {"WorkClass", &TSettingsRecord::OverrideWorkClass, "Work Class Override"},
    {"Department", &TSettingsRecord::OverrideDept, "Department Override"},
    {"Location", &TSettingsRecord::OverrideLoc, "Locaton Override"},
    {"DateTimePicker", &TSettingsRecord::OverrideTime, "Override Time"},
};

// Parameterised over kGates; a second test of this fixture appears further down.
class EntryGateTest : public ClockInOutTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(EntryGateTest, OnlyTheSupervisorMayChangeTheEntry)
{
    const GateCase& c = GetParam();
    showAllLists();
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    QWidget* control = child<QWidget>(c.control);
    QWidget* panel = child<QWidget>("InOutButtonPanel");

    // Sets the case's flag on the global settings form through the member pointer.
    SettingsForm->*c.setting = false;
    control->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(focused(), control) << "no gate while the setting is off";

    SettingsForm->*c.setting = true;
    // Focus starts on the button panel, so a refused gate can be seen handing focus back there.
    panel->setFocus(Qt::TabFocusReason);
    // nullopt answers the supervisor prompt as cancelled.
    m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
    control->setFocus(Qt::TabFocusReason);
    m_responder.verifyAndClear();
    EXPECT_EQ(focused(), panel);
    // Caption of the last box the scripted responder showed.
    EXPECT_EQ(m_responder.shown().back().caption,
              QStringLiteral("Supervisor Password Required for ") + QLatin1String(c.action));

    // The right password lets the control take focus.
    m_responder.expectText(kSupervisor, QStringLiteral("Supervisor"));
    control->setFocus(Qt::TabFocusReason);
    m_responder.verifyAndClear();
    EXPECT_EQ(focused(), control);
    // Passing a gate does not clear the prepared entry.
    EXPECT_EQ(caption(), QStringLiteral("IN")) << "the entry stays prepared";
}

INSTANTIATE_TEST_SUITE_P(Gates, EntryGateTest, ::testing::ValuesIn(kGates),
                         [](const auto& info) { return std::string(info.param.control); });

TEST_F(ClockInOutTest, WithEmployeePasswordsOnlyTheRightPasswordStores)
{
    // Every clock event now asks for the employee's password.
    SettingsForm->EmployeeInOut = true;
    addWorker({.id = QStringLiteral("NOPW")});
    // E1's hash is made by the same function the screen's check relies on; NOPW has none.
    addWorker({.id = QStringLiteral("E1"), .passwordHash = TPasswordForm::HashPassword(QStringLiteral("ann-1"))});

    leaveID(QStringLiteral("NOPW"));
    // An employee without a password is refused with a message that mentions a password; no prompt
    // is expected first.
    m_responder.expectMessage(QStringLiteral("password"), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    EXPECT_EQ(rowCount(QStringLiteral("NOPW")), 0);
    EXPECT_EQ(caption(), QStringLiteral("IN")) << "a refused password leaves the entry prepared";

    leaveID(QStringLiteral("E1"));
    // A wrong password: the prompt's answer is followed by the refusal box, both within one press.
    m_responder.expectText(QStringLiteral("wrong"), QStringLiteral("Password"))
        .expectMessage(QStringLiteral("Incorrect Password"), ui::IDOK);
    press();
    // A cancelled prompt stores nothing and shows no further box.
    m_responder.expectText(std::nullopt, QStringLiteral("Password"));
    press();
    m_responder.verifyAndClear();
    EXPECT_EQ(rowCount(QStringLiteral("E1")), 0);
    EXPECT_EQ(caption(), QStringLiteral("IN"));

    // The third press, with the right password, stores the clock-in.
    m_responder.expectText(QStringLiteral("ann-1"), QStringLiteral("Password"));
    press();
    m_responder.verifyAndClear();
    EXPECT_EQ(rowCount(QStringLiteral("E1")), 1);
}

// Two workstations on one folder: while this one runs, the other turns passwords on
// (list maintenance and clocking in or out behind them) and later off again. Every
// gate here decides on the settings as saved at the moment it is asked.
class SharedSettingsTest : public ClockInOutTest {
protected:
    void SetUp() override
    {
        m_main->Dialogs[TClockDialog::MaintainLists] = &lists;
        m_main->Dialogs[TClockDialog::Settings] = &settings;
        ClockInOutTest::SetUp();
    }
    StandInDialog lists, settings;
};

TEST_F(SharedSettingsTest, GatesFollowThePasswordSettingsSavedByAnotherRunningWorkstation)
{
    addWorker({.id = QStringLiteral("E1"), .passwordHash = TPasswordForm::HashPassword(QStringLiteral("ann-1"))});
    // With passwords off, clockIn sees no prompt.
    clockIn(QStringLiteral("E1"));  // passwords are off: nothing asked
    ASSERT_EQ(rowCount(QStringLiteral("E1")), 1);
    // Reads one key of the shared settings file in the data folder as text, so "1" and "0" can be
    // checked directly.
    const auto shared = [&](const char* key) {
        ini::IniFile file(dataPath() + QStringLiteral("QVNE.ini"));
        file.load();
        return file.readString(QStringLiteral("Quorvane"), QString::fromLatin1(key));
    };

    // The peer built from SETTINGS_PEER, on the same data folder. This is qctest::PeerWorkstation,
    // not the file's alias of that name, which is the transaction peer.
    qctest::PeerWorkstation other(QStringLiteral(SETTINGS_PEER), dataPath());
    // step sends one command and waits for its answer; "ok" is required before the screen is used.
    ASSERT_EQ(other.step(QStringLiteral("passwords-on Other-1 MaintainLists EmployeeInOut")), QStringLiteral("ok"));
    // The three keys the peer set, confirmed in the file before any gate is asked.
    for (const char* key : {"UPW", "MA", "EIO"}) ASSERT_EQ(shared(key), QStringLiteral("1")) << key;

    // Both supervisor buttons now prompt; cancelling the prompt keeps their dialogs unshown.
    for (const char* button : {"MaintainListsButton", "SettingsButton"}) {
        SCOPED_TRACE(button);
        activateScreen();
        m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        m_responder.verifyAndClear();
    }
    EXPECT_EQ(lists.Shown + settings.Shown, 0) << "refused at the prompt";

    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    // The clock-out now asks for E1's password. Cancelled, the row stays open.
    m_responder.expectText(std::nullopt, QStringLiteral("Password"));
    press();
    m_responder.verifyAndClear();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_TRUE(f("Trx Open").asBoolean()) << "not clocked out without his password";
    // The right password closes the row.
    m_responder.expectText(QStringLiteral("ann-1"), QStringLiteral("Password"));
    press();
    m_responder.verifyAndClear();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_FALSE(f("Trx Open").asBoolean());

    // Passwords are off again, and the next click opens the lists directly.
    ASSERT_EQ(other.step(QStringLiteral("passwords-off")), QStringLiteral("ok"));
    ASSERT_EQ(shared("MA"), QStringLiteral("0"));
    activateScreen();
    QTest::mouseClick(child<QPushButton>("MaintainListsButton"), Qt::LeftButton);
    EXPECT_EQ(lists.Shown, 1) << "opened without a prompt";
}

// How the confirmation is answered.
enum class Answer { OK, Cancel, CloseBox };

// One way of answering the confirmation, and whether the event must then be stored.
struct ConfirmCase {
    const char* name;
    Answer answer;
    bool stored;
};

// Only OK stores; Cancel and the close box both count as cancelling.
const ConfirmCase kConfirmCases[] = {
    {"OK", Answer::OK, true},
    {"Cancel", Answer::Cancel, false},
    {"CloseBox", Answer::CloseBox, false},
};

class ConfirmTest : public ClockInOutTest, public ::testing::WithParamInterface<ConfirmCase> {
protected:
    void SetUp() override
    {
        ClockInOutTest::SetUp();
        // The screen reaches the confirmation through this global, here pointed at the fixture's
        // own form.
        ConfirmClockInOutForm = &m_confirm;
        // Every clock event now shows the confirmation.
        SettingsForm->ConfirmInOut = true;
    }
    void TearDown() override
    {
        // Cleared before the base teardown so the global does not keep pointing at m_confirm,
        // which is destroyed with the fixture.
        ConfirmClockInOutForm = nullptr;
        ClockInOutTest::TearDown();
    }

    // Answers the next confirmation and notes what it showed.
    std::unique_ptr<qctest::ModalDialogDriver> answerWith(Answer answer)
    {
        // The driver calls this once the confirmation shows. It notes the fields and then answers,
        // which closes the dialog and lets the press go on.
        return std::make_unique<qctest::ModalDialogDriver>([this, answer](QWidget* dialog) {
            m_outShown = dialog->findChild<QGroupBox*>(QStringLiteral("ClockOutPanel"))->isVisible();
            m_deptShown = dialog->findChild<QWidget*>(QStringLiteral("Department"))->isVisible();
            m_elapsed = dialog->findChild<QLineEdit*>(QStringLiteral("ElapsedTime"))->text();
            m_name = dialog->findChild<QLineEdit*>(QStringLiteral("EmplName"))->text();
            const QDateTime in = dialog->findChild<QDateTimeEdit*>(QStringLiteral("InDateTime"))->dateTime();
            // Rebuilt from date and time alone, so it compares with kDay 09:00:30 by wall clock
            // whatever time spec the editor returns.
            m_in = QDateTime(in.date(), in.time());  // its wall clock
            if (answer == Answer::OK)
                dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
            else if (answer == Answer::Cancel)
                dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
            else
                dialog->close();
        });
    }

    TConfirmClockInOutForm m_confirm;
    bool m_outShown = false;
    // Starts true so that a confirmation that never showed fails the "not shown" check.
    bool m_deptShown = true;
    QString m_elapsed;
    QString m_name;
    QDateTime m_in;
};

TEST_P(ConfirmTest, TheAnswerDecidesWhetherTheClockEventIsStored)
{
    const ConfirmCase& c = GetParam();
    addWorker({.id = QStringLiteral("E1"), .name = QStringLiteral("ANN LEE")});
    addWorker({.id = QStringLiteral("E2")});

    leaveID(QStringLiteral("E1"));
    {
        // The driver lives only in this block, so done() is checked while it exists and before the
        // messages are verified.
        auto driver = answerWith(c.answer);
        // Cancel and the close box are followed by this box; OK shows none.
        if (!c.stored) m_responder.expectMessage(Eq(QStringLiteral("Clock-in was cancelled by user.")), ui::IDOK);
        press();
        EXPECT_TRUE(driver->done());
    }
    m_responder.verifyAndClear();
    EXPECT_FALSE(m_outShown);
    EXPECT_FALSE(m_deptShown) << "departments are not in use";
    EXPECT_EQ(m_name, QStringLiteral("ANN LEE"));
    // The confirmation shows the clock's 09:00:30 with seconds, not the stored 09:00.
    EXPECT_EQ(m_in, QDateTime(kDay, QTime(9, 0, 30)));
    EXPECT_EQ(rowCount(QStringLiteral("E1")), c.stored ? 1 : 0);
    EXPECT_EQ(focused(), id());

    // A clock-out, after a clock-in stored without asking.
    SettingsForm->ConfirmInOut = false;
    // E2 is clocked in without confirmation at 09:00:30 (stored 09:00), so every answer case has
    // an open row to clock out.
    clockIn(QStringLiteral("E2"));
    SettingsForm->ConfirmInOut = true;
    // 2 h 15 min moves the clock to 11:15:30.
    m_clock.advanceMSecs((2 * 3600 + 15 * 60) * 1000LL);
    leaveID(QStringLiteral("E2"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    {
        auto driver = answerWith(c.answer);
        if (!c.stored) m_responder.expectMessage(Eq(QStringLiteral("Clock-out was cancelled by user.")), ui::IDOK);
        press();
        EXPECT_TRUE(driver->done());
    }
    m_responder.verifyAndClear();
    EXPECT_TRUE(m_outShown);
    // 11:15:30 − 09:00:00 = 2 h 15 min 30 s = 8130/86400 of a day. The stored in time is set
    // against the out time with its seconds.
    EXPECT_EQ(m_elapsed, FormatElapsed((2 * 3600 + 15 * 60 + 30) / 86400.0)) << "from the times with their seconds";
    ASSERT_TRUE(onlyRow(QStringLiteral("E2")));
    // Cancel or the close box leaves the row open.
    EXPECT_EQ(f("Trx Open").asBoolean(), !c.stored);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmTest, ::testing::ValuesIn(kConfirmCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockInOutTest, AnEngineErrorWhileStoringLeavesNothingPending)
{
    addWorker({.id = QStringLiteral("E1")});
    // Keeps the table's own rule so the wrapper can run it and the test can restore it later.
    auto rule = TrxDM->Trx.beforePost;
    // The wrapper runs the rule and then fails as a full disk would, so the failure comes after
    // every check has passed.
    TrxDM->Trx.beforePost = [rule](engine::DataSet& row) {
        rule(row);
        throw engine::EngineError(engine::IoError, QStringLiteral("The disk is full"));
    };
    leaveID(QStringLiteral("E1"));
    m_responder.expectMessage(QStringLiteral("The disk is full"), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    // Browse state means the failed insert was cancelled, with no row left pending.
    EXPECT_EQ(TrxDM->Trx.state(), engine::DataSet::State::Browse);
    EXPECT_EQ(rowCount(QStringLiteral("E1")), 0);
    EXPECT_EQ(focused(), id());

    // The next clock event of the screen works as ever.
    TrxDM->Trx.beforePost = rule;
    // With the rule restored, the next clock-in stores normally.
    clockIn(QStringLiteral("E1"));
    EXPECT_EQ(rowCount(QStringLiteral("E1")), 1);

    // A row changed elsewhere between edit and post, at clock-out.
    TrxDM->Trx.beforePost = [rule](engine::DataSet& row) {
        rule(row);
        throw engine::EngineError(engine::RecordChanged, QStringLiteral("changed"));
    };
    leaveID(QStringLiteral("E1"));
    m_responder.expectMessage(Eq(QStringLiteral("Employee is already clocked out")), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    TrxDM->Trx.beforePost = rule;
    EXPECT_EQ(TrxDM->Trx.state(), engine::DataSet::State::Browse);
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    // The row is unchanged and still open.
    EXPECT_TRUE(f("Trx Open").asBoolean());
}

TEST_F(ClockInOutTest, AnEmployeeIDIsFoundEvenWhenDormantAndAnUnknownOneIsReported)
{
    // One dormant employee and one active one.
    addWorker({.id = QStringLiteral("OLD"), .dormant = true});
    addWorker({.id = QStringLiteral("NEW")});
    child<QWidget>("DateTimePicker")->setFocus(Qt::TabFocusReason);
    // Moving focus to the picker and back gives the ID a fresh focus-in, which rereads the list
    // with the new employees.
    id()->setFocus(Qt::TabFocusReason);  // entering the ID reads the list afresh
    EXPECT_GE(id()->findText(QStringLiteral("NEW")), 0);
    // Only active employees are listed.
    EXPECT_LT(id()->findText(QStringLiteral("OLD")), 0) << "the list offers no dormant employee";

    leaveID(QStringLiteral("NOBODY"));
    // An unknown ID is reported in the status bar; the ID keeps focus and no entry is prepared.
    EXPECT_EQ(m_main->statusBar()->currentMessage(), QStringLiteral("Invalid Employee ID Selected."));
    EXPECT_EQ(focused(), id());
    EXPECT_TRUE(caption().isEmpty());

    leaveID(QStringLiteral("OLD"));
    // A dormant ID typed in full is still found and prepared.
    EXPECT_EQ(caption(), QStringLiteral("IN"));
}

TEST_F(ClockInOutTest, LeavingTheIDForTheCancelOrASupervisorButtonDropsIt)
{
    addWorker({.id = QStringLiteral("E1")});
    for (const char* button : {"CancelButton", "ExitButton"}) {
        id()->setFocus(Qt::TabFocusReason);
        id()->lineEdit()->selectAll();
        QTest::keyClicks(id(), QStringLiteral("E1"));
        // Mouse focus reason, as a click on the button gives.
        child<QWidget>(button)->setFocus(Qt::MouseFocusReason);
        // The typed ID is dropped, not prepared.
        EXPECT_TRUE(id()->currentText().isEmpty()) << button;
        EXPECT_TRUE(caption().isEmpty()) << button;
    }
}

TEST_F(ClockInOutTest, EscapeCancelsAPreparedEntryWithoutStoringIt)
{
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    // Escape goes to whichever widget has focus after leaveID, here the In/Out button.
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(focused(), id());
    EXPECT_TRUE(caption().isEmpty());
    EXPECT_EQ(rowCount(QStringLiteral("E1")), 0);
}

// Another workstation stores the employee's clock event after this screen has
// prepared its own: the press stores nothing and says why.
TEST_F(ClockInOutTest, AClockEventStoredElsewhereSincePreparationIsRefused)
{
    addWorker({.id = QStringLiteral("E1")});
    // A second process on the same data folder that clocks employees in and out on command.
    PeerWorkstation peer(dataPath());

    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("IN"));
    // The time is sent as text with 17 significant digits, enough for the double to read back
    // exactly, so the stored In Time can be compared with ==.
    ASSERT_EQ(peer.step(QStringLiteral("clock-in E1 %1").arg(local(8, 0), 0, 'g', 17)), QStringLiteral("ok"));
    // The press finds the row the peer stored and refuses.
    m_responder.expectMessage(Eq(kAlreadyIn), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("In Time").asFloat(), local(8, 0)) << "the other workstation's clock-in stands";

    leaveID(QStringLiteral("E1"));
    ASSERT_EQ(caption(), QStringLiteral("OUT"));
    // The same for the clock-out: the entry is prepared as OUT, then the peer closes the row at
    // 08:30.
    ASSERT_EQ(peer.step(QStringLiteral("clock-out E1 %1").arg(local(8, 30), 0, 'g', 17)), QStringLiteral("ok"));
    m_responder.expectMessage(Eq(kAlreadyOut), ui::IDOK);
    press();
    m_responder.verifyAndClear();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("Out Time").asFloat(), local(8, 30)) << "the other workstation's clock-out stands";
}

// Another workstation deletes the work class, department or location of a prepared
// clock-in and commits while the press waits for the write: the press stores nothing
// and says which list entry is invalid.
TEST_F(ClockInOutTest, AListEntryDeletedElsewhereBeforeThePressIsNeverStored)
{
    showAllLists();
    // One employee whose default in one list the peer deletes, with the peer's table name, the
    // deleted ID and the message expected.
    struct Case {
        Worker worker;
        const char* table;
        const char* deleted;
        QString message;
    };
    // E1, E2 and E3 each have one default moved to a second entry of a standard list, which the
    // peer then deletes.
    const Case cases[] = {
        {{.id = QStringLiteral("E1"), .workClass = QStringLiteral("WC2")}, "Wc", "WC2",
         QStringLiteral("Default work class for this employee is invalid and is being ignored. Please choose a "
                        "different work class.")},
        {{.id = QStringLiteral("E2"), .department = QStringLiteral("D2")}, "Dept", "D2",
         QStringLiteral("Default department for this employee is invalid and is being ignored. Please choose a "
                        "different department.")},
        {{.id = QStringLiteral("E3"), .location = QStringLiteral("L2")}, "Loc", "L2",
         QStringLiteral("Default location for this employee is invalid and is being ignored. Please choose a "
                        "different location.")},
    };
    PeerWorkstation peer(dataPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        addWorker(c.worker);
        // ok waits for the answer; the count opens the table in the peer before its transaction
        // begins.
        peer.ok(QStringLiteral("count %1").arg(QLatin1String(c.table)));  // opened before its transaction
        leaveID(c.worker.id);
        ASSERT_EQ(caption(), QStringLiteral("IN"));
        // The delete is written but not committed when the press begins: the press
        // waits for the other workstation's write and then finds the entry gone.
        peer.ok(QStringLiteral("begin"));
        peer.ok(QStringLiteral("delete-row %1 %2").arg(QLatin1String(c.table), QLatin1String(c.deleted)));
        // send does not wait, so the pause and the commit run in the peer while the press is under
        // way.
        peer.send(QStringLiteral("pause 300"));
        peer.send(QStringLiteral("commit"));
        m_responder.expectMessage(Eq(c.message), ui::IDOK);
        press();
        m_responder.verifyAndClear();
        // These two answers belong to the pause and the commit sent above, in that order.
        EXPECT_EQ(peer.answer(), QStringLiteral("ok"));
        EXPECT_EQ(peer.answer(), QStringLiteral("ok"));
        EXPECT_EQ(rowCount(c.worker.id), 0) << "no row refers to the deleted entry";
        EXPECT_EQ(focused(), id());
    }
}

// Two workstations clock the same employees in, and then out, at the same
// moment: every employee ends with one row, written and closed once, and the
// screen that lost says so.
TEST_F(ClockInOutTest, TwoWorkstationsClockingAtOnceStoreEachEventOnce)
{
    // Forty employees, R0 to R39, give many chances for the two workstations to meet on the same
    // one.
    constexpr int kEmployees = 40;
    QStringList ids;
    for (int i = 0; i < kEmployees; ++i) {
        ids << QStringLiteral("R%1").arg(i);
        addWorker({.id = ids.back()});
    }
    PeerWorkstation peer(dataPath());
    // Waits for one answer so the peer is ready before any command is queued.
    ASSERT_TRUE(peer.step(QStringLiteral("count Trx")).startsWith(QLatin1String("ok")))
        << "the other workstation is up before both start";
    // Every box is answered OK and its text kept, because which box shows depends on which
    // workstation got there first.
    RecordingResponder recorder;
    // The peer's times, 08:00 and 08:45, differ from the screen's stored 09:00 and 10:00, so the
    // stored time tells which side won.
    const double peerIn = local(8, 0);
    const double peerOut = local(8, 45);

    // Stored: the press showed no box. Refused: one already-clocked box. PreparedOther: the screen
    // offered the other mode because the peer's event was already in the file.
    enum class Outcome { Stored, Refused, PreparedOther };
    // Walks every employee in order for the given mode, IN or OUT, and returns each one's outcome.
    const auto runScreen = [&](const QString& mode) {
        std::map<QString, Outcome> outcomes;
        for (const QString& employee : ids) {
            recorder.messages.clear();
            leaveID(employee);
            // The peer got there before the entry was prepared; Escape drops the entry without
            // storing it.
            if (caption() != mode) {
                outcomes[employee] = Outcome::PreparedOther;
                QTest::keyClick(focused(), Qt::Key_Escape);
                continue;
            }
            press();
            if (recorder.messages.isEmpty()) {
                outcomes[employee] = Outcome::Stored;
            } else {
                EXPECT_EQ(recorder.messages.size(), 1);
                const QString expected = mode == QLatin1String("IN") ? kAlreadyIn : kAlreadyOut;
                // Either already-clocked text is accepted, with or without the final period.
                EXPECT_TRUE(recorder.messages.front() == expected ||
                            recorder.messages.front() == QStringLiteral("Employee is already clocked out"))
                    << employee.toStdString() << ": " << recorder.messages.front().toStdString();
                outcomes[employee] = Outcome::Refused;
            }
        }
        return outcomes;
    };

    // All forty commands are queued without waiting, so the peer works through the list while the
    // screen works through the same one.
    for (const QString& employee : ids) peer.send(QStringLiteral("clock-in %1 %2").arg(employee).arg(peerIn, 0, 'g', 17));
    const auto ins = runScreen(QStringLiteral("IN"));
    std::map<QString, QString> peerIns;
    // One answer per queued command, in sending order.
    for (const QString& employee : ids) peerIns[employee] = peer.answer();

    for (const QString& employee : ids) {
        // Exactly one row, whichever side stored it.
        ASSERT_TRUE(onlyRow(employee)) << employee.toStdString() << " has exactly one row";
        EXPECT_TRUE(f("Trx Open").asBoolean());
        const bool peerWon = f("In Time").asFloat() == peerIn;
        // The screen's outcome must agree with the stored time: any outcome other than Stored
        // means the peer's time is in the row.
        EXPECT_EQ(peerWon, ins.at(employee) != Outcome::Stored) << employee.toStdString();
        // The peer's own answer must agree too: "ok" only where its time is stored.
        EXPECT_EQ(peerIns[employee] == QLatin1String("ok"), peerWon)
            << employee.toStdString() << ": " << peerIns[employee].toStdString();
    }

    // And out again, both at once.
    m_clock.advanceMSecs(3600 * 1000LL);
    for (const QString& employee : ids)
        peer.send(QStringLiteral("clock-out %1 %2").arg(employee).arg(peerOut, 0, 'g', 17));
    const auto outs = runScreen(QStringLiteral("OUT"));
    std::map<QString, QString> peerOuts;
    for (const QString& employee : ids) peerOuts[employee] = peer.answer();

    for (const QString& employee : ids) {
        ASSERT_TRUE(onlyRow(employee)) << employee.toStdString();
        EXPECT_FALSE(f("Trx Open").asBoolean());
        const bool peerWon = f("Out Time").asFloat() == peerOut;
        EXPECT_EQ(peerWon, outs.at(employee) != Outcome::Stored) << employee.toStdString();
        EXPECT_EQ(peerOuts[employee] == QLatin1String("ok"), peerWon)
            << employee.toStdString() << ": " << peerOuts[employee].toStdString();
    }
}

// Employee IDs that another program wrote, with characters that show as nothing (the
// key rule refuses them today): every workstation still starts, lists them and clocks
// them in, each under its own ID.
class HostileIDTest : public ClockInOutTest {
protected:
    void SetUp() override
    {
        // Only the base fixture's SetUp runs. The screen must not start before the unusual IDs are
        // in the table, so the test body starts it.
        ClockScreenTest::SetUp();
        createDatabase();
        // A direct connection to the new database, opened with the table password, that inserts
        // rows by SQL instead of through the employee table.
        engine::Database db;
        db.setDirectory(dataPath());
        db.addPassword(TSettingsForm::TablePassword().toUtf8());
        db.open();
        // Each ID goes in as a bound parameter, so its characters reach the file as they are. Each
        // gets WC1, D1 and L1 as defaults.
        for (const QString& hostile : kIDs)
            db.execute(QStringLiteral("INSERT INTO \"Empl\" (\"Employee ID\", \"Employee Name\", \"Pay Period\", "
                                      "\"Employee Dormant\", \"Default Work Class\", \"Default Department\", "
                                      "\"Default Location\") VALUES (:id, 'HOSTILE', 'W', 0, 'WC1', 'D1', 'L1')"),
                       {{QStringLiteral("id"), hostile}});
    }

    // Four IDs built with characters that show as nothing, plus the plain E1 and E5, which are the
    // only IDs the test body treats as valid.
    const QStringList kIDs = {QStringLiteral("\uFEFFE9"), QStringLiteral("E1\u200B"), QStringLiteral("\u202EE5"),
                              QStringLiteral("\uFEFF\uFEFFE2"), QStringLiteral("E1"), QStringLiteral("E5")};
};

// Ends the test program when the test does not finish in time: a screen that walks
// the same rows for ever never gives the test back its thread.
class Watchdog {
public:
    // The thread starts at once and waits up to the given number of seconds for the destructor to
    // set m_finished.
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              std::unique_lock lock(m_mutex);
              // wait_for with a predicate returns false only when time ran out with the flag still
              // unset, so a spurious wake-up cannot end the wait early.
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
                  std::fprintf(stderr, "the test did not finish within %d seconds\n", seconds);
                  // _Exit ends the process at once without destructors or exit handlers, because
                  // the stuck test thread cannot be unwound.
                  std::_Exit(1);
              }
          })
    {
    }
    // Sets the flag under the lock so the thread cannot miss it between its check and its wait,
    // then wakes the thread and joins it.
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    // Declared last so the mutex, condition and flag are built before the thread, which uses them
    // as soon as it starts.
    std::thread m_thread;
};

TEST_F(HostileIDTest, InvisibleCharactersInStoredIDsStopNoWorkstation)
{
    // Sixty seconds for the whole test, start() included.
    const Watchdog watchdog(60);
    ASSERT_TRUE(start());
    // The steps ClockInOutTest::SetUp would take after start().
    m_main->TimeUpdateTimer->setInterval(24 * 3600 * 1000);
    addStandardLists();

    QStringList listed;
    QAbstractItemModel* list = id()->model();
    // Every entry in the first column of the ID list.
    for (int row = 0; row < list->rowCount(); ++row) listed << list->index(row, 0).data().toString();
    QStringList expected = kIDs;
    listed.sort();
    expected.sort();
    // Both sides are sorted so the list's order does not matter; a duplicate or a missing ID still
    // fails.
    EXPECT_EQ(listed, expected) << "every employee offered once";

    // The look-alikes are no valid IDs: chosen from the list, they are refused as an ID
    // on file nowhere, and the employees they look like clock as always.
    for (const QString& employee : kIDs) {
        // Percent-encoded so the invisible characters show in the failure output.
        SCOPED_TRACE(employee.toUtf8().toPercentEncoding().toStdString());
        // Only the two plain IDs are valid; all the others must be refused.
        const bool valid = employee == QLatin1String("E1") || employee == QLatin1String("E5");
        activateScreen();
        if (focused() != id()) id()->setFocus(Qt::TabFocusReason);
        // setText puts the exact characters into the field, as a choice from the list does.
        id()->lineEdit()->setText(employee);
        m_main->statusBar()->clearMessage();
        QTest::keyClick(id(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return focused() != id() || !m_main->statusBar()->currentMessage().isEmpty(); }, kWaitMs));
        EXPECT_EQ(caption(), valid ? QStringLiteral("IN") : QString());
        EXPECT_EQ(m_main->statusBar()->currentMessage(), valid ? QString() : QStringLiteral("Invalid Employee ID Selected."));
        if (valid) press();
        // A refused ID stores no row of its own, and a plain ID stores exactly one.
        EXPECT_EQ(rowCount(employee), valid ? 1 : 0);
    }
}

}  // namespace

namespace {

// The confirmation on its own: what it shows for each kind of clock event.
class ConfirmFormTest : public ClockInOutTest {
protected:
    // Shows the dialog, notes what it holds, and answers OK.
    struct Seen {
        // What the confirmation held when the driver saw it.
        bool outPanel = false;
        bool department = false;
        bool location = false;
        QString okToolTip;
        QString out;
    };
    template <class Show>
    Seen show(Show showIt)
    {
        Seen seen;
        // The driver notes the fields and then clicks OK. Department and location count as shown
        // only when both the field and its label are visible.
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            seen.outPanel = dialog->findChild<QWidget*>(QStringLiteral("ClockOutPanel"))->isVisible();
            seen.department = dialog->findChild<QWidget*>(QStringLiteral("Department"))->isVisible() &&
                              dialog->findChild<QWidget*>(QStringLiteral("DeptLabel"))->isVisible();
            seen.location = dialog->findChild<QWidget*>(QStringLiteral("Location"))->isVisible() &&
                            dialog->findChild<QWidget*>(QStringLiteral("LocLabel"))->isVisible();
            seen.okToolTip = dialog->findChild<QWidget*>(QStringLiteral("OKButton"))->toolTip();
            seen.out = dialog->findChild<QDateTimeEdit*>(QStringLiteral("OutDateTime"))->text();
            dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        // The form's own call returns kOK once OK is clicked.
        EXPECT_EQ(showIt(), TConfirmClockInOutForm::kOK);
        EXPECT_TRUE(driver.done());
        return seen;
    }
    TConfirmClockInOutForm m_form;
};

TEST_F(ConfirmFormTest, ShowsTheGroupsOfTheEventAndKeepsTheHintsOfTheLastClockOut)
{
    // Titles are checked exactly as written, blanks included.
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Confirm Action"));
    EXPECT_EQ(m_form.findChild<QGroupBox*>(QStringLiteral("EmployeePanel"))->title(), QStringLiteral("  Employee  "));
    EXPECT_EQ(m_form.findChild<QGroupBox*>(QStringLiteral("InPanel"))->title(), QStringLiteral("  Clock-In  "));
    EXPECT_EQ(m_form.findChild<QGroupBox*>(QStringLiteral("ClockOutPanel"))->title(), QStringLiteral("  Clock-Out  "));
    // The help context number the form registers.
    EXPECT_EQ(ui::helpContextOf(&m_form), 10060);

    // A clock-in showing 09:00:30.
    const auto in = [&] {
        return m_form.ConfirmClockIn(QStringLiteral("E1"), QStringLiteral("ANN"), QStringLiteral("WC1"),
                                     QStringLiteral("D1"), QStringLiteral("L1"), local(9, 0, 30));
    };
    // A clock-out whose elapsed value is the plain difference 17:30:45 − 09:00:00.
    const auto out = [&] {
        return m_form.ConfirmClockOut(QStringLiteral("E1"), QStringLiteral("ANN"), QStringLiteral("WC1"),
                                      QStringLiteral("D1"), QStringLiteral("L1"), local(9, 0), local(17, 30, 45),
                                      local(17, 30, 45) - local(9, 0));
    };

    SettingsForm->UseDepartments = true;
    SettingsForm->UseLocations = false;
    // With departments on and locations off, only the department field and label show.
    Seen seen = show(in);
    EXPECT_FALSE(seen.outPanel);
    EXPECT_TRUE(seen.department);
    EXPECT_FALSE(seen.location);
    EXPECT_EQ(seen.okToolTip, QStringLiteral("OK")) << "hints are on until a clock-out sets them";

    SettingsForm->ShowHints = false;
    // ShowHints off takes effect at this clock-out, and OK's tooltip empties.
    seen = show(out);
    EXPECT_TRUE(seen.outPanel) << "shown again after a clock-in";
    EXPECT_TRUE(seen.okToolTip.isEmpty());
    // 17:30:45 shows as 05:30 PM because the editor shows minutes only.
    EXPECT_EQ(seen.out, QStringLiteral("06/10/2026 (Wed) 05:30 PM")) << "to the minute";

    SettingsForm->ShowHints = true;
    // ShowHints is back on, yet a clock-in keeps the tooltip empty.
    seen = show(in);
    EXPECT_FALSE(seen.outPanel);
    EXPECT_TRUE(seen.okToolTip.isEmpty()) << "a clock-in leaves the hints as the last clock-out set them";
}

// Times that daylight saving skips show as they were typed and are stored.
TEST_F(ConfirmFormTest, ASkippedTimeShowsAsTyped)
{
    const double in = engine::toDays(QDateTime(QDate(2026, 3, 8), QTime(1, 45)));
    // 02:30 lies in the hour skipped on that day.
    const double out = engine::toDays(QDateTime(QDate(2026, 3, 8), QTime(2, 30)));
    const Seen seen = show([&] {
        return m_form.ConfirmClockOut(QStringLiteral("E1"), QStringLiteral("ANN"), QStringLiteral("WC1"),
                                      QStringLiteral("D1"), QStringLiteral("L1"), in, out, out - in);
    });
    // Shown as 02:30 AM, not moved by an hour.
    EXPECT_EQ(seen.out, QStringLiteral("03/08/2026 (Sun) 02:30 AM"));
}

// Both times show in full, in pickers of one width, whichever panels are shown.
TEST_F(ConfirmFormTest, TheClockInAndClockOutPickersAreAlikeAndShowTheirWholeText)
{
    SettingsForm->UseDepartments = true;
    SettingsForm->UseLocations = true;
    // Each kind of event, with all lists shown.
    for (bool clockOut : {true, false}) {
        SCOPED_TRACE(clockOut ? "clock-out" : "clock-in");
        int inWidth = 0, outWidth = 0, textWidth = 0;
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            auto* in = dialog->findChild<QDateTimeEdit*>(QStringLiteral("InDateTime"));
            auto* out = dialog->findChild<QDateTimeEdit*>(QStringLiteral("OutDateTime"));
            inWidth = in->width();
            outWidth = out->width();
            // Width of a long sample text in the picker's font; the picker must be wider to show
            // it whole.
            textWidth = in->fontMetrics().horizontalAdvance(QStringLiteral("12/31/2026 (Wed) 12:59 PM"));
            // Escape cancels the dialog, so each call returns kCancel.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        const double in = local(9, 0);
        const double out = local(17, 30);
        const int answer = clockOut ? m_form.ConfirmClockOut(QStringLiteral("E1"), QStringLiteral("ANN"),
                                                             QStringLiteral("WC1"), QStringLiteral("D1"),
                                                             QStringLiteral("L1"), in, out, out - in)
                                    : m_form.ConfirmClockIn(QStringLiteral("E1"), QStringLiteral("ANN"),
                                                            QStringLiteral("WC1"), QStringLiteral("D1"),
                                                            QStringLiteral("L1"), in);
        EXPECT_EQ(answer, TConfirmClockInOutForm::kCancel);
        EXPECT_GT(inWidth, textWidth);
        if (clockOut) {
            // Only the clock-out shows both pickers, so only then are their widths compared.
            EXPECT_EQ(inWidth, outWidth);
        }
    }
}

// --- The entry controls as people use them: keyboard, arrow, wheel ----------

class EntryControlTest : public ClockInOutTest {
protected:
    // The ID's list is read when the ID is entered: enter it again after
    // employees were added.
    void reenterID()
    {
        activateScreen();
        // Focus goes to the button panel first, so the ID then gets a fresh focus-in that rereads
        // its list.
        child<QWidget>("InOutButtonPanel")->setFocus(Qt::OtherFocusReason);
        m_main->statusBar()->clearMessage();
        id()->setFocus(Qt::TabFocusReason);
    }
    // The table view that a lookup combo pops up.
    QTableView* listOf(const char* name) { return child<ui::LookupCombo>(name)->listView(); }
    // Clicks at the point of the control's drop-down arrow that arrowOf gives.
    void clickArrow(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton, {}, qctest::arrowOf(control)); }
};

TEST_F(EntryControlTest, ATypedIDIsNeverCompletedToAnotherEmployee)
{
    // 12 is a prefix of 123, and 12 is dormant, so the list holds only 123.
    addWorker({.id = QStringLiteral("12"), .name = QStringLiteral("DORMANT DAN"), .dormant = true});
    addWorker({.id = QStringLiteral("123"), .name = QStringLiteral("ACTIVE ANN")});
    reenterID();
    ASSERT_EQ(child<ui::LookupCombo>("EmployeeID")->count(), 1) << "the list offers the active employee";

    // Typing 12 must not be completed to the listed 123.
    leaveID(QStringLiteral("12"));
    EXPECT_EQ(caption(), QStringLiteral("IN"));
    EXPECT_EQ(child<QLineEdit>("EmployeeName")->text(), QStringLiteral("DORMANT DAN"));
    press();
    EXPECT_EQ(rowCount(QStringLiteral("12")), 1);
    EXPECT_EQ(rowCount(QStringLiteral("123")), 0);

    // 1 matches no ID exactly, so it is refused and kept as typed.
    leaveID(QStringLiteral("1"));
    EXPECT_EQ(m_main->statusBar()->currentMessage(), QStringLiteral("Invalid Employee ID Selected."));
    EXPECT_TRUE(caption().isEmpty());
    EXPECT_EQ(id()->currentText(), QStringLiteral("1"));
}

TEST_F(EntryControlTest, AfterAnInvalidIDItIsSelectedSoTheNextTypingReplacesIt)
{
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("NOBODY"));
    ASSERT_EQ(m_main->statusBar()->currentMessage(), QStringLiteral("Invalid Employee ID Selected."));
    // Lets pending events run before the selection is read.
    QApplication::processEvents();
    EXPECT_EQ(focused(), id());
    EXPECT_EQ(id()->lineEdit()->selectedText(), QStringLiteral("NOBODY"));

    // The same when the ID is left with Tab.
    QTest::keyClick(id(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == id(); }, kWaitMs));
    QApplication::processEvents();
    EXPECT_EQ(id()->lineEdit()->selectedText(), QStringLiteral("NOBODY"));
    // The typed text replaces the selection, so E1 alone is then prepared.
    QTest::keyClicks(id(), QStringLiteral("E1"));
    QTest::keyClick(id(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return caption() == QStringLiteral("IN"); }, kWaitMs));
}

// Enter prepares the entry whatever the next tab stop is: here the lists are
// disabled for an employee without rights, the memo, department and location
// are not in use, so the next tab stop would be the Exit button.
TEST_F(EntryControlTest, EnterInTheIDPreparesTheEntryWhateverTheNextTabStop)
{
    addWorker({.id = QStringLiteral("E1"), .canOverrideWorkClass = false, .canOverrideDept = false,
               .canOverrideLocation = false});
    addWorker({.id = QStringLiteral("E2"), .name = QStringLiteral("BEA")});
    // Each step leaves the ID with Enter and must land on the In/Out button: E1 in, E2 in, then E1
    // out.
    for (const auto& [employee, mode] : {std::pair{"E1", "IN"}, {"E2", "IN"}, {"E1", "OUT"}}) {
        leaveID(QString::fromLatin1(employee));
        ASSERT_EQ(caption(), QString::fromLatin1(mode)) << employee;
        EXPECT_EQ(id()->currentText(), QString::fromLatin1(employee));
        EXPECT_EQ(focused(), child<QWidget>("InOutButtonPanel"));
        press();
    }
    EXPECT_EQ(rowCount(QStringLiteral("E2")), 1);
}

TEST_F(EntryControlTest, TheListsShowTheirColumnsAndTheDescriptionFollowsAChoice)
{
    showAllLists();
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    // For each list: its combo, its description field, its column titles, the entry to choose and
    // that entry's description.
    const struct {
        const char* combo;
        const char* description;
        QStringList titles;
        const char* chosen;
        const char* chosenDescription;
    } lists[] = {
        {"WorkClass", "WorkClassDescription", {"Work Class ID", "Description", "Type"}, "WC2", "PACKING"},
        {"Department", "DeptDescription", {"Department ID", "Description"}, "D2", "OFFICE"},
        {"Location", "LocationDescription", {"Location ID", "Description"}, "L2", "SOUTH"},
    };
    for (const auto& l : lists) {
        auto* combo = child<ui::LookupCombo>(l.combo);
        QTableView* view = listOf(l.combo);
        // The arrow opens the list.
        clickArrow(combo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, kWaitMs)) << l.combo;
        ASSERT_EQ(view->model()->columnCount(), l.titles.size()) << l.combo;
        for (int c = 0; c < l.titles.size(); ++c) {
            EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), l.titles[c]) << l.combo;
            EXPECT_FALSE(view->isColumnHidden(c));
            EXPECT_GT(view->columnWidth(c), 0);
        }
        // Row 1, column 1 is the second row's description, and WC2, D2 and L2 each come second.
        EXPECT_EQ(view->model()->index(1, 1).data().toString(), QString::fromLatin1(l.chosenDescription));
        // Waits past the double-click interval so the list click is not paired with the arrow
        // click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // A single click on the second row's description cell chooses it and closes the list.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, kWaitMs)) << l.combo;
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(l.chosen));
        EXPECT_EQ(child<QLineEdit>(l.description)->text(), QString::fromLatin1(l.chosenDescription)) << l.combo;
    }
    // The three choices are stored.
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("Work Class").asString(), QStringLiteral("WC2"));
    EXPECT_EQ(f("Department").asString(), QStringLiteral("D2"));
    EXPECT_EQ(f("Location").asString(), QStringLiteral("L2"));
}

TEST_F(EntryControlTest, CtrlFInThePickerOpensTheCalendarAndTheTimeStays)
{
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    const QDateTime shown = picker()->dateTime();
    // Tab from the button panel lands on the picker.
    QTest::keyClick(child<QWidget>("InOutButtonPanel"), Qt::Key_Tab);  // on to the picker
    ASSERT_EQ(focused(), picker());
    QTest::keyClick(picker(), Qt::Key_F, Qt::ControlModifier);
    QCalendarWidget* calendar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (calendar = qctest::shownCalendar(picker())) != nullptr; }, kWaitMs));
    // The calendar opens on the picker's date.
    EXPECT_EQ(calendar->selectedDate(), shown.date());
    calendar->window()->hide();
    // Closing the calendar without a choice keeps the picker's time.
    EXPECT_EQ(picker()->dateTime(), shown);
    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    // Stored as 09:00 with no override.
    EXPECT_EQ(f("In Time").asFloat(), local(9, 0));
    EXPECT_FALSE(f("In Time Override").asBoolean());
}

TEST_F(EntryControlTest, TheTimeTypedIntoThePickerIsTheTimeStoredAndNoKeyOrWheelStepsIt)
{
    // A time on a day offset from the test day, for the case typed on the day before.
    const auto day = [](int offset, int h, int m) { return engine::toDays(QDateTime(kDay.addDays(offset), QTime(h, m))); };
    // The keys typed into the picker and the day count they must store.
    const struct {
        const char* keys;  // typed from the first section, where Tab leaves the caret
        double stored;
    } cases[] = {
        {"06/10/2026 11:30 P", local(23, 30)},
        {"06102026 1130PM", local(23, 30)},
        {"6/9/2026 8:15 a", day(-1, 8, 15)},
        {"06/10/2026 11:3", local(11, 3)},  // a half-typed minute reads as written; AM as shown
        {"06/10/2026 12:00:00 A", local(0, 0)},
        // A time daylight saving skips is stored as typed.
        {"03/08/2026 02:30:00 A", engine::toDays(QDateTime(QDate(2026, 3, 8), QTime(2, 30)))},
        // 24-hour hours, a two-digit year, and Backspace on the digit before the caret.
        {"06/10/2026 2330", local(23, 30)},
        {"0610261130P", local(23, 30)},
        {"06/10/2025\b6 11:30 PM", local(23, 30)},
    };
    QWidget* panel = child<QWidget>("InOutButtonPanel");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // A fresh employee per case, T1, T2 and so on, so each case has exactly one row.
        const QString id = QStringLiteral("T%1").arg(++n);
        addWorker({.id = id});
        leaveID(id);
        const QDateTime shown = picker()->dateTime();
        QTest::keyClick(panel, Qt::Key_Tab);  // on to the picker
        ASSERT_EQ(focused(), picker());
        // Up, Down, Page Up, Page Down and the wheel must all leave the shown time as it is.
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
            QTest::keyClick(picker(), key);
        qctest::wheelDown(picker());
        EXPECT_EQ(picker()->dateTime(), shown);
        QTest::keyClicks(picker(), QString::fromLatin1(c.keys));
        press();
        ASSERT_TRUE(onlyRow(id));
        // DOUBLE_EQ allows a difference of a few units in the last place.
        EXPECT_DOUBLE_EQ(f("In Time").asFloat(), c.stored);
    }
    // A text that names no time is refused where it was typed, and nothing is stored.
    addWorker({.id = QStringLiteral("T0")});
    leaveID(QStringLiteral("T0"));
    QTest::keyClick(panel, Qt::Key_Tab);
    // A date that does not exist, so the text names no time.
    QTest::keyClicks(picker(), QStringLiteral("02/31/2026"));
    // Only part of the box's text is given.
    m_responder.expectMessage(QStringLiteral("is not a valid date and time."), ui::IDOK);
    press();
    EXPECT_EQ(rowCount(QStringLiteral("T0")), 0);
    // Focus stays on the picker and the entry stays prepared.
    EXPECT_EQ(focused(), picker());
    EXPECT_EQ(caption(), QStringLiteral("IN"));
    // Leaving it shows the real message once and gives the focus back to it.
    {
        // Real message boxes for this block instead of scripted ones.
        qctest::RealDialogs real;
        int boxes = 0;
        // Counts each real box and closes it with Return.
        qctest::ModalDialogDriver driver([&](QWidget* box) {
            ++boxes;
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Leaving the picker shows the box once, and focus comes back to the picker.
        panel->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(driver.done());
        activateScreen();
        EXPECT_EQ(focused(), picker());
        press();  // told once already: nothing more is said, nothing stored
        EXPECT_EQ(boxes, 1);
    }
    EXPECT_EQ(rowCount(QStringLiteral("T0")), 0);
    // The invalid text remains in the picker.
    EXPECT_TRUE(picker()->text().startsWith(QStringLiteral("02/31/2026")));
}

TEST_F(EntryControlTest, CtrlFOpensTheListOfEachLookupCombo)
{
    showAllLists();
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    // Each lookup combo opens its list with Ctrl+F and keeps its value when the list closes.
    for (const char* name : {"WorkClass", "Department", "Location"}) {
        auto* combo = child<ui::LookupCombo>(name);
        const QString value = combo->currentText();
        activateScreen();
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return listOf(name)->isVisible(); }, kWaitMs)) << name;
        combo->hidePopup();
        EXPECT_EQ(combo->currentText(), value) << name;
    }

    // The ID's list opens the same way and keeps E1.
    reenterID();
    QTest::keyClick(id(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listOf("EmployeeID")->isVisible(); }, kWaitMs));
    EXPECT_EQ(id()->currentText(), QStringLiteral("E1"));
    child<ui::LookupCombo>("EmployeeID")->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listOf("EmployeeID")->isVisible(); }, kWaitMs));

    // Without the employee lookup the ID's list stays closed.
    SettingsForm->DisableEmployeeLookup = true;
    reenterID();
    QTest::keyClick(id(), Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(listOf("EmployeeID")->isVisible());
}

// A refused supervisor gate leaves the control unchanged, whatever the input
// path: arrow click, wheel, keys.
TEST_P(EntryGateTest, ARefusedGateHoldsForTheMouseAndTheWheelToo)
{
    const GateCase& c = GetParam();
    showAllLists();
    addWorker({.id = QStringLiteral("E1")});
    leaveID(QStringLiteral("E1"));
    // The gate is turned on before any input reaches the control.
    SettingsForm->*c.setting = true;
    QWidget* control = child<QWidget>(c.control);
    QWidget* panel = child<QWidget>("InOutButtonPanel");
    // The shown time before any input, for checking the stored in time below.
    const QDateTime time = picker()->dateTime();
    // For a combo, whether its list is shown; for the picker, whether a calendar is shown.
    const auto listOpen = [&] {
        if (auto* combo = qobject_cast<ui::LookupCombo*>(control)) return combo->listView()->isVisible();
        return qctest::shownCalendar(control) != nullptr;
    };

    // The arrow click brings up the prompt, which is answered as cancelled.
    m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
    QTest::mouseClick(control, Qt::LeftButton, {}, qctest::arrowOf(control));
    m_responder.verifyAndClear();
    QApplication::processEvents();
    EXPECT_FALSE(listOpen()) << "arrow click";
    EXPECT_EQ(focused(), panel);

    // After the refused prompt, the wheel and the keys must neither step the value nor open a
    // list.
    qctest::wheelDown(control);
    qctest::wheelDown(control);
    QTest::keyClick(control, Qt::Key_Down);
    QTest::keyClick(control, Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(listOpen()) << "wheel and keys";

    press();
    ASSERT_TRUE(onlyRow(QStringLiteral("E1")));
    EXPECT_EQ(f("Work Class").asString(), QStringLiteral("WC1"));
    EXPECT_EQ(f("Department").asString(), QStringLiteral("D1"));
    EXPECT_EQ(f("Location").asString(), QStringLiteral("L1"));
    // The in time is the unchanged shown time cut to the minute, and every flag is off: the
    // refused control changed nothing.
    EXPECT_EQ(f("In Time").asFloat(), TruncateToMinute(engine::toDays(time)));
    for (const char* flag : {"In Time Override", "Work Class Override", "Department Override", "Location Override"})
        EXPECT_FALSE(f(flag).asBoolean()) << flag;
}

}  // namespace
