// The Hours Worked report run from the report selection to its preview, the pages
// read back from the PDF: lines, groups, totals, captions, codes and shading.

#include <QPrinter>
#include <QRegularExpression>

#include "hrs_worked_fixture.h"
#include "support/peer_workstation.h"
#include "support/test_clock.h"

namespace {

// The line that holds `text`, or an empty one.
QString lineWith(const QStringList& lines, const QString& text) {
    // Returns the first line that holds the text, so when the text occurs more than once only the
    // earliest match is seen; callers test the result with isEmpty() because no match gives an
    // empty string.
    for (const QString& line : lines)
        if (line.contains(text)) return line;
    return {};
}

// Adds up every occurrence in every line, so two hits on one line count as two; a text that never
// appears gives zero.
int countOf(const QStringList& lines, const QString& text) {
    int n = 0;
    for (const QString& line : lines) n += line.count(text);
    return n;
}

// The words of a line squeezed to single blanks.
QString squeezed(const QString& line) {
    // Trims both ends and collapses each run of whitespace to one blank, so the column padding in
    // the extracted text doesn't matter: "Date Total      9.00" compares as "Date Total 9.00".
    return line.simplified();
}

}  // namespace

// One transaction, run with rounding on and then off; with a single line, each subtotal and total
// must equal that line's elapsed hours.
TEST_F(HrsWorkedTest, RoundingPrintsRoundedStampsAndEveryTotalAddsThePrintedLines) {
    setSettings({{"RS", "5"}});
    addLocation(QStringLiteral("L1"), QStringLiteral("MAIN OFFICE"));
    addDept(QStringLiteral("D1"), QStringLiteral("SHIPPING"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addLine("worked", "E1", at(3, 2, 8, 5), at(3, 2, 17, 3));

    struct Case {
        bool rounding;
        const char* line;
        const char* total;
        const char* caption;
    };
    // Unrounded, 08:05A to 05:03P is 8 h 58 min, 8.97 hours to two places; rounded, the stamps
    // print as 08:00A and 05:00P, 9.00 hours.
    const Case cases[] = {
        {true, "03/02/26 08:00A (Mon) 03/02/26 05:00P 9.00 WC worked", "9.00", "ROUNDING: 15 MINS"},
        {false, "03/02/26 08:05A (Mon) 03/02/26 05:03P 8.97 WC worked", "8.97", "ROUNDING: NONE"},
    };
    // Each case reopens the selection and ticks its own boxes; runToPreview writes a new numbered
    // PDF per run, so the second case never reads the first case's pages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        openHoursWorked();
        tick(sel()->RoundingCheckbox, c.rounding);
        tick(sel()->SubtotalByDay, true);
        const QStringList lines = allLines(runToPreview());
        EXPECT_EQ(squeezed(lineWith(lines, QStringLiteral("worked"))), QLatin1String(c.line));
        const QString total = QString::fromLatin1(c.total);
        // Every grouping level prints its total, because Subtotal By Day is ticked and the report
        // groups by location, department and employee.
        for (const char* caption : {"Date Total", "Employee (E1) Total", "Department (D1) Total",
                                    "Location Total", "Report Total"})
            EXPECT_EQ(squeezed(lineWith(lines, QLatin1String(caption))),
                      QLatin1String(caption) + ' ' + total);
        // Only the end of the row is compared, since the rounding caption shares its row with
        // other text.
        EXPECT_TRUE(
            lineWith(lines, QStringLiteral("ROUNDING:")).endsWith(QLatin1String(c.caption)));
    }
}

// The lines are added out of order, so the expected list shows the report sorting them by
// location, department, employee and then start time.
TEST_F(HrsWorkedTest, HeadingsGroupsAndLocationsEachOnTheirOwnPage) {
    addLocation(QStringLiteral("L1"), QStringLiteral("MAIN OFFICE"));
    addLocation(QStringLiteral("L2"), QStringLiteral("BRANCH"));
    addDept(QStringLiteral("D1"), QStringLiteral("SHIPPING"));
    addDept(QStringLiteral("D2"), QStringLiteral("RECEIVING"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("BOB BROWN"));
    addLine("b-late", "E2", at(3, 3, 8, 0), at(3, 3, 10, 0), "L2", "D1");
    addLine("a-d2", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), "L1", "D2");
    addLine("a-d1-second", "E1", at(3, 3, 8, 0), at(3, 3, 11, 30), "L1", "D1");
    addLine("a-d1-first", "E1", at(3, 2, 8, 0), at(3, 2, 12, 0), "L1", "D1");
    addLine("b-d1", "E2", at(3, 2, 13, 0), at(3, 2, 14, 15), "L1", "D1");
    // The company name is set after the rows and is expected in the first heading line of the
    // page.
    setSettings({{"ON", "ACME WIDGETS"}});

    openHoursWorked();
    const QStringList pages = runToPreview();
    // Two locations give exactly two pages, since a new location starts a page.
    ASSERT_EQ(pages.size(), 2) << "each location starts a page";
    const QStringList first = reporttest::pageLines(pages[0]);
    const QStringList second = reporttest::pageLines(pages[1]);

    // The heading's second line ends with the user ID, the first with the page number.
    const QString user = QStringLiteral("USER: ") + TDM::GetUserID();
    EXPECT_TRUE(first[0].contains(QLatin1String("ACME WIDGETS"))) << first[0].toStdString();
    EXPECT_TRUE(first[0].endsWith(QLatin1String("PAGE: 1")));
    EXPECT_TRUE(second[0].endsWith(QLatin1String("PAGE: 2")));
    EXPECT_TRUE(first[1].startsWith(QLatin1String("GROUP: LOC, DEPT, EMPL ID")));
    EXPECT_TRUE(first[1].contains(QLatin1String("Hours Worked")));
    EXPECT_TRUE(first[1].endsWith(user)) << first[1].toStdString();
    EXPECT_TRUE(first[2].startsWith(QLatin1String("Cutoff Date: 12/31/2026 (Thu) 11:59P")))
        << first[2].toStdString();

    // The order of the groups and lines, and their totals.
    QStringList order;
    // Picks out location and department headings, employee headings, any total, and the
    // transaction lines by their memo prefixes; the second alternative is not anchored, so memos
    // match anywhere in the line.
    const QRegularExpression interesting(
        QStringLiteral("^(L\\d - |Department: |E\\d - |.*Total)|(a-|b-)"));
    for (const QString& line : allLines(pages))
        if (interesting.match(line).hasMatch()) order << squeezed(line);
    // Totals add up level by level: E1 in D1 is 4.00 + 3.50 = 7.50, D1 is 7.50 + 1.25 = 8.75, L1
    // is 8.75 + 1.00 = 9.75, and the report is 9.75 + 2.00 = 11.75.
    const QStringList expected{
        "L1 - MAIN OFFICE",
        "Department: D1 - SHIPPING",
        "E1 - ALICE ADAMS",
        "03/02/26 08:00A (Mon) 03/02/26 12:00P 4.00 WC a-d1-first",
        "03/03/26 08:00A (Tue) 03/03/26 11:30A 3.50 WC a-d1-second",
        "Employee (E1) Total 7.50",
        "E2 - BOB BROWN",
        "03/02/26 01:00P (Mon) 03/02/26 02:15P 1.25 WC b-d1",
        "Employee (E2) Total 1.25",
        "Department (D1) Total 8.75",
        "Department: D2 - RECEIVING",
        "E1 - ALICE ADAMS",
        "03/02/26 08:00A (Mon) 03/02/26 09:00A 1.00 WC a-d2",
        "Employee (E1) Total 1.00",
        "Department (D2) Total 1.00",
        "Location Total 9.75",
        "L2 - BRANCH",
        "Department: D1 - SHIPPING",
        "E2 - BOB BROWN",
        "03/03/26 08:00A (Tue) 03/03/26 10:00A 2.00 WC b-late",
        "Employee (E2) Total 2.00",
        "Department (D1) Total 2.00",
        "Location Total 2.00",
        "Report Total 11.75",
    };
    EXPECT_EQ(order, expected);
    // The override-code legend prints once per page, so twice on these two pages.
    EXPECT_EQ(countOf(allLines(pages), QStringLiteral("*Override Codes: I=In time;")), 2);
}

// L9 and D9 are never added to their lists, while E1 is added so that the transaction passes the
// selection.
TEST_F(HrsWorkedTest, IDsNotOnTheirListsPrintNotOnFile) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addLine("orphan", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), "L9", "D9");
    openHoursWorked();
    const QStringList lines = allLines(runToPreview());
    EXPECT_FALSE(lineWith(lines, QStringLiteral("L9 - Location Not on File")).isEmpty());
    EXPECT_FALSE(
        lineWith(lines, QStringLiteral("Department: D9 - Department Not on File")).isEmpty());
    // The selection keeps only employees on file; the lookups themselves answer for the rest.
    EXPECT_EQ(m_report->GetEmployeeText(QStringLiteral("E9")),
              QStringLiteral("Employee Not on File"));
    // A known ID returns its description, from the same lookup that answers for an unknown one.
    EXPECT_EQ(m_report->GetEmployeeText(QStringLiteral("E1")), QStringLiteral("ALICE ADAMS"));
    EXPECT_EQ(m_report->GetWorkClassText(QStringLiteral("NOPE")),
              QStringLiteral("Work Class Not on File"));
}

