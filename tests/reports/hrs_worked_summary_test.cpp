// The Hours Worked Summary run from the report selection to its preview, the pages read
// back from the PDF: heading rows, repeated group headers, per-department lines, totals
// that agree with the Hours Worked report, and the empty selection.

#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>

#include "hrs_worked_fixture.h"
#include "platform/engine/day_count.h"
#include "reports/HrsWorkedSummaryReportUnit.h"
#include "reports/TimeSheetUnit.h"
#include "reports/TrxListBands.h"
#include "reports/WorkClassSummaryReportUnit.h"

namespace {

// Collapses each run of spaces that the PDF text layout puts between columns into one and trims
// the ends, so a printed row compares as "E1 ALICE ADAMS 111-22-3333 7.50".
QStringList squeezedLines(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) out << line.simplified();
    return out;
}

// The lines of interest in order: group headers, headings, employee lines and totals.
QStringList outline(const QStringList& lines) {
    // Keeps a line when it starts with "L" (location headers and "Location Total"), "Department"
    // (headers and department totals) or "E" (employee lines, and also the "Employee ID" heading),
    // or when it holds "Total" or "PAGE:". The title and every other line are dropped, and the
    // order is kept.
    QStringList out;
    for (const QString& line : squeezedLines(lines))
        if (line.startsWith(QLatin1String("L")) || line.startsWith(QLatin1String("Department")) ||
            line.startsWith(QLatin1String("Employee ID")) || line.startsWith(QLatin1String("E")) ||
            line.contains(QLatin1String("Total")) || line.contains(QLatin1String("PAGE:")))
            out << line;
    return out;
}

}  // namespace

// Adds the summary report to the Hours Worked fixture; m_summary owns it and the global
// HrsWorkedSummaryReport points at it for the length of each test.
class HrsWorkedSummaryTest : public HrsWorkedTest {
protected:
    void SetUp() override {
        HrsWorkedTest::SetUp();
        m_summary = std::make_unique<THrsWorkedSummaryReport>();
        HrsWorkedSummaryReport = m_summary.get();
    }
    void TearDown() override {
        // The summary goes before the base fixture's tear-down, the reverse of the order SetUp
        // made them in.
        m_summary.reset();
        HrsWorkedTest::TearDown();
    }
    void openSummary() {
        // Opens the selection as for the Hours Worked report, switches its type to the summary,
        // then moves focus to the group-by box with a Tab reason, as a user leaving the
        // report-type box would.
        openHoursWorked();
        sel()->ReportType->setCurrentIndex(TPrintSelForm::HoursWorkedSummary);
        sel()->GroupBy->setFocus(Qt::TabFocusReason);
    }
    // The usual lists: two locations, two departments, employees with their numbers.
    static void addLists() {
        // SSN is passed as an extra employee field so each employee line has a value in the
        // summary's SSN column.
        addLocation(QStringLiteral("L1"), QStringLiteral("MAIN OFFICE"));
        addLocation(QStringLiteral("L2"), QStringLiteral("BRANCH"));
        addDept(QStringLiteral("D1"), QStringLiteral("SHIPPING"));
        addDept(QStringLiteral("D2"), QStringLiteral("RECEIVING"));
        addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"),
                    {{QStringLiteral("SSN"), QStringLiteral("111-22-3333")}});
        addEmployee(QStringLiteral("E2"), QStringLiteral("BOB BROWN"),
                    {{QStringLiteral("SSN"), QStringLiteral("444-55-6666")}});
    }
    std::unique_ptr<THrsWorkedSummaryReport> m_summary;
};

