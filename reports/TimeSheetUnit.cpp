/*
 * Builds and drives a landscape time-sheet report of transaction rows grouped by employee and by
 * runs of location and department. The constructor registers data variables, computed variables
 * and a running total, then lays out the page header, group bands, detail band and report footer.
 * Before each print, ReportBeforePrint reads the print-selection and settings forms to set
 * visibility, page breaks, rounding, shading and the positions of the code and memo columns; the
 * band and label callbacks read those flags while rows print. The elapsed total sums
 * RoundedElapsedValue, which is stored whenever the RoundedElapsed variable is read, and after
 * printing the rows are dropped.
 */
#include "reports/TimeSheetUnit.h"

#include <QCheckBox>

#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "reports/PrintSelUnit.h"
#include "reports/TrxListBands.h"
#include "ui_PrintSelUnit.h"

// The global instance pointer. The destructor clears it only while it still points at this form.
TTimeSheetForm* TimeSheetForm = nullptr;

const QString TTimeSheetForm::kNoRecordsMessage = trxlist::kNoRecordsMessage;

namespace {

// Columns in units of 1/96 inch from the left margin of the landscape page.
constexpr trxlist::Column kStartTime = trxlist::kStartTimeHeading;
constexpr trxlist::Column kStopTime = trxlist::kStopTimeHeading;
constexpr trxlist::Column kElapsed = trxlist::kElapsedHeading;
// The three ID columns are as wide as an ID of the widest letters.
constexpr trxlist::Column kWorkClass{"Work Class", 360, trxlist::kIDWidth};
// The ID columns start 142 units apart (360, 502, 644), and Code follows at 786.
constexpr trxlist::Column kLocation{"Location", 502, trxlist::kIDWidth};
constexpr trxlist::Column kDepartment{"Department", 644, trxlist::kIDWidth};
// Code is 56 wide and Memo begins 60 units after it, so kMemoAfterCode is 60 and keeps that gap
// when the columns move.
constexpr trxlist::Column kCode{"Code*", 786, 56};
constexpr trxlist::Column kMemo{"Memo", 846, 114};
// The elapsed time is right-aligned in these units of its column.
constexpr double kElapsedLeft = trxlist::kElapsed.left;
constexpr double kElapsedWidth = trxlist::kElapsed.width;
constexpr double kMemoAfterCode = kMemo.left - kCode.left;
// Without locations and departments the codes move into the location column's place.
constexpr double kCodesWithoutLists = kLocation.left;
constexpr double kCodesWithLists = kCode.left;
// 140 holds the total line and the signature box, which runs from top 36 to 136; 33 holds the
// total line alone.
constexpr double kFooterWithSignature = 140;
constexpr double kFooterTotalOnly = 33;

// The fields a detail line reads, as the report's data variables.
const char* const kDataVariables[][2] = {
    {"trxqryEmployee_IDVar", "Employee ID"},
    {"trxqryIn_TimeVar", "In Time"},
    {"trxqryIn_TimeZoneVar", "In TimeZone"},
    {"trxqryOut_TimeVar", "Out Time"},
    {"trxqryOut_TimeZoneVar", "Out TimeZone"},
    {"trxqryElapsedVar", "Elapsed"},
    {"trxqryLocationVar", "Location"},
    {"trxqryWork_ClassVar", "Work Class"},
    {"trxqryDepartmentVar", "Department"},
    {"trxqryIn_Time_OverrideVar", "In Time Override"},
    {"trxqryOut_Time_OverrideVar", "Out Time Override"},
    {"trxqryDepartment_OverrideVar", "Department Override"},
    {"trxqryLocation_OverrideVar", "Location Override"},
    {"trxqryWork_Class_OverrideVar", "Work Class Override"},
    {"trxqryRecord_EditedVar", "Record Edited"},
    {"trxqryMemoVar", "Memo"},
};

// Sets a bold face and a pixel size, 12 unless one is given, and returns the same label so that
// calls can be chained.
report::Label& Bold(report::Label& label, int pixelSize = 12) {
    label.face.bold = true;
    label.face.pixelSize = pixelSize;
    return label;
}

report::Label& Caption(report::Band& band, const QString& name, double left, double top,
                       double width, const QString& text) {
    // A fixed bold text label 15 units high.
    return Bold(band.addLabel(name, left, top, width, 15, text));
}

// A bold total under the Elapsed column; KeepTotalWhole right-aligns it.
report::Label& ElapsedTotal(report::Band& band, const QString& name, double top,
                            std::function<QVariant()> source) {
    report::Label& label =
        trxlist::AddDataLabel(band, name, {"", kElapsedLeft, kElapsedWidth}, std::move(source));
    // Only the top is set here, overriding the one AddDataLabel gave; left and width come from the
    // Elapsed column.
    label.top = top;
    return Bold(label);
}

}  // namespace

