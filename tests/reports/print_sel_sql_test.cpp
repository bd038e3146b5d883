// The report SQL of the selection, run through the engine on real tables: which rows
// each selection takes and in which order, with every value bound.

#include "print_sel_fixture.h"
#include "reports/ReportCriteria.h"
#include "ui_PrintSelUnit.h"

namespace {

QStringList memosOf(const TestPrintSelForm::Run& run) {
    return run.memos;
}

}  // namespace

// Each stray row fails exactly one rule: "before start" is in at 7:59, "after cutoff" is out at
// 17:30, "out of range" is B300 (above B200), "biweekly" has pay period B, "open" is open, and
// "not on file" has no employee row, so the inner JOIN drops it.
TEST_F(PrintSelTest, TheWorkedExampleSelectsItsRowsInGroupOrder) {
    // UD and UL switch on the department and location lists; with both on, the sort and the group
    // caption lead with location, then department.
    setSettings({{"UD", "1"}, {"UL", "1"}});
    addEmployee(QStringLiteral("A100"), QStringLiteral("BAKER"));
    addEmployee(QStringLiteral("A150"), QStringLiteral("ADAMS"));
    addEmployee(QStringLiteral("B200"), QStringLiteral("CARTER"));
    addEmployee(QStringLiteral("B300"), QStringLiteral("ABLE"));
    const QVariantMap d2{{"Department", QStringLiteral("D2")}};
    const QVariantMap l2{{"Location", QStringLiteral("L2")}};
    // The rows that pass use the default department and location, except "carter D2" and "baker
    // L2", which sort after them.
    addTrx({"baker 2nd", "A100", at(12, 2, 8, 0), at(12, 2, 12, 0)});
    addTrx({"adams 2nd", "A150", at(12, 2, 9, 0), at(12, 2, 17, 0)});
    addTrx({"carter D2", "B200", at(12, 3, 8, 0), at(12, 3, 16, 0), d2});
    addTrx({"baker L2", "A100", at(12, 4, 8, 0), at(12, 4, 16, 0), l2});
    // Out at 17:20:00 exactly, so it passes because the cutoff is bound at second 59 of 17:20.
    addTrx({"baker to cutoff", "A100", at(12, 13, 8, 0), at(12, 13, 17, 20)});
    addTrx({"before start", "A150", at(12, 1, 7, 59), at(12, 1, 12, 0)});
    addTrx({"after cutoff", "B200", at(12, 13, 17, 0), at(12, 13, 17, 30)});
    addTrx({"out of range", "B300", at(12, 2, 8, 0), at(12, 2, 12, 0)});
    addTrx({"biweekly",
            "A100",
            at(12, 5, 8, 0),
            at(12, 5, 12, 0),
            {{"Pay Period", QStringLiteral("B")}}});
    addTrx({"open", "A150", at(12, 13, 8, 0), std::nullopt});
    addTrx({"not on file", "A130", at(12, 2, 8, 0), at(12, 2, 12, 0)});

    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->GroupBy->setCurrentIndex(1);  // EMPLOYEE NAME
    // With pay period W, "biweekly" (B) is left out; with "L" no pay-period clause is written at
    // all, as a later test shows.
    choosePayPeriod(QStringLiteral("W"));
    c()->StartingEmpl->setEditText(QStringLiteral("A100"));
    c()->EndingEmpl->setEditText(QStringLiteral("B200"));
    choosePeriod(at(12, 1, 8, 0), at(12, 13, 17, 20));
    c()->ReportLegend->setText(QStringLiteral("Week 49"));
    pressOK();

    const auto& run = lastRun();
    EXPECT_EQ(run.sql, QStringList({
                           "SELECT T.*, ",
                           " E.\"EMPLOYEE NAME\",",
                           " E.\"DEFAULT DEPARTMENT\", ",
                           " E.\"DEFAULT LOCATION\", ",
                           " E.\"SSN\" ",
                           "   FROM \"TRX\" T ",
                           "     JOIN \"EMPL\" E ON E.\"EMPLOYEE ID\" = T.\"EMPLOYEE ID\"",
                           "WHERE",
                           " IFNULL(T.\"Out Time\", 0) <= :Cutoff",
                           " AND T.\"Pay Period\" = :PayPeriod",
                           " AND T.\"In Time\" >= :Start",
                           " AND T.\"Employee ID\" >= :StartingEmpl",
                           " AND T.\"Employee ID\" <= :EndingEmpl",
                           " AND NOT T.\"Trx Open\"",
                           "ORDER BY",
                           "\"LOCATION\",",
                           "\"DEPARTMENT\",",
                           "\"EMPLOYEE NAME\",",
                           "\"EMPLOYEE ID\",",
                           "\"IN TIME\"",
                       }));
    // Both times are bound as day numbers: the start from second 0 of its minute, the cutoff
    // through second 59.
    EXPECT_EQ(run.params, QVariantMap({{"Cutoff", engine::toDays(at(12, 13, 17, 20, 59))},
                                       {"PayPeriod", QStringLiteral("W")},
                                       {"Start", engine::toDays(at(12, 1, 8, 0, 0))},
                                       {"StartingEmpl", QStringLiteral("A100")},
                                       {"EndingEmpl", QStringLiteral("B200")}}));
    // In the default location and department, ADAMS sorts before BAKER, and BAKER's two rows
    // follow by in time. Department D2 puts CARTER next, and location L2 puts "baker L2" last,
    // though it is in before "baker to cutoff".
    EXPECT_EQ(memosOf(run),
              QStringList({"adams 2nd", "baker 2nd", "baker to cutoff", "carter D2", "baker L2"}));
    EXPECT_EQ(run.groupCaption, QStringLiteral("GROUP: LOC, DEPT, NAME"));
    EXPECT_EQ(run.title, QStringLiteral("Hours Worked"));
    // A report of the current table captions only the cutoff, with a four-digit year and the
    // weekday, plus the pay-period code and its name.
    EXPECT_EQ(run.caption,
              QStringLiteral("Cutoff Date: 12/13/2026 (Sun) 05:20P [Pay Period: W-Weekly]"));
    EXPECT_EQ(run.legend, QStringLiteral("Week 49"));
    EXPECT_TRUE(run.showDeptGroups);
    EXPECT_TRUE(run.showLocGroups);
    EXPECT_FALSE(m_form->isVisible()) << "OK closes the dialog after a report";
    EXPECT_TRUE(m_form->ReportSQL.isEmpty()) << "the SQL lives only while OK runs";
    EXPECT_TRUE(m_form->ReportParams.isEmpty());
}

