// The Time Sheet run from the report selection to its preview, the pages read back
// from the PDF: rounding, codes, totals, columns, separator bars and signatures.

#include <QDir>

#include "reports/TimeSheetUnit.h"
#include "trx_list_fixture.h"

namespace {

// 72 dots an inch: a design unit (1/96 inch) is 3/4 of a point; the margin is 48 units.
constexpr double kPointsPerUnit = 0.75;
constexpr double kMarginUnits = 48;

// Counts every occurrence of text across all lines rather than the lines that hold it, so a line
// with two matches adds 2.
int countOf(const QStringList& lines, const QString& text) {
    int n = 0;
    for (const QString& line : lines) n += line.count(text);
    return n;
}

// Minutes of an "H:MM" text.
int minutesOf(const QString& text) {
    // Anything that is not exactly two colon-separated parts gives -1. A decimal total such as
    // "9.00" gives -1, and "8:58" gives 8 * 60 + 58 = 538.
    const QStringList parts = text.split(QLatin1Char(':'));
    return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
}

// The last word of the line holding `text`.
QString lastWordOf(const QString& line) {
    // simplified() first collapses runs of spaces, so section(-1) takes the text after the last
    // single space. For example, "Employee Total   8:58" gives "8:58".
    return line.simplified().section(QLatin1Char(' '), -1);
}

}  // namespace

class TimeSheetTest : public TrxListTest {
protected:
    // Each test gets a new time sheet form, which is also published through the TimeSheetForm
    // global pointer. TearDown releases it before the base fixture tears down, the reverse of this
    // order.
    void SetUp() override {
        TrxListTest::SetUp();
        m_sheet = std::make_unique<TTimeSheetForm>();
        TimeSheetForm = m_sheet.get();
    }

    void TearDown() override {
        m_sheet.reset();
        TrxListTest::TearDown();
    }

    void openTimeSheets() { openType(TPrintSelForm::TimeSheets); }

    // The left edge of the first word `text` on page 1, in design units from the margin.
    double leftOf(const QString& text) const {
        // Returns the first word on page 1 whose text matches exactly. Example: xMin 412.5 points
        // gives 412.5 / 0.75 - 48 = 502 units. When no word matches, the result is -1.
        for (const reporttest::Word& word : reporttest::pdfWords(m_pdf))
            if (word.text == text) return word.xMin / kPointsPerUnit - kMarginUnits;
        return -1;
    }

    std::unique_ptr<TTimeSheetForm> m_sheet;
};

