#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"
#include "reports/TrxReportRows.h"

// The Hours Worked report (type 1 of the report selection): every closed transaction
// of the selection, one line each with its start and stop times (rounded when asked),
// elapsed hours, work class, override codes and memo, grouped by location, department,
// employee and day, with totals at each level and for the whole report. The selection
// builds the SQL and captions; the report only reads.
class THrsWorkedBasicReport : public TListPrototype {
    Q_OBJECT
public:
    explicit THrsWorkedBasicReport(QObject* parent = nullptr);
    ~THrsWorkedBasicReport() override;

    report::Group* LocationGroup = nullptr;
    report::Group* DeptGroup = nullptr;
    report::Group* EmployeeIDGroup = nullptr;
    report::Group* DateGroup = nullptr;

    report::Label* Rounding = nullptr;
    report::Label* LocationHdr = nullptr;
    report::Label* DepartmentHdr = nullptr;
    report::Label* EmployeeHdr = nullptr;
    report::Label* MemoHdgLabel = nullptr;
    report::Label* DetailLineElapsed = nullptr;
    report::Label* MemoLabel = nullptr;
    report::Label* EmplTotalLine = nullptr;
    report::Label* DeptTotalLine = nullptr;

    void ReportBeforePrint() override;
    void ReportAfterPrint();

    // The "In Time" or "Out Time" rounded when the selection asks for rounding.
    double RoundIfSelected(double dateTime) const;
    // The letters of the current line's overrides, edit flag and time-zone difference.
    QString OverrideCodesTextGetData() const;

    static const QString kNoRecordsMessage;

private:
    void BuildBands();
    void BuildEmployeeHeader();
    void BuildDetailBand();
    void BuildFooters();

    trxlist::TrxReportRows Rows{*this};
};

extern THrsWorkedBasicReport* HrsWorkedBasicReport;