// Each case puts one transaction on its own day, and checks which override letters print between
// the work class and the memo, and in what order.
TEST_F(HrsWorkedTest, OverrideCodesInTheirOrderAndZForDifferentTimeZones) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    struct Case {
        const char* memo;
        QVariantMap flags;
        const char* codes;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"in-edited", {{"In Time Override", true}, {"Record Edited", true}}, "IE"},
        {"zone", {{"Out TimeZone", 6}}, "Z"},
        {"all",
         {{"In Time Override", true},
          {"Out Time Override", true},
          {"Department Override", true},
          {"Location Override", true},
          {"Work Class Override", true},
          {"Record Edited", true},
          {"Out TimeZone", 7}},
         "IODLWEZ"},
    };
    // The day moves on once per case, so lines sort in the order of the cases and each memo is
    // found on its own line.
    int day = 2;
    for (const Case& c : cases)
        addLine(c.memo, "E1", at(3, day, 8, 0), at(3, day, 9, 0), "L1", "D1", c.flags), ++day;
    openHoursWorked();
    const QStringList lines = allLines(runToPreview());
    for (const Case& c : cases) {
        const QString line = squeezed(lineWith(lines, QLatin1String(c.memo)));
        const QString codes = QString::fromLatin1(c.codes);
        // With no codes the memo follows the work class directly, with no extra blank between
        // them.
        EXPECT_TRUE(line.endsWith(QStringLiteral("1.00 WC ") +
                                  (codes.isEmpty() ? QString() : codes + ' ') +
                                  QLatin1String(c.memo)))
            << line.toStdString();
    }
}