TEST_F(TimeSheetTest, RoundingPrintsRoundedStampsAndTheTotalsTakeThem) {
    // RS is set once for every case; only H1 and the rounding box change from case to case.
    setSettings({{"RS", "5"}});
    // The line runs 08:05 to 17:03, which is 8 h 58 min. Unrounded that is 538 / 60 = 8.97 or
    // 8:58. Rounded, the stamps print 08:00A and 05:00P, giving 9.00 or 9:00.
    addLine("worked", "E1", at(3, 2, 8, 5), at(3, 2, 17, 3));
    struct Case {
        bool rounding;
        const char* hrs100ths;
        const char* line;
        const char* total;
        const char* caption;
    };
    const Case cases[] = {
        {true, "1", "03/02/26 08:00A (Mon) 03/02/26 05:00P 9.00 WC", "9.00", "ROUNDING: 15 MINS"},
        {true, "0", "03/02/26 08:00A (Mon) 03/02/26 05:00P 9:00 WC", "9:00", "ROUNDING: 15 MINS"},
        {false, "1", "03/02/26 08:05A (Mon) 03/02/26 05:03P 8.97 WC", "8.97", "ROUNDING: NONE"},
        {false, "0", "03/02/26 08:05A (Mon) 03/02/26 05:03P 8:58 WC", "8:58", "ROUNDING: NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " H1=" + c.hrs100ths);
        // Per the expected strings, H1 "1" prints elapsed time and totals as decimal hours (9.00)
        // and "0" prints them as H:MM (9:00).
        setSettings({{"H1", c.hrs100ths}});
        // The selection is reopened on each pass, so the checkbox is set on a fresh form.
        openTimeSheets();
        tick(sel()->RoundingCheckbox, c.rounding);
        const QStringList lines = allLines(runToPreview());
        EXPECT_TRUE(lineWith(lines, QStringLiteral("worked")).startsWith(QLatin1String(c.line)))
            << lineWith(lines, QStringLiteral("worked")).toStdString();
        EXPECT_EQ(lineWith(lines, QStringLiteral("Employee Total")),
                  QStringLiteral("Employee Total ") + QLatin1String(c.total));
        EXPECT_EQ(lineWith(lines, QStringLiteral("Total for All Time Sheets")),
                  QStringLiteral("Total for All Time Sheets ") + QLatin1String(c.total));
        EXPECT_TRUE(
            lineWith(lines, QStringLiteral("ROUNDING:")).endsWith(QLatin1String(c.caption)));
        // The employee header line holds the id and name and nothing else.
        EXPECT_EQ(lineWith(lines, QStringLiteral("E1 - ALICE ADAMS")),
                  QLatin1String("E1 - ALICE ADAMS"));
        // Hides the selection so that the next pass's openTimeSheets starts over.
        m_selection->hide();
    }
}

TEST_F(TimeSheetTest, CodesPutTheZoneLetterFirst) {
    // Every override flag plus an Out TimeZone value, so the line carries all seven code letters.
    auto allFlagsAndZones = [] {
        QVariantMap flags = allOverrideFlags();
        flags.insert(QStringLiteral("Out TimeZone"), 7);
        return flags;
    };
    struct Case {
        const char* memo;
        QVariantMap flags;
        const char* codes;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"zone", {{"Out TimeZone", 6}}, "Z"},
        {"zone-in-edited",
         {{"In Time Override", true}, {"Record Edited", true}, {"Out TimeZone", 6}},
         "ZIE"},
        {"all", allFlagsAndZones(), "ZIODLWE"},
    };
    // Each case gets its own day from the 2nd on, and each line lasts one hour so it shows 1.00.
    // The comma operator advances day after each addLine.
    int day = 2;
    for (const Case& c : cases)
        addLine(c.memo, "E1", at(3, day, 8, 0), at(3, day, 9, 0), "L1", "D1", c.flags), ++day;
    openTimeSheets();
    const QStringList lines = allLines(runToPreview());
    for (const Case& c : cases) {
        // Without codes the suffix is "1.00 WC L1 D1 none", with no doubled space. Otherwise the
        // codes come before the memo, followed by one space.
        const QString codes = QString::fromLatin1(c.codes);
        EXPECT_TRUE(lineWith(lines, QLatin1String(c.memo))
                        .endsWith(QStringLiteral("1.00 WC L1 D1 ") +
                                  (codes.isEmpty() ? QString() : codes + ' ') +
                                  QLatin1String(c.memo)))
            << lineWith(lines, QLatin1String(c.memo)).toStdString();
    }
}

