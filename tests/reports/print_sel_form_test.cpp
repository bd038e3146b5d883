// The report selection dialog as a supervisor uses it: the options of each type, the
// period buttons, the panel checks, the password gate and what OK runs.

#include <QAbstractItemView>
#include <QScopeGuard>
#include <QFontInfo>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "platform/engine/day_count.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"
#include "print_sel_fixture.h"
#include "reports/EmplClockedInReportUnit.h"
#include "reports/ExceptionsReportUnit.h"
#include "reports/HrsWorkedBasicUnit.h"
#include "reports/HrsWorkedSummaryReportUnit.h"
#include "reports/TimeSheetUnit.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "reports/ViewTimeUnit.h"
#include "reports/WorkClassSummaryReportUnit.h"
#include "support/test_clock.h"
#include "support/widget_geometry.h"
#include "ui_PrintSelUnit.h"

namespace {

// Its hash goes into SettingsForm->SupervisorDigest, and the responder types it in plain when a
// test expects the supervisor prompt.
const QString kSupervisor = QStringLiteral("boss-pass");

// How a type leaves an option box: "on" ticked and enabled, "off" unticked and
// disabled, "free" unticked and enabled, "R" and "S" on with rounding set up or
// shading on in the settings, else off.
struct TypeOptions {
    // Also the value handed to chooseType and the index into groupItems. Each row's position in
    // kTypeOptions equals its type.
    int type;
    // The seven states line up, in order, with the boxes array built in the test. The test turns
    // "R" and "S" into "on" or "off" by its parameter.
    const char* boxes[7];  // subtotal, page eject employee, page eject department, signature,
                           // rounding, shade, archive
    bool historyEnabled;
};

// One row per report type 0 to 7. For example, type 2 leaves every box off but rounding, type 4
// keeps only shading, and types 6 and 7 disable all seven.
const TypeOptions kTypeOptions[] = {
    {0, {"on", "on", "off", "on", "R", "S", "off"}, false},
    {1, {"free", "free", "free", "off", "R", "S", "free"}, true},
    {2, {"off", "off", "off", "off", "R", "off", "off"}, true},
    {3, {"free", "free", "free", "off", "R", "S", "off"}, true},
    {4, {"off", "off", "off", "off", "off", "S", "off"}, false},
    {5, {"off", "off", "off", "off", "off", "S", "off"}, true},
    {6, {"off", "off", "off", "off", "off", "off", "off"}, true},
    {7, {"off", "off", "off", "off", "off", "off", "off"}, true},
};

// Item texts in list order. An empty combo gives an empty list, which is matched against {} for
// types 6 and 7.
QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

}  // namespace

// The bool switches the four settings of the test together: true sets each one on, false sets each
// one off.
class PrintSelOptionsTest : public PrintSelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PrintSelOptionsTest, EachTypeSetsItsGroupingOptionBoxesAndHistory) {
    const bool listsAndLooks = GetParam();  // lists in use, rounding set up, shading on
    // The settings go in before the dialog is shown, because the grouping items and the "R"/"S"
    // boxes are expected to follow them on the very first choice.
    setSettings({{"UD", listsAndLooks ? "1" : "0"},
                 {"UL", listsAndLooks ? "1" : "0"},
                 {"RS", listsAndLooks ? "5" : "0"},
                 {"SR", listsAndLooks ? "1" : "0"}});
    openDialog();
    const QStringList byEmployee{"EMPLOYEE ID", "EMPLOYEE NAME"};
    // The two NO DEPT/LOC groupings exist only with the settings on, and groupItems offers them
    // only to types 1 to 3.
    const QStringList noDeptLoc =
        listsAndLooks ? QStringList{"EMPLOYEE ID (NO DEPT/LOC)", "EMPLOYEE NAME (NO DEPT/LOC)"}
                      : QStringList{};
    // Indexed by type. Type 1 alone adds MEMO, and types 6 and 7 offer no grouping at all.
    const QStringList groupItems[] = {byEmployee,
                                      byEmployee + QStringList{"MEMO"} + noDeptLoc,
                                      byEmployee + noDeptLoc,
                                      byEmployee + noDeptLoc,
                                      byEmployee,
                                      byEmployee,
                                      {},
                                      {}};
    for (const TypeOptions& expected : kTypeOptions) {
        SCOPED_TRACE(expected.type);
        chooseType(expected.type);
        EXPECT_EQ(itemsOf(c()->GroupBy), groupItems[expected.type]);
        // An empty grouping list must leave no current item (-1); any other list must start at its
        // first item.
        EXPECT_EQ(c()->GroupBy->currentIndex(), groupItems[expected.type].isEmpty() ? -1 : 0);
        const QCheckBox* boxes[] = {c()->SubtotalByDay,         c()->PageEjectNewEmployee,
                                    c()->PageEjectOnDepartment, c()->SigLineCheckbox,
                                    c()->RoundingCheckbox,      c()->ShadeLines,
                                    c()->PurgeAfterPrinting};
        for (int i = 0; i < 7; ++i) {
            QString state = QString::fromLatin1(expected.boxes[i]);
            // With the settings off, for example, type 0's rounding box is expected unticked and
            // disabled, while with them on it is expected ticked and enabled.
            if (state == "R" || state == "S") state = listsAndLooks ? "on" : "off";
            EXPECT_EQ(boxes[i]->isChecked(), state == "on") << boxes[i]->objectName().toStdString();
            EXPECT_EQ(boxes[i]->isEnabled(), state != "off")
                << boxes[i]->objectName().toStdString();
        }
        EXPECT_EQ(c()->History->isEnabled(), expected.historyEnabled);
        // Only View disables the employee range and pay period controls with their labels; every
        // other type enables them.
        const bool selection = expected.type != TPrintSelForm::View;
        for (QWidget* w :
             {static_cast<QWidget*>(c()->StartingEmpl), static_cast<QWidget*>(c()->PayPeriod),
              static_cast<QWidget*>(c()->EmplLabel), static_cast<QWidget*>(c()->PayPeriodLabel)})
            EXPECT_EQ(w->isEnabled(), selection) << w->objectName().toStdString();
        // Legend and grouping are disabled for both View and Export.
        const bool legendAndGroup = selection && expected.type != TPrintSelForm::Export;
        EXPECT_EQ(c()->ReportLegend->isEnabled(), legendAndGroup);
        EXPECT_EQ(c()->GroupBy->isEnabled(), legendAndGroup);
        // The start picker and the current-period button stay enabled for every type.
        EXPECT_TRUE(c()->StartingPicker->isEnabled());
        EXPECT_TRUE(c()->CurrentPeriod->isEnabled());
    }
}

