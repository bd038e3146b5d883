// The Exceptions report run from the report selection to its preview, the pages read
// back from the PDF: which rows are listed, their letters, groups and the legend.

#include <QRegularExpression>

#include "trx_list_fixture.h"

namespace {

struct ExceptionCase {
    const char* what;
    QVariantMap fields;
    const char* letters;  // empty: the row is not listed
};

const QString kLegend = QStringLiteral("*Override Codes: I=In time;");

// One closed row a day in March, each with one mix of exceptions.
const std::vector<ExceptionCase>& cases() {
    static const std::vector<ExceptionCase> all{
        {"in time override", {{"In Time Override", true}}, "I"},
        {"out time override", {{"Out Time Override", true}}, "O"},
        {"department override", {{"Department Override", true}}, "D"},
        {"location override", {{"Location Override", true}}, "L"},
        {"work class override", {{"Work Class Override", true}}, "W"},
        {"edited", {{"Record Edited", true}}, "E"},
        {"zones differ", {{"Out TimeZone", 6}}, "Z"},
        {"out zone missing", {{"Out TimeZone", QVariant()}}, "Z"},
        {"no exception", {}, ""},
        {"out override then edited", {{"Out Time Override", true}, {"Record Edited", true}}, "OE"},
        {"everything",
         {{"In Time Override", true},
          {"Out Time Override", true},
          {"Department Override", true},
          {"Location Override", true},
          {"Work Class Override", true},
          {"Record Edited", true},
          {"In TimeZone", 8}},
         "IODLWEZ"},
    };
    return all;
}

}  // namespace

class ExceptionsTest : public TrxListTest {
protected:
    static void addCases(bool history) {
        int day = 1;
        for (const ExceptionCase& c : cases()) {
            addTrx(
                {QString::fromLatin1(c.what), "E1", at(3, day, 8, 0), at(3, day, 9, 0), c.fields},
                history);
            ++day;
        }
    }

    // Each case's line, found by its in time, ends with its letters; a row without
    // letters has no line.
    static void expectCaseLines(const QStringList& lines) {
        int day = 1;
        for (const ExceptionCase& c : cases()) {
            SCOPED_TRACE(c.what);
            const QDate date(2026, 3, day++);
            const QString stamp =
                date.toString(QStringLiteral("MM/dd/yy")) + QStringLiteral(" (") +
                QLocale::c().toString(date, QStringLiteral("ddd")) + QStringLiteral(") 08:00A ") +
                date.toString(QStringLiteral("MM/dd/yy")) + QStringLiteral(" 09:00A");
            const QString line = lineWith(lines, stamp);
            if (*c.letters == 0) {
                EXPECT_TRUE(line.isEmpty()) << line.toStdString();
                continue;
            }
            EXPECT_EQ(line, QStringLiteral("E1 ALICE ADAMS ") + stamp + QLatin1Char(' ') +
                                QLatin1String(c.letters));
        }
    }
};

TEST_F(ExceptionsTest, ExactlyTheRowsWithLettersAreListedWithTheirLetters) {
    setSettings({{"UD", "0"}, {"UL", "0"}});
    addCases(false);
    // An open row with an override is not a closed transaction of the period.
    addTrx({"open", "E2", at(3, 20, 8, 0), std::nullopt, {{"In Time Override", true}}});
    openType(TPrintSelForm::ExceptionsReport);
    const QStringList pages = runToPreview();
    const QStringList lines = allLines(pages);
    expectCaseLines(lines);
    EXPECT_TRUE(lineWith(lines, QStringLiteral("BOB BROWN")).isEmpty());
    EXPECT_EQ(lineWith(lines, QStringLiteral("Employee ID")),
              QLatin1String("Employee ID Name In Time Out Time Except"));
    EXPECT_FALSE(lineWith(lines, QStringLiteral("Exceptions Report")).isEmpty());
    EXPECT_FALSE(lineWith(lines, QStringLiteral("Cutoff Date:")).isEmpty());
    EXPECT_FALSE(lineWith(lines, kLegend).isEmpty());
}

TEST_F(ExceptionsTest, HistoryListsArchivedExceptionsTheSameWay) {
    setSettings({{"UD", "0"}, {"UL", "0"}});
    addCases(true);
    openType(TPrintSelForm::ExceptionsReport, true);
    ASSERT_TRUE(sel()->History->isChecked());
    expectCaseLines(allLines(runToPreview()));
}

