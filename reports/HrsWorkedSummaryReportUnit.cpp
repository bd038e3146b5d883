#include "reports/HrsWorkedSummaryReportUnit.h"

#include <QCheckBox>

#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/result_store.h"
#include "reports/PrintSelUnit.h"
#include "reports/TrxListBands.h"
#include "ui_PrintSelUnit.h"

THrsWorkedSummaryReport* HrsWorkedSummaryReport = nullptr;

namespace {

constexpr double kWidth = 721;

// The employee columns: ID, name, social security number and hours.
const trxlist::Column kColumns[4] = {
    {"Employee ID", 40, 120}, {"Name", 170, 260}, {"SSN", 440, 110}, {"Hours", 560, 90}};
constexpr int kHours = 3;

using trxlist::Bold;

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

    Report.addVariable(QStringLiteral("RoundedInTime"),
                       [this] { return QVariant(RoundIfSelected(Days(Col.InTime))); });
    Report.addVariable(QStringLiteral("RoundedOutTime"),
                       [this] { return QVariant(RoundIfSelected(Days(Col.OutTime))); });
    Report.addVariable(QStringLiteral("RoundedElapsed"), [this] {
        RoundedElapsedValue = trxlist::LineElapsed(RoundingOn, RoundingIndex, Days(Col.InTime),
                                                   Days(Col.OutTime), Days(Col.Elapsed));
        return QVariant(RoundedElapsedValue);
    });
    Report.addTotal(QStringLiteral("TotalOfElapsed"), [this] { return RoundedElapsedValue; });

    auto column = [this](const int& index) {
        return [this, &index] { return QVariant(Text(index)); };
    };
    LocationGroup = &Report.addGroup(QStringLiteral("LocationGroup"), column(Col.Location));
    LocationGroup->checkBroken = [](bool changed) {
        return changed && PrintSelForm->ShowLocGroups;
    };
    DeptGroup = &Report.addGroup(QStringLiteral("DeptGroup"), column(Col.Department));
    DeptGroup->checkBroken = [](bool changed) { return changed && PrintSelForm->ShowDeptGroups; };
    EmployeeGroup = &Report.addGroup(QStringLiteral("EmployeeGroup"), column(Col.EmployeeID));
    BuildBands();
}

THrsWorkedSummaryReport::~THrsWorkedSummaryReport() {
    if (HrsWorkedSummaryReport == this) HrsWorkedSummaryReport = nullptr;
}

void THrsWorkedSummaryReport::BuildBands() {
    Report.pageHeader.height = 77;
    GroupBy->width = 145;
    Rounding = &trxlist::AddRoundingLabel(Report.pageHeader, kWidth);
    Report.pageHeader.afterPrint = [this] { SetEmployeeHdgReqd(); };

    report::Band& location = LocationGroup->header;
    location.height = 23;
    location.repeatOnNewPage = true;
    location.afterPrint = [this] { SetEmployeeHdgReqd(); };
    LocationHdr = &trxlist::AddLocationLabel(location, QStringLiteral("LocationHdr"), kWidth);
    LocationHdr->beforePrint = [this] {
        const QString id = Text(Col.Location);
        LocationHdr->text = trxlist::LocationCaption(id, GetLocationText(id));
    };

    report::Band& department = DeptGroup->header;
    department.height = 43;
    department.repeatOnNewPage = true;
    department.afterPrint = [this] { SetEmployeeHdgReqd(); };
    DepartmentHdr = &Bold(department.addLabel(QStringLiteral("DepartmentHdr"), 0, 12, kWidth, 18));
    DepartmentHdr->alignment = report::Align::Center;
    DepartmentHdr->box = true;
    DepartmentHdr->beforePrint = [this] {
        const QString id = Text(Col.Department);
        DepartmentHdr->text = trxlist::DepartmentCaption(id, GetDepartmentText(id));
    };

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
    const int* fields[3] = {&Col.EmployeeID, &Col.EmployeeName, &Col.SSN};
    const char* const names[3] = {"EmployeeIDLabel", "EmployeeNameLabel", "SSNLabel"};
    for (int i = 0; i < 3; ++i)
        trxlist::AddDataLabel(footer, QString::fromLatin1(names[i]), kColumns[i],
                              [this, field = fields[i]] { return QVariant(Text(*field)); });
    report::Label& hours = footer.addLabel(QStringLiteral("EmployeeTotalText"),
                                           kColumns[kHours].left, 2, kColumns[kHours].width, 14);
    hours.variableLabel = true;
    hours.alignment = report::Align::Right;
    hours.source = [this] { return QVariant(TotalText(2)); };
}