TEST_F(TimeSheetTest, TheSignatureBlockPutsEverySheetOnItsOwnPage) {
    addLine("first", "E1", at(3, 2, 8, 0), at(3, 2, 12, 0));
    addLine("second", "E2", at(3, 2, 8, 0), at(3, 2, 10, 30));
    for (const bool signature : {true, false}) {
        SCOPED_TRACE(signature ? "signature" : "no signature");
        openTimeSheets();
        // Page eject per employee is off, so only the signature block can put the two sheets on
        // separate pages.
        tick(sel()->PageEjectNewEmployee, false);
        tick(sel()->SigLineCheckbox, signature);
        const QStringList pages = runToPreview();
        // With the signature, each sheet takes a page and the grand total comes on a third.
        // Without it, both sheets share page 1 and the grand total is on page 2.
        ASSERT_EQ(pages.size(), signature ? 3 : 2);
        const QStringList last = reporttest::pageLines(pages.last());
        // 4:00 for E1 plus 2:30 for E2 is 6.50 hours. The last page carries only the grand total
        // and no employee total.
        EXPECT_EQ(lineWith(last, QStringLiteral("Total for All Time Sheets")),
                  QLatin1String("Total for All Time Sheets 6.50"));
        EXPECT_TRUE(lineWith(last, QStringLiteral("Employee Total")).isEmpty());
        const QStringList sheets = signature ? pages.mid(0, 2) : pages.mid(0, 1);
        for (const QString& page : sheets) {
            const QStringList lines = reporttest::pageLines(page);
            // The employee that a page belongs to is read from its header line.
            const bool alice = !lineWith(lines, QStringLiteral("E1 - ALICE ADAMS")).isEmpty();
            EXPECT_EQ(countOf(lines, QStringLiteral("Sign ")), signature ? 1 : 0);
            EXPECT_EQ(countOf(lines, QStringLiteral("Empl:")), signature ? 1 : 0);
            EXPECT_EQ(countOf(lines, QStringLiteral("Mgr:")), signature ? 1 : 0);
            if (signature) {
                const QString name =
                    alice ? QStringLiteral("ALICE ADAMS") : QStringLiteral("BOB BROWN");
                EXPECT_EQ(lineWith(lines, QStringLiteral("Sign ")),
                          QStringLiteral("Sign ") + name + QStringLiteral(" Date"));
            }
        }
        m_selection->hide();
    }
}

TEST_F(TimeSheetTest, EmployeeTotalsAddTheirLinesAcrossPagesAndTheGrandTotalAddsThem) {
    // H1 "0" prints elapsed times and totals as H:MM, which minutesOf can read.
    setSettings({{"H1", "0"}});
    // Minutes that do not make round hundredths, enough lines to fill pages.
    for (int day = 1; day <= 28; ++day) {
        // E1 lines last day*7%50+1 minutes: day 1 gives 8, and day 8 gives 56%50+1 = 7. E2 lines
        // use %70 and carry L1 and D1, so 56 lines of uneven minutes span pages.
        addLine("a-line", "E1", at(3, day, 8, 0),
                at(3, day, 8, 0).addSecs(60 * (day * 7 % 50 + 1)));
        addLine("b-line", "E2", at(3, day, 9, 0),
                at(3, day, 9, 0).addSecs(60 * (day * 11 % 70 + 1)), "L1", "D1");
    }
    openTimeSheets();
    tick(sel()->PageEjectNewEmployee, false);
    tick(sel()->SigLineCheckbox, false);
    const QStringList pages = runToPreview();
    ASSERT_GE(pages.size(), 3) << "the sheets run over page breaks";
    const QStringList lines = allLines(pages);
    int sums[2] = {0, 0};
    QList<int> totals;
    for (const QString& line : lines) {
        // words[5] is the elapsed time, after the in date, in time, weekday, out date and out
        // time.
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (line.endsWith(QLatin1String("a-line"))) sums[0] += minutesOf(words[5]);
        if (line.endsWith(QLatin1String("b-line"))) sums[1] += minutesOf(words[5]);
        if (line.startsWith(QLatin1String("Employee Total"))) totals << minutesOf(lastWordOf(line));
    }
    // Exactly two Employee Total lines may appear, one per employee, even though each sheet runs
    // over pages.
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(totals[0], sums[0]);
    EXPECT_EQ(totals[1], sums[1]);
    // The grand total must equal the sum of every printed line's minutes, so rounding of the
    // per-line values cannot drift the totals.
    EXPECT_EQ(minutesOf(lastWordOf(lineWith(lines, QStringLiteral("Total for All Time Sheets")))),
              sums[0] + sums[1]);
}

