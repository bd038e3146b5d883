#include "reports/HrsWorkedBasicUnit.h"

#include <QCheckBox>
#include <cmath>

#include "data/DMUnit.h"
#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/day_count.h"
#include "platform/engine/one_pass_read.h"
#include "reports/PrintSelUnit.h"
#include "reports/TrxListBands.h"
#include "ui_PrintSelUnit.h"

THrsWorkedBasicReport* HrsWorkedBasicReport = nullptr;

const QString THrsWorkedBasicReport::kNoRecordsMessage =
    QStringLiteral("No records were found matching the selection criteria.");

namespace {

constexpr double kWidth = 721;
// The Elapsed column: right-aligned in 65 units at 288.
constexpr double kElapsedLeft = 288;
constexpr double kElapsedWidth = 65;

const char* const kFlagFields[6] = {"In Time Override",    "Out Time Override",
                                    "Department Override", "Location Override",
                                    "Work Class Override", "Record Edited"};
const char kFlagLetters[6] = {'I', 'O', 'D', 'L', 'W', 'E'};

using trxlist::Bold;

report::Label& VariableLabel(report::Band& band, const QString& name, double left, double width,
                             std::function<QVariant()> source, const QString& format = {}) {
    report::Label& label = band.addLabel(name, left, 2, width, 14);
    label.variableLabel = true;
    label.source = std::move(source);
    label.displayFormat = format;
    return label;
}

report::Label& ElapsedTotal(report::Band& band, const QString& name, double top,
                            std::function<QVariant()> source) {
    report::Label& label =
        VariableLabel(band, name, kElapsedLeft, kElapsedWidth, std::move(source));
    label.top = top;
    label.alignment = report::Align::Right;
    return Bold(label);
}

}  // namespace

THrsWorkedBasicReport::THrsWorkedBasicReport(QObject* parent) : TListPrototype(parent) {
    Report.quitOnNoData = true;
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
    Report.addVariable(QStringLiteral("OverrideCodesText"),
                       [this] { return QVariant(OverrideCodesTextGetData()); });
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
    EmployeeIDGroup = &Report.addGroup(QStringLiteral("EmployeeIDGroup"), column(Col.EmployeeID));
    // A transaction counts for the day it began.
    DateGroup = &Report.addGroup(QStringLiteral("DateGroup"),
                                 [this] { return QVariant(std::floor(Days(Col.InTime))); });
    BuildBands();
}

THrsWorkedBasicReport::~THrsWorkedBasicReport() {
    if (HrsWorkedBasicReport == this) HrsWorkedBasicReport = nullptr;
}

void THrsWorkedBasicReport::BuildBands() {
    Report.pageHeader.height = 77;
    GroupBy->width = 145;
    Rounding = &trxlist::AddRoundingLabel(Report.pageHeader, kWidth);
    Report.pageFooter.height = 52;

    report::Band& location = LocationGroup->header;
    location.height = 23;
    location.repeatOnNewPage = true;
    LocationHdr = &Bold(location.addLabel(QStringLiteral("LocationHdr"), 0, 2, kWidth, 19), 15);
    LocationHdr->alignment = report::Align::Center;
    LocationHdr->background = report::Shade::Light;
    LocationHdr->beforePrint = [this] {
        const QString id = Text(Col.Location);
        LocationHdr->text = id + QStringLiteral(" - ") + GetLocationText(id);
    };

    report::Band& department = DeptGroup->header;
    department.height = 43;
    department.repeatOnNewPage = true;
    DepartmentHdr = &Bold(department.addLabel(QStringLiteral("DepartmentHdr"), 0, 12, kWidth, 18));
    DepartmentHdr->alignment = report::Align::Center;
    DepartmentHdr->box = true;
    DepartmentHdr->beforePrint = [this] {
        const QString id = Text(Col.Department);
        DepartmentHdr->text =
            QStringLiteral("Department: ") + id + QStringLiteral(" - ") + GetDepartmentText(id);
    };

    report::Band& employee = EmployeeIDGroup->header;
    employee.height = 43;
    employee.repeatOnNewPage = true;
    employee.keepRoomForDetailLines = 2;
    EmployeeHdr = &Bold(employee.addLabel(QStringLiteral("EmployeeHdr"), 0, 4, kWidth, 16));
    EmployeeHdr->background = report::Shade::Light;
    EmployeeHdr->beforePrint = [this] {
        const QString id = Text(Col.EmployeeID);
        EmployeeHdr->text = id + QStringLiteral(" - ") + GetEmployeeText(id);
    };
    struct Heading {
        const char* text;
        double left, width;
    };
    const Heading headings[] = {{"Start Time", 0, 150}, {"Stop Time", 152, 126},
                                {"Elapsed", 280, 78},   {"Work Class", 360, 94},
                                {"Code*", 456, 60},     {"Memo", 520, 200}};
    for (const Heading& h : headings) {
        report::Label& label = Bold(employee.addLabel(
            QString::fromLatin1(h.text).remove(QLatin1Char(' ')) + QStringLiteral("Hdg"), h.left,
            24, h.width, 15, QString::fromLatin1(h.text)));
        label.alignment = report::Align::Center;
        label.face.underline = true;
        if (QLatin1String(h.text) == QLatin1String("Memo")) MemoHdgLabel = &label;
    }
    MemoHdgLabel->printWhen = [] { return SettingsForm->MemosOnEntries; };

    DateGroup->header.height = 20;
    BuildDetailBand();
    BuildFooters();
}