TEST_F(HrsWorkedSummaryTest, GroupsHeadingsAndAnEmployeeUnderEachOfItsDepartments) {
    addLists();
    // Lines go in out of time, location and department order, so the outline also checks the
    // report's own grouping. L1/D1: E1 has 4.00 plus 3.50, 7.50, and E2 13:00-14:15, 1.25, so
    // 8.75; L1/D2: E1 1.00; L1 makes 9.75; L2/D1: E2 8:00-10:00, 2.00; report 11.75.
    addLine("b-late", "E2", at(3, 3, 8, 0), at(3, 3, 10, 0), "L2", "D1");
    addLine("a-d2", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), "L1", "D2");
    addLine("a-d1-second", "E1", at(3, 3, 8, 0), at(3, 3, 11, 30), "L1", "D1");
    addLine("a-d1-first", "E1", at(3, 2, 8, 0), at(3, 2, 12, 0), "L1", "D1");
    addLine("b-d1", "E2", at(3, 2, 13, 0), at(3, 2, 14, 15), "L1", "D1");

    openSummary();
    const QStringList pages = runToPreview();
    ASSERT_EQ(pages.size(), 2) << "each location starts a page";
    EXPECT_TRUE(allLines(pages).join('\n').contains(QLatin1String("Hours Worked Summary")));
    const QStringList expected{
        "PAGE: 1",
        "L1 - MAIN OFFICE",
        "Department: D1 - SHIPPING",
        "Employee ID Name SSN Hours",
        "E1 ALICE ADAMS 111-22-3333 7.50",
        "E2 BOB BROWN 444-55-6666 1.25",
        "Department Total 8.75",
        "Department: D2 - RECEIVING",
        "Employee ID Name SSN Hours",
        "E1 ALICE ADAMS 111-22-3333 1.00",
        "Department Total 1.00",
        "Location Total 9.75",
        "PAGE: 2",
        "L2 - BRANCH",
        "Department: D1 - SHIPPING",
        "Employee ID Name SSN Hours",
        "E2 BOB BROWN 444-55-6666 2.00",
        "Department Total 2.00",
        "Location Total 2.00",
        "Report Total 11.75",
    };
    QStringList got = outline(allLines(pages));
    // The page header line carries the date and title before "PAGE:", so each such line is cut
    // down to "PAGE: n" before the comparison.
    for (QString& line : got)
        if (line.contains(QLatin1String("PAGE:"))) line = line.mid(line.indexOf("PAGE:"));
    EXPECT_EQ(got, expected);
    // The names given to addLine are never printed, so no "b-..." text means no transaction detail
    // lines are listed.
    EXPECT_TRUE(allLines(pages).filter(QStringLiteral("b-")).isEmpty()) << "no detail lines";
}

// The run holds its employee lines, not the transactions behind them: a big selection
// costs the summary no more memory than its lines.
TEST_F(HrsWorkedSummaryTest, TheRunKeepsOneRowPerEmployeeLineNotItsTransactions) {
    setSettings({{"RS", "5"}});
    addLists();
    // Five days of three lines make fifteen transactions but only three employee-and-department
    // keys: E1 in D1, E2 in D1 and E1 in D2.
    for (int day = 2; day <= 6; ++day) {
        addLine("a", "E1", at(3, day, 8, 5), at(3, day, 17, 3), "L1", "D1");
        addLine("b", "E2", at(3, day, 7, 52), at(3, day, 12, 8), "L1", "D1");
        addLine("c", "E1", at(3, day, 13, 7), at(3, day, 14, 0), "L1", "D2");
    }
    openSummary();
    tick(sel()->RoundingCheckbox, true);
    int rowsWhileShown = -1;
    // The row count is read inside the preview handler, while the report is still shown, which is
    // when the run holds its rows.
    m_responder.expectReportPrompt(ui::ReportDestination::Preview).expectReportPreview({}, [&] {
        rowsWhileShown = m_summary->Report.rowCount();
    });
    // Focus comes first, as a mouse press on the button gives it, and the click then starts the
    // run.
    sel()->OKButton->setFocus(Qt::MouseFocusReason);
    sel()->OKButton->click();
    m_responder.verifyAndClear();
    EXPECT_EQ(rowsWhileShown, 3) << "E1 and E2 in D1, E1 in D2";
}