// Where a row stands against the start and the cutoff minute.
struct BoundaryCase {
    const char* memo;
    QDateTime in, out;
    // Whether the row must be among the report's memos.
    bool selected;
};

TEST_F(PrintSelTest, TheStartCountsFromSecondZeroAndTheCutoffToSecondFiftyNine) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("EMPLOYEE"));
    // Start 12/1 8:00 and cutoff 12/13 17:20: out at 17:20:59 still passes, while in at 7:59:59
    // and out at 17:21:00 each fall outside by one second.
    const BoundaryCase cases[] = {
        {"out at :59 of the cutoff minute", at(12, 13, 8, 0), at(12, 13, 17, 20, 59), true},
        {"out a minute after", at(12, 13, 8, 1), at(12, 13, 17, 21, 0), false},
        {"in at the start minute", at(12, 1, 8, 0, 0), at(12, 1, 9, 0), true},
        {"in a second before", at(12, 1, 7, 59, 59), at(12, 1, 9, 1), false},
    };
    // Every row belongs to E1, so only the times decide which rows pass.
    for (const auto& row : cases) addTrx({row.memo, "E1", row.in, row.out});

    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    choosePeriod(at(12, 1, 8, 0), at(12, 13, 17, 20));
    pressOK();

    const QStringList selected = lastRun().memos;
    for (const auto& row : cases) EXPECT_EQ(selected.contains(row.memo), row.selected) << row.memo;
}