void THrsWorkedBasicReport::BuildDetailBand() {
    report::Band& detail = Report.detail;
    detail.height = 17;
    detail.beforePrint = [this] {
        if (ShadeLinesOn) ShadeDetailBand(Report.detail);
    };
    auto dateTime = [this](const char* name) {
        return [this, name] {
            return QVariant(engine::fromDays(Report.variable(QLatin1String(name)).toDouble()));
        };
    };
    VariableLabel(detail, QStringLiteral("RoundedInTimeLabel"), 0, 152, dateTime("RoundedInTime"),
                  QStringLiteral("MM/DD/YY HH:NNA/P (ddd)"));
    VariableLabel(detail, QStringLiteral("RoundedOutTimeLabel"), 154, 130,
                  dateTime("RoundedOutTime"), QStringLiteral("MM/DD/YY HH:NNA/P"));
    DetailLineElapsed =
        &detail.addLabel(QStringLiteral("DetailLineElapsed"), kElapsedLeft, 2, kElapsedWidth, 14);
    DetailLineElapsed->alignment = report::Align::Right;
    DetailLineElapsed->beforePrint = [this] {
        DetailLineElapsed->text =
            FormatElapsed(Report.variable(QStringLiteral("RoundedElapsed")).toDouble());
    };
    VariableLabel(detail, QStringLiteral("WorkClassLabel"), 365, 88,
                  [this] { return QVariant(Text(Col.WorkClass)); });
    VariableLabel(detail, QStringLiteral("OverrideCodesLabel"), 456, 62,
                  [this] { return Report.variable(QStringLiteral("OverrideCodesText")); });
    MemoLabel = &VariableLabel(detail, QStringLiteral("MemoLabel"), 520, 200,
                               [this] { return QVariant(Text(Col.Memo)); });
    MemoLabel->printWhen = [] { return SettingsForm->MemosOnEntries; };
}

void THrsWorkedBasicReport::BuildFooters() {
    const int date = 3, employee = 2, department = 1, location = 0;
    report::Band& dateFooter = DateGroup->footer;
    dateFooter.height = 20;
    Bold(dateFooter.addLabel(QStringLiteral("DateTotalCaption"), 168, 2, 110, 15,
                             QStringLiteral("Date Total")));
    ElapsedTotal(dateFooter, QStringLiteral("DateSubtotal"), 2,
                 [this, date] { return QVariant(TotalText(date)); });

    EmplTotalLine = &IDTotalFooter(EmployeeIDGroup->footer, 33, QStringLiteral("EmplTotalLine"),
                                   QStringLiteral("Employee"), Col.EmployeeID,
                                   QStringLiteral("EmployeeTotalElapsed"), employee);
    DeptTotalLine = &IDTotalFooter(DeptGroup->footer, 30, QStringLiteral("DeptTotalLine"),
                                   QStringLiteral("Department"), Col.Department,
                                   QStringLiteral("DeptTotalElapsed"), department);

    report::Band& locationFooter = LocationGroup->footer;
    locationFooter.height = 39;
    Bold(locationFooter.addLabel(QStringLiteral("LocationTotalCaption"), 0, 10, 280, 19,
                                 QStringLiteral("Location Total")),
         15)
        .alignment = report::Align::Right;
    Bold(ElapsedTotal(locationFooter, QStringLiteral("LocTotalElapsed"), 10,
                      [this, location] { return QVariant(TotalText(location)); }),
         15);

    report::Band& footer = Report.reportFooter;
    footer.height = 30;
    Bold(footer.addLabel(QStringLiteral("ReportTotalCaption"), 0, 8, 280, 20,
                         QStringLiteral("Report Total")),
         16)
        .alignment = report::Align::Right;
    Bold(ElapsedTotal(footer, QStringLiteral("ReportTotal"), 8,
                      [this] { return QVariant(TotalText(report::Report::kReportLevel)); }),
         16);
}

