/*
 * Lays out and drives the clocked-in listing on the list prototype's report. The constructor adds
 * a location group and a department group, then builds the bands; BuildBands reads both group
 * pointers, so it must run after them. Before each run, ReportBeforePrint copies the print
 * selection's group and shading choices, sets the header texts, calls the base hook and then reads
 * the selection into the report. After printing, ReportAfterPrint empties the rows. While the
 * report prints, the band hooks fill the location and department captions from the current row and
 * shade detail lines when shading is on.
 */
#include "reports/EmplClockedInReportUnit.h"

#include <QCheckBox>

#include "reports/PrintSelUnit.h"
#include "reports/TrxListBands.h"
#include "ui_PrintSelUnit.h"

TEmplClockedInReportForm* EmplClockedInReportForm = nullptr;

// The no-records text is the one shared by the transaction lists.
const QString TEmplClockedInReportForm::kNoRecordsMessage = trxlist::kNoRecordsMessage;

namespace {

// Each column gives a heading text, a left edge and a width in design units. The heading and its
// data label take the same Column, so both start at the same left edge with the same width.
constexpr trxlist::Column kEmployeeID{"Employee ID", 0, trxlist::kIDWidth};
constexpr trxlist::Column kName{"Name", 144, 190};
constexpr trxlist::Column kWorkClass{"Work Class", 338, trxlist::kIDWidth};
constexpr trxlist::Column kInTime{"In Time", 482, 154};
constexpr trxlist::Column kSource{"Src", 640, 40};

}  // namespace

TEmplClockedInReportForm::TEmplClockedInReportForm(QObject* parent) : TListPrototype(parent) {
    Report.quitOnNoData = true;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };
    // Both groups must exist before BuildBands, which dereferences these pointers.
    LocationGroup = &Report.addGroup(QStringLiteral("LocationGroup"), QStringLiteral("Location"));
    DeptGroup = &Report.addGroup(QStringLiteral("DeptGroup"), QStringLiteral("Department"));
    BuildBands();
}

TEmplClockedInReportForm::~TEmplClockedInReportForm() {
    if (EmplClockedInReportForm == this) EmplClockedInReportForm = nullptr;
}

void TEmplClockedInReportForm::BuildBands() {
    const double width = Report.printableWidth();
    Report.pageHeader.height = 85;
    // Both hooks are static functions that return false, so the inherited report caption and
    // legend line never print on this report.
    ReportCaption->printWhen = &ReportCaptionLabelPrintWhen;
    LegendLine->printWhen = &LegendLineLabelPrintWhen;
    // The headings sit at 66 on a page header 85 high.
    trxlist::AddColumnHeadings(Report.pageHeader, 66,
                               {kEmployeeID, kName, kWorkClass, kInTime, kSource});

    report::Band& location = LocationGroup->header;
    location.height = 25;
    Sctvarlabel11 = &trxlist::AddLocationLabel(location, QStringLiteral("Sctvarlabel11"), width);
    Sctvarlabel11->beforePrint = [this] { Sctvarlabel11BeforePrint(); };
    LocationGroup->footer.height = 9;

    report::Band& department = DeptGroup->header;
    department.height = 24;
    DepartmentHdr =
        &trxlist::AddUnderlinedHeader(department, QStringLiteral("DepartmentHdr"), width);
    DepartmentHdr->beforePrint = [this] { DepartmentHdrBeforePrint(); };
    DeptGroup->footer.height = 9;

    report::Band& detail = Report.detail;
    detail.height = 17;
    detail.beforePrint = [this] { DetailBandBeforePrint(); };
    // Each call returns a source that reads the named field of the row being printed at print
    // time. The names are string literals, so the captured pointer stays valid.
    auto field = [this](const char* name) {
        return [this, name] { return Report.field(QLatin1String(name)); };
    };
    trxlist::AddDataLabel(detail, QStringLiteral("EmployeeIDLabel"), kEmployeeID,
                          field("Employee ID"));
    trxlist::AddDataLabel(detail, QStringLiteral("EmployeeNameLabel"), kName,
                          field("EMPLOYEE NAME"));
    trxlist::AddDataLabel(detail, QStringLiteral("WorkClassLabel"), kWorkClass,
                          field("Work Class"));
    // The in time is read as a date-time so that kInTimeFormat can format it.
    trxlist::AddDataLabel(
        detail, QStringLiteral("InTimeLabel"), kInTime,
        [this] { return QVariant(Report.fieldDateTime(QStringLiteral("In Time"))); },
        trxlist::kInTimeFormat);
    trxlist::AddDataLabel(detail, QStringLiteral("SourceLabel"), kSource, field("Source"))
        .alignment = report::Align::Center;

    Report.reportFooter.height = 20;
}

void TEmplClockedInReportForm::ReportBeforePrint() {
    TPrintSelForm& selection = *PrintSelForm;
    trxlist::ShowGroup(*LocationGroup, selection.ShowLocGroups);
    trxlist::ShowGroup(*DeptGroup, selection.ShowDeptGroups);
    // Neither group header forces a new page here, whether or not the group is shown.
    LocationGroup->header.newPageBefore = false;
    DeptGroup->header.newPageBefore = false;

    // The header texts and the shading choice are set before the base hook runs; the selection is
    // read into the report after it.
    trxlist::SetHeaderTexts(*this);
    ShadeLinesOn = selection.Controls()->ShadeLines->isChecked();

    TListPrototype::ReportBeforePrint();

    trxlist::ReadSelection(Report);
}

void TEmplClockedInReportForm::ReportAfterPrint() {
    // Once printing ends, the rows are replaced by an empty result store, so no rows stay loaded
    // between runs.
    Report.setRows(engine::ResultStore());
}

void TEmplClockedInReportForm::DetailBandBeforePrint() {
    // ShadeDetailBand is called only when the selection's ShadeLines box was checked at the start
    // of the run.
    if (ShadeLinesOn) ShadeDetailBand(Report.detail);
}

void TEmplClockedInReportForm::Sctvarlabel11BeforePrint() {
    const QString id = Report.fieldText(QStringLiteral("Location"));
    // The caption combines the location ID with its description text looked up by that ID.
    Sctvarlabel11->text = trxlist::LocationCaption(id, GetLocationText(id));
}

void TEmplClockedInReportForm::DepartmentHdrBeforePrint() {
    const QString id = Report.fieldText(QStringLiteral("Department"));
    DepartmentHdr->text = trxlist::DepartmentCaption(id, GetDepartmentText(id));
}