TTimeSheetForm::TTimeSheetForm(QObject* parent) : TListPrototype(parent) {
    Report.quitOnNoData = true;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };

    // Each data variable reads the current row's field named in the second entry of its pair in
    // kDataVariables.
    for (const auto& variable : kDataVariables) {
        const QString field = QLatin1String(variable[1]);
        Report.addVariable(QLatin1String(variable[0]),
                           [this, field] { return Report.field(field); });
    }
    Report.addVariable(QStringLiteral("RoundedInTime"),
                       [this] { return QVariant(RoundedInTimeGetData()); });
    Report.addVariable(QStringLiteral("RoundedOutTime"),
                       [this] { return QVariant(RoundedOutTimeGetData()); });
    // Reading this variable also stores the value that TotalOfElapsed sums, so the total takes
    // whatever RoundedElapsed last returned.
    Report.addVariable(QStringLiteral("RoundedElapsed"), [this] {
        RoundedElapsedValue = RoundedElapsedGetData();
        return QVariant(RoundedElapsedValue);
    });
    Report.addVariable(QStringLiteral("OverrideCodesText"),
                       [this] { return QVariant(OverrideCodesTextGetData()); });
    Report.addVariable(QStringLiteral("LocDeptVar"),
                       [this] { return QVariant(LocDeptVarGetData()); });
    Report.addTotal(QStringLiteral("TotalOfElapsed"), [this] { return RoundedElapsedValue; });
    Report.addVariable(QStringLiteral("EmployeeTotalText"),
                       [this] { return QVariant(EmployeeTotalTextGetData()); });
    Report.addVariable(QStringLiteral("ReportTotalText"),
                       [this] { return QVariant(ReportTotalTextGetData()); });

    EmployeeGroup =
        &Report.addGroup(QStringLiteral("EmployeeGroup"), QStringLiteral("Employee ID"));
    // The pair is compared field by field: "AB"+"C" and "A"+"BC" are two runs.
    LocDeptGroup = &Report.addGroup(QStringLiteral("LocDeptGroup"), [this] {
        return QVariant(QStringList{Report.fieldText(QStringLiteral("Location")),
                                    Report.fieldText(QStringLiteral("Department"))});
    });

    // The build methods read Report.printableWidth(), so the page is set up before them.
    UseLandscapePage();
    BuildPageHeader();
    BuildGroupBands();
    BuildDetailBand();
    BuildReportFooter();
}

TTimeSheetForm::~TTimeSheetForm() {
    // Clears the global pointer only while it still refers to this form.
    if (TimeSheetForm == this) TimeSheetForm = nullptr;
}

void TTimeSheetForm::UseLandscapePage() {
    Report.page.orientation = QPageLayout::Landscape;
    LayOutHeadings();
}

void TTimeSheetForm::BuildPageHeader() {
    const double width = Report.printableWidth();
    report::Band& header = Report.pageHeader;
    header.height = 88;
    // Right-aligned in the last 240 units of the width. With a width of 1000, for example, it
    // spans 760 to 1000.
    Rounding = &Bold(header.addLabel(QStringLiteral("Rounding"), width - 240, 32, 240, 15,
                                     QStringLiteral("ROUNDING: NONE")));
    Rounding->alignment = report::Align::Right;
    KeepCaptionClearOf(*Rounding);
    trxlist::AddColumnHeadings(
        header, 70,
        {kStartTime, kStopTime, kElapsed, kWorkClass, kLocation, kDepartment, kCode, kMemo});
    // Headings are found by the names AddColumnHeadings gives them: the column title followed by
    // "Hdg".
    auto heading = [&header](const char* name) {
        return static_cast<report::Label*>(header.findItem(QLatin1String(name)));
    };
    LocHdrLabel = heading("LocationHdg");
    DeptHdrLabel = heading("DepartmentHdg");
    CodeHdgLabel = heading("Code*Hdg");
    MemoHdgLabel = heading("MemoHdg");
    // The location, department and memo headings print only when their columns do; the code
    // heading always prints.
    LocHdrLabel->printWhen = [this] { return LocPrintWhen(); };
    DeptHdrLabel->printWhen = [this] { return DeptPrintWhen(); };
    MemoHdgLabel->printWhen = [this] { return MemoHdgLabelLabelPrintWhen(); };
    Report.pageFooter.height = 52;
}