// Names the two instances after what the parameter switches.
INSTANTIATE_TEST_SUITE_P(Settings, PrintSelOptionsTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "ListsRoundingShading" : "NoneOfThem";
});

TEST_F(PrintSelTest, EnteringTheTypeFreesTheOptionsAndTheSetupLimitsThemAgain) {
    setSettings({{"RS", "3"}, {"SR", "0"}});
    openDialog();
    // The summary type disables the subtotal box. This is asserted first, so the checks below show
    // that focusing the list itself enabled the box again.
    chooseType(TPrintSelForm::HoursWorkedSummary);
    ASSERT_FALSE(c()->SubtotalByDay->isEnabled());
    // While the focus is in the list, the five grouping and archive boxes are enabled and
    // unticked. Rounding and shading keep what the settings say.
    c()->ReportType->setFocus(Qt::TabFocusReason);  // entering, not yet leaving
    for (QCheckBox* box :
         {c()->SubtotalByDay, c()->PageEjectNewEmployee, c()->PageEjectOnDepartment,
          c()->SigLineCheckbox, c()->PurgeAfterPrinting}) {
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    // "RS" 3 keeps the rounding box ticked, and "SR" 0 keeps shading disabled even while the other
    // options are free.
    EXPECT_TRUE(c()->RoundingCheckbox->isChecked());
    EXPECT_FALSE(c()->ShadeLines->isEnabled());
    // Leaving the list for the pay period applies the summary type's setup again, which disables
    // the subtotal box.
    c()->PayPeriod->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(c()->SubtotalByDay->isEnabled());
}

TEST_F(PrintSelTest, SignatureLinesNeedAPageEjectPerEmployeeInTheCurrentPeriod) {
    openDialog();
    chooseType(TPrintSelForm::TimeSheets);
    ASSERT_TRUE(c()->SigLineCheckbox->isChecked());

    // Page eject per employee off takes the signature box away, both its tick and its enabled
    // state.
    c()->PageEjectNewEmployee->click();  // off
    EXPECT_FALSE(c()->SigLineCheckbox->isEnabled());
    EXPECT_FALSE(c()->SigLineCheckbox->isChecked());
    c()->PageEjectNewEmployee->click();  // on again: offered, the tick is the user's
    EXPECT_TRUE(c()->SigLineCheckbox->isEnabled());
    EXPECT_FALSE(c()->SigLineCheckbox->isChecked());
    // Ticked again by hand, so the history part below starts with signature lines on.
    c()->SigLineCheckbox->click();

    // Time sheets of the history: the radio button stays ticked though disabled,
    // and the next click on the page eject takes the signature lines away.
    chooseType(TPrintSelForm::HoursWorked);
    // History is clicked under HoursWorked, because TimeSheets disables the radio button
    // (historyEnabled is false for type 0).
    c()->History->click();
    chooseType(TPrintSelForm::TimeSheets);
    EXPECT_TRUE(c()->History->isChecked());
    EXPECT_FALSE(c()->History->isEnabled());
    // Switching to TimeSheets keeps the user's tick on the signature box.
    EXPECT_TRUE(c()->SigLineCheckbox->isChecked());
    // Off and then on. In the current period this pair re-offered the box; with History ticked it
    // stays disabled and unticked.
    c()->PageEjectNewEmployee->click();
    c()->PageEjectNewEmployee->click();
    EXPECT_FALSE(c()->SigLineCheckbox->isEnabled());
    EXPECT_FALSE(c()->SigLineCheckbox->isChecked());

    // Other types: the page eject leaves the signature box alone.
    chooseType(TPrintSelForm::HoursWorked);
    // HoursWorked disables the signature box by its own setup, and the page-eject click does not
    // enable it.
    c()->PageEjectNewEmployee->click();
    EXPECT_FALSE(c()->SigLineCheckbox->isEnabled());
}

// However OK is reached, the report runs with the setup of the type that the list
// shows, also when the list still has the focus.
struct OkPress {
    const char* name;
    void (*press)(Ui::TPrintSelForm*);
};

// Three ways to reach OK: Return and keypad Enter while the type list has the focus, and a mouse
// click on the OK button.
const OkPress kOkPresses[] = {
    {"ReturnInTheList", [](Ui::TPrintSelForm* c) { QTest::keyClick(c->ReportType, Qt::Key_Return); }},
    {"KeypadEnterInTheList",
     [](Ui::TPrintSelForm* c) {
         // Key_Enter with KeypadModifier is the keypad key, a different key event from Return.
         QTest::keyClick(c->ReportType, Qt::Key_Enter, Qt::KeypadModifier);
     }},
    {"ClickOnOK", [](Ui::TPrintSelForm* c) { QTest::mouseClick(c->OKButton, Qt::LeftButton); }},
};

class PrintSelOkPressTest : public PrintSelTest, public ::testing::WithParamInterface<OkPress> {
protected:
    // The run of a type chosen the long way: picked, left, then OK.
    TestPrintSelForm::Run referenceRun(int type) {
        // Opens the dialog afresh and leaves the list through chooseType, so the type's setup is
        // applied before OK. The later runs are compared with this one.
        openDialog();
        chooseType(type);
        pressOK();
        return lastRun();
    }
    // Runs a type once, so that the next showing opens with it.
    void leaveTypeAt(int type) {
        openDialog();
        chooseType(type);
        pressOK();
    }
    // Compares only what a type's setup decides. Params, title, date caption, legend and memos are
    // not compared.
    static void expectSameRun(const TestPrintSelForm::Run& run,
                              const TestPrintSelForm::Run& reference) {
        EXPECT_EQ(run.type, reference.type);
        EXPECT_EQ(run.sql, reference.sql);
        EXPECT_EQ(run.groupCaption, reference.groupCaption);
        EXPECT_EQ(run.ticked, reference.ticked);
        EXPECT_EQ(run.showDeptGroups, reference.showDeptGroups);
        EXPECT_EQ(run.showLocGroups, reference.showLocGroups);
    }
};

TEST_P(PrintSelOkPressTest, TheReportRunsWithTheSetupOfTheTypeShown) {
    // All four settings on, so grouping, rounding and shading differ between HoursWorked and
    // TimeSheets.
    setSettings({{"UD", "1"}, {"UL", "1"}, {"RS", "5"}, {"SR", "1"}});
    const TestPrintSelForm::Run hoursWorked = referenceRun(TPrintSelForm::HoursWorked);
    const TestPrintSelForm::Run timeSheets = referenceRun(TPrintSelForm::TimeSheets);
    // Ensures the reference carries a real grouping caption, so a match below is not between two
    // empty captions.
    ASSERT_EQ(hoursWorked.groupCaption, QStringLiteral("GROUP: LOC, DEPT, EMPL ID"));

    // After an export, Up through the list to HOURS WORKED and OK at once.
    leaveTypeAt(TPrintSelForm::Export);
    openDialog();
    ASSERT_EQ(QApplication::focusWidget(), c()->ReportType);
    // Each Up moves the current index one step without leaving the list. The loop stops at
    // HoursWorked, which sits below Export in the list.
    while (m_form->ReportTypeIndex() > TPrintSelForm::HoursWorked)
        QTest::keyClick(c()->ReportType, Qt::Key_Up);
    GetParam().press(c());
    // A hidden dialog shows the press reached OK and did not only change the choice.
    ASSERT_FALSE(m_form->isVisible());
    expectSameRun(lastRun(), hoursWorked);

    // Back into the list, which frees the options, and OK without leaving it.
    leaveTypeAt(TPrintSelForm::TimeSheets);
    openDialog();
    // Tab out and Backtab back in: entering the list frees the options. OK is then pressed with
    // the list still focused and must apply TimeSheets' setup all the same.
    QTest::keyClick(c()->ReportType, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), c()->ReportType);
    GetParam().press(c());
    expectSameRun(lastRun(), timeSheets);
}

