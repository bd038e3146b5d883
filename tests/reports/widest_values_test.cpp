// Every report run with the widest value each field allows, the pages read back from
// the PDF: every ID, name and total prints whole, no two words overlap and none
// passes the margins.

#include <QRegularExpression>

#include "platform/engine/day_count.h"
#include "reports/HrsWorkedSummaryReportUnit.h"
#include "reports/TimeSheetUnit.h"
#include "reports/WorkClassSummaryReportUnit.h"
#include "trx_list_fixture.h"

namespace {

// Upper-case texts of a field's full width; W and M are the widest capitals of most faces.
QString widest(int length) {
    QString text;
    for (int i = 0; i < length; ++i) text += QLatin1Char(i % 2 ? 'M' : 'W');
    return text;
}

// Two 12-character IDs and two 35-character names that differ only in their last letter;
// the names and descriptions are words, as names are. An ID begins with W, a word of a
// name with M, so that a piece of either is told apart.
const QString kID = widest(12);
const QString kOtherID = widest(11) + QLatin1Char('X');
const QString kWord = QStringLiteral("MWMWMWMWMW");
const QString kWords = kWord + QLatin1Char(' ') + kWord + QLatin1Char(' ') + kWord;
const QString kName = kWords + QStringLiteral(" MW");
const QString kOtherName = kWords + QStringLiteral(" MM");
const QString kText35 = kName;
const QString kLongLineMemo = kOtherName;

// A line's stored elapsed time far beyond its stamps: four of them make totals of seven digits.
constexpr qint64 kLongLineMinutes = 133'333'333;  // 2,222,222 hours and 13 minutes

// Hours of a count of minutes as the reports print them, in hundredths with grouped
// thousands or in hours and minutes, made here by hand.
QString hoursText(qint64 minutes, bool hundredths) {
    if (!hundredths)
        return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    const qint64 cents = (minutes * 100 + 30) / 60;
    QString whole = QString::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, QLatin1Char(','));
    return QStringLiteral("%1.%2").arg(whole).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The text as the PDF's text stream holds it: words of a value that wraps come one
// line after the other.
QString rawText(const QString& pdf) {
    return QString::fromUtf8(reporttest::runTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}));
}

// A value printed whole: its words in order, broken over lines only between words, not
// part of a longer word.
bool printedWhole(const QString& text, const QString& value) {
    QStringList words = value.split(QLatin1Char(' '));
    for (QString& word : words) word = QRegularExpression::escape(word);
    const QRegularExpression re(QStringLiteral("(?<![\\w,.:])") + words.join(QStringLiteral("\\s+")) +
                                QStringLiteral("(?![\\w,.:])"));
    return re.match(text).hasMatch();
}

}  // namespace

class WidestValuesTest : public TrxListTest {
protected:
    void SetUp() override {
        TrxListTest::SetUp();
        m_sheet = std::make_unique<TTimeSheetForm>();
        TimeSheetForm = m_sheet.get();
        m_classes = std::make_unique<TWorkClassSummaryReportForm>();
        WorkClassSummaryReportForm = m_classes.get();
        m_summary = std::make_unique<THrsWorkedSummaryReport>();
        HrsWorkedSummaryReport = m_summary.get();
        // The organisation's name as long as its row holds.
        const QByteArray organisation = widest(55).toLatin1();
        setSettings({{"ON", organisation.constData()}, {"UD", "1"}, {"UL", "1"}, {"RS", "5"},
                     {"MO", "1"}, {"H1", "1"}});
        m_minutes = addWidestRows();
    }

    void TearDown() override {
        m_summary.reset();
        m_classes.reset();
        m_sheet.reset();
        TrxListTest::TearDown();
    }

    // Two employees, locations, departments and work classes of full-width IDs and
    // descriptions; every override letter on every line, a 35-character memo, times of
    // two-digit months, days and hours, months-long lines, and for each employee and
    // place one line whose stored elapsed time is years long. Returns the minutes of
    // the closed lines.
    static qint64 addWidestRows() {
        for (const QString& id : {kID, kOtherID}) {
            addLocation(id, kText35);
            addDept(id, kText35);
            addRow(WCDM->WC, {{"Work Class ID", id},
                              {"Description", kText35},
                              {"Work Class Type", QStringLiteral("R")}});
            addEmployee(id, id == kID ? kName : kOtherName, {{"SSN", QStringLiteral("999-99-9999")}});
        }
        QVariantMap more;
        for (const char* flag : trxlist::kFlagFields) more.insert(QLatin1String(flag), true);
        more.insert(QStringLiteral("In TimeZone"), -10);
        more.insert(QStringLiteral("Out TimeZone"), 12);
        more.insert(QStringLiteral("Work Class"), kID);
        more.insert(QStringLiteral("Pay Period"), QStringLiteral("S"));
        qint64 minutes = 0;
        for (const QString& employee : {kID, kOtherID}) {
            int minute = 10;
            for (const QString& place : {kID, kOtherID}) {
                more.insert(QStringLiteral("Location"), place);
                more.insert(QStringLiteral("Department"), place);
                for (int month = 1; month <= 7; month += 3) {
                    const QDateTime in = at(month, 10, 10, ++minute), out = at(month + 2, 28, 22, 59);
                    addTrx({kText35, employee, in, out, more});
                    // As the row stores it: wall-clock days, whatever the zone's clock changes.
                    minutes += qRound((engine::toDays(out) - engine::toDays(in)) * 1440);
                }
                addTrx({kLongLineMemo, employee, at(12, 1, 8, 0), at(12, 1, 9, 0), more});
                minutes += kLongLineMinutes;
            }
            addTrx({kText35, employee, at(12, 28, 10, 58), std::nullopt, more});
        }
        // Stored past the rule that stamps a line's elapsed time from its times.
        DM->DB.execute(QStringLiteral("UPDATE \"TRX\" SET \"Elapsed\" = :elapsed WHERE \"Memo\" = :memo"),
                       {{QStringLiteral("elapsed"), double(kLongLineMinutes) / 1440.0},
                        {QStringLiteral("memo"), kLongLineMemo}});
        return minutes;
    }