// A sheet that runs over pages names its employee again at the top of each page that
// goes on with it, and each page's lines belong to the employee named there.
TEST_F(TimeSheetTest, EveryPageOfASheetNamesItsEmployee) {
    // E1 gets two lines a day and E2 one, 84 lines in all, enough to force page breaks inside a
    // sheet.
    for (int day = 1; day <= 28; ++day) {
        addLine("a-line", "E1", at(3, day, 8, 0), at(3, day, 9, 0));
        addLine("a-line", "E1", at(3, day, 10, 0), at(3, day, 11, 0));
        addLine("b-line", "E2", at(3, day, 9, 0), at(3, day, 10, 0));
    }
    openTimeSheets();
    tick(sel()->PageEjectNewEmployee, false);
    tick(sel()->SigLineCheckbox, false);
    const QStringList pages = runToPreview();
    ASSERT_GE(pages.size(), 3) << "the sheets run over page breaks";
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        // Reset on each page, so a line printed before any header on that page fails the check.
        QString named;  // the employee whose header was read last on the page
        for (const QString& line : reporttest::pageLines(pages[p])) {
            const QString words = line.simplified();
            if (words == QLatin1String("E1 - ALICE ADAMS")) named = QStringLiteral("a-line");
            if (words == QLatin1String("E2 - BOB BROWN")) named = QStringLiteral("b-line");
            // Every line ending in "-line" must follow a header naming its own employee on the
            // same page.
            if (words.endsWith(QLatin1String("-line"))) {
                EXPECT_TRUE(!named.isEmpty() && words.endsWith(named)) << words.toStdString();
            }
        }
    }
}

TEST_F(TimeSheetTest, CodeAndMemoColumnsMoveLeftWithoutLocationsAndDepartments) {
    // The Record Edited flag gives this line the code "E", which leftOf then finds as the code
    // column's left edge.
    addLine("worked", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), "L1", "D1", {{"Record Edited", true}});
    struct Case {
        const char* lists;  // "UL" and "UD"
        const char* memos;
        double code;
        double memo;
        bool locDeptHeadings;
    };
    // With lists off, codes start at 502 and memos at 562. With lists on, they start at 786 and
    // 846. The memo always sits 60 units right of the codes, and memos off removes the column.
    const Case cases[] = {
        {"0", "1", 502, 562, false},
        {"1", "1", 786, 846, true},
        {"1", "0", 786, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("lists ") + c.lists + " memos " + c.memos);
        // UL and UD are always set to the same value.
        setSettings({{"UL", c.lists}, {"UD", c.lists}, {"MO", c.memos}});
        openTimeSheets();
        const QStringList lines = allLines(runToPreview());
        const QString headings = lineWith(lines, QStringLiteral("Start Time"));
        EXPECT_EQ(headings.contains(QLatin1String("Location Department")), c.locDeptHeadings)
            << headings.toStdString();
        // The heading is centred in its column; the codes start at its left edge.
        const double code = leftOf(QStringLiteral("E"));
        EXPECT_NEAR(code, c.code, 2);
        // A centred heading starts to the right of the column edge and less than 72 units past it.
        EXPECT_GT(leftOf(QStringLiteral("Code*")), c.code);
        EXPECT_LT(leftOf(QStringLiteral("Code*")), c.code + 72);
        if (c.memo < 0) {
            EXPECT_TRUE(lineWith(lines, QStringLiteral("Memo")).isEmpty());
            EXPECT_TRUE(lineWith(lines, QStringLiteral("worked")).isEmpty());
        } else {
            EXPECT_NEAR(leftOf(QStringLiteral("worked")), c.memo, 2);
        }
        m_selection->hide();
    }
}