// Each instance is named after its press.
INSTANTIATE_TEST_SUITE_P(Presses, PrintSelOkPressTest, ::testing::ValuesIn(kOkPresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintSelTest, ThePeriodButtonsSetTheStart) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addTrx({"first", "E1", at(11, 3, 7, 15), at(11, 3, 9, 0)});
    addTrx({"later", "E1", at(12, 3, 7, 15), at(12, 3, 9, 0)});
    openDialog();
    // On showing, the start is the earliest In Time among the transactions: 3 November 07:15,
    // ahead of the December row.
    EXPECT_EQ(c()->StartingPicker->dateTime(), at(11, 3, 7, 15))
        << "showing starts at the earliest in time";
    // With this cutoff, History moves the start to 00:01 on 1 January 2027, away from both
    // transactions.
    c()->CutoffPicker->setDateTime(at(2, 10, 16, 0, 0, 2027));
    c()->History->click();
    EXPECT_EQ(c()->StartingPicker->dateTime(), at(1, 1, 0, 1, 0, 2027));
    // The current-period button brings back the earliest In Time.
    c()->CurrentPeriod->click();
    EXPECT_EQ(c()->StartingPicker->dateTime(), at(11, 3, 7, 15));
}

// The period typed is the period run, under a daylight-saving zone and without
// one: a time daylight saving skips is run as typed (and checked against the
// start as typed), 24-hour and two-digit-year typing are read as written.
TEST_F(PrintSelTest, ThePeriodTypedIntoThePickersIsThePeriodRun) {
    const struct {
        const char* start;  // typed into each picker from its first section
        const char* cutoff;
        QDateTime startValue;
        QDateTime cutoffValue;
    } cases[] = {
        {"11/30/2026 08:30P", "12/01/2026 11:30 P", at(11, 30, 20, 30), at(12, 1, 23, 30)},
        {"1/2/2026 7:05a", "010320260615PM", at(1, 2, 7, 5), at(1, 3, 18, 15)},
        {"03/08/2026 02:10AM", "03/08/2026 02:30AM", at(3, 8, 2, 10), at(3, 8, 2, 30)},
        {"03/07/2026 2330", "031226 1130P", at(3, 7, 23, 30), at(3, 12, 23, 30)},
    };
    // The Cutoff parameter is the stored day value of the cutoff's last second, so a 23:30 cutoff
    // is expected as 23:30:59.
    const auto minuteEnd = [](const QDateTime& v) { return engine::toDays(QDateTime(v.date(), v.time().addSecs(59))); };
    // The same cases run in both zones. The 03/08/2026 02:10 and 02:30 case lies in the New York
    // daylight-saving gap and is expected as typed in both.
    for (const char* zone : {"America/New_York", "UTC"}) {
        // The zone goes back when tz leaves scope at the end of each zone's loop.
        qctest::ScopedTimeZone tz(zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.start);
            // Shown again for each case, since the previous OK closed the dialog.
            openDialog();
            chooseType(TPrintSelForm::HoursWorked);
            for (const auto& [picker, keys] : {std::pair{this->c()->StartingPicker, c.start},
                                               std::pair{this->c()->CutoffPicker, c.cutoff}}) {
                // Entered by Tab so that typing starts at the picker's first section.
                picker->setFocus(Qt::TabFocusReason);
                QTest::keyClick(picker, Qt::Key_Up);  // steps nothing
                // The keys cover a 12-hour time with an a or P suffix, a 24-hour "2330", and
                // digits-only entries such as "010320260615PM" and the two-digit year in "031226
                // 1130P".
                QTest::keyClicks(picker, QString::fromLatin1(keys));
            }
            pressOK();
            // Compared as stored, by wall clock: a skipped time is no valid local QDateTime.
            EXPECT_EQ(engine::toDays(this->c()->StartingPicker->dateTime()), engine::toDays(c.startValue));
            EXPECT_EQ(engine::toDays(this->c()->CutoffPicker->dateTime()), engine::toDays(c.cutoffValue));
            // The Start parameter is the start as typed, to the minute, with no seconds added.
            EXPECT_EQ(lastRun().params.value(QStringLiteral("Start")).toDouble(), engine::toDays(c.startValue));
            EXPECT_EQ(lastRun().params.value(QStringLiteral("Cutoff")).toDouble(), minuteEnd(c.cutoffValue));
        }
    }
}