    std::unique_ptr<TTimeSheetForm> m_sheet;
    std::unique_ptr<TWorkClassSummaryReportForm> m_classes;
    std::unique_ptr<THrsWorkedSummaryReport> m_summary;
    qint64 m_minutes = 0;
};

TEST_F(WidestValuesTest, EveryReportPrintsEveryIDNameAndTotalWholeInsideTheMargins) {
    struct Case {
        int type;
        const char* groupBy;
        reporttest::PageSize page;
        const char* totalCaption;  // nullptr: the report prints no totals
    };
    const Case cases[] = {
        {TPrintSelForm::TimeSheets, "EMPLOYEE NAME", reporttest::kLetterLandscape,
         "Total for All Time Sheets"},
        {TPrintSelForm::HoursWorked, "EMPLOYEE ID", reporttest::kLetterPortrait, "Report Total"},
        {TPrintSelForm::HoursWorkedSummary, "EMPLOYEE NAME", reporttest::kLetterPortrait,
         "Report Total"},
        {TPrintSelForm::WorkClassSummary, "EMPLOYEE NAME", reporttest::kLetterPortrait,
         "Report Total"},
        {TPrintSelForm::EmployeesClockedIn, "EMPLOYEE NAME", reporttest::kLetterPortrait, nullptr},
        {TPrintSelForm::ExceptionsReport, "EMPLOYEE NAME", reporttest::kLetterPortrait, nullptr},
    };
    for (const bool hundredths : {true, false}) {
        setSettings({{"H1", hundredths ? "1" : "0"}});
        for (const Case& c : cases) {
            if (!hundredths && !c.totalCaption) continue;
            SCOPED_TRACE(testing::Message() << "type " << c.type << (hundredths ? " hundredths" : " h:mm"));
            openType(c.type);
            const int groupBy = sel()->GroupBy->findText(QLatin1String(c.groupBy), Qt::MatchContains);
            if (groupBy >= 0) sel()->GroupBy->setCurrentIndex(groupBy);
            sel()->PayPeriod->setCurrentIndex(
                sel()->PayPeriod->findText(QStringLiteral("S-Semimonthly")));
            sel()->ReportLegend->setText(widest(105));
            for (QCheckBox* box : {sel()->SubtotalByDay, sel()->SigLineCheckbox})
                if (box->isEnabled()) box->setChecked(true);
            sel()->RoundingCheckbox->setChecked(false);
            runToPreview();

            const QString text = rawText(m_pdf);
            EXPECT_FALSE(text.contains(QChar(0x2026))) << "a value is cut:\n" << text.toStdString();
            for (const QString& value : {kID, kOtherID, kName, kOtherName})
                EXPECT_TRUE(printedWhole(text, value)) << value.toStdString();
            // No ID is broken over lines anywhere, and no word of a name.
            static const QRegularExpression pieces(QStringLiteral("(?<![^\\s(])(W[WMX]*|M[WM]*)(?![^\\s)])"));
            for (auto it = pieces.globalMatch(text); it.hasNext();) {
                const QString piece = it.next().captured(1);
                const bool whole = piece.startsWith(QLatin1Char('W'))
                                       ? piece.size() == kID.size() || piece.size() > 50
                                       : piece.size() == kWord.size() || piece.size() <= 3;
                EXPECT_TRUE(whole) << "a piece of a value: " << piece.toStdString();
            }
            const QString groupCaption = PrintSelForm->GetGroupCaption();
            EXPECT_TRUE(printedWhole(text, groupCaption)) << groupCaption.toStdString();
            if (c.totalCaption) {
                const QString total = hoursText(m_minutes, hundredths);
                EXPECT_TRUE(printedWhole(text, QLatin1String(c.totalCaption) + QLatin1Char(' ') + total))
                    << total.toStdString() << "\n" << text.toStdString();
            }
            reporttest::expectWordsApartAndInside(reporttest::pdfWords(m_pdf), c.page);
            m_selection->hide();
        }
    }
}