// The overnight line, 10:00P to 02:00A, counts its 4.00 hours on 03/02: that day is 4.00 + 4.00 =
// 8.00, the next is 1.50, and the total is 9.50.
TEST_F(HrsWorkedTest, DayTotalsCountALinePastMidnightForTheDayItBegan) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addLine("day-one", "E1", at(3, 2, 8, 0), at(3, 2, 12, 0));
    addLine("overnight", "E1", at(3, 2, 22, 0), at(3, 3, 2, 0));
    addLine("day-two", "E1", at(3, 3, 9, 0), at(3, 3, 10, 30));
    openHoursWorked();
    tick(sel()->SubtotalByDay, true);
    QStringList order;
    for (const QString& line : allLines(runToPreview()))
        if (line.contains(QLatin1String("day-")) || line.contains(QLatin1String("overnight")) ||
            line.contains(QLatin1String("Total")))
            order << squeezed(line).section(' ', -2);
    // section(' ', -2) keeps the last two words; 9.50 is printed four times, for the employee,
    // department, location and report totals.
    const QStringList expected{"WC day-one", "WC overnight", "Total 8.00",
                               "WC day-two", "Total 1.50",   "Total 9.50",
                               "Total 9.50", "Total 9.50",   "Total 9.50"};
    EXPECT_EQ(order, expected);
}