void THrsWorkedSummaryReport::BuildTotals() {
    TotalLine(DeptGroup->footer, 30, QStringLiteral("DeptTotalText"),
              QStringLiteral("Department Total"), 12, [this] { return QVariant(TotalText(1)); });
    TotalLine(LocationGroup->footer, 39, QStringLiteral("LocationTotalText"),
              QStringLiteral("Location Total"), 15, [this] { return QVariant(TotalText(0)); });
    TotalLine(Report.reportFooter, 30, QStringLiteral("ReportTotalText"),
              QStringLiteral("Report Total"), 16,
              [this] { return QVariant(TotalText(report::Report::kReportLevel)); });
}

void THrsWorkedSummaryReport::ReportBeforePrint() {
    TPrintSelForm& selection = *PrintSelForm;
    const auto* controls = selection.Controls();
    LocationGroup->header.visible = selection.ShowLocGroups;
    LocationGroup->header.newPageBefore = selection.ShowLocGroups;
    LocationGroup->footer.visible = selection.ShowLocGroups;
    DeptGroup->header.visible = selection.ShowDeptGroups;
    DeptGroup->footer.visible = selection.ShowDeptGroups;
    DeptGroup->header.newPageBefore = controls->PageEjectOnDepartment->isChecked();
    Report.pageFooter.visible = false;

    trxlist::SetHeaderTexts(*this);
    RoundingOn = controls->RoundingCheckbox->isChecked();
    RoundingIndex = SettingsForm->RoundingIndex;
    Rounding->text = GetRoundingCaption(RoundingOn);

    TListPrototype::ReportBeforePrint();

    // With no rows the message shows and the run goes on to headers and zero totals.
    trxlist::ReadSelection(Report);
    BindColumns();
}

// The rows are let go once the run is done.
void THrsWorkedSummaryReport::ReportAfterPrint() {
    Report.setRows(engine::ResultStore());
}

void THrsWorkedSummaryReport::BindColumns() {
    const engine::ResultStore& rows = Report.rows();
    auto index = [&rows](const char* name) { return rows.columnIndex(QLatin1String(name)); };
    Col.EmployeeID = index("Employee ID");
    Col.EmployeeName = index("EMPLOYEE NAME");
    Col.SSN = index("SSN");
    Col.InTime = index("In Time");
    Col.OutTime = index("Out Time");
    Col.Elapsed = index("Elapsed");
    Col.Location = index("Location");
    Col.Department = index("Department");
}

double THrsWorkedSummaryReport::Days(int column) const {
    return column < 0 || Report.currentRow() < 0
               ? 0
               : Report.rows().number(Report.currentRow(), column);
}

QString THrsWorkedSummaryReport::Text(int column) const {
    return column < 0 || Report.currentRow() < 0 ? QString()
                                                 : Report.rows().text(Report.currentRow(), column);
}

double THrsWorkedSummaryReport::RoundIfSelected(double dateTime) const {
    return trxlist::RoundIfSelected(RoundingOn, RoundingIndex, dateTime);
}

QString THrsWorkedSummaryReport::TotalText(int level) const {
    return FormatElapsed(Report.total(QStringLiteral("TotalOfElapsed"), level));
}