// The true argument puts a row in the history table. "current" is in range but in the current
// table, and "at 12:00:30" is in 30 seconds before the 00:01 start, so only "at 12:01" is read.
TEST_F(PrintSelTest, HistoryStartsAtOneMinutePastMidnightOfTheCutoffsYear) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("EMPLOYEE"));
    addTrx({"at 12:00:30", "E1", at(1, 1, 0, 0, 30), at(1, 1, 8, 0)}, true);
    addTrx({"at 12:01", "E1", at(1, 1, 0, 1), at(1, 1, 8, 0)}, true);
    addTrx({"current", "E1", at(1, 2, 8, 0), at(1, 2, 9, 0)});

    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->CutoffPicker->setDateTime(at(12, 13, 17, 20));
    c()->History->click();
    // Clicking History moves the start to 00:01 on January 1 of the cutoff's year, here 2026.
    EXPECT_EQ(c()->StartingPicker->dateTime(), at(1, 1, 0, 1));
    pressOK();

    const auto& run = lastRun();
    EXPECT_EQ(run.memos, QStringList({"at 12:01"}));
    EXPECT_TRUE(run.sql.contains(QStringLiteral("   FROM \"TRXHIST\" T ")));
    EXPECT_FALSE(run.sql.join(' ').contains(QStringLiteral("Trx Open")))
        << "the history has no open flag";
    // The history caption shows a range with two-digit years. Without a chosen pay period it reads
    // L-All.
    EXPECT_EQ(run.caption,
              QStringLiteral("01/01/26 (Thu) 12:01A - 12/13/26 (Sun) 05:20P [Pay Period: L-All]"));
}

// A start of day zero is captioned as "Earliest" in place of a date.
TEST_F(PrintSelTest, AHistoryCaptionWithoutAStartReadsEarliest) {
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->History->click();
    c()->StartingPicker->setDateTime(engine::fromDays(0));
    c()->CutoffPicker->setDateTime(at(12, 13, 0, 5));
    pressOK();
    EXPECT_EQ(lastRun().caption,
              QStringLiteral("Earliest - 12/13/26 (Sun) 12:05A [Pay Period: L-All]"));
}

// A range as typed, and the rows that it takes.
struct RangeCase {
    const char* name;
    const char* startingEmpl;
    const char* endingEmpl;
    const char* startingLoc;
    const char* endingDept;
    // The expected memos, in employee-ID order, since the grouping sorts by ID alone.
    QStringList selected;
};

class PrintSelRangeTest : public PrintSelTest, public ::testing::WithParamInterface<RangeCase> {};

// The IDs hold a single quote and a double quote, so a selection only works if each typed end is
// bound as a parameter rather than written into the SQL text. Under plain character order, A1 < B2
// < C3 < O'NEIL < Q"R.
TEST_P(PrintSelRangeTest, RangesLimitOnlyByTheirNonEmptyEndsAndAreAlwaysValues) {
    for (const char* id : {"A1", "B2", "C3", "O'NEIL", "Q\"R"})
        addEmployee(QString::fromLatin1(id), QStringLiteral("NAME"));
    addTrx({"A1", "A1", at(12, 2, 8, 0), at(12, 2, 9, 0), {{"Location", QStringLiteral("MAIN")}}});
    addTrx({"B2", "B2", at(12, 2, 8, 0), at(12, 2, 9, 0)});
    addTrx(
        {"C3", "C3", at(12, 2, 8, 0), at(12, 2, 9, 0), {{"Department", QStringLiteral("ZONE")}}});
    addTrx({"O'NEIL", "O'NEIL", at(12, 2, 8, 0), at(12, 2, 9, 0)});
    addTrx({"Q\"R", "Q\"R", at(12, 2, 8, 0), at(12, 2, 9, 0)});

    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->GroupBy->setCurrentIndex(3);  // EMPLOYEE ID (NO DEPT/LOC): by ID alone
    choosePeriod(at(12, 1, 0, 0), at(12, 31, 0, 0));
    c()->StartingEmpl->setEditText(QString::fromLatin1(GetParam().startingEmpl));
    c()->EndingEmpl->setEditText(QString::fromLatin1(GetParam().endingEmpl));
    c()->StartingLoc->setEditText(QString::fromLatin1(GetParam().startingLoc));
    // Only C3 has department ZONE, which sorts above "DEPARTMENT". The ending department therefore
    // drops C3 alone.
    c()->EndingDept->setEditText(QString::fromLatin1(GetParam().endingDept));
    c()->OKButton->click();  // Enter on the default button: no panel is left
    EXPECT_EQ(lastRun().memos, GetParam().selected);
}