TEST_F(ExceptionsTest, EachLocationBeginsAPageDepartmentsFollowAndTheLegendIsOnEveryPage) {
    const QVariantMap edited{{"Record Edited", true}};
    addLine("x", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0), "L1", "D1", edited);
    addLine("x", "E2", at(3, 3, 8, 0), at(3, 3, 9, 0), "L1", "D2", edited);
    addLine("x", "E1", at(3, 4, 8, 0), at(3, 4, 9, 0), "L2", "D1", edited);
    addLine("x", "E2", at(3, 5, 8, 0), at(3, 5, 9, 0), "L9", "D9", edited);
    openType(TPrintSelForm::ExceptionsReport);
    const QStringList pages = runToPreview();
    ASSERT_EQ(pages.size(), 3) << "one page a location";
    QStringList order;
    int legends = 0;
    for (const QString& page : pages) {
        QStringList headers;
        for (const QString& line : reporttest::pageLines(page)) {
            const QString words = line.simplified();
            if (words.startsWith(QLatin1Char('L')) && words.contains(QLatin1String(" - ")))
                headers << words;
            if (words.startsWith(QLatin1String("Department:"))) headers << words;
            if (words.startsWith(QLatin1Char('E')) && words.at(1).isDigit())
                headers << words.left(2);
            if (words.contains(kLegend)) ++legends;
        }
        order << headers.join(QStringLiteral(" | "));
    }
    const QStringList expected{
        "L1 - MAIN OFFICE | Department: D1 - SHIPPING | E1 | Department: D2 - RECEIVING | E2",
        "L2 - BRANCH | Department: D1 - SHIPPING | E1",
        "L9 - Location Not on File | Department: D9 - Department Not on File | E2",
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(legends, 3);
}

TEST_F(ExceptionsTest, NoExceptionShowsTheMessageOnceAndNoPrompt) {
    addTrx({"plain", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    openType(TPrintSelForm::ExceptionsReport);
    expectNoRecords(TExceptionsReportForm::kNoRecordsMessage);
}

// Both transaction lists shade every other line while the box is ticked, and none
// while it is not; the detail lines are found by their employee IDs.
TEST_F(ExceptionsTest, BothListsShadeEveryOtherLineOnlyWhenTheBoxIsTicked) {
    setSettings({{"SR", "1"}, {"UD", "0"}, {"UL", "0"}});
    for (int i = 0; i < 4; ++i) {
        const QString employee = QStringLiteral("E%1").arg(i + 1);
        if (i == 3) addEmployee(employee, QStringLiteral("DAN DOE"));
        addTrx({"edited", employee, at(3, 2, 8, i), at(3, 2, 9, 0), {{"Record Edited", true}}});
        addTrx({"open", employee, at(3, 3, 8, i), std::nullopt});
    }
    const int light = report::shadeColour(report::Shade::Light).red();
    for (const int type :
         {int(TPrintSelForm::EmployeesClockedIn), int(TPrintSelForm::ExceptionsReport)})
        for (const bool shade : {true, false}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (shade ? " shaded" : " plain"));
            openType(type);
            tick(sel()->ShadeLines, shade);
            runToPreview();
            // 72 dots an inch: one dot a point, as pdftotext places words.
            const QImage image = reporttest::pdfPageImage(
                m_pdf, 1, 72, m_scratch.filePath(QStringLiteral("page%1").arg(m_runs)));
            int line = 0;
            for (const reporttest::Word& word : reporttest::pdfWords(m_pdf)) {
                if (!QRegularExpression(QStringLiteral("^E\\d$")).match(word.text).hasMatch())
                    continue;
                ++line;
                const int grey =
                    qGray(image.pixel(int(word.xMax) + 20, int((word.yMin + word.yMax) / 2)));
                if (shade && line % 2 == 0)
                    EXPECT_NEAR(grey, light, 3) << word.text.toStdString();
                else
                    EXPECT_EQ(grey, 255) << word.text.toStdString();
            }
            EXPECT_EQ(line, 4);
            m_selection->hide();
        }
}

// A list switched off never breaks: rows of one department that carry different (old)
// locations print under one department header when locations are off, and a switched-off
// department prints no header at all, in both lists and every mix of the two settings.
TEST_F(ExceptionsTest, ASwitchedOffGroupNeitherPrintsNorSplitsTheGroupsInsideIt) {
    addEmployee(QStringLiteral("E4"), QStringLiteral("DAN DOE"));
    const char* const locations[] = {"L1", "L2", "L1", "L2"};
    for (int i = 0; i < 4; ++i) {
        const QVariantMap where{{"Location", locations[i]}, {"Department", "D1"}};
        QVariantMap edited = where;
        edited.insert(QStringLiteral("Record Edited"), true);
        addTrx({"edited", "E1", at(3, 2, 8, i), at(3, 2, 9, 0), edited});
        addTrx({"open", QStringLiteral("E%1").arg(i + 1), at(3, 3, 8, i), std::nullopt, where});
    }
    struct Case {
        const char* departments;
        const char* locations;
        int departmentHeaders;  // for the one department
        int locationHeaders;    // L1 and L2, each a run of rows in location order
    };
    const Case cases[] = {{"1", "0", 1, 0}, {"0", "1", 0, 2}, {"1", "1", 2, 2}, {"0", "0", 0, 0}};
    for (const Case& c : cases)
        for (const int type :
             {int(TPrintSelForm::EmployeesClockedIn), int(TPrintSelForm::ExceptionsReport)}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " departments " << c.departments
                                            << " locations " << c.locations);
            setSettings({{"UD", c.departments}, {"UL", c.locations}});
            openType(type);
            const QStringList lines = allLines(runToPreview());
            EXPECT_EQ(lines.filter(QStringLiteral("Department: D1 - SHIPPING")).size(),
                      c.departmentHeaders)
                << lines.join('\n').toStdString();
            EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^L[12] - "))).size(),
                      c.locationHeaders)
                << lines.join('\n').toStdString();
            m_selection->hide();
        }
}