TEST_F(PrintSelTest, ArchivingIsOfferedOnlyForTheCurrentPeriodAndRunsAfterTheReport) {
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    ASSERT_TRUE(c()->PurgeAfterPrinting->isEnabled());
    // Ticked first, so the next check shows that History both unticks the box and disables it.
    c()->PurgeAfterPrinting->click();
    c()->History->click();
    EXPECT_FALSE(c()->PurgeAfterPrinting->isChecked()) << "a history report never archives";
    EXPECT_FALSE(c()->PurgeAfterPrinting->isEnabled());
    c()->CurrentPeriod->click();
    EXPECT_TRUE(c()->PurgeAfterPrinting->isEnabled());
    c()->PurgeAfterPrinting->click();
    pressOK();
    // One report, then one archive. The ShowArchiveForm override also checks that ReportSQL is
    // still set at that point.
    EXPECT_EQ(m_form->Runs.size(), 1u);
    EXPECT_EQ(m_form->Archives, 1);

    // Until the archive is part of the program the box is never offered.
    m_form->Archive = false;
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    EXPECT_FALSE(c()->PurgeAfterPrinting->isEnabled());
}

TEST_F(PrintSelTest, ShowingResetsThePeriodAndRangesAndKeepsTheChoices) {
    // Fixes the current time at 18:30 UTC on 14 December 2026. The next showing is expected to
    // take its cutoff from it.
    qctest::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 30), Qt::UTC));
    qctest::ScopedTimeZone zone("UTC");
    // With "UD" on and "UL" off, the department panel shows and the location panel does not.
    setSettings({{"UD", "1"}, {"UL", "0"}});
    openDialog();
    EXPECT_FALSE(c()->LocationPanel->isVisible());
    EXPECT_TRUE(c()->DeptPanel->isVisible());
    chooseType(TPrintSelForm::HoursWorked);
    // For HoursWorked with "UL" off, index 2 is MEMO, after the two employee groupings.
    c()->GroupBy->setCurrentIndex(2);
    choosePayPeriod(QStringLiteral("M"));
    c()->ReportLegend->setText(QStringLiteral("legend"));
    c()->SubtotalByDay->click();
    c()->History->click();
    c()->StartingEmpl->setEditText(QStringLiteral("A1"));
    c()->EndingDept->setEditText(QStringLiteral("D9"));
    // Closes without running a report. Everything chosen above is then checked against the next
    // showing.
    m_form->reject();

    openDialog();
    EXPECT_TRUE(c()->CurrentPeriod->isChecked());
    EXPECT_EQ(c()->StartingPicker->dateTime(), engine::fromDays(0))
        << "no transactions: the empty date";
    // The cutoff comes from the fixed clock, not from the value left by the last showing.
    EXPECT_EQ(c()->CutoffPicker->dateTime(), at(12, 14, 18, 30));
    // Both range boxes are emptied by the new showing.
    EXPECT_EQ(c()->StartingEmpl->currentText(), QString());
    EXPECT_EQ(c()->EndingDept->currentText(), QString());
    // The type, grouping, pay period, legend and subtotal tick are kept from before the reject,
    // and the focus starts in the type list.
    EXPECT_EQ(m_form->ReportTypeIndex(), TPrintSelForm::HoursWorked);
    EXPECT_EQ(c()->GroupBy->currentText(), QStringLiteral("MEMO"));
    EXPECT_EQ(c()->PayPeriod->currentText(), QStringLiteral("M-Monthly"));
    EXPECT_EQ(c()->ReportLegend->text(), QStringLiteral("legend"));
    EXPECT_TRUE(c()->SubtotalByDay->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), c()->ReportType);
}

// A panel left with a bad range: the controls by name, the message and where the
// focus goes.
struct PanelCase {
    const char* name;
    void (*setUp)(Ui::TPrintSelForm*);
    const char* inside;  // a control of the panel
    const char* after;   // the next control out of the panel
    // The one message expected when the range is found bad.
    const char* message;
    // Where the focus must land after the message: the cutoff picker for the dates, and the
    // starting box for the other panels.
    const char* focus;
};

// Dates are bad when the cutoff equals the start. Employees set only the start, "B1", leaving the
// end blank. Departments and Locations set a start above the end.
const PanelCase kPanels[] = {
    {"Dates",
     [](Ui::TPrintSelForm* c) { c->CutoffPicker->setDateTime(c->StartingPicker->dateTime()); },
     "StartingPicker", "StartingEmpl", "Starting date/time must be before ending.", "CutoffPicker"},
    {"Employees", [](Ui::TPrintSelForm* c) { c->StartingEmpl->setEditText(QStringLiteral("B1")); },
     "EndingEmpl", "StartingDept", "Starting employee must be lower than ending.", "StartingEmpl"},
    {"Departments",
     [](Ui::TPrintSelForm* c) {
         c->StartingDept->setEditText(QStringLiteral("D2"));
         c->EndingDept->setEditText(QStringLiteral("D1"));
     },
     "EndingDept", "StartingLoc", "Starting department must be lower than ending.", "StartingDept"},
    {"Locations",
     [](Ui::TPrintSelForm* c) {
         c->StartingLoc->setEditText(QStringLiteral("B"));
         c->EndingLoc->setEditText(QStringLiteral("A"));
     },
     "StartingLoc", "SubtotalByDay", "Starting location must be lower than ending.", "StartingLoc"},
};

