#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"
#include "reports/TrxReportRows.h"

namespace engine {
class ResultStore;
}

// The printout of the employee time view: exactly the rows the view shows, in its
// order, filter and rounding, one line each with the start and stop times, elapsed
// hours, work class, department (when departments are used) and memo, closed by the
// employee's total. The view runs it from its Print button; it only reads.
class TViewEmployeeTimePrintForm : public TListPrototype {
    Q_OBJECT
public:
    explicit TViewEmployeeTimePrintForm(QObject* parent = nullptr);
    ~TViewEmployeeTimePrintForm() override;

    report::Label* Rounding = nullptr;
    report::Label* DeptLabel = nullptr;  // the Department title
    report::Label* OutTimeText = nullptr;
    report::Label* ElapsedPrint = nullptr;
    report::Label* DeptName = nullptr;
    report::Label* EmployeeTotalElapsed = nullptr;

    void ReportBeforePrint() override;
    void DetailBandBeforePrint();
    bool OutTimeTextLabelPrintWhen() const;
    void ElapsedPrintBeforePrint();
    QString ReportTotalTextGetData() const;
    static bool DeptPrintWhen();
    static bool LegendLineLabelPrintWhen() { return false; }

    static const QString kReportName;

private:
    void BuildBands();

    trxlist::TrxReportRows Rows{*this};  // for the total line the reports share
};

extern TViewEmployeeTimePrintForm* ViewEmployeeTimePrintForm;