void TTimeSheetForm::BuildGroupBands() {
    const double width = Report.printableWidth();
    report::Band& employee = EmployeeGroup->header;
    employee.height = 24;
    employee.keepRoomForDetailLines = 2;
    // A sheet that goes on over a page names its employee again at the top.
    employee.repeatOnNewPage = true;
    EmplIDName = &Bold(employee.addLabel(QStringLiteral("EmplIDName"), 0, 4, width, 16));
    EmplIDName->alignment = report::Align::Center;
    EmplIDName->background = report::Shade::Light;
    EmplIDName->wordWrap = true;
    EmplIDName->beforePrint = [this] { EmplIDNameBeforePrint(); };

    // A hidden header 2 units high and a dark footer rule 4 units high mark each
    // location-department run. ReportBeforePrint shows both only when location or department
    // groups are selected.
    LocDeptGroup->header.height = 2;
    LocDeptGroup->header.visible = false;
    LocDeptGroup->footer.height = 4;
    LocDeptGroup->footer.shade = report::Shade::Dark;

    report::Band& footer = EmployeeGroup->footer;
    footer.height = kFooterTotalOnly;
    // The caption ends 8 units left of the Elapsed column, so the total beside it stays clear.
    EmplTotalLine = &Caption(footer, QStringLiteral("EmplTotalLine"), 0, 8, kElapsedLeft - 8,
                             QStringLiteral("Employee Total"));
    EmplTotalLine->alignment = report::Align::Right;
    KeepTotalWhole(ElapsedTotal(footer, QStringLiteral("EmployeeTotalElapsed"), 8,
                                [this] { return QVariant(EmployeeTotalTextGetData()); }),
                   EmplTotalLine);
    BuildSignatureBlock(footer);
}

void TTimeSheetForm::BuildSignatureBlock(report::Band& footer) {
    // Every item of the signature block prints only while SigLineOn is set. ReportBeforePrint
    // switches the footer's height to match.
    auto sign = [this](report::Item& item) {
        item.printWhen = [this] { return SigLinePrintWhen(); };
    };
    auto line = [&footer, &sign](const char* name, double left, double top, double width) {
        sign(footer.addShape(QLatin1String(name), report::Shape::Kind::HorizontalLine, left, top,
                             width, 1));
    };
    // A dotted box 620 wide and 100 high from top 36, ending at 136 inside the 140-unit footer.
    report::Shape& box = footer.addShape(QStringLiteral("SigShape"), report::Shape::Kind::Rectangle,
                                         0, 36, 620, 100);
    box.pen = report::Shape::Pen::Dotted;
    sign(box);
    sign(Caption(footer, QStringLiteral("SigCaption1"), 56, 42, 40, QStringLiteral("Sign")));
    SigLineEmployeeName = &Caption(footer, QStringLiteral("SigLineEmployeeName"), 100, 42, 300,
                                   QStringLiteral("Employee Name"));
    SigLineEmployeeName->wordWrap = true;
    SigLineEmployeeName->beforePrint = [this] { SigLineEmployeeNameBeforePrint(); };
    sign(*SigLineEmployeeName);
    sign(Caption(footer, QStringLiteral("SigCaption2"), 440, 42, 60, QStringLiteral("Date")));
    sign(Caption(footer, QStringLiteral("SigCaption3"), 8, 70, 44, QStringLiteral("Empl:")));
    line("SigLine1", 56, 84, 360);
    line("SigLine2", 440, 84, 160);
    sign(Caption(footer, QStringLiteral("SigCaption4"), 8, 108, 44, QStringLiteral("Mgr:")));
    line("SigLine3", 56, 122, 360);
    line("SigLine4", 440, 122, 160);
}

