/*
 * Builds the Hours Worked report's layout once, in the constructor: location and department groups
 * from the shared row helper, then the employee and date groups, then headers, a detail line and
 * totals at each level. Labels read the current row through Rows as they print. Before each run,
 * group visibility and rounding come from the selection, the base class prepares, and the rows are
 * read; after the run the rows are released.
 */
#include "reports/HrsWorkedBasicUnit.h"

#include "data/SettingsUnit.h"

THrsWorkedBasicReport* HrsWorkedBasicReport = nullptr;

const QString THrsWorkedBasicReport::kNoRecordsMessage = trxlist::kNoRecordsMessage;

namespace {

constexpr double kWidth = 721;

// Group levels, outermost first.
constexpr int kDeptLevel = 1, kEmployeeLevel = 2, kDateLevel = 3;

}  // namespace

THrsWorkedBasicReport::THrsWorkedBasicReport(QObject* parent) : TListPrototype(parent) {
    // With no rows the run stops rather than printing empty headers and totals.
    Report.quitOnNoData = true;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };

    Rows.AddRoundedVariables();
    // Registered before BuildBands, whose detail band reads it by name through variableReader.
    Report.addVariable(QStringLiteral("OverrideCodesText"),
                       [this] { return QVariant(OverrideCodesTextGetData()); });

    Rows.AddLocDeptGroups(LocationGroup, DeptGroup);
    // Breaks whenever the current row's employee ID text changes; it is added after the location
    // and department groups and before the date group, matching the nesting.
    EmployeeIDGroup = &Report.addGroup(QStringLiteral("EmployeeIDGroup"),
                                       [this] { return QVariant(Rows.Text(Rows.Col.EmployeeID)); });
    DateGroup = &Rows.AddDateGroup(QStringLiteral("DateGroup"));
    BuildBands();
}

THrsWorkedBasicReport::~THrsWorkedBasicReport() {
    // Clears the global only when it still points here, so another instance is left alone.
    if (HrsWorkedBasicReport == this) HrsWorkedBasicReport = nullptr;
}

void THrsWorkedBasicReport::BuildBands() {
    Rounding = &trxlist::TrxReportRows::BuildRoundingCaption(*this, kWidth);
    Report.pageFooter.height = 52;
    const auto headers = Rows.BuildLocDeptHeaders(*LocationGroup, *DeptGroup, kWidth, true);
    LocationHdr = headers.Location;
    DepartmentHdr = headers.Department;
    BuildEmployeeHeader();
    DateGroup->header.height = 20;
    BuildDetailBand();
    BuildFooters();
}

void THrsWorkedBasicReport::BuildEmployeeHeader() {
    report::Band& employee = EmployeeIDGroup->header;
    employee.height = 43;
    employee.repeatOnNewPage = true;
    employee.keepRoomForDetailLines = 2;
    EmployeeHdr = &employee.addLabel(QStringLiteral("EmployeeHdr"), 0, 4, kWidth, 16);
    EmployeeHdr->face.bold = true;
    EmployeeHdr->face.pixelSize = 12;
    EmployeeHdr->background = report::Shade::Light;
    EmployeeHdr->wordWrap = true;
    // Built as each header prints, from the row at hand: ID "1001" gives "1001 - " followed by
    // GetEmployeeText("1001").
    EmployeeHdr->beforePrint = [this] {
        const QString id = Rows.Text(Rows.Col.EmployeeID);
        EmployeeHdr->text = id + QStringLiteral(" - ") + GetEmployeeText(id);
    };
    trxlist::AddColumnHeadings(employee, 24,
                               {trxlist::kStartTimeHeading,
                                trxlist::kStopTimeHeading,
                                trxlist::kElapsedHeading,
                                {"Work Class", 360, trxlist::kIDWidth + 6},
                                {"Code*", 510, 56},
                                {"Memo", 570, 151}});
    // The heading that AddColumnHeadings made for "Memo"; it and MemoLabel share the
    // MemosOnEntries test, so the heading and the column show or hide together.
    MemoHdgLabel = static_cast<report::Label*>(employee.findItem(QStringLiteral("MemoHdg")));
    MemoHdgLabel->printWhen = [] { return SettingsForm->MemosOnEntries; };
}

void THrsWorkedBasicReport::BuildDetailBand() {
    report::Band& detail = Report.detail;
    DetailLineElapsed = &Rows.BuildDetailLine();
    trxlist::AddDataLabel(detail, QStringLiteral("WorkClassLabel"), {"", 365, trxlist::kIDWidth},
                          [this] { return QVariant(Rows.Text(Rows.Col.WorkClass)); });
    // Reads the variable registered in the constructor, so the codes come from
    // OverrideCodesTextGetData.
    trxlist::AddDataLabel(detail, QStringLiteral("OverrideCodesLabel"), {"", 510, 56},
                          Report.variableReader(QStringLiteral("OverrideCodesText")));
    MemoLabel = &trxlist::AddDataLabel(detail, QStringLiteral("MemoLabel"), {"", 570, 151},
                                       [this] { return QVariant(Rows.Text(Rows.Col.Memo)); });
    MemoLabel->printWhen = [] { return SettingsForm->MemosOnEntries; };
}

void THrsWorkedBasicReport::BuildFooters() {
    // The level numbers tell each total which group level it closes: date 3, employee 2,
    // department 1.
    Rows.BuildDateFooter(*DateGroup, kDateLevel);
    EmployeeIDGroup->footer.height = 33;
    EmplTotalLine = &Rows.AddIDTotalLine(EmployeeIDGroup->footer, QStringLiteral("EmplTotalLine"),
                                         QStringLiteral("Employee"), Rows.Col.EmployeeID,
                                         QStringLiteral("EmployeeTotalElapsed"), kEmployeeLevel);
    DeptGroup->footer.height = 30;
    DeptTotalLine = &Rows.AddIDTotalLine(DeptGroup->footer, QStringLiteral("DeptTotalLine"),
                                         QStringLiteral("Department"), Rows.Col.Department,
                                         QStringLiteral("DeptTotalElapsed"), kDeptLevel);
    Rows.BuildLocationFooter(*LocationGroup, QStringLiteral("LocTotalElapsed"));
    Rows.BuildReportFooter(QStringLiteral("ReportTotal"));
}

// Group visibility and the rounding caption are set from the selection first; the rows are read
// only after the base class has prepared the run.
void THrsWorkedBasicReport::ReportBeforePrint() {
    trxlist::TrxReportRows::ShowDetailGroups(Report, *DateGroup, *EmployeeIDGroup);
    trxlist::TrxReportRows::ShowLocDeptGroups(*LocationGroup, *DeptGroup);
    Rows.ReadSelectionOptions(*Rounding);

    TListPrototype::ReportBeforePrint();

    Rows.ReadRows();
}

void THrsWorkedBasicReport::ReportAfterPrint() {
    // An empty store replaces the run's rows, so their memory is let go between runs.
    Report.setRows(engine::ResultStore());
}

double THrsWorkedBasicReport::RoundIfSelected(double dateTime) const {
    return Rows.RoundIfSelected(dateTime);
}

QString THrsWorkedBasicReport::OverrideCodesTextGetData() const {
    return Rows.OverrideCodes();
}