TEST_F(HrsWorkedSummaryTest, ASecondPageRepeatsTheGroupHeadersAndTheHeadingRow) {
    addLists();
    for (int i = 1; i <= 70; ++i) {
        // Zero padding to three digits, X001 to X070, makes text order and number order agree.
        const QString id = QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'));
        addEmployee(id, QStringLiteral("WORKER ") + id);
        // Each worker gets one hour and no location or department; the checks below expect every
        // line under L1 and D1.
        addLine("line", id.toLatin1().constData(), at(3, 2, 8, 0), at(3, 2, 9, 0));
    }
    openSummary();
    const QStringList pages = runToPreview();
    // Seventy employee lines overflow one page, and exactly two pages are expected.
    ASSERT_EQ(pages.size(), 2);
    const QStringList second = squeezedLines(reporttest::pageLines(pages[1]));
    const int location = second.indexOf(QStringLiteral("L1 - MAIN OFFICE"));
    const int department = second.indexOf(QStringLiteral("Department: D1 - SHIPPING"));
    const int heading = second.indexOf(QStringLiteral("Employee ID Name SSN Hours"));
    // The repeated headers must sit on consecutive lines, location, department and heading row,
    // with an employee line straight after.
    ASSERT_GE(location, 0);
    EXPECT_EQ(department, location + 1);
    EXPECT_EQ(heading, department + 1);
    EXPECT_TRUE(second[heading + 1].startsWith(QLatin1String("X")))
        << second[heading + 1].toStdString();
    // One heading row per page, two in all, and a single report total for the seventy one-hour
    // lines.
    EXPECT_EQ(
        squeezedLines(allLines(pages)).filter(QStringLiteral("Employee ID Name SSN Hours")).size(),
        2);
    EXPECT_EQ(squeezedLines(allLines(pages)).filter(QStringLiteral("Report Total 70.00")).size(),
              1);
}

