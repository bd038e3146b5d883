/*
 * Lays out and drives the work class summary report. The constructor builds everything once. It
 * registers the rounding and override-code variables and adds five groups, from location down to
 * date. It then builds the headers, the detail band and the footers, hooking some labels to
 * methods that fill them just before they print. At run time, ReportBeforePrint sets which groups
 * show, reads the selection options, lets the base class prepare, and then reads the rows, while
 * ReportAfterPrint empties the row store. Row reading, rounding and the total lines go through the
 * shared Rows helper.
 */
#include "reports/WorkClassSummaryReportUnit.h"

TWorkClassSummaryReportForm* WorkClassSummaryReportForm = nullptr;

namespace {

// Full printable width, given to the rounding caption, the location and department headers and
// both header labels so that they span the page.
constexpr double kWidth = 721;

// The override codes label sits 5 units inside this column: left 365, width 65.
constexpr trxlist::Column kCode{"Code*", 360, 70};
// The memo heading stands over the start of its column; the text runs on to the margin.
constexpr trxlist::Column kMemo{"Memo", 440, 100};
// Same left as the memo heading but 281 wide, so 440 + 281 reaches kWidth, 721.
constexpr trxlist::Column kMemoText{"", 440, 281};

// Group levels, outermost first.
constexpr int kDeptLevel = 1, kWorkClassLevel = 2, kEmployeeLevel = 3, kDateLevel = 4;

}  // namespace

TWorkClassSummaryReportForm::TWorkClassSummaryReportForm(QObject* parent) : TListPrototype(parent) {
    Report.quitOnNoData = true;
    // A header that starts a page does so also right under an outer header of the same line.
    Report.groupPageBreaks = true;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };

    Rows.AddRoundedVariables();
    Report.addVariable(QStringLiteral("OverrideCodesText"),
                       [this] { return QVariant(OverrideCodesTextGetData()); });

    // Groups are added outermost first, matching the level numbers above, and each one is keyed on
    // a column of the current row.
    Rows.AddLocDeptGroups(LocationGroup, DeptGroup);
    WorkClassGroup = &Report.addGroup(QStringLiteral("WorkClassGroup"),
                                      [this] { return QVariant(Rows.Text(Rows.Col.WorkClass)); });
    EmployeeGroup = &Report.addGroup(QStringLiteral("EmployeeGroup"),
                                     [this] { return QVariant(Rows.Text(Rows.Col.EmployeeID)); });
    DateGroup = &Rows.AddDateGroup(QStringLiteral("DateGroup"));

    // Rounding is kept because ReportBeforePrint hands it to ReadSelectionOptions on every run.
    Rounding = &trxlist::TrxReportRows::BuildRoundingCaption(*this, kWidth);
    Report.pageFooter.height = 52;
    const auto headers = Rows.BuildLocDeptHeaders(*LocationGroup, *DeptGroup, kWidth, false);
    LocationHdr = headers.Location;
    DepartmentHdr = headers.Department;
    BuildWorkClassHeader();
    BuildEmployeeHeader();
    // The date header holds no labels, only 10 units of space.
    DateGroup->header.height = 10;
    BuildDetailBand();
    BuildFooters();
}

TWorkClassSummaryReportForm::~TWorkClassSummaryReportForm() {
    if (WorkClassSummaryReportForm == this) WorkClassSummaryReportForm = nullptr;
}

void TWorkClassSummaryReportForm::BuildWorkClassHeader() {
    report::Band& header = WorkClassGroup->header;
    header.height = 46;
    // A work class running over a page starts the next one with its header again.
    header.repeatOnNewPage = true;
    header.keepRoomForDetailLines = 3;
    Sctvarlabel12 = &header.addLabel(QStringLiteral("Sctvarlabel12"), 0, 4, kWidth, 18);
    Sctvarlabel12->face.bold = true;
    Sctvarlabel12->face.pixelSize = 13;
    Sctvarlabel12->background = report::Shade::Medium;
    Sctvarlabel12->wordWrap = true;
    Sctvarlabel12->beforePrint = [this] { WorkClassHdrBeforePrint(); };
    // Column headings start at 28, below the title label that runs from 4 to 22, inside the
    // 46-high band.
    trxlist::AddColumnHeadings(header, 28,
                               {trxlist::kStartTimeHeading, trxlist::kStopTimeHeading,
                                trxlist::kElapsedHeading, kCode, kMemo});
}

