// The Work Class Summary run from the report selection to its preview, the pages read
// back from the PDF: which group bands and page starts each switch gives, totals at
// every level, the work class header on a new page, codes, day subtotals by the stored
// in time, and the empty selection.

#include "reports/WorkClassSummaryReportUnit.h"
#include "trx_list_fixture.h"

namespace {

// The lines that show the report's shape, squeezed: page starts, group headers,
// headings and totals.
QStringList outline(const QStringList& pages) {
    QStringList out;
    for (int p = 0; p < pages.size(); ++p) {
        // Each page starts with a "PAGE n" marker, so an expected outline also shows where every
        // page break falls.
        out << QStringLiteral("PAGE %1").arg(p + 1);
        for (const QString& raw : reporttest::pageLines(pages[p])) {
            const QString line = raw.simplified();
            // The bare "L" and "E" prefixes catch location and employee headers such as "L1 - MAIN
            // OFFICE" and "E1 - ALICE ADAMS". Detail lines begin with a date digit, so they drop
            // out. Employee totals are kept by both the "E" prefix and "Total".
            if (line.startsWith(QLatin1String("L")) ||
                line.startsWith(QLatin1String("Department")) ||
                line.startsWith(QLatin1String("Work Class")) ||
                line.startsWith(QLatin1String("E")) ||
                line.startsWith(QLatin1String("Start Time")) ||
                line.contains(QLatin1String("Total")))
                out << line;
        }
    }
    return out;
}

}  // namespace

class WorkClassSummaryTest : public TrxListTest {
protected:
    void SetUp() override {
        TrxListTest::SetUp();
        m_summary = std::make_unique<TWorkClassSummaryReportForm>();
        WorkClassSummaryReportForm = m_summary.get();
        // Only WC and PK are on the work class list; any other ID, such as ZZ below, is a class
        // not on file.
        for (const auto& [id, description] : {std::pair{"WC", "WELDING"}, {"PK", "PACKING"}})
            addRow(WCDM->WC, {{"Work Class ID", QLatin1String(id)},
                              {"Description", QLatin1String(description)},
                              {"Work Class Type", QStringLiteral("R")}});
    }
    void TearDown() override {
        m_summary.reset();
        TrxListTest::TearDown();
    }
    void openSummary() { openType(TPrintSelForm::WorkClassSummary); }

    // Defaults every line to location L1 and department D1. The map is taken by value, so
    // inserting the work class leaves the caller's map unchanged.
    static void addWork(const char* memo, const char* employee, const char* workClass,
                        const QDateTime& in, const QDateTime& out, const char* location = "L1",
                        const char* department = "D1", QVariantMap more = {}) {
        more.insert(QStringLiteral("Work Class"), QString::fromLatin1(workClass));
        addLine(memo, employee, in, out, location, department, more);
    }

    std::unique_ptr<TWorkClassSummaryReportForm> m_summary;
};

