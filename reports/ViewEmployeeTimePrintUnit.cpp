/*
 * Prints exactly the rows the employee time view shows, as one report. The constructor wires the
 * report's callbacks and builds the page header, detail and footer bands once. Each run starts in
 * ReportBeforePrint, which reads the open view through the ViewEmployeeTimeForm global to set the
 * captions, then copies the view's shown rows into the report. The detail labels pull each row's
 * values by field name, and a report-level total adds every line's elapsed value for the footer. A
 * run with no view open is ended before any row is set.
 */
#include "reports/ViewEmployeeTimePrintUnit.h"

#include <QCheckBox>
#include <QLineEdit>

#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/result_store.h"
#include "platform/ui/classic_format.h"
#include "platform/ui/date_time_picker.h"
#include "reports/TrxListBands.h"
#include "reports/TrxReportRows.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "ui_ViewEmployeeTimeUnit.h"

// The instance the view's Print button runs. The destructor clears it only while it still points
// at the object being destroyed.
TViewEmployeeTimePrintForm* ViewEmployeeTimePrintForm = nullptr;

const QString TViewEmployeeTimePrintForm::kReportName =
    QStringLiteral("Employee Current Period Hours Worked");

namespace {

// The start, stop and elapsed columns stand where the other transaction reports have them.
constexpr trxlist::Column kWorkClass{"Work Class", 360, trxlist::kIDWidth};
constexpr trxlist::Column kDepartment{"Department", 504, trxlist::kIDWidth};
constexpr trxlist::Column kMemo{"Memo", 648, 73};

const QString kInTime = QStringLiteral("In Time");
const QString kOutTime = QStringLiteral("Out Time");
const QString kElapsedField = QStringLiteral("Elapsed");
const QString kTotalOfElapsed = QStringLiteral("TotalOfElapsed");
// A start time as the lines and the period caption print it.
const QString kStartFormat = QStringLiteral("mm/dd/yy (ddd) hh:nna/p");

// The rows the view shows, as the report reads them.
engine::ResultStore ShownRows(const TViewEmployeeTimeForm& view) {
    // Each column takes the definition of the query field at the same index, because ShownRow
    // returns values indexed like the query's fields. With rounding on, the in, out and elapsed
    // values are the rounded ones, so the printed lines and total match the grid rather than the
    // stored rows.
    engine::ResultColumns columns;
    for (const auto& field : view.TrxQry.fields()) columns.add(field->def(), true);
    engine::ResultStore rows;
    rows.setColumns(columns);
    rows.reserveRows(view.ShownRowCount());
    for (int r = 0; r < view.ShownRowCount(); ++r) rows.appendRow(view.ShownRow(r));
    return rows;
}

// The period the printed rows come from: the history's range as the view's date
// panel shows it, or the current transactions, which are every one not yet archived.
QString PeriodCaption(const TViewEmployeeTimeForm& view) {
    // In current mode the date pickers are hidden and not queried, so no range is printed.
    if (!view.HistoryMode) return QStringLiteral("Period: Current (all time not yet archived)");
    const auto* controls = view.Controls();
    return QStringLiteral("Period: %1 - %2")
        .arg(ui::formatDateTime(controls->StartingDatePicker->dateTime(), kStartFormat),
             ui::formatDateTime(controls->EndingDatePicker->dateTime(), kStartFormat));
}

}  // namespace

TViewEmployeeTimePrintForm::TViewEmployeeTimePrintForm(QObject* parent) : TListPrototype(parent) {
    Report.beforePrint = [this] { ReportBeforePrint(); };
    // The total adds one elapsed value per printed line, read from the report's rows (the view's
    // shown values), so in rounded mode the footer total is of the rounded times.
    Report.addTotal(kTotalOfElapsed, [this] { return Report.fieldNumber(kElapsedField); });
    BuildBands();
}

TViewEmployeeTimePrintForm::~TViewEmployeeTimePrintForm() {
    if (ViewEmployeeTimePrintForm == this) ViewEmployeeTimePrintForm = nullptr;
}

