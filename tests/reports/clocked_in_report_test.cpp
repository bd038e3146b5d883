// The Employees Clocked In report run from the report selection to its preview, the
// pages read back from the PDF.

#include "trx_list_fixture.h"

namespace {

// The expected lines of the three open rows after whitespace is collapsed, in the order the report
// must print them; each ends with the row's source, C or E.
const char* const kOpenLines[] = {
    "E1 ALICE ADAMS WC 03/02/26 (Mon) 08:05A C",
    "E2 BOB BROWN PACK 03/02/26 (Mon) 09:10A E",
    "E3 CAROL CHU WC 03/01/26 (Sun) 10:00P E",
};

}  // namespace

// Fixture for the Employees Clocked In report on top of TrxListTest. SetUp stores an ON setting,
// whose text the first page line must contain.
class ClockedInTest : public TrxListTest {
protected:
    void SetUp() override {
        TrxListTest::SetUp();
        setSettings({{"ON", "ACME WIDGETS"}});
    }

    // Open rows from the clock screen ("C") and the time editing ("E", one of them
    // without an out time at all), and closed rows that must not be listed.
    static void addRows() {
        // An open row is one with no out time, given as std::nullopt.
        addTrx({"open-clock",
                "E1",
                at(3, 2, 8, 5),
                std::nullopt,
                {{"Source", "C"}, {"Location", "L1"}}});
        addTrx({"open-edit",
                "E2",
                at(3, 2, 9, 10),
                std::nullopt,
                {{"Source", "E"}, {"Location", "L2"}, {"Work Class", "PACK"}}});
        // Besides the missing out time, this row's Out Time field is also set to a null QVariant
        // explicitly.
        addTrx({"open-edit-no-out",
                "E3",
                at(3, 1, 22, 0),
                std::nullopt,
                {{"Source", "E"}, {"Location", "L2"}, {"Out Time", QVariant()}}});
        // The closed rows belong to E1 and E2, who also have open rows, so listing must depend on
        // the open state of each row, not on the employee.
        addTrx({"closed", "E1", at(3, 1, 8, 0), at(3, 1, 16, 0), {{"Source", "C"}}});
        addTrx({"closed", "E2", at(3, 1, 8, 0), at(3, 1, 9, 0), {{"Source", "E"}}});
    }
};

TEST_F(ClockedInTest, EveryOpenRowUnderItsLocationWithItsSourceAndNoPageBreak) {
    addRows();
    // The report must come out the same whether History was ticked before the report type was
    // chosen or not.
    for (const bool historyFirst : {false, true}) {
        SCOPED_TRACE(historyFirst ? "History ticked before the type" : "current period");
        openType(TPrintSelForm::EmployeesClockedIn, historyFirst);
        const QStringList pages = runToPreview();
        ASSERT_EQ(pages.size(), 1) << "locations do not start pages";
        const QStringList lines = reporttest::pageLines(pages[0]);

        QStringList order;
        // Keeps only employee lines (E followed by a digit), location headings ("L... - ...") and
        // department headings, so the order check sees only the grouping.
        for (const QString& line : lines) {
            const QString words = line.simplified();
            if (words.startsWith(QLatin1Char('E')) && words.at(1).isDigit()) order << words;
            if (words.startsWith(QLatin1Char('L')) && words.contains(QLatin1String(" - ")))
                order << words;
            if (words.startsWith(QLatin1String("Department:"))) order << words;
        }
        const QStringList expected{
            "L1 - MAIN OFFICE", "Department: D1 - SHIPPING", kOpenLines[0],
            "L2 - BRANCH",      "Department: D1 - SHIPPING", kOpenLines[1],
            kOpenLines[2],
        };
        // E1 sits under L1. E2 and E3 share L2 and a single department heading, which shows that
        // both open edit rows are grouped together.
        EXPECT_EQ(order, expected);

        EXPECT_TRUE(lines[0].contains(QLatin1String("ACME WIDGETS")));
        EXPECT_TRUE(lines[1].startsWith(QLatin1String("GROUP: "))) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QLatin1String("Employees Currently Clocked In")));
        EXPECT_EQ(lineWith(lines, QStringLiteral("Employee ID")),
                  QLatin1String("Employee ID Name Work Class In Time Src"));
        // Options that belong to other reports must not be printed on this one.
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(QLatin1String("Cutoff Date:"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("Earliest"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("Override Codes"))) << line.toStdString();
        }
        // The selection form is hidden before the next pass opens the report type again.
        m_selection->hide();
    }
}

TEST_F(ClockedInTest, TheLegendPrintsAndGroupsOffPrintNoHeaders) {
    addRows();
    // With UD and UL set to "0", no department or location heading may appear, yet every open row
    // must still be listed.
    setSettings({{"UD", "0"}, {"UL", "0"}});
    openType(TPrintSelForm::EmployeesClockedIn);
    sel()->ReportLegend->setText(QStringLiteral("FRONT DESK COPY"));
    const QStringList lines = allLines(runToPreview());
    EXPECT_FALSE(lineWith(lines, QStringLiteral("FRONT DESK COPY")).isEmpty());
    EXPECT_TRUE(lineWith(lines, QStringLiteral("Department:")).isEmpty());
    EXPECT_TRUE(lineWith(lines, QStringLiteral("MAIN OFFICE")).isEmpty());
    for (const char* line : kOpenLines)
        EXPECT_FALSE(lineWith(lines, QLatin1String(line)).isEmpty()) << line;
    // 08:00A on 03/01/26 is the in time of the closed E1 row, so this line must not appear.
    EXPECT_TRUE(lineWith(lines, QStringLiteral("03/01/26 (Sun) 08:00A")).isEmpty())
        << "closed rows are not listed";
}

TEST_F(ClockedInTest, NobodyClockedInShowsTheMessageOnceAndNoPrompt) {
    addTrx({"closed", "E1", at(3, 1, 8, 0), at(3, 1, 16, 0), {{"Source", "C"}}});
    openType(TPrintSelForm::EmployeesClockedIn);
    // Only a closed row exists, so the no-records message is expected instead of a preview.
    expectNoRecords(TEmplClockedInReportForm::kNoRecordsMessage);
}
