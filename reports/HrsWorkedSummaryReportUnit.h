#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"
#include "reports/TrxReportRows.h"

// The Hours Worked Summary (type 2 of the report selection): one line per employee with
// the ID, name, social security number and hours over the selected transactions,
// grouped by location and department when those groups are shown, with location,
// department and report totals. No transaction line prints: the run's rows are its
// employee lines, summed while the transactions are read.
class THrsWorkedSummaryReport : public TListPrototype {
    Q_OBJECT
public:
    explicit THrsWorkedSummaryReport(QObject* parent = nullptr);
    ~THrsWorkedSummaryReport() override;

    report::Group* LocationGroup = nullptr;
    report::Group* DeptGroup = nullptr;
    report::Group* EmployeeGroup = nullptr;
    report::Band* EmployeeGroupFooterSub = nullptr;

    report::Label* Rounding = nullptr;
    report::Label* LocationHdr = nullptr;
    report::Label* DepartmentHdr = nullptr;

    // The employee column headings must print before the next employee line.
    bool EmployeeHdgReqd = false;

    void ReportBeforePrint() override;
    void ReportAfterPrint();

    double RoundIfSelected(double dateTime) const;

private:
    void BuildBands();
    void BuildEmployeeFooter();
    void BuildTotals();
    void SetEmployeeHdgReqd() { EmployeeHdgReqd = true; }
    void ReadEmployeeLines();
    QString LineTotalText(int level) const;

    trxlist::TrxReportRows Rows{*this};
};

extern THrsWorkedSummaryReport* HrsWorkedSummaryReport;