void TViewEmployeeTimePrintForm::BuildBands() {
    // Kept so that ReportBeforePrint can reword the rounding caption on every run.
    Rounding = &trxlist::TrxReportRows::BuildRoundingCaption(*this, Report.printableWidth());
    report::Band& header = Report.pageHeader;
    // The column titles stand below the period line.
    header.height = 88;
    trxlist::AddColumnHeadings(header, 68,
                               {trxlist::kStartTimeHeading, trxlist::kStopTimeHeading,
                                trxlist::kElapsedHeading, kWorkClass, kDepartment, kMemo});
    // This is the heading added under the name DepartmentHdg. The department title and each line's
    // department both print only while the settings use departments, through DeptPrintWhen.
    DeptLabel = static_cast<report::Label*>(header.findItem(QStringLiteral("DepartmentHdg")));
    DeptLabel->printWhen = &DeptPrintWhen;
    // LegendLine's print condition always returns false, so it never prints on this report.
    LegendLine->printWhen = &LegendLineLabelPrintWhen;

    report::Band& detail = Report.detail;
    detail.height = 17;
    detail.beforePrint = [this] { DetailBandBeforePrint(); };
    // Each helper returns a source that looks the field up by name when the label prints, so a
    // label reads whichever row the detail band is on.
    auto dateTime = [this](const QString& field) {
        return [this, field] { return QVariant(Report.fieldDateTime(field)); };
    };
    auto text = [this](const char* field) {
        return [this, field] { return QVariant(Report.fieldText(QLatin1String(field))); };
    };
    trxlist::AddDataLabel(detail, QStringLiteral("InTimeText"), trxlist::kStartTimeHeading,
                          dateTime(kInTime), kStartFormat);
    OutTimeText =
        &trxlist::AddDataLabel(detail, QStringLiteral("OutTimeText"), trxlist::kStopTimeHeading,
                               dateTime(kOutTime), QStringLiteral("mm/dd/yy hh:nna/p"));
    // An open row's out time is below kNoTime, and its out-time label is then left out, so the
    // line shows no stop time.
    OutTimeText->printWhen = [this] { return OutTimeTextLabelPrintWhen(); };
    ElapsedPrint = &detail.addLabel(QStringLiteral("ElapsedPrint"), trxlist::kElapsed.left, 2,
                                    trxlist::kElapsed.width, 14);
    ElapsedPrint->alignment = report::Align::Right;
    ElapsedPrint->wordWrap = true;
    // The elapsed value is formatted by FormatElapsed when the line prints, the same function the
    // grid's elapsed column uses.
    ElapsedPrint->beforePrint = [this] { ElapsedPrintBeforePrint(); };
    trxlist::AddDataLabel(detail, QStringLiteral("WorkClassText"), kWorkClass, text("Work Class"));
    DeptName =
        &trxlist::AddDataLabel(detail, QStringLiteral("DeptName"), kDepartment, text("Department"));
    DeptName->printWhen = &DeptPrintWhen;
    trxlist::AddDataLabel(detail, QStringLiteral("MemoText"), kMemo, text("Memo"));

    report::Band& footer = Report.reportFooter;
    footer.height = 30;
    Rows.AddTotalLine(footer, QStringLiteral("EmployeeTotalCaption"),
                      QStringLiteral("Employee Total"), 8, 12,
                      QStringLiteral("EmployeeTotalElapsed"), report::Report::kReportLevel);
    EmployeeTotalElapsed =
        static_cast<report::Label*>(footer.findItem(QStringLiteral("EmployeeTotalElapsed")));
    // The footer label shows the report-level elapsed total, formatted the same way as each line's
    // elapsed value.
    EmployeeTotalElapsed->source = [this] { return QVariant(ReportTotalTextGetData()); };
}

void TViewEmployeeTimePrintForm::ReportBeforePrint() {
    const TViewEmployeeTimeForm* view = ViewEmployeeTimeForm;
    // Without an open view there are no rows or captions to read, so the run stops before anything
    // prints.
    if (!view) {
        Report.endRun();
        return;
    }
    const auto* controls = view->Controls();
    // One name for both modes; the period line below tells a history printout apart.
    ReportName->text = kReportName;
    ReportCaption->text = QStringLiteral("Employee: ") + controls->EmployeeID->text() +
                          QStringLiteral(" - ") + controls->EmployeeName->text();
    Rounding->text = GetRoundingCaption(controls->RoundedTimesCheckbox->isChecked());
    // The legend's line names the period instead: the override codes are not printed here.
    ReportLegend->text = PeriodCaption(*view);
    // The lines are not grouped; the caption is the report's own.
    GroupBy->text = QStringLiteral("GROUP BY: DATE");

    // The base preparation runs after this report's captions are set and before the rows are
    // handed to the report.
    TListPrototype::ReportBeforePrint();

    Report.setRows(ShownRows(*view));
}

void TViewEmployeeTimePrintForm::DetailBandBeforePrint() {
    // Shading is decided from the settings each time a line prints, so a changed setting shows on
    // the next printout.
    if (SettingsForm->ShadeLines) ShadeDetailBand(Report.detail);
}

bool TViewEmployeeTimePrintForm::OutTimeTextLabelPrintWhen() const {
    // Example: an out time of 0 (still clocked in) gives false, so the label is not printed. Any
    // out time of at least kNoTime (10.0) prints.
    return Report.fieldNumber(kOutTime) >= TViewEmployeeTimeForm::kNoTime;
}

void TViewEmployeeTimePrintForm::ElapsedPrintBeforePrint() {
    ElapsedPrint->text = FormatElapsed(Report.fieldNumber(kElapsedField));
}

QString TViewEmployeeTimePrintForm::ReportTotalTextGetData() const {
    return FormatElapsed(Report.total(kTotalOfElapsed));
}

bool TViewEmployeeTimePrintForm::DeptPrintWhen() {
    return SettingsForm->UseDepartments;
}
