#pragma once

#include "reports/LISTPROTOTYPEUNIT.h"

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
    void BuildDetailBand();
    void BuildFooters();
    // A group footer with "<what> (<ID>) Total" and the group's total under the Elapsed column.
    report::Label& IDTotalFooter(report::Band& footer, double height, const QString& name,
                                 const QString& what, const int& idColumn, const QString& totalName,
                                 int level);
    void BindColumns();
    // Values of the line being laid out (in a footer, the last line of its group).
    double Days(int column) const;
    QString Text(int column) const;
    bool Flag(int column) const;
    QString TotalText(int level) const;

    // Column indexes of the current rows, found once a run.
    struct TColumns {
        int EmployeeID = -1, InTime = -1, OutTime = -1, Elapsed = -1, Location = -1, WorkClass = -1,
            Department = -1, Memo = -1, InTimeZone = -1, OutTimeZone = -1;
        int Flags[6] = {-1, -1, -1, -1, -1, -1};
    } Col;
    // What the selection asked for, read when a run starts.
    bool RoundingOn = false;
    bool ShadeLinesOn = false;
    qint8 RoundingIndex = 0;
    double RoundedElapsedValue = 0;
};

extern THrsWorkedBasicReport* HrsWorkedBasicReport;