// A blank end adds no limit, so "StartOnly" at B2 takes B2 and everything above it, and "EndOnly"
// at B2 takes A1 and B2.
const RangeCase kRanges[] = {
    {"Blank", "", "", "", "", {"A1", "B2", "C3", "O'NEIL", "Q\"R"}},
    {"StartOnly", "B2", "", "", "", {"B2", "C3", "O'NEIL", "Q\"R"}},
    {"EndOnly", "", "B2", "", "", {"A1", "B2"}},
    {"Both", "B2", "C3", "", "", {"B2", "C3"}},
    {"SingleQuote", "O'NEIL", "O'NEIL", "", "", {"O'NEIL"}},
    {"DoubleQuote", "Q\"R", "", "", "", {"Q\"R"}},
    // Compared as text, not as a pattern: "A1" sorts after "A%".
    {"Percent", "", "A%", "", "", {}},
    // Values that name columns stay values: "LOCATION" is above "L1", below "MAIN".
    {"ColumnNameAsLocation", "", "", "LOCATION", "", {"A1"}},
    {"ColumnNameAsDepartment", "", "", "", "DEPARTMENT", {"A1", "B2", "O'NEIL", "Q\"R"}},
};

// Each case's name becomes the test's name, so the names must be unique and usable as test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Ranges, PrintSelRangeTest, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Code L takes both rows and writes no "Pay Period" condition. W and B each take their own row,
// and M matches neither.
TEST_F(PrintSelTest, PayPeriodAllTakesEveryPayPeriodAndACodeOnlyItsOwn) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("EMPLOYEE"));
    addTrx({"weekly", "E1", at(12, 2, 8, 0), at(12, 2, 9, 0)});
    addTrx({"biweekly",
            "E1",
            at(12, 3, 8, 0),
            at(12, 3, 9, 0),
            {{"Pay Period", QStringLiteral("B")}}});
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    choosePeriod(at(12, 1, 0, 0), at(12, 31, 0, 0));
    const std::pair<const char*, QStringList> cases[] = {
        {"L", {"weekly", "biweekly"}}, {"W", {"weekly"}}, {"B", {"biweekly"}}, {"M", {}}};
    for (const auto& [code, selected] : cases) {
        choosePayPeriod(QString::fromLatin1(code));
        // The OK handler runs once per code on the same form. Only the pay period changes between
        // runs.
        m_form->OKButtonClick();
        EXPECT_EQ(lastRun().memos, selected) << code;
        EXPECT_EQ(lastRun().sql.join(' ').contains(QStringLiteral("Pay Period")),
                  QLatin1String(code) != "L");
    }
}

