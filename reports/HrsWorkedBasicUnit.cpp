#include "reports/HrsWorkedBasicUnit.h"

#include <QCheckBox>

#include "data/SettingsUnit.h"
#include "reports/PrintSelUnit.h"
#include "ui_PrintSelUnit.h"

THrsWorkedBasicReport* HrsWorkedBasicReport = nullptr;

const QString THrsWorkedBasicReport::kNoRecordsMessage = trxlist::kNoRecordsMessage;

namespace {

constexpr double kWidth = 721;

// Group levels, outermost first.
constexpr int kLocationLevel = 0, kDeptLevel = 1, kEmployeeLevel = 2, kDateLevel = 3;

}  // namespace

THrsWorkedBasicReport::THrsWorkedBasicReport(QObject* parent) : TListPrototype(parent) {
    Report.quitOnNoData = true;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };

    Rows.AddRoundedVariables();
    Report.addVariable(QStringLiteral("OverrideCodesText"),
                       [this] { return QVariant(OverrideCodesTextGetData()); });

    Rows.AddLocDeptGroups(LocationGroup, DeptGroup);
    EmployeeIDGroup = &Report.addGroup(QStringLiteral("EmployeeIDGroup"), [this] {
        return QVariant(Rows.Text(Rows.Col.EmployeeID));
    });
    DateGroup = &Rows.AddDateGroup(QStringLiteral("DateGroup"));
    BuildBands();
}

THrsWorkedBasicReport::~THrsWorkedBasicReport() {
    if (HrsWorkedBasicReport == this) HrsWorkedBasicReport = nullptr;
}

void THrsWorkedBasicReport::BuildBands() {
    Rounding = &trxlist::TrxReportRows::BuildRoundingCaption(*this, kWidth);
    Report.pageFooter.height = 52;
    const auto headers = Rows.BuildLocDeptHeaders(*this, *LocationGroup, *DeptGroup, kWidth, true);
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
    EmployeeHdr->beforePrint = [this] {
        const QString id = Rows.Text(Rows.Col.EmployeeID);
        EmployeeHdr->text = id + QStringLiteral(" - ") + GetEmployeeText(id);
    };
    trxlist::AddColumnHeadings(employee, 24,
                               {{"Start Time", 0, 150},
                                {"Stop Time", 152, 126},
                                {"Elapsed", 280, 78},
                                {"Work Class", 360, 94},
                                {"Code*", 456, 60},
                                {"Memo", 520, 200}});
    MemoHdgLabel = static_cast<report::Label*>(employee.findItem(QStringLiteral("MemoHdg")));
    MemoHdgLabel->printWhen = [] { return SettingsForm->MemosOnEntries; };
}

void THrsWorkedBasicReport::BuildDetailBand() {
    report::Band& detail = Report.detail;
    detail.height = 17;
    detail.beforePrint = [this] {
        if (ShadeLinesOn) ShadeDetailBand(Report.detail);
    };
    DetailLineElapsed = &Rows.BuildDetailTimes(detail);
    trxlist::AddDataLabel(detail, QStringLiteral("WorkClassLabel"), {"", 365, 88},
                          [this] { return QVariant(Rows.Text(Rows.Col.WorkClass)); });
    trxlist::AddDataLabel(detail, QStringLiteral("OverrideCodesLabel"), {"", 456, 62},
                          [this] { return Report.variable(QStringLiteral("OverrideCodesText")); });
    MemoLabel = &trxlist::AddDataLabel(detail, QStringLiteral("MemoLabel"), {"", 520, 200},
                                       [this] { return QVariant(Rows.Text(Rows.Col.Memo)); });
    MemoLabel->printWhen = [] { return SettingsForm->MemosOnEntries; };
}

void THrsWorkedBasicReport::BuildFooters() {
    report::Band& date = DateGroup->footer;
    date.height = 20;
    Rows.AddTotalLine(date, QStringLiteral("DateTotalCaption"), QStringLiteral("Date Total"), 2,
                      12, QStringLiteral("DateSubtotal"), kDateLevel,
                      {168, 110, report::Align::Left});

    EmployeeIDGroup->footer.height = 33;
    EmplTotalLine = &Rows.AddIDTotalLine(EmployeeIDGroup->footer, QStringLiteral("EmplTotalLine"),
                                         QStringLiteral("Employee"), Rows.Col.EmployeeID,
                                         QStringLiteral("EmployeeTotalElapsed"), kEmployeeLevel);
    DeptGroup->footer.height = 30;
    DeptTotalLine = &Rows.AddIDTotalLine(DeptGroup->footer, QStringLiteral("DeptTotalLine"),
                                         QStringLiteral("Department"), Rows.Col.Department,
                                         QStringLiteral("DeptTotalElapsed"), kDeptLevel);

    LocationGroup->footer.height = 39;
    Rows.AddTotalLine(LocationGroup->footer, QStringLiteral("LocationTotalCaption"),
                      QStringLiteral("Location Total"), 10, 15, QStringLiteral("LocTotalElapsed"),
                      kLocationLevel);

    Report.reportFooter.height = 30;
    Rows.AddTotalLine(Report.reportFooter, QStringLiteral("ReportTotalCaption"),
                      QStringLiteral("Report Total"), 8, 16, QStringLiteral("ReportTotal"),
                      report::Report::kReportLevel);
}

void THrsWorkedBasicReport::ReportBeforePrint() {
    TPrintSelForm& selection = *PrintSelForm;
    const auto* controls = selection.Controls();
    const bool subtotalByDay = controls->SubtotalByDay->isChecked();
    DateGroup->header.visible = subtotalByDay;
    DateGroup->footer.visible = subtotalByDay;
    trxlist::TrxReportRows::ShowLocDeptGroups(*LocationGroup, *DeptGroup);
    EmployeeIDGroup->header.newPageBefore = controls->PageEjectNewEmployee->isChecked();
    Report.pageFooter.visible = selection.ShowPageFooter;

    trxlist::SetHeaderTexts(*this);
    Rows.ReadRounding();
    ShadeLinesOn = controls->ShadeLines->isChecked();
    Rounding->text = GetRoundingCaption(Rows.RoundingOn());

    TListPrototype::ReportBeforePrint();

    trxlist::ReadSelection(Report);
    Rows.BindColumns();
}

void THrsWorkedBasicReport::ReportAfterPrint() {
    Report.setRows(engine::ResultStore());
}

double THrsWorkedBasicReport::RoundIfSelected(double dateTime) const {
    return Rows.RoundIfSelected(dateTime);
}

QString THrsWorkedBasicReport::OverrideCodesTextGetData() const {
    return Rows.OverrideCodes();
}
