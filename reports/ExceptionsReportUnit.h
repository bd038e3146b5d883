#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"

// The Exceptions report (type 5 of the report selection): the transactions of the
// selection that carry an override, an edit or a time-zone difference, one line each
// with the employee, in and out times and the exception letters, grouped by location
// (a page each) and department when those groups are shown. The selection's SQL
// decides which rows are exceptions; the report prints every row it receives.
class TExceptionsReportForm : public TListPrototype {
    Q_OBJECT
public:
    explicit TExceptionsReportForm(QObject* parent = nullptr);
    ~TExceptionsReportForm() override;

    report::Group* LocationGroup = nullptr;
    report::Group* DepartmentGroup = nullptr;
    report::Label* LocationLabel = nullptr;
    report::Label* DepartmentHdr = nullptr;

    void ReportBeforePrint() override;
    void ReportAfterPrint();
    void DetailBandBeforePrint();
    // The letters of the current line's exceptions.
    QString ExceptionsGetData() const;
    void LocationLabelBeforePrint();
    void DepartmentHdrBeforePrint();

    static const QString kNoRecordsMessage;

private:
    void BuildBands();
    bool ShadeLinesOn = false;
};

extern TExceptionsReportForm* ExceptionsReportForm;