// Two ways to drop location and department grouping: the group-by choice, or the settings turning
// both lists off.
TEST_F(HrsWorkedTest, WithoutLocationAndDepartmentGroupsLinesOfAnEmployeeMix) {
    addLocation(QStringLiteral("L1"), QStringLiteral("MAIN OFFICE"));
    addLocation(QStringLiteral("L2"), QStringLiteral("BRANCH"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addLine("at-l2", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), "L2", "D2");
    addLine("at-l1", "E1", at(3, 3, 8, 0), at(3, 3, 9, 0), "L1", "D1");

    struct Case {
        const char* name;
        std::function<void()> choose;
    };
    const Case cases[] = {
        {"NO DEPT/LOC", [&] { chooseGroupBy(QStringLiteral("EMPLOYEE ID (NO DEPT/LOC)")); }},
        {"lists not in use",
         [&] {
             setSettings({{"UD", "0"}, {"UL", "0"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written before the selection opens, and the group choice is made after
        // openHoursWorked has picked the Hours Worked type, since chooseGroupBy asserts that the
        // item is present.
        if (QLatin1String(c.name) == QLatin1String("lists not in use")) c.choose();
        openHoursWorked();
        if (QLatin1String(c.name) != QLatin1String("lists not in use")) c.choose();
        // Page eject on department is ticked, yet one page is expected, because no department
        // group exists to eject on.
        tick(sel()->PageEjectOnDepartment, true);
        const QStringList pages = runToPreview();
        EXPECT_EQ(pages.size(), 1);
        const QStringList lines = allLines(pages);
        EXPECT_EQ(countOf(lines, QStringLiteral("Location Total")), 0);
        EXPECT_EQ(countOf(lines, QStringLiteral("Department")), 0);
        EXPECT_TRUE(lineWith(lines, QStringLiteral(" - MAIN OFFICE")).isEmpty());
        // Lines at two locations still fall under one employee heading, totalling 1.00 + 1.00 =
        // 2.00.
        EXPECT_EQ(countOf(lines, QStringLiteral("E1 - ALICE ADAMS")), 1);
        EXPECT_EQ(squeezed(lineWith(lines, QStringLiteral("Employee (E1)"))),
                  QStringLiteral("Employee (E1) Total 2.00"));
    }
}

// Both lists are off; with memo grouping the lines sort by memo, so E1, E2, E1 gives three
// employee groups, with E1 twice.
TEST_F(HrsWorkedTest, MemoGroupingStartsAnEmployeeGroupWheneverTheEmployeeChanges) {
    setSettings({{"UD", "0"}, {"UL", "0"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("BOB BROWN"));
    addLine("memo-a", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0));
    addLine("memo-b", "E2", at(3, 2, 8, 0), at(3, 2, 10, 0));
    addLine("memo-c", "E1", at(3, 3, 8, 0), at(3, 3, 11, 0));
    openHoursWorked();
    chooseGroupBy(QStringLiteral("MEMO"));
    QStringList totals;
    for (const QString& line : allLines(runToPreview()))
        if (line.startsWith(QLatin1String("Employee ("))) totals << squeezed(line);
    EXPECT_EQ(totals, (QStringList{"Employee (E1) Total 1.00", "Employee (E2) Total 2.00",
                                   "Employee (E1) Total 3.00"}));
}

// With memos off, the memo text and its heading are both gone from the report.
TEST_F(HrsWorkedTest, MemosOffLeaveOutTheMemoHeadingAndColumn) {
    setSettings({{"MO", "0"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addLine("hidden-memo", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0));
    openHoursWorked();
    const QStringList lines = allLines(runToPreview());
    EXPECT_TRUE(lineWith(lines, QStringLiteral("hidden-memo")).isEmpty());
    const QString headings = squeezed(lineWith(lines, QStringLiteral("Start Time")));
    EXPECT_EQ(headings, QStringLiteral("Start Time Stop Time Elapsed Work Class Code*"));
}

// Shading is turned on only through the settings; a page eject on each new employee puts line1 to
// line3 on page 1 and line4 to line6 on page 2.
TEST_F(HrsWorkedTest, EveryOtherLineIsShadedAcrossGroupsAndPages) {
    setSettings({{"SR", "1"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("BOB BROWN"));
    const char* const memos[] = {"line1", "line2", "line3", "line4", "line5", "line6"};
    for (int i = 0; i < 6; ++i)
        addLine(memos[i], i < 3 ? "E1" : "E2", at(3, 2 + i, 8, 0), at(3, 2 + i, 9, 0));
    openHoursWorked();
    ASSERT_TRUE(sel()->ShadeLines->isChecked()) << "shading on in the settings ticks the box";
    tick(sel()->PageEjectNewEmployee, true);
    const QStringList pages = runToPreview();
    ASSERT_EQ(pages.size(), 2);

    // 72 dots an inch: one dot a point, as pdftotext places words.
    QImage images[2];
    for (int p = 0; p < 2; ++p)
        images[p] = reporttest::pdfPageImage(m_pdf, p + 1, 72,
                                             m_scratch.filePath(QStringLiteral("page%1").arg(p)));
    // Only the red part of the light shade is taken, the value a grey band gives on each channel,
    // and is compared with the pixel's grey level.
    const int light = report::shadeColour(report::Shade::Light).red();
    int line = 0;
    for (const reporttest::Word& word : reporttest::pdfWords(m_pdf)) {
        if (!word.text.startsWith(QLatin1String("line"))) continue;
        ++line;
        const QImage& image = images[word.page - 1];
        // Right of the memo, where the band shows through.
        const int grey = qGray(image.pixel(int(word.xMax) + 20, int((word.yMin + word.yMax) / 2)));
        // Even-numbered lines are banded and odd ones white; line4 opens page 2 and is still
        // banded, so the count runs on across pages.
        if (line % 2 == 0)
            EXPECT_NEAR(grey, light, 3) << word.text.toStdString();
        else
            EXPECT_EQ(grey, 255) << word.text.toStdString();
    }
    EXPECT_EQ(line, 6);
    EXPECT_TRUE(SettingsForm->ShadeLines) << "the setting is only read";
}

// With no transactions, the responder expects only the no-records message, once, and no
// destination prompt.
TEST_F(HrsWorkedTest, AnEmptySelectionShowsTheMessageOnceAndNoPrompt) {
    openHoursWorked();
    m_responder.expectMessage(THrsWorkedBasicReport::kNoRecordsMessage, 1);
    sel()->OKButton->setFocus(Qt::MouseFocusReason);
    sel()->OKButton->click();
    m_responder.verifyAndClear();
}

TEST_F(HrsWorkedTest, TheRunTimeAndTheRightEdgeOfUserAndPage) {
    // Zone and clock are fixed so the run time prints as 12/14/2026 05:07P.
    qctest::ScopedTimeZone zone("UTC");
    qctest::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(17, 7), Qt::UTC));
    // A hundred pages: one employee a page.
    for (int i = 1; i <= 100; ++i) {
        // IDs are padded to three digits, E001 to E100, so they sort in number order and the last
        // page number is the widest, "100".
        const QString id = QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        addEmployee(id, QStringLiteral("EMPLOYEE ") + id);
        addTrx({QStringLiteral("memo"),
                id,
                at(3, 2, 8, 0),
                at(3, 2, 9, 0),
                {{"Location", QStringLiteral("L1")}, {"Department", QStringLiteral("D1")}}});
    }
    setSettings({{"UD", "0"}, {"UL", "0"}});
    openHoursWorked();
    tick(sel()->PageEjectNewEmployee, true);
    const QStringList pages = runToPreview();
    // One page per employee, since page eject on new employee is ticked.
    ASSERT_EQ(pages.size(), 100);
    EXPECT_EQ(m_report->Sctvarlabel1->printedText(), QStringLiteral("12/14/2026  05:07P"));

    const auto words = reporttest::pdfWords(m_pdf);
    // The printable width ends half an inch from the right of a Letter page: 576 points.
    const double edge = 612 - 36;
    const QString user = TDM::GetUserID();
    bool sawTime = false, sawPage100 = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const reporttest::Word& w = words[i];
        // The date is the word just before the time on page 1.
        if (w.page == 1 && w.text == QLatin1String("05:07P")) {
            sawTime = true;
            ASSERT_GT(i, 0u);
            const reporttest::Word& date = words[i - 1];
            EXPECT_EQ(date.text, QStringLiteral("12/14/2026"));
            // Two blanks of the label's face between date and time (points are 3/4 of a unit).
            EXPECT_NEAR(w.xMin - date.xMax,
                        m_report->Sctvarlabel1->textWidth(QStringLiteral("  ")) * 0.75, 1.0);
        }
        // Page 100's number has three digits, and its right end must still sit at the edge of the
        // printable width.
        if (w.page == 100 && w.text == QLatin1String("100") && i > 0 &&
            words[i - 1].text == QLatin1String("PAGE:")) {
            sawPage100 = true;
            EXPECT_NEAR(w.xMax, edge, 1.0);
        }
        // The user ID is right-aligned to the same edge as the page number.
        if (w.page == 1 && w.text == user && i > 0 && words[i - 1].text == QLatin1String("USER:")) {
            EXPECT_NEAR(w.xMax, edge, 1.0);
        }
    }
    EXPECT_TRUE(sawTime);
    EXPECT_TRUE(sawPage100);
}

// The chosen printer font and colour are expected on the variable labels only; every other label
// keeps its design face.
TEST_F(HrsWorkedTest, ThePrinterFontGoesOnlyOnTheVariableLabels) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addLine("memo", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0));
    TFont font = DesignFont();
    font.Name = QStringLiteral("Liberation Serif");
    font.Color = 0x0000FF;  // red, as the settings store colours
    SettingsForm->PrinterFont = font;
    openHoursWorked();
    runToPreview();
    report::Report& r = m_report->Report;
    const auto variables = r.variableLabels();
    ASSERT_FALSE(variables.empty());
    // Every label of the report is visited; items that aren't labels are skipped.
    r.forEachItem([&](report::Item& item) {
        auto* label = dynamic_cast<report::Label*>(&item);
        if (!label) return;
        const bool variable =
            std::find(variables.begin(), variables.end(), label) != variables.end();
        EXPECT_EQ(label->face.family == QLatin1String("Liberation Serif"), variable)
            << label->name().toStdString();
        if (variable) {
            EXPECT_EQ(label->face.colour, QColor(Qt::red)) << label->name().toStdString();
        }
    });
    // pdffonts lists the fonts in the written PDF, proving both faces reached the output.
    const QString fonts =
        QString::fromUtf8(reporttest::runTool(QStringLiteral("pdffonts"), {m_pdf}));
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSerif"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationMono-Bold")))
        << "the headings keep their face";
}

TEST_F(HrsWorkedTest, AnotherWorkstationClocksInAndOutWhileTheReportIsInPreview) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    // 300 daily lines from January 1 make a preview of several pages, at least five.
    for (int day = 0; day < 300; ++day) {
        const QDateTime in = at(1, 1, 8, 0).addDays(day);
        addLine("line", "E1", in, in.addSecs(8 * 3600));
    }
    qctest::PeerWorkstation peer(QStringLiteral(TRX_PEER), dataPath());
    openHoursWorked();
    const QString pdf = m_scratch.filePath(QStringLiteral("preview.pdf"));
    // The presses are made while the preview stands open: a table the report still
    // held would keep them waiting until it closed, and refuse them at their busy
    // timeout. Their "ok" is the proof that it holds none.
    bool pressed = false;
    // The callback runs while the preview is open, so the peer's clock-in and clock-out happen
    // during the preview.
    m_responder.expectReportPrompt(ui::ReportDestination::Preview).expectReportPreview(pdf, [&] {
        // Times go to the peer as days with eight decimals; adding 0.25 makes the clock-out six
        // hours after the clock-in.
        const double now = engine::toDays(at(12, 1, 8, 0));
        EXPECT_EQ(peer.step(QStringLiteral("clock-in E2 %1").arg(now, 0, 'f', 8)),
                  QStringLiteral("ok"));
        EXPECT_EQ(peer.step(QStringLiteral("clock-out E2 %1").arg(now + 0.25, 0, 'f', 8)),
                  QStringLiteral("ok"));
        pressed = true;
    });
    sel()->OKButton->setFocus(Qt::MouseFocusReason);
    sel()->OKButton->click();
    m_responder.verifyAndClear();
    EXPECT_TRUE(pressed) << "the presses were made while the preview stood open";
    // The preview still came out in full after the peer's writes.
    EXPECT_GE(reporttest::pdfPages(pdf).size(), 5);
}

TEST_F(HrsWorkedTest, PrintedPagesAreThePreviewedOnesAndTheJobIsTitled) {
    // One run time for both runs: the pages' top line shows it.
    qctest::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
    // Shading is on, so a match also needs the bands to come out the same in both runs.
    setSettings({{"SR", "1"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    for (int day = 2; day < 9; ++day) addLine("line", "E1", at(3, day, 8, 0), at(3, day, 9, 0));
    // The program title is replaced for this run only and cleared once the print is done, so other
    // tests see no title.
    TListPrototype::ProgramTitle = [] { return QStringLiteral("Quorvane Professional"); };
    openHoursWorked();
    const QStringList previewed = runToPreview();

    const QString printed = m_scratch.filePath(QStringLiteral("printed.pdf"));
    openHoursWorked();
    // The print run chooses the printer, and the callback sends the QPrinter's output to a PDF
    // file that can be read back.
    m_responder.expectReportPrompt(ui::ReportDestination::Printer)
        .expectPrinter(true, [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
        });
    sel()->OKButton->setFocus(Qt::MouseFocusReason);
    sel()->OKButton->click();
    m_responder.verifyAndClear();
    TListPrototype::ProgramTitle = nullptr;
    // Every page's text must match the preview page for page.
    EXPECT_EQ(reporttest::pdfPages(printed), previewed);
    // The job title is the program title, a colon, and the report name.
    EXPECT_EQ(reporttest::pdfInfo(printed, QStringLiteral("Title")),
              QStringLiteral("Quorvane Professional: Hours Worked"));
}

// The longest date caption (a history range with the widest pay period) stays clear of
// the rounding caption at the end of its row.
TEST_F(HrsWorkedTest, TheHistoryDateCaptionKeepsClearOfTheRoundingCaption) {
    // Rounding is on, so the rounding caption prints beside the date caption.
    setSettings({{"RS", "5"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addTrx({"archived", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), {{"Pay Period", "S"}}}, true);
    openHoursWorked();
    // After switching to history, the period is set again before the widest pay period is chosen.
    sel()->History->click();
    sel()->StartingPicker->setDateTime(at(1, 1, 0, 0));
    sel()->CutoffPicker->setDateTime(at(12, 31, 23, 59));
    sel()->PayPeriod->setCurrentIndex(sel()->PayPeriod->findText(QStringLiteral("S-Semimonthly")));
    tick(sel()->RoundingCheckbox, true);
    runToPreview();
    const auto words = reporttest::pdfWords(m_pdf);
    const reporttest::Word* caption = nullptr;
    const reporttest::Word* rounding = nullptr;
    for (const reporttest::Word& w : words) {
        if (w.text.endsWith(QLatin1String("S-Semimonthly]"))) caption = &w;
        if (w.text == QLatin1String("ROUNDING:")) rounding = &w;
    }
    ASSERT_TRUE(caption && rounding);
    EXPECT_EQ(caption->text, QStringLiteral("S-Semimonthly]"));
    // The right end of the date caption must lie left of the start of ROUNDING:.
    EXPECT_LT(caption->xMax, rounding->xMin);
}