TEST_F(TimeSheetTest, ASeparatorBarClosesEveryRunOfOneLocationAndDepartment) {
    // "AB"+"C" and "A"+"BC" both join to "ABC", so the two runs differ only when location and
    // department are compared separately.
    addLocation(QStringLiteral("AB"), QStringLiteral("AB SITE"));
    addLocation(QStringLiteral("A"), QStringLiteral("A SITE"));
    addDept(QStringLiteral("C"), QStringLiteral("C DEPT"));
    addDept(QStringLiteral("BC"), QStringLiteral("BC DEPT"));
    addLine("run1-a", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), "AB", "C");
    addLine("run1-b", "E1", at(3, 3, 8, 0), at(3, 3, 9, 0), "AB", "C");
    addLine("run2-a", "E1", at(3, 4, 8, 0), at(3, 4, 9, 0), "A", "BC");
    for (const char* lists : {"1", "0"}) {
        SCOPED_TRACE(std::string("lists ") + lists);
        setSettings({{"UL", lists}, {"UD", lists}});
        openTimeSheets();
        // Grouping by employee id keeps all three E1 lines in one sheet.
        chooseGroupBy(QStringLiteral("EMPLOYEE ID"));
        // With shading off, only a separator bar can darken the gap between lines.
        tick(sel()->ShadeLines, false);
        runToPreview();
        // Rendered at 72 dots an inch, so one pixel is one point, the unit of the word boxes used
        // below.
        const QImage page =
            reporttest::pdfPageImage(m_pdf, 1, 72, m_scratch.filePath(QStringLiteral("bars")));
        std::map<QString, double> bottom, top;
        for (const reporttest::Word& word : reporttest::pdfWords(m_pdf))
            if (word.text.startsWith(QLatin1String("run"))) {
                top[word.text] = word.yMin;
                bottom[word.text] = word.yMax;
            }
        ASSERT_EQ(top.size(), 3u);
        // The darkest pixel row in the gap under a line, across the Elapsed column.
        auto darkestUnder = [&](const QString& upper, const QString& lower) {
            int darkest = 255;
            // Scans the rows strictly between the upper word's bottom and the lower word's top, at
            // x = (48 + 300) * 0.75 = 261. The lambda returns 255 (white) when nothing darker is
            // found.
            for (int y = int(bottom[upper]) + 1; y < int(top[lower]); ++y)
                darkest = std::min(
                    darkest, qGray(page.pixel(int((kMarginUnits + 300) * kPointsPerUnit), y)));
            return darkest;
        };
        // Two lines of the same run have no bar between them.
        EXPECT_EQ(darkestUnder(QStringLiteral("run1-a"), QStringLiteral("run1-b")), 255);
        const bool bars = QLatin1String(lists) == QLatin1String("1");
        const int dark = report::shadeColour(report::Shade::Dark).red();
        // A bar at least as dark as the dark shade appears between the runs only when UL and UD
        // are "1".
        EXPECT_EQ(darkestUnder(QStringLiteral("run1-b"), QStringLiteral("run2-a")) <= dark, bars);
        m_selection->hide();
    }
}

TEST_F(TimeSheetTest, TwoEmployeesOfOneNameGetASheetEach) {
    // Two employees share one name, so grouping by name must still keep their sheets apart.
    addEmployee(QStringLiteral("E8"), QStringLiteral("SAM SMITH"));
    addEmployee(QStringLiteral("E9"), QStringLiteral("SAM SMITH"));
    addLine("e8-one", "E8", at(3, 2, 8, 0), at(3, 2, 9, 0));
    addLine("e9-one", "E9", at(3, 2, 9, 0), at(3, 2, 11, 0));
    addLine("e8-two", "E8", at(3, 3, 8, 0), at(3, 3, 12, 0));
    addLine("e9-two", "E9", at(3, 3, 13, 0), at(3, 3, 21, 0));
    openTimeSheets();
    chooseGroupBy(QStringLiteral("EMPLOYEE NAME"));
    const QStringList lines = allLines(runToPreview());
    // Each header appears once, so each employee gets exactly one sheet.
    EXPECT_EQ(countOf(lines, QStringLiteral("E8 - SAM SMITH")), 1);
    EXPECT_EQ(countOf(lines, QStringLiteral("E9 - SAM SMITH")), 1);
    QStringList totals;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("Employee Total"))) totals << lastWordOf(line);
    // E8 works 1 h + 4 h = 5.00 and E9 works 2 h + 8 h = 10.00, in that order.
    EXPECT_EQ(totals, (QStringList{QStringLiteral("5.00"), QStringLiteral("10.00")}));
}

TEST_F(TimeSheetTest, AnEmptySelectionShowsTheMessageOnceAndWritesNoPdf) {
    openTimeSheets();
    // No lines were added, so the selection is empty and the no-records message is expected.
    expectNoRecords(TTimeSheetForm::kNoRecordsMessage);
    // The scratch folder must hold no PDF after the empty run.
    EXPECT_TRUE(QDir(m_scratch.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}
