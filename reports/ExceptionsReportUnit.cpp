/*
 * Lays out and drives the exceptions listing on the list prototype's report. The constructor
 * registers an Exceptions variable, adds the location and department groups and then builds the
 * bands. BuildBands needs both group pointers, so it must run after them. Before each run,
 * ReportBeforePrint sets group visibility and paging from the print selection, shows the page
 * footer, sets the header texts and the shading choice, calls the base hook and reads the
 * selection into the report. While the report prints, the band hooks fill the group captions from
 * the current row, and the exceptions column takes the override codes of the line. After printing,
 * the rows are emptied.
 */
#include "reports/ExceptionsReportUnit.h"

#include <QCheckBox>

#include "reports/PrintSelUnit.h"
#include "reports/TrxListBands.h"
#include "ui_PrintSelUnit.h"

TExceptionsReportForm* ExceptionsReportForm = nullptr;

// The no-records text is the one shared by the transaction lists.
const QString TExceptionsReportForm::kNoRecordsMessage = trxlist::kNoRecordsMessage;

namespace {

// Each column gives a heading text, a left edge and a width in design units. The heading and its
// data label share the Column, so they start at the same left edge.
constexpr trxlist::Column kEmployeeID{"Employee ID", 0, trxlist::kIDWidth};
constexpr trxlist::Column kName{"Name", 144, 180};
constexpr trxlist::Column kInTime{"In Time", 328, 180};
constexpr trxlist::Column kOutTime{"Out Time", 512, 140};
constexpr trxlist::Column kExcept{"Except", 656, 65};

}  // namespace

TExceptionsReportForm::TExceptionsReportForm(QObject* parent) : TListPrototype(parent) {
    Report.quitOnNoData = true;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };
    // The variable's value is computed per line by ExceptionsGetData; the exceptions label reads
    // it back by the same name.
    Report.addVariable(QStringLiteral("Exceptions"),
                       [this] { return QVariant(ExceptionsGetData()); });
    LocationGroup = &Report.addGroup(QStringLiteral("LocationGroup"), QStringLiteral("Location"));
    DepartmentGroup =
        &Report.addGroup(QStringLiteral("DepartmentGroup"), QStringLiteral("Department"));
    BuildBands();
}

TExceptionsReportForm::~TExceptionsReportForm() {
    if (ExceptionsReportForm == this) ExceptionsReportForm = nullptr;
}

void TExceptionsReportForm::BuildBands() {
    const double width = Report.printableWidth();
    Report.pageHeader.height = 85;
    trxlist::AddColumnHeadings(Report.pageHeader, 66,
                               {kEmployeeID, kName, kInTime, kOutTime, kExcept});

    report::Band& location = LocationGroup->header;
    location.height = 25;
    LocationLabel = &trxlist::AddLocationLabel(location, QStringLiteral("LocationLabel"), width);
    LocationLabel->beforePrint = [this] { LocationLabelBeforePrint(); };
    // Both group footers are 20 high, which leaves space after each group.
    LocationGroup->footer.height = 20;

    report::Band& department = DepartmentGroup->header;
    department.height = 24;
    DepartmentHdr =
        &trxlist::AddUnderlinedHeader(department, QStringLiteral("DepartmentHdr"), width);
    DepartmentHdr->beforePrint = [this] { DepartmentHdrBeforePrint(); };
    DepartmentGroup->footer.height = 20;

    report::Band& detail = Report.detail;
    detail.height = 17;
    detail.beforePrint = [this] { DetailBandBeforePrint(); };
    // The helper returns a source that reads the named field of the current row as a date-time, so
    // the in and out time formats apply to it.
    auto dateTime = [this](const char* name) {
        return [this, name] { return QVariant(Report.fieldDateTime(QLatin1String(name))); };
    };
    trxlist::AddDataLabel(detail, QStringLiteral("EmployeeIDLabel"), kEmployeeID,
                          [this] { return Report.field(QStringLiteral("Employee ID")); });
    trxlist::AddDataLabel(detail, QStringLiteral("EmployeeNameLabel"), kName,
                          [this] { return Report.field(QStringLiteral("EMPLOYEE NAME")); });
    trxlist::AddDataLabel(detail, QStringLiteral("InTimeLabel"), kInTime, dateTime("In Time"),
                          trxlist::kInTimeFormat);
    trxlist::AddDataLabel(detail, QStringLiteral("OutTimeLabel"), kOutTime, dateTime("Out Time"),
                          trxlist::kOutTimeFormat);
    trxlist::AddDataLabel(detail, QStringLiteral("ExceptionsLabel"), kExcept,
                          [this] { return Report.variable(QStringLiteral("Exceptions")); });

    // The page footer is 52 high and is made visible again by ReportBeforePrint on every run.
    Report.pageFooter.height = 52;
    Report.reportFooter.height = 20;
}

void TExceptionsReportForm::ReportBeforePrint() {
    TPrintSelForm& selection = *PrintSelForm;
    trxlist::ShowGroup(*LocationGroup, selection.ShowLocGroups);
    // Each location starts on a new page only when location groups are shown; department headers
    // never force a new page.
    LocationGroup->header.newPageBefore = selection.ShowLocGroups;
    trxlist::ShowGroup(*DepartmentGroup, selection.ShowDeptGroups);
    DepartmentGroup->header.newPageBefore = false;
    Report.pageFooter.visible = true;

    trxlist::SetHeaderTexts(*this);
    ShadeLinesOn = selection.Controls()->ShadeLines->isChecked();

    // The base hook runs after the groups, header texts and shading are set; the selection is read
    // into the report after the base hook.
    TListPrototype::ReportBeforePrint();

    trxlist::ReadSelection(Report);
}

void TExceptionsReportForm::ReportAfterPrint() {
    // Once printing ends, the rows are replaced by an empty result store, so no rows stay loaded
    // between runs.
    Report.setRows(engine::ResultStore());
}

void TExceptionsReportForm::DetailBandBeforePrint() {
    if (ShadeLinesOn) ShadeDetailBand(Report.detail);
}

QString TExceptionsReportForm::ExceptionsGetData() const {
    // The codes are built from the report's current row when the Exceptions variable is read.
    return trxlist::OverrideCodes(Report);
}

void TExceptionsReportForm::LocationLabelBeforePrint() {
    const QString id = Report.fieldText(QStringLiteral("Location"));
    // The caption combines the location ID with the description text looked up by that ID.
    LocationLabel->text = trxlist::LocationCaption(id, GetLocationText(id));
}

void TExceptionsReportForm::DepartmentHdrBeforePrint() {
    const QString id = Report.fieldText(QStringLiteral("Department"));
    DepartmentHdr->text = trxlist::DepartmentCaption(id, GetDepartmentText(id));
}
