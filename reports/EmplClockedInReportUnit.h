#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"

// The Employees Clocked In report (type 4 of the report selection): every open
// transaction of the selection on one line with the employee, work class, in time
// and source, under location and department headers when those groups are shown.
// No hours, no totals; the selection builds the SQL and captions, the report only reads.
class TEmplClockedInReportForm : public TListPrototype {
    Q_OBJECT
public:
    explicit TEmplClockedInReportForm(QObject* parent = nullptr);
    ~TEmplClockedInReportForm() override;

    report::Group* LocationGroup = nullptr;
    report::Group* DeptGroup = nullptr;
    report::Label* Sctvarlabel11 = nullptr;  // the location header
    report::Label* DepartmentHdr = nullptr;

    void ReportBeforePrint() override;
    void ReportAfterPrint();
    void DetailBandBeforePrint();
    void Sctvarlabel11BeforePrint();
    void DepartmentHdrBeforePrint();
    static bool ReportCaptionLabelPrintWhen() { return false; }
    static bool LegendLineLabelPrintWhen() { return false; }

    static const QString kNoRecordsMessage;

private:
    void BuildBands();
    bool ShadeLinesOn = false;
};

extern TEmplClockedInReportForm* EmplClockedInReportForm;