// The clocked-in report reads open rows of the current table, "clocked in" and "edited open". The
// closed row and the archived history row stay out, even with History checked.
TEST_F(PrintSelTest, ClockedInReadsTheOpenRowsOfTheCurrentTableWhateverHistorySays) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("TWO"));
    addEmployee(QStringLiteral("E3"), QStringLiteral("THREE"));
    addTrx({"clocked in", "E1", at(12, 13, 8, 0), std::nullopt});
    // The time editing leaves a row without an out time open.
    addTrx({"edited open", "E2", at(12, 13, 9, 0), std::nullopt, {{"Out Time", QVariant()}}});
    addTrx({"closed", "E3", at(12, 13, 8, 0), at(12, 13, 9, 0)});
    addTrx({"archived", "E3", at(12, 12, 8, 0), at(12, 12, 9, 0)}, true);

    openDialog();
    chooseType(TPrintSelForm::EmployeesClockedIn);
    // Choosing this type checks the current period and disables History. Reactivating the form
    // re-enables it, so the test can check History before OK.
    EXPECT_TRUE(c()->CurrentPeriod->isChecked());
    EXPECT_FALSE(c()->History->isEnabled());
    m_form->FormActivate();  // coming back to the dialog enables History again
    c()->CutoffPicker->setDateTime(at(12, 13, 17, 0));
    c()->History->click();
    ASSERT_TRUE(c()->History->isChecked());
    pressOK();

    const auto& run = lastRun();
    EXPECT_EQ(run.memos, QStringList({"clocked in", "edited open"}));
    EXPECT_TRUE(run.sql.contains(QStringLiteral("   FROM \"TRX\" T ")));
    EXPECT_TRUE(run.sql.contains(QStringLiteral(" AND T.\"Trx Open\"")));
    EXPECT_EQ(run.title, QStringLiteral("Employees Currently Clocked In"));
    // The caption is the cutoff form used for the current table, not the history range form.
    EXPECT_TRUE(run.caption.startsWith(QStringLiteral("Cutoff Date: 12/13/2026")));
}

// The two SMITHs alternate in in-time order (S2 at 8:00, then S1 at 10:00, each day). The expected
// list keeps S1's rows before S2's, so after the name, ties are broken by employee ID before in
// time.
TEST_F(PrintSelTest, TwoEmployeesOfOneNameNeverInterleave) {
    addEmployee(QStringLiteral("S2"), QStringLiteral("SMITH"));
    addEmployee(QStringLiteral("S1"), QStringLiteral("SMITH"));
    addTrx({"S2 first", "S2", at(12, 2, 8, 0), at(12, 2, 9, 0)});
    addTrx({"S1 first", "S1", at(12, 2, 10, 0), at(12, 2, 11, 0)});
    addTrx({"S2 second", "S2", at(12, 3, 8, 0), at(12, 3, 9, 0)});
    addTrx({"S1 second", "S1", at(12, 3, 10, 0), at(12, 3, 11, 0)});
    // Every report type that offers an employee-name grouping must keep this order.
    for (int type : {TPrintSelForm::TimeSheets, TPrintSelForm::HoursWorked,
                     TPrintSelForm::HoursWorkedSummary, TPrintSelForm::WorkClassSummary}) {
        openDialog();
        chooseType(type);
        choosePeriod(at(12, 1, 0, 0), at(12, 31, 0, 0));
        c()->GroupBy->setCurrentIndex(1);  // EMPLOYEE NAME
        m_form->OKButtonClick();
        EXPECT_EQ(lastRun().memos, QStringList({"S1 first", "S1 second", "S2 first", "S2 second"}))
            << type;
        // The caption ends with NAME whatever comes before it, which depends on the type and the
        // lists.
        EXPECT_TRUE(lastRun().groupCaption.endsWith(QStringLiteral("NAME"))) << type;
    }
}

// "plain" carries no flag and is left out. Each other row carries one exception: in-time override,
// record edited, an out time zone of 4, or location override. They come back in in-time order.
TEST_F(PrintSelTest, TheExceptionsReportTakesOverriddenEditedAndZoneChangedRows) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addTrx({"plain", "E1", at(12, 2, 8, 0), at(12, 2, 9, 0)});
    addTrx({"in override", "E1", at(12, 3, 8, 0), at(12, 3, 9, 0), {{"In Time Override", true}}});
    addTrx({"edited", "E1", at(12, 4, 8, 0), at(12, 4, 9, 0), {{"Record Edited", true}}});
    addTrx({"zones", "E1", at(12, 5, 8, 0), at(12, 5, 9, 0), {{"Out TimeZone", 4}}});
    addTrx({"location", "E1", at(12, 6, 8, 0), at(12, 6, 9, 0), {{"Location Override", true}}});
    openDialog();
    chooseType(TPrintSelForm::ExceptionsReport);
    choosePeriod(at(12, 1, 0, 0), at(12, 31, 0, 0));
    pressOK();
    EXPECT_EQ(lastRun().memos, QStringList({"in override", "edited", "zones", "location"}));
    EXPECT_EQ(lastRun().title, QStringLiteral("Exceptions Report"));
}