void TTimeSheetForm::BuildDetailBand() {
    report::Band& detail = Report.detail;
    detail.height = 17;
    detail.beforePrint = [this] { DetailBandBeforePrint(); };
    // Returns a getter that reads a computed variable as a number and turns it into a printed date
    // and time.
    auto dateTime = [this](const char* name) {
        return [this, variable = QString::fromLatin1(name)] {
            return QVariant(report::printedDateTime(Report.variable(variable).toDouble()));
        };
    };
    trxlist::AddDataLabel(detail, QStringLiteral("RoundedInTimeLabel"), kStartTime,
                          dateTime("RoundedInTime"), QStringLiteral("MM/DD/YY HH:NNA/P (ddd)"));
    trxlist::AddDataLabel(detail, QStringLiteral("RoundedOutTimeLabel"), kStopTime,
                          dateTime("RoundedOutTime"), QStringLiteral("MM/DD/YY HH:NNA/P"));
    // A plain label whose text is set by DetailLineElapsedBeforePrint, right-aligned in the
    // Elapsed column.
    DetailLineElapsed =
        &detail.addLabel(QStringLiteral("DetailLineElapsed"), kElapsedLeft, 2, kElapsedWidth, 14);
    DetailLineElapsed->alignment = report::Align::Right;
    DetailLineElapsed->wordWrap = true;
    DetailLineElapsed->beforePrint = [this] { DetailLineElapsedBeforePrint(); };
    // variable points to a string literal, so capturing the pointer stays valid for the whole life
    // of the program.
    auto field = [this](const char* variable) {
        return [this, variable] { return Report.variable(QLatin1String(variable)); };
    };
    trxlist::AddDataLabel(detail, QStringLiteral("WorkClassLabel"), kWorkClass,
                          field("trxqryWork_ClassVar"));
    trxlist::AddDataLabel(detail, QStringLiteral("LocationLabel"), kLocation,
                          field("trxqryLocationVar"))
        .printWhen = [this] { return LocPrintWhen(); };
    trxlist::AddDataLabel(detail, QStringLiteral("DepartmentLabel"), kDepartment,
                          field("trxqryDepartmentVar"))
        .printWhen = [this] { return DeptPrintWhen(); };
    OverrideCodeLabel = &trxlist::AddDataLabel(detail, QStringLiteral("OverrideCodeLabel"), kCode,
                                               field("OverrideCodesText"));
    MemoLabel =
        &trxlist::AddDataLabel(detail, QStringLiteral("MemoLabel"), kMemo, field("trxqryMemoVar"));
    MemoLabel->printWhen = [this] { return MemoLabelLabelPrintWhen(); };
}

void TTimeSheetForm::BuildReportFooter() {
    report::Band& footer = Report.reportFooter;
    footer.height = 30;
    // The grand total prints on a page of its own.
    footer.newPageBefore = true;
    report::Label& caption =
        Bold(footer.addLabel(QStringLiteral("ReportTotalCaption"), 0, 8, kElapsedLeft - 8, 20,
                             QStringLiteral("Total for All Time Sheets")),
             14);
    caption.alignment = report::Align::Right;
    // Bolded again at size 14, so the total matches its larger caption.
    KeepTotalWhole(Bold(ElapsedTotal(footer, QStringLiteral("ReportTotal"), 8,
                                     [this] { return QVariant(ReportTotalTextGetData()); }),
                        14),
                   &caption);
}

void TTimeSheetForm::ReportBeforePrint() {
    // Reads the print-selection form's checkboxes and flags, and the settings form, before any row
    // prints. The callbacks used while printing read the flags set here.
    TPrintSelForm& selection = *PrintSelForm;
    const auto* controls = selection.Controls();
    EmployeeGroup->header.newPageBefore = controls->PageEjectNewEmployee->isChecked();
    const bool locDeptRuns = selection.ShowDeptGroups || selection.ShowLocGroups;
    // Header and footer are shown or hidden together, only when location or department runs are
    // wanted.
    LocDeptGroup->header.visible = locDeptRuns;
    LocDeptGroup->footer.visible = locDeptRuns;
    PlaceCodeMemoColumns(selection.ShowDeptGroups, selection.ShowLocGroups);
    Report.pageFooter.visible = selection.ShowPageFooter;

    trxlist::SetHeaderTexts(*this);
    RoundingOn = controls->RoundingCheckbox->isChecked();
    RoundingIndex = SettingsForm->RoundingIndex;
    ShadeLinesOn = controls->ShadeLines->isChecked();
    Rounding->text = GetRoundingCaption(RoundingOn);

    // Every sheet with a signature block begins on a page of its own.
    SigLineOn = controls->SigLineCheckbox->isChecked();
    EmployeeGroup->footer.height = SigLineOn ? kFooterWithSignature : kFooterTotalOnly;
    // Comes after the page-eject setting, so a signature block forces a new page even when page
    // eject is unchecked.
    if (SigLineOn) EmployeeGroup->header.newPageBefore = true;

    TListPrototype::ReportBeforePrint();

    trxlist::ReadSelection(Report);
}

