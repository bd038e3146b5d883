#include "reports/HrsWorkedSummaryReportUnit.h"

#include "platform/engine/result_store.h"

THrsWorkedSummaryReport* HrsWorkedSummaryReport = nullptr;

namespace {

constexpr double kWidth = 721;

// The employee columns: ID, name, social security number and hours.
const trxlist::Column kColumns[4] = {
    {"Employee ID", 40, 120}, {"Name", 170, 260}, {"SSN", 440, 110}, {"Hours", 560, 90}};
constexpr int kHours = 3;

report::Label& Bold(report::Label& label, int pixelSize = 12) {
    label.face.bold = true;
    label.face.pixelSize = pixelSize;
    return label;
}

// A caption right-aligned before the hours column and a total under it.
void TotalLine(report::Band& band, double height, const QString& name, const QString& caption,
               int pixelSize, std::function<QVariant()> source) {
    band.height = height;
    const double top = height - pixelSize - 8;
    Bold(band.addLabel(name + QStringLiteral("Caption"), 0, top, kColumns[kHours].left - 10,
                       pixelSize + 4, caption),
         pixelSize)
        .alignment = report::Align::Right;
    report::Label& total =
        Bold(band.addLabel(name, kColumns[kHours].left, top, kColumns[kHours].width, pixelSize + 4),
             pixelSize);
    total.variableLabel = true;
    total.source = std::move(source);
    total.alignment = report::Align::Right;
}

}  // namespace

THrsWorkedSummaryReport::THrsWorkedSummaryReport(QObject* parent) : TListPrototype(parent) {
    // An empty selection still prints its headers and zero totals.
    Report.quitOnNoData = false;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };

    Rows.AddRoundedVariables();
    Rows.AddLocDeptGroups(LocationGroup, DeptGroup);
    EmployeeGroup = &Report.addGroup(QStringLiteral("EmployeeGroup"),
                                     [this] { return QVariant(Rows.Text(Rows.Col.EmployeeID)); });
    BuildBands();
}

THrsWorkedSummaryReport::~THrsWorkedSummaryReport() {
    if (HrsWorkedSummaryReport == this) HrsWorkedSummaryReport = nullptr;
}

void THrsWorkedSummaryReport::BuildBands() {
    Rounding = &trxlist::TrxReportRows::BuildRoundingCaption(*this, kWidth);
    Report.pageHeader.afterPrint = [this] { SetEmployeeHdgReqd(); };
    // Each of the group headers, on a new page too, asks for the heading row again.
    const auto headers = Rows.BuildLocDeptHeaders(*this, *LocationGroup, *DeptGroup, kWidth, true);
    LocationHdr = headers.Location;
    DepartmentHdr = headers.Department;
    LocationGroup->header.afterPrint = [this] { SetEmployeeHdgReqd(); };
    DeptGroup->header.afterPrint = [this] { SetEmployeeHdgReqd(); };

    EmployeeGroup->header.height = 2;
    EmployeeGroup->header.visible = false;
    Report.detail.height = 1;
    Report.detail.visible = false;
    Report.pageFooter.visible = false;
    BuildEmployeeFooter();
    BuildTotals();
}

void THrsWorkedSummaryReport::BuildEmployeeFooter() {
    report::Band& footer = EmployeeGroup->footer;
    footer.height = 17;
    footer.keepTogether = true;
    EmployeeGroupFooterSub = &footer.addSubBand(QStringLiteral("EmployeeGroupFooterSub"), 24,
                                                report::Band::Place::Before);
    EmployeeGroupFooterSub->printWhen = [this] { return EmployeeHdgReqd; };
    EmployeeGroupFooterSub->afterPrint = [this] { EmployeeHdgReqd = false; };
    trxlist::AddColumnHeadings(*EmployeeGroupFooterSub, 6,
                               {kColumns[0], kColumns[1], kColumns[2], kColumns[3]});

    // The ID, name and number as the query returned them, with the employee's hours.
    const int* fields[3] = {&Rows.Col.EmployeeID, &Rows.Col.EmployeeName, &Rows.Col.SSN};
    const char* const names[3] = {"EmployeeIDLabel", "EmployeeNameLabel", "SSNLabel"};
    for (int i = 0; i < 3; ++i)
        trxlist::AddDataLabel(footer, QString::fromLatin1(names[i]), kColumns[i],
                              [this, field = fields[i]] { return QVariant(Rows.Text(*field)); });
    report::Label& hours = footer.addLabel(QStringLiteral("EmployeeTotalText"),
                                           kColumns[kHours].left, 2, kColumns[kHours].width, 14);
    hours.variableLabel = true;
    hours.alignment = report::Align::Right;
    hours.source = [this] { return QVariant(Rows.TotalText(2)); };
}

void THrsWorkedSummaryReport::BuildTotals() {
    TotalLine(DeptGroup->footer, 30, QStringLiteral("DeptTotalText"),
              QStringLiteral("Department Total"), 12,
              [this] { return QVariant(Rows.TotalText(1)); });
    TotalLine(LocationGroup->footer, 39, QStringLiteral("LocationTotalText"),
              QStringLiteral("Location Total"), 15, [this] { return QVariant(Rows.TotalText(0)); });
    TotalLine(Report.reportFooter, 30, QStringLiteral("ReportTotalText"),
              QStringLiteral("Report Total"), 16,
              [this] { return QVariant(Rows.TotalText(report::Report::kReportLevel)); });
}

void THrsWorkedSummaryReport::ReportBeforePrint() {
    trxlist::TrxReportRows::ShowLocDeptGroups(*LocationGroup, *DeptGroup);
    Report.pageFooter.visible = false;

    Rows.ReadSelectionOptions(*this, *Rounding);

    TListPrototype::ReportBeforePrint();

    // With no rows the message shows and the run goes on to headers and zero totals.
    Rows.ReadRows();
}

// The rows are let go once the run is done.
void THrsWorkedSummaryReport::ReportAfterPrint() {
    Report.setRows(engine::ResultStore());
}

double THrsWorkedSummaryReport::RoundIfSelected(double dateTime) const {
    return Rows.RoundIfSelected(dateTime);
}