class PrintSelPanelTest : public PrintSelTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PrintSelPanelTest, LeavingAPanelWithABadRangeTellsAndReturnsButCancelPasses) {
    const PanelCase& p = GetParam();
    // Finds controls by object name, which lets the table hold plain strings.
    auto control = [&](const char* name) {
        return m_form->findChild<QWidget*>(QString::fromLatin1(name));
    };
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    p.setUp(c());
    // Kept so the test can show the message leaves typed values untouched.
    const QString start = c()->StartingEmpl->currentText();
    control(p.inside)->setFocus(Qt::TabFocusReason);

    // The responder expects exactly this message and answers OK. verifyAndClear then fails the
    // test unless the message was shown.
    m_responder.expectMessage(QString::fromLatin1(p.message), ui::IDOK);
    // Moving the focus out of the panel is what runs the range check.
    control(p.after)->setFocus(Qt::TabFocusReason);
    m_responder.verifyAndClear();
    EXPECT_EQ(QApplication::focusWidget(), control(p.focus));
    EXPECT_EQ(c()->StartingEmpl->currentText(), start) << "the values stay as typed";

    // A click on OK from the panel: the message, and no report.
    m_responder.expectMessage(QString::fromLatin1(p.message), ui::IDOK);
    // The message has put the focus back inside the panel, so clicking OK leaves the panel again.
    // The check runs once more and no report starts.
    QTest::mouseClick(c()->OKButton, Qt::LeftButton);
    m_responder.verifyAndClear();
    EXPECT_TRUE(m_form->Runs.empty());
    EXPECT_TRUE(m_form->isVisible());

    // Towards Cancel no check runs, and Cancel closes.
    control(p.inside)->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(c()->CancelButton, Qt::LeftButton);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_form->Runs.empty());
}

INSTANTIATE_TEST_SUITE_P(Panels, PrintSelPanelTest, ::testing::ValuesIn(kPanels),
                         [](const auto& info) { return std::string(info.param.name); });

// Dates out of order never reach a report, whichever key or click asks for it: one
// message, the focus on the cutoff, the dates as typed, the dialog open.
struct BadDatesPress {
    const char* name;
    const char* focus;  // where the focus is when the report is asked for
    void (*press)(QWidget* focus, Ui::TPrintSelForm*);
};

// Return in the cutoff, keypad Enter in the start, Return in the type list, and a click on OK
// while the cutoff has the focus.
const BadDatesPress kBadDatesPresses[] = {
    {"ReturnInTheCutoff", "CutoffPicker",
     [](QWidget* focus, Ui::TPrintSelForm*) { QTest::keyClick(focus, Qt::Key_Return); }},
    {"KeypadEnterInTheStart", "StartingPicker",
     [](QWidget* focus, Ui::TPrintSelForm*) {
         QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
     }},
    {"ReturnInTheTypeList", "ReportType",
     [](QWidget* focus, Ui::TPrintSelForm*) { QTest::keyClick(focus, Qt::Key_Return); }},
    {"ClickOnOKFromTheCutoff", "CutoffPicker",
     [](QWidget*, Ui::TPrintSelForm* c) { QTest::mouseClick(c->OKButton, Qt::LeftButton); }},
};

class PrintSelBadDatesTest : public PrintSelTest,
                             public ::testing::WithParamInterface<BadDatesPress> {};

TEST_P(PrintSelBadDatesTest, TheDateMessageStopsTheReportOnce) {
    const BadDatesPress& p = GetParam();
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    auto* focus = m_form->findChild<QWidget*>(QString::fromLatin1(p.focus));
    // Two bad cutoffs against one start: one day earlier, and equal to it.
    const QDateTime start = at(3, 2, 8, 0);
    for (const QDateTime& cutoff : {at(3, 1, 17, 0), start}) {
        SCOPED_TRACE(cutoff.toString().toStdString());
        choosePeriod(start, at(3, 2, 8, 1));  // in order while the focus moves there
        // The focus is placed while the dates are in order, so the move itself brings no message.
        focus->setFocus(Qt::TabFocusReason);
        // Only now are the dates put out of order, with the focus staying put, so only the press
        // can bring the message.
        choosePeriod(start, cutoff);
        m_responder.expectMessage(QStringLiteral("Starting date/time must be before ending."),
                                  ui::IDOK);
        p.press(QApplication::focusWidget(), c());
        m_responder.verifyAndClear();
        EXPECT_TRUE(m_form->Runs.empty());
        ASSERT_TRUE(m_form->isVisible());
        // Whichever widget had the focus, it ends on the cutoff.
        EXPECT_EQ(QApplication::focusWidget(), c()->CutoffPicker);
        EXPECT_EQ(c()->StartingPicker->dateTime(), start);
        EXPECT_EQ(c()->CutoffPicker->dateTime(), cutoff);
    }

    // In order, the same press runs the report.
    choosePeriod(start, at(3, 2, 8, 1));
    focus->setFocus(Qt::TabFocusReason);
    p.press(QApplication::focusWidget(), c());
    EXPECT_EQ(m_form->Runs.size(), 1u);
    EXPECT_FALSE(m_form->isVisible());
}

// The export writes every current row whatever the dates: Enter runs it over dates out
// of order; so does the view of the current period.
TEST_F(PrintSelTest, WhatReadsNoDatesRunsOverDatesOutOfOrder) {
    // Export and View each run once, with a start one day after the cutoff.
    for (const int type : {int(TPrintSelForm::Export), int(TPrintSelForm::View)}) {
        SCOPED_TRACE(type);
        openDialog();
        chooseType(type);
        // Back into the list with Backtab, so the Return below is pressed in the list.
        c()->ReportType->setFocus(Qt::BacktabFocusReason);
        choosePeriod(at(3, 2, 8, 0), at(3, 1, 17, 0));
        QTest::keyClick(c()->ReportType, Qt::Key_Return);
        // Closes the dialog in case it is still open, as View leaves it.
        m_form->reject();
    }
    // No message is set up, and both counters reaching 1 show that neither press was stopped.
    EXPECT_EQ(m_form->Exports, 1);
    EXPECT_EQ(m_form->Views, 1);
}