void TTimeSheetForm::ReportAfterPrint() {
    // Empties the report's rows once printing ends by setting an empty result store.
    Report.setRows(engine::ResultStore());
}

void TTimeSheetForm::DetailBandBeforePrint() {
    // Shading applies only when ShadeLines was checked at the start of printing.
    if (ShadeLinesOn) ShadeDetailBand(Report.detail);
}

void TTimeSheetForm::DetailLineElapsedBeforePrint() {
    // Formatted from the same variable whose value feeds the total.
    DetailLineElapsed->text =
        FormatElapsed(Report.variable(QStringLiteral("RoundedElapsed")).toDouble());
}

void TTimeSheetForm::EmplIDNameBeforePrint() {
    const QString id = Report.fieldText(QStringLiteral("Employee ID"));
    // Heads each employee's sheet as the ID, " - ", and the text GetEmployeeText gives for that
    // ID.
    EmplIDName->text = id + QStringLiteral(" - ") + GetEmployeeText(id);
}

void TTimeSheetForm::SigLineEmployeeNameBeforePrint() {
    SigLineEmployeeName->text = GetEmployeeText(Report.fieldText(QStringLiteral("Employee ID")));
}

bool TTimeSheetForm::SigLinePrintWhen() const {
    return SigLineOn;
}

bool TTimeSheetForm::LocPrintWhen() const {
    return PrintSelForm->ShowLocGroups;
}

bool TTimeSheetForm::DeptPrintWhen() const {
    return PrintSelForm->ShowDeptGroups;
}

bool TTimeSheetForm::MemoHdgLabelLabelPrintWhen() const {
    return SettingsForm->MemosOnEntries;
}

bool TTimeSheetForm::MemoLabelLabelPrintWhen() const {
    return SettingsForm->MemosOnEntries;
}

double TTimeSheetForm::RoundedInTimeGetData() const {
    return RoundIfSelected(Report.fieldNumber(QStringLiteral("In Time")));
}

double TTimeSheetForm::RoundedOutTimeGetData() const {
    return RoundIfSelected(Report.fieldNumber(QStringLiteral("Out Time")));
}

double TTimeSheetForm::RoundedElapsedGetData() const {
    // Passes the raw in time, out time and elapsed values, together with the rounding choice, to
    // trxlist::LineElapsed.
    return trxlist::LineElapsed(RoundingOn, RoundingIndex, Report.fieldNumber(QStringLiteral("In Time")),
                                Report.fieldNumber(QStringLiteral("Out Time")),
                                Report.fieldNumber(QStringLiteral("Elapsed")));
}

QString TTimeSheetForm::OverrideCodesTextGetData() const {
    return trxlist::OverrideCodes(Report, trxlist::ZoneLetter::First);
}

QString TTimeSheetForm::LocDeptVarGetData() const {
    // Plain concatenation, unlike the group key, so "AB"+"C" and "A"+"BC" give the same text here.
    return Report.fieldText(QStringLiteral("Location")) +
           Report.fieldText(QStringLiteral("Department"));
}

QString TTimeSheetForm::EmployeeTotalTextGetData() const {
    // Sums TotalOfElapsed over the current employee group only.
    return FormatElapsed(Report.total(QStringLiteral("TotalOfElapsed"), *EmployeeGroup));
}

QString TTimeSheetForm::ReportTotalTextGetData() const {
    // Sums TotalOfElapsed over the whole report.
    return FormatElapsed(Report.total(QStringLiteral("TotalOfElapsed")));
}

double TTimeSheetForm::RoundIfSelected(double dateTime) const {
    return trxlist::RoundIfSelected(RoundingOn, RoundingIndex, dateTime);
}

void TTimeSheetForm::PlaceCodeMemoColumns(bool deptGroups, bool locGroups) {
    // Either group leaves Code at 786. With neither, Code and Memo move 284 units left, into the
    // location column's place.
    SetCodeMemoLeft(deptGroups || locGroups ? kCodesWithLists : kCodesWithoutLists);
}

void TTimeSheetForm::SetCodeMemoLeft(double x) {
    // Heading and detail label move together, so the column stays aligned.
    CodeHdgLabel->left = x;
    OverrideCodeLabel->left = x;
    // The memo runs on to the right margin.
    for (report::Label* memo : {MemoHdgLabel, MemoLabel}) {
        memo->left = x + kMemoAfterCode;
        // For example, a width of 1000 with x at 786 puts Memo at 846 and makes it 154 wide.
        memo->width = Report.printableWidth() - memo->left;
    }
}