TEST_F(HrsWorkedSummaryTest, WithoutGroupsOneListAndItsHoursAgreeWithTheOtherHoursReports) {
    setSettings({{"RS", "5"}});
    addLists();
    // Unrounded, E1 has 8:05-17:03 (8:58) and 7:52-12:08 (4:16), 13:14 or 13.23, and E2 1.00, for
    // 14.23. With rounding the expected figures are 13.25 and 14.25.
    addLine("a", "E1", at(3, 2, 8, 5), at(3, 2, 17, 3), "L2", "D2");
    addLine("b", "E1", at(3, 3, 7, 52), at(3, 3, 12, 8), "L1", "D1");
    addLine("c", "E2", at(3, 3, 13, 0), at(3, 3, 14, 0), "L1", "D1");
    struct Case {
        bool rounding;
        const char* e1;
        const char* e2;
        const char* total;
    };
    const Case cases[] = {{true, "13.25", "1.00", "14.25"}, {false, "13.23", "1.00", "14.23"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        openSummary();
        // This grouping ignores locations and departments, so one employee list comes out under a
        // single heading with no group totals.
        chooseGroupBy(QStringLiteral("EMPLOYEE ID (NO DEPT/LOC)"));
        tick(sel()->RoundingCheckbox, c.rounding);
        const QStringList summary = outline(allLines(runToPreview()));
        QStringList expected{"Employee ID Name SSN Hours",
                             QStringLiteral("E1 ALICE ADAMS 111-22-3333 ") + c.e1,
                             QStringLiteral("E2 BOB BROWN 444-55-6666 ") + c.e2,
                             QStringLiteral("Report Total ") + c.total};
        // The first outline line is the page header holding "PAGE:", so the comparison starts
        // after it.
        EXPECT_EQ(summary.mid(1), expected);

        // The detailed Hours Worked report on the same selection must show the same employee
        // totals and report total.
        openHoursWorked();
        chooseGroupBy(QStringLiteral("EMPLOYEE ID (NO DEPT/LOC)"));
        tick(sel()->RoundingCheckbox, c.rounding);
        const QStringList detail = squeezedLines(allLines(runToPreview()));
        EXPECT_TRUE(detail.contains(QStringLiteral("Employee (E1) Total ") + c.e1));
        EXPECT_TRUE(detail.contains(QStringLiteral("Employee (E2) Total ") + c.e2));
        EXPECT_TRUE(detail.contains(QStringLiteral("Report Total ") + c.total));

        // The time sheet form lives only for this pass of the loop; the global pointer is set to
        // it for the run and cleared right after, so nothing reaches it once it is gone.
        TTimeSheetForm sheet;
        TimeSheetForm = &sheet;
        openHoursWorked();
        sel()->ReportType->setCurrentIndex(TPrintSelForm::TimeSheets);
        sel()->GroupBy->setFocus(Qt::TabFocusReason);
        tick(sel()->RoundingCheckbox, c.rounding);
        const QStringList sheets = squeezedLines(allLines(runToPreview()));
        TimeSheetForm = nullptr;
        EXPECT_TRUE(sheets.contains(QStringLiteral("Total for All Time Sheets ") + c.total))
            << sheets.join('\n').toStdString();

        // The Work Class Summary form follows the same pattern and must reach the same report
        // total.
        TWorkClassSummaryReportForm byWorkClass;
        WorkClassSummaryReportForm = &byWorkClass;
        openHoursWorked();
        sel()->ReportType->setCurrentIndex(TPrintSelForm::WorkClassSummary);
        sel()->GroupBy->setFocus(Qt::TabFocusReason);
        chooseGroupBy(QStringLiteral("EMPLOYEE ID (NO DEPT/LOC)"));
        tick(sel()->RoundingCheckbox, c.rounding);
        const QStringList classes = squeezedLines(allLines(runToPreview()));
        WorkClassSummaryReportForm = nullptr;
        EXPECT_TRUE(classes.contains(QStringLiteral("Report Total ") + c.total))
            << classes.join('\n').toStdString();
    }
}

TEST_F(HrsWorkedSummaryTest, AnEmptySelectionShowsTheMessageThenHeadersAndAZeroTotal) {
    openSummary();
    // With no rows, the no-records message must come up once and the report must still be shown,
    // with its title and a total of 0.00.
    m_responder.expectMessage(trxlist::kNoRecordsMessage, 1);
    const QStringList lines = squeezedLines(allLines(runToPreview()));
    EXPECT_TRUE(lines.contains(QStringLiteral("Report Total 0.00")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.join('\n').contains(QLatin1String("Hours Worked Summary")));
}

TEST_F(HrsWorkedSummaryTest, DepartmentAndLocationTotalsAgreeWithTheDetailedReports) {
    setSettings({{"RS", "5"}});
    addLists();
    addLine("a", "E1", at(3, 2, 8, 5), at(3, 2, 17, 3), "L1", "D1");
    addLine("b", "E2", at(3, 3, 7, 52), at(3, 3, 12, 8), "L1", "D1",
            {{QStringLiteral("Work Class"), QStringLiteral("PK")}});
    addLine("c", "E1", at(3, 3, 13, 7), at(3, 3, 14, 0), "L1", "D2");
    // Line d crosses midnight, 22:53 to 1:01 the next day, and line b carries a work class, so the
    // totals must agree across days and work classes.
    addLine("d", "E2", at(3, 4, 22, 53), at(3, 5, 1, 1), "L2", "D1");
    // The department and location totals in print order, with the report total last.
    auto totals = [](const QStringList& lines) {
        QStringList out;
        for (const QString& line : squeezedLines(lines))
            if ((line.startsWith(QLatin1String("Department")) ||
                 line.startsWith(QLatin1String("Location")) ||
                 line.startsWith(QLatin1String("Report"))) &&
                line.contains(QLatin1String("Total")))
                out << line.section(' ', 0, 0) + ' ' + line.section(' ', -1);
        return out;
    };
    for (const bool rounding : {true, false}) {
        SCOPED_TRACE(rounding ? "rounded" : "stored");
        openSummary();
        tick(sel()->RoundingCheckbox, rounding);
        const QStringList summary = totals(allLines(runToPreview()));
        // Six totals: D1 and D2 under L1 plus L1's total, D1 under L2 plus L2's total, then the
        // report total.
        ASSERT_EQ(summary.size(), 6) << summary.join('\n').toStdString();

        openHoursWorked();
        tick(sel()->RoundingCheckbox, rounding);
        // The detailed report with its default grouping must print the same six totals in the same
        // order.
        EXPECT_EQ(totals(allLines(runToPreview())), summary);

        TWorkClassSummaryReportForm byWorkClass;
        WorkClassSummaryReportForm = &byWorkClass;
        openHoursWorked();
        // The Work Class Summary must agree as well, even though line b sits in a work class of
        // its own.
        sel()->ReportType->setCurrentIndex(TPrintSelForm::WorkClassSummary);
        sel()->GroupBy->setFocus(Qt::TabFocusReason);
        tick(sel()->RoundingCheckbox, rounding);
        EXPECT_EQ(totals(allLines(runToPreview())), summary);
        WorkClassSummaryReportForm = nullptr;
    }
}

// The summary reads its transactions in whatever order the file holds them and puts
// the employee lines in the report's order itself: one employee's rows scattered
// through the table, across departments and locations, IDs whose text order is not
// their number order (E10 before E9, E1 before E10) and two employees of one name
// still give the lines, hours and totals of the detailed report, read straight from
// the files or from a private copy.
TEST_F(HrsWorkedSummaryTest, RowsScatteredThroughTheTableAddUpAsTheDetailedReportGroupsThem) {
    setSettings({{"RS", "5"}});
    addLists();
    // E9 shares the name ALICE ADAMS with E1, so grouping by name must still keep the two apart.
    addEmployee(QStringLiteral("E9"), QStringLiteral("ALICE ADAMS"));
    addEmployee(QStringLiteral("E10"), QStringLiteral("CARL COOK"));
    // Employees are added out of ID order, and as text E10 sorts before E9.
    const char* const employees[] = {"E10", "E2", "E9", "E1"};
    const char* const locations[] = {"L2", "L1"};
    const char* const departments[] = {"D1", "D2", "D1"};
    int n = 0;
    // Days 20 down to 2 in steps of three are seven days; times four employees that makes 28
    // lines, with n from 0 to 27.
    for (int day = 20; day >= 2; day -= 3)  // the days backwards, as after an import
        for (const char* employee : employees) {
            // Start minutes are 7n mod 50 and the end hour is 12 + n mod 5, so the lengths vary.
            // The location index is (n + n/4) mod 2 and the department is n mod 3. For n = 5 that
            // is E2 on day 17, 8:35 to 12:38, in L2 and D1.
            const int minutes = 7 * n % 50;
            addLine("x", employee, at(3, day, 8, minutes), at(3, day, 12 + n % 5, 3 + minutes),
                    locations[(n + n / 4) % 2], departments[n % 3]);
            ++n;
        }
    // The employee lines (ID and hours) and the group totals, in print order.
    auto summaryLines = [](const QStringList& lines) {
        QStringList out;
        for (const QString& line : squeezedLines(lines))
            if (QRegularExpression(QStringLiteral("^E\\d+ ")).match(line).hasMatch())
                out << line.section(' ', 0, 0) + ' ' + line.section(' ', -1);
            else if (line.contains(QLatin1String("Total")))
                out << line.section(' ', 0, 0) + ' ' + line.section(' ', -1);
        return out;
    };
    // The detailed report gives each employee total as "Employee (ID) Total hours"; the two
    // captures make the same "ID hours" pair as the summary. Date totals are skipped because the
    // summary has none.
    auto detailLines = [](const QStringList& lines) {
        QStringList out;
        static const QRegularExpression employee(QStringLiteral("^Employee \\((E\\d+)\\) Total (\\S+)$"));
        for (const QString& line : squeezedLines(lines))
            if (const auto m = employee.match(line); m.hasMatch())
                out << m.captured(1) + ' ' + m.captured(2);
            else if (line.contains(QLatin1String("Total")) && !line.startsWith(QLatin1String("Date")))
                out << line.section(' ', 0, 0) + ' ' + line.section(' ', -1);
        return out;
    };
    struct Case {
        const char* groupBy;
        int directReadLimit;  // 0: every read on a private copy
    };
    // Two cases read straight from the files and three on a private copy, across ID and name
    // grouping, with and without departments and locations.
    for (const Case& c : {Case{"EMPLOYEE ID", 20}, Case{"EMPLOYEE ID", 0}, Case{"EMPLOYEE NAME", 0},
                          Case{"EMPLOYEE NAME (NO DEPT/LOC)", 0}, Case{"EMPLOYEE ID (NO DEPT/LOC)", 20}}) {
        SCOPED_TRACE(std::string(c.groupBy) + (c.directReadLimit ? " direct" : " on a copy"));
        DM->DB.setDirectReadLimit(c.directReadLimit);
        openSummary();
        chooseGroupBy(QString::fromLatin1(c.groupBy));
        tick(sel()->RoundingCheckbox, true);
        const QStringList summary = summaryLines(allLines(runToPreview()));

        openHoursWorked();
        chooseGroupBy(QString::fromLatin1(c.groupBy));
        tick(sel()->RoundingCheckbox, true);
        const QStringList detail = detailLines(allLines(runToPreview()));
        EXPECT_EQ(summary, detail);
        // Each of E1, E2, E9 and E10 must get at least one employee line.
        EXPECT_GE(summary.filter(QRegularExpression(QStringLiteral("^E\\d+ "))).size(), 4);
    }
    DM->DB.setDirectReadLimit(20);
}

// A long run's totals do not drift: a hundred thousand four-hour transactions of one
// employee make 400,000 hours to the minute on the employee's line and at the foot,
// where a plain running sum of the lines prints "399999:59".
TEST_F(HrsWorkedSummaryTest, AHundredThousandFourHourLinesMakeFourHundredThousandHours) {
    setSettings({{"H1", "0"}});
    addLists();
    // The first four-hour line starts at 8:00 on this day, counted in the engine's day numbers.
    const double first = engine::toDays(at(1, 2, 8, 0));
    InsertFourHourLines(QStringLiteral("E1"), 100000, first, QStringLiteral("L1"),
                        QStringLiteral("D1"), QStringLiteral("WC"));
    openSummary();
    const QStringList lines = squeezedLines(allLines(runToPreview()));
    // Exactly one E1 line, ending in 400000:00: 100,000 lines of four hours are 400,000 hours.
    const QStringList employee = lines.filter(QRegularExpression(QStringLiteral("^E1 ")));
    ASSERT_EQ(employee.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(employee[0].endsWith(QLatin1String(" 400000:00"))) << employee[0].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Report Total 400000:00")))
        << lines.join('\n').toStdString();
}

// A summary's memory does not grow with its transactions: SQLite keeps no sort of the
// selected rows (its temporary store is in memory, so a sort of a year's transactions
// would hold them all there), and the run keeps one sum per group key.
TEST_F(HrsWorkedSummaryTest, SqliteHoldsNoSortOfTheTransactionsWhileTheSummaryReads) {
    addLists();
    constexpr int kRows = 60000;
    const double first = engine::toDays(at(1, 2, 8, 0));
    // The recursive CTE inserts all 60,000 rows in one statement. Row i starts i/200 of a day
    // after the first (200 a day) and lasts 1/288 of a day, five minutes. It goes to E1 or E2 by
    // parity and to D2 when i is a multiple of three. 60,000 × 5 minutes is 5,000 hours. The long
    // memo widens each row so any sort of them would cost more memory.
    DM->DB.execute(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows) "
                       "INSERT INTO \"TRX\" (\"Employee ID\", \"In Time\", \"Tiebreaker\", \"Out Time\", "
                       "\"Elapsed\", \"In TimeZone\", \"Out TimeZone\", \"Pay Period\", \"Location\", "
                       "\"Department\", \"Work Class\", \"Memo\", \"Trx Open\") "
                       "SELECT CASE i % 2 WHEN 0 THEN 'E1' ELSE 'E2' END, :first + i / 200.0, i, "
                       ":first + i / 200.0 + 1 / 288.0, 1 / 288.0, 5, 5, 'W', 'L1', "
                       "CASE i % 3 WHEN 0 THEN 'D2' ELSE 'D1' END, 'WC', "
                       "'a memo long enough to weigh in a sort of the rows', 0 FROM n"),
                   {{QStringLiteral("rows"), kRows}, {QStringLiteral("first"), first}});
    DM->DB.setDirectReadLimit(0);
    openSummary();
    sqlite3_int64 before = 0, highest = 0;
    // The last argument 1 resets the high-water mark to the current use, so highest read below
    // without a reset is the peak during the run alone; the limit checked, 6 << 20, is 6 MiB.
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &before, &highest, 1);
    const QStringList lines = squeezedLines(allLines(runToPreview()));
    sqlite3_int64 now = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &highest, 0);
    DM->DB.setDirectReadLimit(20);
    // 60,000 rows of five minutes each.
    EXPECT_TRUE(lines.contains(QStringLiteral("Report Total 5,000.00"))) << lines.join('\n').toStdString();
    // A sort of the rows takes some 12 MB; the connections' page caches a few.
    EXPECT_LT(highest - before, 6 << 20) << "SQLite's memory grew by " << (highest - before) << " bytes";
}
