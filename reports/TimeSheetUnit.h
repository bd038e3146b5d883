#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"

// The Time Sheet report (type 0 of the report selection): one sheet per employee
// listing every closed transaction of the selection with its start and stop times
// (rounded when asked), elapsed hours, work class, location, department, override
// codes and memo, closed by the employee's total and, when asked, a signature block;
// the grand total follows on a page of its own. The report only reads.
class TTimeSheetForm : public TListPrototype {
    Q_OBJECT
public:
    explicit TTimeSheetForm(QObject* parent = nullptr);
    ~TTimeSheetForm() override;

    report::Group* EmployeeGroup = nullptr;
    report::Group* LocDeptGroup = nullptr;

    report::Label* Rounding = nullptr;
    report::Label* LocHdrLabel = nullptr;
    report::Label* DeptHdrLabel = nullptr;
    report::Label* CodeHdgLabel = nullptr;
    report::Label* MemoHdgLabel = nullptr;
    report::Label* EmplIDName = nullptr;
    report::Label* DetailLineElapsed = nullptr;
    report::Label* OverrideCodeLabel = nullptr;
    report::Label* MemoLabel = nullptr;
    report::Label* EmplTotalLine = nullptr;
    report::Label* SigLineEmployeeName = nullptr;

    void ReportBeforePrint() override;
    void ReportAfterPrint();
    void DetailBandBeforePrint();
    void DetailLineElapsedBeforePrint();
    void EmplIDNameBeforePrint();
    void SigLineEmployeeNameBeforePrint();
    bool SigLinePrintWhen() const;
    bool LocPrintWhen() const;
    bool DeptPrintWhen() const;
    bool MemoHdgLabelLabelPrintWhen() const;
    bool MemoLabelLabelPrintWhen() const;

    double RoundedInTimeGetData() const;
    double RoundedOutTimeGetData() const;
    double RoundedElapsedGetData() const;
    QString OverrideCodesTextGetData() const;
    QString LocDeptVarGetData() const;
    QString EmployeeTotalTextGetData() const;
    QString ReportTotalTextGetData() const;

    // The date-time rounded by the rounding setting when the selection asks for it.
    double RoundIfSelected(double dateTime) const;
    // The code column in the location column's place (502 units) with neither list in
    // use, else after the department column (786); the memo 60 after it, to the margin.
    void PlaceCodeMemoColumns(bool deptGroups, bool locGroups);
    void SetCodeMemoLeft(double x);

    static const QString kNoRecordsMessage;

private:
    void UseLandscapePage();
    void BuildPageHeader();
    void BuildGroupBands();
    void BuildDetailBand();
    void BuildSignatureBlock(report::Band& footer);
    void BuildReportFooter();

    // What the selection asked for, read when a run starts.
    bool RoundingOn = false;
    bool ShadeLinesOn = false;
    bool SigLineOn = false;
    qint8 RoundingIndex = 0;
    double RoundedElapsedValue = 0;
};

extern TTimeSheetForm* TimeSheetForm;
