// Every report run with the widest value each field allows, the pages read back from
// the PDF: no two words overlap and none passes the margins.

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

const QString kID = widest(12);
const QString kOtherID = widest(11) + QLatin1Char('X');
const QString kText35 = widest(35);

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
        const QByteArray organisation = widest(127).toLatin1();
        setSettings({{"ON", organisation.constData()}, {"UD", "1"}, {"UL", "1"}, {"RS", "5"},
                     {"MO", "1"}, {"H1", "0"}});
        addWidestRows();
    }

    void TearDown() override {
        m_summary.reset();
        m_classes.reset();
        m_sheet.reset();
        TrxListTest::TearDown();
    }

    // Two employees, locations, departments and work classes of full-width IDs and
    // descriptions; every override letter on every line, a 35-character memo, times of
    // two-digit months, days and hours, and months-long lines for large totals.
    static void addWidestRows() {
        for (const QString& id : {kID, kOtherID}) {
            addLocation(id, kText35);
            addDept(id, kText35);
            addRow(WCDM->WC, {{"Work Class ID", id},
                              {"Description", kText35},
                              {"Work Class Type", QStringLiteral("R")}});
            addEmployee(id, kText35, {{"SSN", QStringLiteral("999-99-9999")}});
        }
        QVariantMap more;
        for (const char* flag : trxlist::kFlagFields) more.insert(QLatin1String(flag), true);
        more.insert(QStringLiteral("In TimeZone"), -10);
        more.insert(QStringLiteral("Out TimeZone"), 12);
        more.insert(QStringLiteral("Work Class"), kID);
        more.insert(QStringLiteral("Pay Period"), QStringLiteral("S"));
        for (const QString& employee : {kID, kOtherID}) {
            int minute = 10;
            for (const QString& place : {kID, kOtherID}) {
                more.insert(QStringLiteral("Location"), place);
                more.insert(QStringLiteral("Department"), place);
                for (int month = 1; month <= 7; month += 3)
                    addTrx({kText35, employee, at(month, 10, 10, ++minute),
                            at(month + 2, 28, 22, 59), more});
            }
            addTrx({kText35, employee, at(12, 28, 10, 58), std::nullopt, more});
        }
    }

    std::unique_ptr<TTimeSheetForm> m_sheet;
    std::unique_ptr<TWorkClassSummaryReportForm> m_classes;
    std::unique_ptr<THrsWorkedSummaryReport> m_summary;
};

TEST_F(WidestValuesTest, EveryReportKeepsEveryTextInItsColumnAndInsideTheMargins) {
    struct Case {
        int type;
        const char* groupBy;
        reporttest::PageSize page;
    };
    const Case cases[] = {
        {TPrintSelForm::TimeSheets, "EMPLOYEE NAME", reporttest::kLetterLandscape},
        {TPrintSelForm::HoursWorked, "EMPLOYEE ID", reporttest::kLetterPortrait},
        {TPrintSelForm::HoursWorkedSummary, "EMPLOYEE NAME", reporttest::kLetterPortrait},
        {TPrintSelForm::WorkClassSummary, "EMPLOYEE NAME", reporttest::kLetterPortrait},
        {TPrintSelForm::EmployeesClockedIn, "EMPLOYEE NAME", reporttest::kLetterPortrait},
        {TPrintSelForm::ExceptionsReport, "EMPLOYEE NAME", reporttest::kLetterPortrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        openType(c.type);
        const int groupBy = sel()->GroupBy->findText(QLatin1String(c.groupBy), Qt::MatchContains);
        if (groupBy >= 0) sel()->GroupBy->setCurrentIndex(groupBy);
        sel()->PayPeriod->setCurrentIndex(sel()->PayPeriod->findText(QStringLiteral("S-Semimonthly")));
        sel()->ReportLegend->setText(widest(150));
        for (QCheckBox* box : {sel()->RoundingCheckbox, sel()->SubtotalByDay, sel()->SigLineCheckbox})
            if (box->isEnabled()) box->setChecked(true);
        runToPreview();
        reporttest::expectWordsApartAndInside(reporttest::pdfWords(m_pdf), c.page);
        m_selection->hide();
    }
}