INSTANTIATE_TEST_SUITE_P(Presses, PrintSelBadDatesTest, ::testing::ValuesIn(kBadDatesPresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintSelTest, AStartingIDWithABlankEndingIsRefusedOnLeavingButLimitsOnlyFromBelow) {
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->StartingEmpl->setFocus(Qt::TabFocusReason);
    // Typed in lowercase, stored in uppercase.
    QTest::keyClicks(c()->StartingEmpl, QStringLiteral("b2"));
    EXPECT_EQ(c()->StartingEmpl->currentText(), QStringLiteral("B2"))
        << "IDs are typed in upper case";
    m_responder.expectMessage(QStringLiteral("Starting employee must be lower than ending."),
                              ui::IDOK);
    QTest::keyClick(c()->EndingEmpl, Qt::Key_Tab);  // into the ending ID: still in the panel
    // The second Tab leaves the panel with a blank ending, which brings the expected message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    m_responder.verifyAndClear();
    c()->OKButton->click();  // Enter on the default button
    ASSERT_EQ(m_form->Runs.size(), 1u);
    // The starting bound goes to the report and the ending one does not, so the range is limited
    // only from below.
    EXPECT_TRUE(lastRun().params.contains(QStringLiteral("StartingEmpl")));
    EXPECT_FALSE(lastRun().params.contains(QStringLiteral("EndingEmpl")));
}

// A range box that holds nothing but blanks looks empty and is empty: it limits
// nothing, whichever end of which range it is; blanks around an ID are no part of it.
TEST_F(PrintSelTest, ARangeBoxOfBlanksLimitsNothing) {
    // One transaction inside the period. Each run's memos show whether a range removed it.
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addTrx({"kept", "E1", at(3, 2, 8, 0), at(3, 2, 12, 0)});
    const char* const boxes[] = {"StartingEmpl", "EndingEmpl", "StartingDept",
                                 "EndingDept",   "StartingLoc", "EndingLoc"};
    for (const char* name : boxes) {
        // One blank and three blanks, in each of the six range boxes.
        for (const QString& typed : {QStringLiteral(" "), QStringLiteral("   ")}) {
            SCOPED_TRACE(std::string(name) + " [" + typed.toStdString() + "]");
            // Cleared per case, so the size check and lastRun refer only to this case.
            m_form->Runs.clear();
            openDialog();
            chooseType(TPrintSelForm::HoursWorked);
            choosePeriod(at(3, 1, 0, 0), at(3, 3, 0, 0));
            auto* box = m_form->findChild<ui::LookupCombo*>(QString::fromLatin1(name));
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(box->lineEdit(), typed);
            QTest::keyClick(box->lineEdit(), Qt::Key_Tab);  // leaving it tells nothing
            // Leaving the panel with only blanks brings no message, as none is set up.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            c()->OKButton->click();  // Enter on the default button
            ASSERT_EQ(m_form->Runs.size(), 1u);
            // Each box's object name is also its parameter key. Its absence means the range is not
            // limited on that end.
            EXPECT_FALSE(lastRun().params.contains(QString::fromLatin1(name)));
            EXPECT_EQ(lastRun().memos, QStringList{QStringLiteral("kept")});
        }
    }

    // Blanks around an ID: the ID limits the range.
    m_form->Runs.clear();
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    choosePeriod(at(3, 1, 0, 0), at(3, 3, 0, 0));
    c()->EndingLoc->setFocus(Qt::TabFocusReason);
    // Typed with blanks around it. The parameter holds "L1" trimmed, which is the Location addTrx
    // writes, so the row stays in the run.
    QTest::keyClicks(c()->EndingLoc->lineEdit(), QStringLiteral(" L1 "));
    c()->OKButton->click();
    ASSERT_EQ(m_form->Runs.size(), 1u);
    EXPECT_EQ(lastRun().params.value(QStringLiteral("EndingLoc")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(lastRun().memos, QStringList{QStringLiteral("kept")});
}

TEST_F(PrintSelTest, ARefusedPasswordChangesNothingAndTheRightOneRunsTheReport) {
    // With Printing on, OK asks for the supervisor password before any report.
    SettingsForm->Printing = true;
    // Only the hash is stored; the responder types kSupervisor in plain.
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->ReportLegend->setText(QStringLiteral("kept"));

    // A wrong password, then the "Incorrect Password" message answered with OK.
    m_responder.expectText(QStringLiteral("wrong"), QStringLiteral("Supervisor"))
        .expectMessage(QStringLiteral("Incorrect Password"), ui::IDOK);
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_TRUE(m_form->Runs.empty());
    EXPECT_TRUE(m_form->isVisible());
    // The refused OK set up nothing: no title, and the legend still as typed.
    EXPECT_TRUE(m_form->TitleText.isEmpty());
    EXPECT_EQ(c()->ReportLegend->text(), QStringLiteral("kept"));

    m_responder.expectText(kSupervisor, QStringLiteral("Supervisor"));
    pressOK();
    // The prompt carries this caption even though the archive box was never ticked in this test.
    EXPECT_EQ(m_responder.shown().back().caption,
              QStringLiteral("Supervisor Password Required for Archiving"));
    EXPECT_EQ(m_form->Runs.size(), 1u);
}

TEST_F(PrintSelTest, ArchivingAfterPrintingAsksForTheSupervisorEvenWithPrintingFree) {
    // Printing needs no password, but archiving is set to need one.
    SettingsForm->Printing = false;
    SettingsForm->Archive = true;
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    // No archive box ticked, so no prompt is expected and the report runs at once.
    pressOK();
    EXPECT_EQ(m_form->Runs.size(), 1u) << "no archive, no password";

    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->PurgeAfterPrinting->click();
    // The prompt is answered with no text. Afterwards Runs stays at the one from the first OK and
    // Archives at 0, so neither the report nor the archive ran.
    m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_EQ(m_form->Runs.size(), 1u);
    EXPECT_EQ(m_form->Archives, 0);
}

// View only counts a view. It runs no report, sets no title and leaves the dialog open.
TEST_F(PrintSelTest, ViewShowsTheTimeViewAndKeepsTheDialogOpen) {
    openDialog();
    chooseType(TPrintSelForm::View);
    pressOK();
    EXPECT_EQ(m_form->Views, 1);
    EXPECT_TRUE(m_form->Runs.empty());
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->TitleText.isEmpty());
}

TEST_F(PrintSelTest, KeyboardTabOrderAndTheLookupKey) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addDept(QStringLiteral("D1"));
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);

    // Starts in the type list; every Tab below goes to whatever widget has the focus.
    c()->ReportType->setFocus(Qt::TabFocusReason);
    // Tab steps through the sections of a picker before it leaves it.
    QStringList order{QStringLiteral("ReportType")};
    // Up to 40 Tabs, recording each new focus name until there are 22, which brings the cycle back
    // to ReportType. A name is skipped when it repeats, because Tab stays in a picker while it
    // steps through its sections.
    for (int i = 0; i < 40 && order.size() < 22; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = QApplication::focusWidget()->objectName();
        if (name != order.last()) order << name;
    }
    const QStringList expected{"ReportType",
                               "GroupBy",
                               "PayPeriod",
                               "CurrentPeriod",
                               "StartingPicker",
                               "CutoffPicker",
                               "StartingEmpl",
                               "EndingEmpl",
                               "StartingDept",
                               "EndingDept",
                               "StartingLoc",
                               "EndingLoc",
                               "SubtotalByDay",
                               "PageEjectNewEmployee",
                               "PageEjectOnDepartment",
                               "ShadeLines",
                               "PurgeAfterPrinting",
                               "ReportLegend",
                               "OKButton",
                               "CancelButton",
                               "HelpButton",
                               "ReportType"};
    // The disabled signature and rounding boxes are no stops; a radio group is one stop.
    EXPECT_EQ(order, expected);

    // Ctrl+F in the type list opens its popup without changing the type.
    c()->ReportType->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c()->ReportType, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(c()->ReportType->view()->isVisible()) << "Ctrl+F opens the list";
    c()->ReportType->hidePopup();
    EXPECT_EQ(m_form->ReportTypeIndex(), TPrintSelForm::HoursWorked);

    // Ctrl+F in the employee box opens its lookup list, with E1's name in column 1, and leaves the
    // box empty.
    c()->StartingEmpl->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c()->StartingEmpl->lineEdit(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(c()->StartingEmpl->listView()->isVisible());
    EXPECT_EQ(c()->StartingEmpl->listView()->model()->index(0, 1).data().toString(),
              QStringLiteral("ONE"));
    c()->StartingEmpl->hidePopup();
    EXPECT_EQ(c()->StartingEmpl->currentText(), QString()) << "opening the list picks nothing";
}

// A type, a grouping or a pay period is chosen by typing its name, blanks included;
// a blank before anything is typed opens the list, and the report runs with the
// type typed.
TEST_F(PrintSelTest, TypingANameChoosesItBlanksIncluded) {
    // The keys of one name come one after another, however busy the machine.
    const int interval = QApplication::keyboardInputInterval();
    // A day-long interval keeps every key of a name in one search; the scope guard restores the
    // old value.
    QApplication::setKeyboardInputInterval(24 * 3600 * 1000);
    const auto restore = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
    openDialog();
    // Goes from the last type to the first. Before each one, the list is moved off it (to 1 for
    // type 0, otherwise to 0), so the typing has to change the choice.
    for (int type = TPrintSelForm::ReportTypeCount - 1; type >= 0; --type) {
        const QString name = c()->ReportType->itemText(type);
        SCOPED_TRACE(name.toStdString());
        chooseType(type == 0 ? 1 : 0);
        c()->ReportType->setFocus(Qt::TabFocusReason);
        // Typed in lowercase, blanks included.
        QTest::keyClicks(c()->ReportType, name.toLower());
        // Blanks inside a name must not open the popup.
        EXPECT_FALSE(c()->ReportType->view()->isVisible());
        EXPECT_EQ(m_form->ReportTypeIndex(), type);
        QTest::keyClick(c()->ReportType, Qt::Key_Tab);
    }

    chooseType(TPrintSelForm::HoursWorked);
    c()->GroupBy->setFocus(Qt::TabFocusReason);
    // A partial name picks the longer grouping that starts with it.
    QTest::keyClicks(c()->GroupBy, QStringLiteral("EMPLOYEE NAME (NO"));
    EXPECT_EQ(c()->GroupBy->currentText(), QStringLiteral("EMPLOYEE NAME (NO DEPT/LOC)"));
    QTest::keyClick(c()->GroupBy, Qt::Key_Tab);

    // Typed and run with Enter.
    c()->ReportType->setFocus(Qt::TabFocusReason);
    // The whole name, then Return: the run is of that type and carries its title.
    QTest::keyClicks(c()->ReportType, QStringLiteral("HOURS WORKED SUMMARY"));
    QTest::keyClick(c()->ReportType, Qt::Key_Return);
    ASSERT_EQ(m_form->Runs.size(), 1u);
    EXPECT_EQ(lastRun().type, int(TPrintSelForm::HoursWorkedSummary));
    EXPECT_EQ(lastRun().title, QStringLiteral("Hours Worked Summary"));

    // A blank first opens the list.
    openDialog();
    c()->ReportType->setFocus(Qt::TabFocusReason);
    // A blank as the first key opens the list instead of searching.
    QTest::keyClick(c()->ReportType, Qt::Key_Space);
    EXPECT_TRUE(c()->ReportType->view()->isVisible());
    c()->ReportType->hidePopup();
}

TEST_F(PrintSelTest, HintsGoToTheStatusBar) {
    setSettings({{"SH", "1"}});
    openDialog();
    // Sent the way hovering over the list would send it.
    QStatusTipEvent tip(c()->ReportType->statusTip());
    QApplication::sendEvent(c()->ReportType, &tip);
    EXPECT_FALSE(c()->StatusBar->currentMessage().isEmpty());
    // The status bar shows the list's tooltip text.
    EXPECT_EQ(c()->StatusBar->currentMessage(), c()->ReportType->toolTip());
}

TEST_F(PrintSelTest, TheDialogIsCentredOnTheScreen) {
    openDialog();
    // The frame centre must lie within 2 pixels, by Manhattan length, of the centre of the
    // screen's available area.
    const QPoint offset =
        m_form->frameGeometry().center() - m_form->screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Print"));
}

// Every showing opens at the same size, every control in sight and the red note on
// one line, on a 1280 by 1024 screen.
TEST_F(PrintSelTest, EveryShowingShowsEveryControlAndTheNoteOnOneLine) {
    // Both panels shown, the fullest layout the dialog has.
    setSettings({{"UD", "1"}, {"UL", "1"}});
    QSize first;
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        openDialog();
        // The size checks are meant for a 1280 by 1024 screen; the ASSERT stops the test on any
        // other.
        ASSERT_EQ(m_form->screen()->geometry().size(), QSize(1280, 1024));
        // The first showing's size is the one every later showing is compared with.
        if (showing == 1) first = m_form->size();
        // The status bar settles a pixel after its first showing.
        EXPECT_NEAR(m_form->width(), first.width(), 2);
        EXPECT_NEAR(m_form->height(), first.height(), 2);
        EXPECT_TRUE(qctest::onItsScreen(m_form.get()));
        const QStringList cut = qctest::controlsOutOfSight(m_form.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        const QLabel* note = c()->NoteLabel;
        // A height under two line spacings means one line. The width check below adds that the
        // whole text fits.
        EXPECT_LT(note->height(), 2 * note->fontMetrics().lineSpacing()) << "the note wraps";
        EXPECT_GE(note->contentsRect().width(), note->fontMetrics().horizontalAdvance(note->text()));
        // Closed so that the next pass shows it afresh.
        m_form->reject();
    }
}

TEST_F(PrintSelTest, TheLegendIsTypedInAFixedPitchFace) {
    openDialog();
    // QFontInfo reports the font actually resolved; the employee box serves as the proportional
    // contrast.
    EXPECT_TRUE(QFontInfo(c()->ReportLegend->font()).fixedPitch());
    EXPECT_FALSE(QFontInfo(c()->StartingEmpl->font()).fixedPitch());
}

// The program's own selection, with the report forms that exist, shown as the clock
// screen shows it.
void showSelection(TPrintSelForm& selection) {
    // The ASSERT inside returns only from this helper; the calling test carries on after a
    // failure.
    selection.show();
    selection.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&selection, 5000));
}