TEST_F(WorkClassSummaryTest, GroupSwitchesGiveTheirBandsPageStartsAndTotals) {
    // Totals in hundredths. At L1/D1, WC has E1 at 4.00 + 1.50 = 5.50 and E2 at 1.25, giving 6.75,
    // and PK has E1 at 1.00, so D1 totals 7.75. D2 holds only a-d2 at 2.00, making L1 9.75. L2
    // holds b-l2 at 2.00, so the report totals 11.75.
    addWork("a-wc-1", "E1", "WC", at(3, 2, 8, 0), at(3, 2, 12, 0));
    addWork("a-wc-2", "E1", "WC", at(3, 3, 8, 0), at(3, 3, 9, 30));
    addWork("b-wc", "E2", "WC", at(3, 2, 13, 0), at(3, 2, 14, 15));
    addWork("a-pk", "E1", "PK", at(3, 2, 13, 0), at(3, 2, 14, 0));
    addWork("a-d2", "E1", "WC", at(3, 4, 8, 0), at(3, 4, 10, 0), "L1", "D2");
    addWork("b-l2", "E2", "PK", at(3, 3, 8, 0), at(3, 3, 10, 0), "L2", "D1");

    // The column heading line, in the simplified form outline compares against.
    const QString headings = QStringLiteral("Start Time Stop Time Elapsed Code* Memo");
    // The departments with both lists shown; the cases differ in the pages around them.
    const QStringList d1AtL1{"Department: D1 - SHIPPING",
                             "Work Class: PK - PACKING",
                             headings,
                             "E1 - ALICE ADAMS",
                             "Employee (E1) Total 1.00",
                             "Work Class (PK) Total 1.00",
                             "Work Class: WC - WELDING",
                             headings,
                             "E1 - ALICE ADAMS",
                             "Employee (E1) Total 5.50",
                             "E2 - BOB BROWN",
                             "Employee (E2) Total 1.25",
                             "Work Class (WC) Total 6.75",
                             "Department (D1) Total 7.75"};
    const QStringList d2AtL1{
        "Department: D2 - RECEIVING", "Work Class: WC - WELDING", headings,
        "E1 - ALICE ADAMS",           "Employee (E1) Total 2.00", "Work Class (WC) Total 2.00",
        "Department (D2) Total 2.00", "Location Total 9.75"};
    const QStringList d1AtL2{"Department: D1 - SHIPPING",
                             "Work Class: PK - PACKING",
                             headings,
                             "E2 - BOB BROWN",
                             "Employee (E2) Total 2.00",
                             "Work Class (PK) Total 2.00",
                             "Department (D1) Total 2.00",
                             "Location Total 2.00",
                             "Report Total 11.75"};
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        const char* groupBy;
        bool subtotalByDay, pageEjectOnDepartment;
        QStringList expected;
    };
    // In each expected outline, L2 begins its own page, whether or not departments start pages.
    const Case cases[] = {
        {"both lists shown",
         {},
         "EMPLOYEE ID",
         false,
         false,
         QStringList{"PAGE 1", "L1 - MAIN OFFICE"} + d1AtL1 + d2AtL1 +
             QStringList{"PAGE 2", "L2 - BRANCH"} + d1AtL2},
        // A department that starts a page does so also right under its location's header.
        {"page per department",
         {},
         "EMPLOYEE ID",
         false,
         true,
         QStringList{"PAGE 1", "L1 - MAIN OFFICE", "PAGE 2"} + d1AtL1 + QStringList{"PAGE 3"} +
             d2AtL1 + QStringList{"PAGE 4", "L2 - BRANCH", "PAGE 5"} + d1AtL2},
        {"no dept/loc, by day, in hours and minutes",
         {{"H1", "0"}},
         "EMPLOYEE ID (NO DEPT/LOC)",
         true,
         true,
         {"PAGE 1",
          "Work Class: PK - PACKING",
          headings,
          "E1 - ALICE ADAMS",
          "Date Total 1:00",
          "Employee (E1) Total 1:00",
          "E2 - BOB BROWN",
          "Date Total 2:00",
          "Employee (E2) Total 2:00",
          "Work Class (PK) Total 3:00",
          "Work Class: WC - WELDING",
          headings,
          "E1 - ALICE ADAMS",
          "Date Total 4:00",
          "Date Total 1:30",
          "Date Total 2:00",
          "Employee (E1) Total 7:30",
          "E2 - BOB BROWN",
          "Date Total 1:15",
          "Employee (E2) Total 1:15",
          "Work Class (WC) Total 8:45",
          "Report Total 11:45"}},
        {"page per department with departments off",
         {{"UD", "0"}},
         "EMPLOYEE ID",
         false,
         true,
         {"PAGE 1",
          "L1 - MAIN OFFICE",
          "Work Class: PK - PACKING",
          headings,
          "E1 - ALICE ADAMS",
          "Employee (E1) Total 1.00",
          "Work Class (PK) Total 1.00",
          "Work Class: WC - WELDING",
          headings,
          "E1 - ALICE ADAMS",
          "Employee (E1) Total 7.50",
          "E2 - BOB BROWN",
          "Employee (E2) Total 1.25",
          "Work Class (WC) Total 8.75",
          "Location Total 9.75",
          "PAGE 2",
          "L2 - BRANCH",
          "Work Class: PK - PACKING",
          headings,
          "E2 - BOB BROWN",
          "Employee (E2) Total 2.00",
          "Work Class (PK) Total 2.00",
          "Location Total 2.00",
          "Report Total 11.75"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings persist between passes, so each pass first restores the base values and then
        // applies the case's overrides one key at a time.
        setSettings({{"UD", "1"}, {"UL", "1"}, {"H1", "1"}});
        for (const auto& [key, value] : c.settings) setSettings({{key, value}});
        openSummary();
        chooseGroupBy(QLatin1String(c.groupBy));
        tick(sel()->SubtotalByDay, c.subtotalByDay);
        tick(sel()->PageEjectOnDepartment, c.pageEjectOnDepartment);
        const QStringList pages = runToPreview();
        EXPECT_EQ(outline(pages), c.expected);
        // The report title is checked over all lines, because outline drops it.
        EXPECT_TRUE(allLines(pages).join('\n').contains(QLatin1String("Work Class Summary")));
    }
}

TEST_F(WorkClassSummaryTest, AWorkClassRunningOverAPageRepeatsItsHeaderAndHeadings) {
    setSettings({{"UD", "0"}, {"UL", "0"}});
    // Sixty one-hour WC lines for E1 on consecutive days overflow page 1. E2's single PK line is
    // listed first, since PK comes before WC in the outline.
    for (int i = 0; i < 60; ++i)
        addWork("long", "E1", "WC", at(3, 1, 8, 0).addDays(i), at(3, 1, 9, 0).addDays(i));
    addWork("short", "E2", "PK", at(3, 2, 8, 0), at(3, 2, 9, 0));
    openSummary();
    const QStringList pages = runToPreview();
    ASSERT_EQ(pages.size(), 2);
    // Index 0 of each outline is the "PAGE n" marker, which mid(1, ...) and mid(6) skip.
    const QStringList first = outline({pages[0]});
    const QStringList second = outline({pages[1]});
    EXPECT_EQ(
        first.mid(1, 5),
        (QStringList{"Work Class: PK - PACKING", "Start Time Stop Time Elapsed Code* Memo",
                     "E2 - BOB BROWN", "Employee (E2) Total 1.00", "Work Class (PK) Total 1.00"}));
    // Page 1 ends inside WC's detail lines, so E1's total falls on page 2.
    EXPECT_EQ(first.mid(6),
              (QStringList{"Work Class: WC - WELDING", "Start Time Stop Time Elapsed Code* Memo",
                           "E1 - ALICE ADAMS"}));
    // The class goes on at the top of the next page under its own header and headings.
    const QStringList top = reporttest::pageLines(pages[1]);
    // The search uses the raw page lines, so the header must match exactly, without
    // simplification.
    const int header = top.indexOf(QStringLiteral("Work Class: WC - WELDING"));
    ASSERT_GE(header, 0) << top.join('\n').toStdString();
    EXPECT_EQ(top[header + 1].simplified(),
              QStringLiteral("Start Time Stop Time Elapsed Code* Memo"));
    // The first line after the repeated headings is a one-hour detail line with memo "long". Page
    // 2's outline has no employee header, so the employee is not printed again.
    EXPECT_TRUE(top[header + 2].simplified().endsWith(QLatin1String("1.00 long")));
    EXPECT_EQ(second.mid(1),
              (QStringList{"Work Class: WC - WELDING", "Start Time Stop Time Elapsed Code* Memo",
                           "Employee (E1) Total 60.00", "Work Class (WC) Total 60.00",
                           "Report Total 61.00"}));
}

TEST_F(WorkClassSummaryTest, CodesInTheirOrderAndADayByItsStoredInTime) {
    setSettings({{"RS", "5"}, {"UD", "0"}, {"UL", "0"}});
    QVariantMap everything = allOverrideFlags();
    // All override flags plus an out time zone give the late line every code letter shown in the
    // expected string.
    everything.insert(QStringLiteral("Out TimeZone"), 7);
    addWork("morning", "E1", "WC", at(3, 2, 8, 0), at(3, 2, 9, 0));
    // This line runs from 23:55 to 01:00 the next day. With rounding on, its in time prints as
    // 12:00A the next day and its elapsed time as 1.00.
    addWork("late", "E1", "WC", at(3, 2, 23, 55), at(3, 3, 1, 0), "L1", "D1", everything);
    addWork("next", "E1", "WC", at(3, 3, 10, 0), at(3, 3, 11, 0));
    openSummary();
    ASSERT_TRUE(sel()->RoundingCheckbox->isChecked());
    tick(sel()->SubtotalByDay, true);
    const QStringList lines = allLines(runToPreview());
    // 23:55 rounds to midnight of the next day, yet the line stays in the day it began.
    EXPECT_EQ(lineWith(lines, QStringLiteral("late")),
              QStringLiteral("03/03/26 12:00A (Tue) 03/03/26 01:00A 1.00 IODLWEZ late"));
    // Takes the last two words of each detail and total line. The "Total 2.00" right after "late"
    // shows the late line counted in its starting day together with morning. The next three 3.00
    // totals are the employee, work class and report totals.
    QStringList order;
    for (const QString& line : lines)
        if (line.contains(QLatin1String("Total")) || line.endsWith(QLatin1String("morning")) ||
            line.endsWith(QLatin1String("late")) || line.endsWith(QLatin1String("next")))
            order << line.simplified().section(' ', -2);
    EXPECT_EQ(order, (QStringList{"1.00 morning", "IODLWEZ late", "Total 2.00", "1.00 next",
                                  "Total 1.00", "Total 3.00", "Total 3.00", "Total 3.00"}));
    EXPECT_TRUE(
        lineWith(lines, QStringLiteral("ROUNDING:")).endsWith(QLatin1String("ROUNDING: 15 MINS")));
}

TEST_F(WorkClassSummaryTest, AnEmptySelectionShowsTheMessageAndNoReport) {
    // Only closed lines are listed: a punch still open gives nothing.
    addTrx({"still-in", "E1", at(3, 2, 8, 0), std::nullopt});
    openSummary();
    expectNoRecords(trxlist::kNoRecordsMessage);
}

TEST_F(WorkClassSummaryTest, AWorkClassNotOnItsListPrintsNotOnFileAndItsTotalNamesTheStoredID) {
    setSettings({{"UD", "0"}, {"UL", "0"}});
    // Two and a half hours under a work class ID that is not on the list. The header prints the
    // not-on-file text, while the total still names ZZ.
    addWork("stray", "E1", "ZZ", at(3, 2, 8, 0), at(3, 2, 10, 30));
    openSummary();
    EXPECT_EQ(outline(runToPreview()),
              (QStringList{"PAGE 1", "Work Class: ZZ - Work Class Not on File",
                           "Start Time Stop Time Elapsed Code* Memo", "E1 - ALICE ADAMS",
                           "Employee (E1) Total 2.50", "Work Class (ZZ) Total 2.50",
                           "Report Total 2.50"}));
}

// Departments of every length one after the other, so that some department's header
// comes to the foot of a page: it goes on to the next page with its first line, and no
// page ends with a header whose lines are all on the next one.
TEST_F(WorkClassSummaryTest, AGroupHeaderIsKeptWithItsFirstLine) {
    // Thirty departments spread over enough pages that several headers land near a page foot.
    constexpr int kDepartments = 30;
    for (int d = 1; d <= kDepartments; ++d) {
        const QByteArray dept = QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0')).toLatin1();
        // The expression is 1 + ((7 * d) % 11). Because 7 and 11 share no factor, every run of 11
        // departments gets each count from 1 to 11 once, for example d = 1 gives 8, d = 2 gives 4
        // and d = 3 gives 11.
        for (int line = 0; line < 1 + 7 * d % 11; ++line)
            addWork("work", "E1", "WC", at(3, 1 + line, 8, 0), at(3, 1 + line, 9, 0), "L1",
                    dept.constData());
    }
    openSummary();
    const QStringList pages = runToPreview();
    ASSERT_GT(pages.size(), 3);
    int departments = 0;
    // Detail lines begin with a date in the form nn/nn/nn.
    const QRegularExpression detailLine(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d "));
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = reporttest::pageLines(pages[p]);
        for (int i = 0; i < lines.size(); ++i) {
            if (!lines[i].startsWith(QLatin1String("Department: D"))) continue;
            ++departments;
            bool firstLine = false;
            // Looks only further down the same page, so a header whose first detail line is pushed
            // to the next page fails here.
            for (int j = i + 1; j < lines.size() && !firstLine; ++j)
                firstLine = detailLine.match(lines[j]).hasMatch();
            EXPECT_TRUE(firstLine) << "page " << p + 1 << ": " << lines[i].toStdString()
                                   << " is left without its lines";
        }
    }
    // The count must equal 30, so every department's header appears exactly once across all pages
    // and none is lost.
    EXPECT_EQ(departments, kDepartments);
}