// The sort and group caption of a type and grouping, with the lists in use.
struct OrderCase {
    const char* name;
    // Written to settings UD and UL. When a list is off, the sort drops its column and its group
    // band is not shown.
    bool departments, locations;
    int type;
    // Index into GroupBy. What an index means depends on the type: for hours worked, 3 drops
    // department and location, and for work class, 2 does.
    int groupIndex;
    QStringList orderBy;  // the lines after "ORDER BY"
    const char* groupCaption;
    bool showDeptGroups, showLocGroups;
};

class PrintSelOrderTest : public PrintSelTest, public ::testing::WithParamInterface<OrderCase> {};

// The closed row is marked edited and the other row is open. The clocked-in type takes only the
// open row, and every other type, the exceptions report included, takes only the edited one, so
// each run selects exactly one row.
TEST_P(PrintSelOrderTest, SortColumnsGroupCaptionAndGroupBands) {
    const OrderCase& p = GetParam();
    setSettings({{"UD", p.departments ? "1" : "0"}, {"UL", p.locations ? "1" : "0"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addTrx({"row", "E1", at(12, 2, 8, 0), at(12, 2, 9, 0), {{"Record Edited", true}}});
    addTrx({"open", "E1", at(12, 3, 8, 0), std::nullopt});
    openDialog();
    chooseType(p.type);
    c()->GroupBy->setCurrentIndex(p.groupIndex);
    choosePeriod(at(12, 1, 0, 0), at(12, 31, 0, 0));
    pressOK();
    const auto& run = lastRun();
    // indexOf gives -1 when the clause is missing. The ASSERT stops the test there, before mid(0)
    // would compare the whole SQL.
    const int orderBy = int(run.sql.indexOf(QStringLiteral("ORDER BY")));
    ASSERT_GE(orderBy, 0);
    EXPECT_EQ(run.sql.mid(orderBy + 1), p.orderBy);
    EXPECT_EQ(run.groupCaption, QString::fromLatin1(p.groupCaption));
    EXPECT_EQ(run.showDeptGroups, p.showDeptGroups);
    EXPECT_EQ(run.showLocGroups, p.showLocGroups);
    EXPECT_EQ(run.memos.size(), 1) << "the query ran";
}

// clang-format off
const OrderCase kOrders[] = {
    {"HoursWorkedByName", true, true, 1, 1,
     {"\"LOCATION\",", "\"DEPARTMENT\",", "\"EMPLOYEE NAME\",", "\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: LOC, DEPT, NAME", true, true},
    {"HoursWorkedNoDeptLoc", true, true, 1, 3,
     {"\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: EMPL ID", false, false},
    {"HoursWorkedByMemo", true, false, 1, 2,
     {"\"DEPARTMENT\",", "\"MEMO\",", "\"IN TIME\""},
     "GROUP: DEPT, MEMO", true, false},
    {"WorkClassNoDeptLoc", true, true, 3, 2,
     {"\"WORK CLASS\",", "\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: WCL, EMPL ID", false, false},
    {"WorkClassNeitherList", false, false, 3, 1,
     {"\"WORK CLASS\",", "\"EMPLOYEE NAME\",", "\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: WCL, NAME", false, false},
    {"SummaryByID", false, true, 2, 0,
     {"\"LOCATION\",", "\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: LOC, EMPL ID", false, true},
    {"TimeSheetDepartmentsOnly", true, false, 0, 0,
     {"\"DEFAULT DEPARTMENT\",", "\"EMPLOYEE ID\",", "\"IN TIME\",", "DEPARTMENT"},
     "GROUP: HOME DEPT, EMPL ID", true, false},
    {"TimeSheetBothByName", true, true, 0, 1,
     {"\"DEFAULT LOCATION\",", "\"DEFAULT DEPARTMENT\",", "\"EMPLOYEE NAME\",", "\"EMPLOYEE ID\",",
      "\"IN TIME\",", "LOCATION, DEPARTMENT"},
     "GROUP: HOME LOC, HOME DEPT, NAME", true, true},
    {"TimeSheetNeitherList", false, false, 0, 0,
     {"\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: EMPL ID", false, false},
    {"ClockedInLocationsOnly", false, true, 4, 1,
     {"\"LOCATION\",", "\"EMPLOYEE NAME\",", "\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: LOC, NAME", false, true},
    {"ExceptionsNeitherList", false, false, 5, 0,
     {"\"EMPLOYEE ID\",", "\"IN TIME\""},
     "GROUP: EMPL ID", false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Orders, PrintSelOrderTest, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// Export runs the same selection sorted by employee ID alone. It increments the form's export
// count, sets no report title, and still closes the dialog.
TEST_F(PrintSelTest, TheExportSortsByEmployeeAndRunsInPlaceOfAReport) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addTrx({"row", "E1", at(12, 2, 8, 0), at(12, 2, 9, 0)});
    openDialog();
    chooseType(TPrintSelForm::Export);
    choosePeriod(at(12, 1, 0, 0), at(12, 31, 0, 0));
    pressOK();
    EXPECT_EQ(m_form->Exports, 1);
    EXPECT_EQ(lastRun().sql.last(), QStringLiteral("ORDER BY \"EMPLOYEE ID\""));
    EXPECT_EQ(lastRun().title, QString());
    EXPECT_FALSE(m_form->isVisible());
}

// The selection criteria are driven directly, without the dialog, comparing which column the
// cutoff bounds.
TEST_F(PrintSelTest, TheArchiveCriteriaBoundTheInTimeAndTakeClosedRowsOnly) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addTrx({"overnight", "E1", at(12, 13, 23, 50), at(12, 14, 7, 10)});
    addTrx({"inside", "E1", at(12, 13, 8, 0), at(12, 13, 9, 0)});
    addTrx({"open", "E1", at(12, 13, 22, 0), std::nullopt});

    TSelectionCriteria criteria;
    criteria.Start = at(12, 1, 0, 0);
    // Cutoff 12/13 23:59: "overnight" is in at 23:50 but out at 7:10 the next day, so it passes
    // when the in time is bounded and fails when the out time is.
    criteria.Cutoff = at(12, 13, 23, 59);
    criteria.PayPeriodCode = QStringLiteral("L");
    auto select = [&](TCutoffColumn cutoff) {
        // The criteria are appended after the WHERE line, so the caller supplies the SELECT and
        // the WHERE and adds the ORDER BY afterwards.
        QStringList sql{QStringLiteral("SELECT T.* FROM \"TRX\" T"), QStringLiteral("WHERE")};
        QVariantMap params;
        // Closed leaves out the open row in both calls.
        AddSelectionCriteria(sql, params, criteria, cutoff, TOpenClosed::Closed);
        sql << QStringLiteral("ORDER BY \"IN TIME\"");
        engine::Query query(DM->DB);
        // The lines and the bound values are copied into the query together before it is opened.
        CopySqlTo(query, sql, params);
        query.open();
        QStringList memos;
        for (query.first(); !query.eof(); query.next())
            memos << query.fieldByName(QStringLiteral("Memo")).asString();
        return memos;
    };
    // The results are in in-time order: "inside" at 8:00 comes before "overnight" at 23:50.
    EXPECT_EQ(select(TCutoffColumn::InTime), QStringList({"inside", "overnight"}));
    EXPECT_EQ(select(TCutoffColumn::OutTime), QStringList({"inside"}));
}