void TWorkClassSummaryReportForm::BuildEmployeeHeader() {
    report::Band& header = EmployeeGroup->header;
    header.height = 22;
    header.keepRoomForDetailLines = 2;
    EmployeeHdr = &trxlist::AddUnderlinedHeader(header, QStringLiteral("EmployeeHdr"), kWidth);
    EmployeeHdr->beforePrint = [this] { EmployeeHdrBeforePrint(); };
}

void TWorkClassSummaryReportForm::BuildDetailBand() {
    report::Band& detail = Report.detail;
    DetailLineElapsed = &Rows.BuildDetailLine();
    // The codes come through the report variable registered in the constructor, which calls
    // OverrideCodesTextGetData.
    trxlist::AddDataLabel(detail, QStringLiteral("OverrideCodesLabel"),
                          {"", kCode.left + 5, kCode.width - 5},
                          [this] { return Report.variable(QStringLiteral("OverrideCodesText")); });
    // The memo prints whatever the memo setting holds.
    trxlist::AddDataLabel(detail, QStringLiteral("MemoLabel"), kMemoText,
                          [this] { return QVariant(Rows.Text(Rows.Col.Memo)); });
}

void TWorkClassSummaryReportForm::BuildFooters() {
    // Footers are built innermost first: date, employee, work class, department, then location and
    // the report total. Each ID total line is tagged with its level constant.
    Rows.BuildDateFooter(*DateGroup, kDateLevel);
    EmployeeGroup->footer.height = 30;
    EmplTotalLine = &Rows.AddIDTotalLine(EmployeeGroup->footer, QStringLiteral("EmplTotalLine"),
                                         QStringLiteral("Employee"), Rows.Col.EmployeeID,
                                         QStringLiteral("EmployeeTotalText"), kEmployeeLevel);
    WorkClassGroup->footer.height = 33;
    WorkClassTotalLine = &Rows.AddIDTotalLine(
        WorkClassGroup->footer, QStringLiteral("WorkClassTotalLine"), QStringLiteral("Work Class"),
        Rows.Col.WorkClass, QStringLiteral("WorkClassTotalText"), kWorkClassLevel);
    DeptGroup->footer.height = 30;
    DeptTotalLine = &Rows.AddIDTotalLine(DeptGroup->footer, QStringLiteral("DeptTotalLine"),
                                         QStringLiteral("Department"), Rows.Col.Department,
                                         QStringLiteral("DeptTotalText"), kDeptLevel);

    Rows.BuildLocationFooter(*LocationGroup, QStringLiteral("LocTotalText"));
    // Only the location footer is given the light shade.
    LocationGroup->footer.shade = report::Shade::Light;
    Rows.BuildReportFooter(QStringLiteral("ReportTotalText"));
}

void TWorkClassSummaryReportForm::ReportBeforePrint() {
    // Group visibility is set on every run, before any row is read, so each run follows the
    // current selection.
    trxlist::TrxReportRows::ShowDetailGroups(Report, *DateGroup, *EmployeeGroup);
    trxlist::TrxReportRows::ShowLocDeptGroups(*LocationGroup, *DeptGroup);
    Rows.ReadSelectionOptions(*Rounding);

    TListPrototype::ReportBeforePrint();

    // With no rows the message shows and the run ends without output.
    Rows.ReadRows();
}

// The rows are let go once the run is done.
void TWorkClassSummaryReportForm::ReportAfterPrint() {
    Report.setRows(engine::ResultStore());
}

void TWorkClassSummaryReportForm::WorkClassHdrBeforePrint() {
    const QString id = Rows.Text(Rows.Col.WorkClass);
    // For work class WC1 whose text is ASSEMBLY, this prints "Work Class: WC1 - ASSEMBLY".
    Sctvarlabel12->text =
        QStringLiteral("Work Class: ") + id + QStringLiteral(" - ") + GetWorkClassText(id);
}

void TWorkClassSummaryReportForm::EmployeeHdrBeforePrint() {
    const QString id = Rows.Text(Rows.Col.EmployeeID);
    // For E7, with "ANN" as the text GetEmployeeText gives, this prints "E7 - ANN".
    EmployeeHdr->text = id + QStringLiteral(" - ") + GetEmployeeText(id);
}

double TWorkClassSummaryReportForm::RoundIfSelected(double dateTime) const {
    // Both of these forward to Rows, which holds the options read in ReportBeforePrint.
    return Rows.RoundIfSelected(dateTime);
}

QString TWorkClassSummaryReportForm::OverrideCodesTextGetData() const {
    return Rows.OverrideCodes();
}