TEST_F(PrintSelTest, TypesWithoutTheirFormsStayDisabledAndTheExportIsOffered) {
    // The program's own form with no report forms assigned, and PrintSelForm pointed at it.
    TPrintSelForm form;
    PrintSelForm = &form;
    auto* model = qobject_cast<QStandardItemModel*>(form.Controls()->ReportType->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), TPrintSelForm::ReportTypeCount);
    // Before any showing, Export alone is enough to make a report available.
    EXPECT_TRUE(form.HasAvailableReport()) << "the export opens the Reports button";
    showSelection(form);
    for (int type = 0; type < TPrintSelForm::ReportTypeCount; ++type)
        EXPECT_EQ(model->item(type)->isEnabled(), type == TPrintSelForm::Export) << type;
    EXPECT_EQ(form.Controls()->ReportType->currentIndex(), int(TPrintSelForm::Export));
    form.hide();
}

TEST_F(PrintSelTest, MadeBeforeTheReportFormsItOpensAtTimeSheetsSetUp) {
    // "RS" 5 and "SR" 1 are set so that TIME SHEETS opens with its rounding box ticked.
    setSettings({{"RS", "5"}, {"SR", "1"}});
    // The start-up makes the selection first and the report forms after it. The
    // program's pointers go back as they were when the forms go.
    const auto restore = qScopeGuard([this] {
        PrintSelForm = m_form.get();
        TimeSheetForm = nullptr;
        HrsWorkedBasicReport = nullptr;
        EmplClockedInReportForm = nullptr;
        ExceptionsReportForm = nullptr;
        ViewTimeForm = nullptr;
        WorkClassSummaryReportForm = nullptr;
        ViewEmployeeTimeForm = nullptr;
        HrsWorkedSummaryReport = nullptr;
    });
    // Made before any report form, in the order of the start-up.
    TPrintSelForm selection;
    PrintSelForm = &selection;
    auto sheets = std::make_unique<TTimeSheetForm>();
    TimeSheetForm = sheets.get();
    auto hours = std::make_unique<THrsWorkedBasicReport>();
    HrsWorkedBasicReport = hours.get();
    auto clockedIn = std::make_unique<TEmplClockedInReportForm>();
    EmplClockedInReportForm = clockedIn.get();
    auto exceptions = std::make_unique<TExceptionsReportForm>();
    ExceptionsReportForm = exceptions.get();
    auto view = std::make_unique<TViewTimeForm>();
    ViewTimeForm = view.get();
    auto workClass = std::make_unique<TWorkClassSummaryReportForm>();
    WorkClassSummaryReportForm = workClass.get();
    auto employeeTime = std::make_unique<TViewEmployeeTimeForm>();
    ViewEmployeeTimeForm = employeeTime.get();
    auto summary = std::make_unique<THrsWorkedSummaryReport>();
    HrsWorkedSummaryReport = summary.get();

    // Every form exists at showing: the list opens at TIME SHEETS with every type enabled.
    showSelection(selection);
    const Ui::TPrintSelForm* controls = selection.Controls();
    EXPECT_EQ(controls->ReportType->currentText(), QStringLiteral("TIME SHEETS"));
    auto* model = qobject_cast<QStandardItemModel*>(controls->ReportType->model());
    for (int type = 0; type < TPrintSelForm::ReportTypeCount; ++type)
        EXPECT_TRUE(model->item(type)->isEnabled()) << type;
    // TIME SHEETS offers only the two employee groupings.
    EXPECT_EQ(itemsOf(controls->GroupBy), QStringList({"EMPLOYEE ID", "EMPLOYEE NAME"}));
    for (const QCheckBox* box : {controls->SubtotalByDay, controls->PageEjectNewEmployee,
                                 controls->SigLineCheckbox, controls->RoundingCheckbox})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    // Department page eject is disabled for TIME SHEETS, as row 0 of kTypeOptions gives it.
    EXPECT_FALSE(controls->PageEjectOnDepartment->isEnabled());
    selection.hide();
}
