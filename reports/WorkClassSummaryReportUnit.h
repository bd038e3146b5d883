#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"
#include "reports/TrxReportRows.h"

// The Work Class Summary (type 3 of the report selection): the closed transactions of
// the selection grouped by location and department (when those groups are shown), then
// by work class, employee and, when asked, day, each line with its start and stop times
// (rounded when asked), elapsed hours, override codes and memo, with a total at every
// level: the hours each work class took and who worked them. The report only reads.
class TWorkClassSummaryReportForm : public TListPrototype {
    Q_OBJECT
public:
    explicit TWorkClassSummaryReportForm(QObject* parent = nullptr);
    ~TWorkClassSummaryReportForm() override;

    report::Group* LocationGroup = nullptr;
    report::Group* DeptGroup = nullptr;
    report::Group* WorkClassGroup = nullptr;
    report::Group* EmployeeGroup = nullptr;
    report::Group* DateGroup = nullptr;

    report::Label* Rounding = nullptr;
    report::Label* LocationHdr = nullptr;
    report::Label* DepartmentHdr = nullptr;
    report::Label* Sctvarlabel12 = nullptr;  // "Work Class: " ID - description
    report::Label* EmployeeHdr = nullptr;
    report::Label* DetailLineElapsed = nullptr;
    report::Label* EmplTotalLine = nullptr;
    report::Label* WorkClassTotalLine = nullptr;
    report::Label* DeptTotalLine = nullptr;

    void ReportBeforePrint() override;
    void ReportAfterPrint();
    void WorkClassHdrBeforePrint();
    void EmployeeHdrBeforePrint();

    // The "In Time" or "Out Time" rounded when the selection asks for rounding.
    double RoundIfSelected(double dateTime) const;
    // The letters of the current line's overrides and edit flag, then Z.
    QString OverrideCodesTextGetData() const;

private:
    void BuildWorkClassHeader();
    void BuildEmployeeHeader();
    void BuildDetailBand();
    void BuildFooters();

    trxlist::TrxReportRows Rows{*this};
};

extern TWorkClassSummaryReportForm* WorkClassSummaryReportForm;