report::Label& THrsWorkedBasicReport::IDTotalFooter(report::Band& footer, double height,
                                                    const QString& name, const QString& what,
                                                    const int& idColumn, const QString& totalName,
                                                    int level) {
    footer.height = height;
    report::Label& caption =
        Bold(footer.addLabel(name, 0, 8, 280, 15, what + QStringLiteral(" Total")));
    caption.alignment = report::Align::Right;
    // The caption names the ID of the group that ends.
    caption.beforePrint = [this, &caption, what, &idColumn] {
        caption.text = what + QStringLiteral(" (") + Text(idColumn) + QStringLiteral(") Total");
    };
    ElapsedTotal(footer, totalName, 8, [this, level] { return QVariant(TotalText(level)); });
    return caption;
}

void THrsWorkedBasicReport::ReportBeforePrint() {
    TPrintSelForm& selection = *PrintSelForm;
    const auto* controls = selection.Controls();
    const bool subtotalByDay = controls->SubtotalByDay->isChecked();
    DateGroup->header.visible = subtotalByDay;
    DateGroup->footer.visible = subtotalByDay;
    LocationGroup->header.visible = selection.ShowLocGroups;
    LocationGroup->header.newPageBefore = selection.ShowLocGroups;
    LocationGroup->footer.visible = selection.ShowLocGroups;
    DeptGroup->header.visible = selection.ShowDeptGroups;
    DeptGroup->footer.visible = selection.ShowDeptGroups;
    EmployeeIDGroup->header.newPageBefore = controls->PageEjectNewEmployee->isChecked();
    DeptGroup->header.newPageBefore = controls->PageEjectOnDepartment->isChecked();
    Report.pageFooter.visible = selection.ShowPageFooter;

    ReportCaption->text = selection.DateCaption;
    ReportLegend->text = selection.GetReportLegend();
    ReportName->text = selection.TitleText;
    GroupBy->text = selection.GetGroupCaption();
    RoundingOn = controls->RoundingCheckbox->isChecked();
    RoundingIndex = SettingsForm->RoundingIndex;
    ShadeLinesOn = controls->ShadeLines->isChecked();
    Rounding->text = GetRoundingCaption(RoundingOn);

    TListPrototype::ReportBeforePrint();

    Report.setRows(engine::readAll(DM->DB, selection.ReportSQL.join(QLatin1Char('\n')),
                                   selection.ReportParams));
    BindColumns();
    if (Report.rowCount() == 0) DM->ShowSystemMessage(kNoRecordsMessage);
}

void THrsWorkedBasicReport::ReportAfterPrint() {
    Report.setRows(engine::ResultStore());
}

void THrsWorkedBasicReport::BindColumns() {
    const engine::ResultStore& rows = Report.rows();
    auto index = [&rows](const char* name) { return rows.columnIndex(QLatin1String(name)); };
    Col.EmployeeID = index("Employee ID");
    Col.InTime = index("In Time");
    Col.OutTime = index("Out Time");
    Col.Elapsed = index("Elapsed");
    Col.Location = index("Location");
    Col.WorkClass = index("Work Class");
    Col.Department = index("Department");
    Col.Memo = index("Memo");
    Col.InTimeZone = index("In TimeZone");
    Col.OutTimeZone = index("Out TimeZone");
    for (int i = 0; i < 6; ++i) Col.Flags[i] = index(kFlagFields[i]);
}

double THrsWorkedBasicReport::Days(int column) const {
    return column < 0 ? 0 : Report.rows().number(Report.currentRow(), column);
}

QString THrsWorkedBasicReport::Text(int column) const {
    return column < 0 ? QString() : Report.rows().text(Report.currentRow(), column);
}

bool THrsWorkedBasicReport::Flag(int column) const {
    return column >= 0 && Report.rows().flag(Report.currentRow(), column);
}

double THrsWorkedBasicReport::RoundIfSelected(double dateTime) const {
    return trxlist::RoundIfSelected(RoundingOn, RoundingIndex, dateTime);
}

QString THrsWorkedBasicReport::OverrideCodesTextGetData() const {
    QString codes;
    for (int i = 0; i < 6; ++i)
        if (Flag(Col.Flags[i])) codes += QLatin1Char(kFlagLetters[i]);
    if (Text(Col.OutTimeZone) != Text(Col.InTimeZone)) codes += QLatin1Char('Z');
    return codes;
}

QString THrsWorkedBasicReport::TotalText(int level) const {
    return FormatElapsed(Report.total(QStringLiteral("TotalOfElapsed"), level));
}
