/*
 * Holds the per-run state of the grouped transaction reports and builds their groups, bands and
 * labels on the form's Report. A run calls ReadSelectionOptions, then ReadRows or UseRows, which
 * bind the column indexes in Col. The variables, group keys and beforePrint handlers registered
 * here look Col up each time they run, so they can be built before binding yet read real columns
 * at print time. Values of the current line come through Days, Text and Flag. Each line's printed
 * elapsed time is kept in m_roundedElapsed, feeds the TotalOfElapsed total, and TotalText formats
 * that total at a given group level.
 */
#include "reports/TrxReportRows.h"

#include <QCheckBox>
#include <algorithm>
#include <cmath>

#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "reports/LISTPROTOTYPEUNIT.h"
#include "reports/PrintSelUnit.h"
#include "ui_PrintSelUnit.h"

namespace trxlist {

TrxReportRows::TrxReportRows(TListPrototype& form) : m_form(form) {}

void TrxReportRows::ReadSelectionOptions(report::Label& roundingCaption) {
    SetHeaderTexts(m_form);
    const auto* controls = PrintSelForm->Controls();
    // The rounding switch and interval are copied into members here; every rounded value later
    // reads these copies, not the form.
    m_roundingOn = controls->RoundingCheckbox->isChecked();
    m_roundingIndex = SettingsForm->RoundingIndex;
    // Set after m_roundingOn is read, because the caption is built from it.
    roundingCaption.text = m_form.GetRoundingCaption(m_roundingOn);
    m_shadeLines = controls->ShadeLines->isChecked();
}

void TrxReportRows::ReadRows() {
    // ReadSelection replaces the report's rows, so BindColumns must run after it to index the new
    // columns.
    ReadSelection(m_form.Report);
    BindColumns();
}

void TrxReportRows::UseRows(engine::ResultStore rows) {
    m_form.Report.setRows(std::move(rows));
    BindColumns();
}

void TrxReportRows::BindColumns() {
    const engine::ResultStore& rows = m_form.Report.rows();
    // Unlike the export's require, these lookups refuse no missing name. The accessors below treat
    // any negative index as a column that is not there.
    auto index = [&rows](const char* name) { return rows.columnIndex(QLatin1String(name)); };
    Col.EmployeeID = index("Employee ID");
    Col.EmployeeName = index("EMPLOYEE NAME");
    Col.SSN = index("SSN");
    Col.InTime = index("In Time");
    Col.OutTime = index("Out Time");
    Col.Elapsed = index("Elapsed");
    Col.Location = index("Location");
    Col.WorkClass = index("Work Class");
    Col.Department = index("Department");
    Col.Memo = index("Memo");
    Col.InTimeZone = index("In TimeZone");
    Col.OutTimeZone = index("Out TimeZone");
    // Flags[i] follows the kFlagFields order, so OverrideCodes can pair it with letter i.
    for (int i = 0; i < 6; ++i) Col.Flags[i] = index(kFlagFields[i]);
}

double TrxReportRows::Days(int column) const {
    const int row = m_form.Report.currentRow();
    // Column -1 is a name that was not bound, and row -1 means no line is current; either case
    // gives 0 instead of reading the store.
    return column < 0 || row < 0 ? 0 : m_form.Report.rows().number(row, column);
}

QString TrxReportRows::Text(int column) const {
    const int row = m_form.Report.currentRow();
    return column < 0 || row < 0 ? QString() : m_form.Report.rows().text(row, column);
}

bool TrxReportRows::Flag(int column) const {
    const int row = m_form.Report.currentRow();
    // The short-circuit means the store is never read for a negative column or row; both cases
    // give false.
    return column >= 0 && row >= 0 && m_form.Report.rows().flag(row, column);
}

double TrxReportRows::RoundIfSelected(double dateTime) const {
    return trxlist::RoundIfSelected(m_roundingOn, m_roundingIndex, dateTime);
}

double TrxReportRows::LineElapsed(double inTime, double outTime, double storedElapsed) const {
    return trxlist::LineElapsed(m_roundingOn, m_roundingIndex, inTime, outTime, storedElapsed);
}

QString TrxReportRows::OverrideCodes(ZoneLetter zone) const {
    // If neither zone column is bound, both texts are empty, so they compare equal and no Z is
    // added.
    return trxlist::OverrideCodes([this](int flag) { return Flag(Col.Flags[flag]); },
                                  Text(Col.OutTimeZone) != Text(Col.InTimeZone), zone);
}

void TrxReportRows::AddRoundedVariables() {
    // Each variable is a closure over this and is recomputed from the current row whenever the
    // report evaluates it.
    m_form.Report.addVariable(QStringLiteral("RoundedInTime"),
                              [this] { return QVariant(RoundIfSelected(Days(Col.InTime))); });
    m_form.Report.addVariable(QStringLiteral("RoundedOutTime"),
                              [this] { return QVariant(RoundIfSelected(Days(Col.OutTime))); });
    m_form.Report.addVariable(QStringLiteral("RoundedElapsed"), [this] {
        // The result is also kept in m_roundedElapsed. TotalOfElapsed reads that member instead of
        // recomputing, so the total takes whatever the last evaluation of RoundedElapsed left
        // there, and that variable must be evaluated for each line before the total takes it.
        m_roundedElapsed = LineElapsed(Days(Col.InTime), Days(Col.OutTime), Days(Col.Elapsed));
        return QVariant(m_roundedElapsed);
    });
    m_form.Report.addTotal(QStringLiteral("TotalOfElapsed"), [this] { return m_roundedElapsed; });
}

QString TrxReportRows::TotalText(int level) const {
    // The slot is found on the first call and cached in the mutable member. AddRoundedVariables
    // must have added the total before the first footer prints.
    if (m_totalSlot < 0) m_totalSlot = m_form.Report.totalSlot(QStringLiteral("TotalOfElapsed"));
    return FormatElapsed(m_form.Report.totalAt(m_totalSlot, level));
}

void TrxReportRows::AddLocDeptGroups(report::Group*& location, report::Group*& department) {
    // The index is taken and captured by reference, so column(Col.Location) keys on whatever
    // Col.Location holds when the group asks, not its value now. The groups can therefore be added
    // before BindColumns runs.
    auto column = [this](const int& index) {
        return [this, &index] { return QVariant(Text(index)); };
    };
    location = &m_form.Report.addGroup(QStringLiteral("LocationGroup"), column(Col.Location));
    // Unlike ShowGroup, these read PrintSelForm's switches each time the key changes, not once
    // when the group is built.
    location->checkBroken = [](bool changed) { return changed && PrintSelForm->ShowLocGroups; };
    department = &m_form.Report.addGroup(QStringLiteral("DeptGroup"), column(Col.Department));
    department->checkBroken = [](bool changed) { return changed && PrintSelForm->ShowDeptGroups; };
}

report::Group& TrxReportRows::AddDateGroup(const QString& name) {
    // std::trunc drops the fraction of the day-count time, so 45000.25 and 45000.9 fall in the
    // same group.
    return m_form.Report.addGroup(name, [this] { return QVariant(std::trunc(Days(Col.InTime))); });
}

TrxReportRows::THeaders TrxReportRows::BuildLocDeptHeaders(report::Group& location,
                                                           report::Group& department, double width,
                                                           bool repeatOnNewPage) {
    THeaders headers;
    report::Band& locationBand = location.header;
    locationBand.height = 23;
    locationBand.repeatOnNewPage = repeatOnNewPage;
    report::Label* locationLabel =
        &AddLocationLabel(locationBand, QStringLiteral("LocationHdr"), width);
    // The caption is rebuilt before each print from the row current at that moment, including when
    // the header repeats on a new page.
    locationLabel->beforePrint = [this, locationLabel] {
        const QString id = Text(Col.Location);
        locationLabel->text = LocationCaption(id, m_form.GetLocationText(id));
    };
    headers.Location = locationLabel;

    report::Band& departmentBand = department.header;
    // The label spans 12 to 30 inside the 43-unit band, which leaves space above and below it.
    departmentBand.height = 43;
    departmentBand.repeatOnNewPage = repeatOnNewPage;
    report::Label* departmentLabel =
        &departmentBand.addLabel(QStringLiteral("DepartmentHdr"), 0, 12, width, 18);
    departmentLabel->face.bold = true;
    departmentLabel->face.pixelSize = 12;
    departmentLabel->alignment = report::Align::Center;
    departmentLabel->box = true;
    departmentLabel->wordWrap = true;
    departmentLabel->beforePrint = [this, departmentLabel] {
        const QString id = Text(Col.Department);
        departmentLabel->text = DepartmentCaption(id, m_form.GetDepartmentText(id));
    };
    headers.Department = departmentLabel;
    return headers;
}

report::Label& TrxReportRows::BuildRoundingCaption(TListPrototype& form, double width) {
    form.Report.pageHeader.height = 77;
    // At the right edge of the printable width, whatever width the bands are laid out for.
    const double right = std::min(width, form.Report.printableWidth());
    report::Label& rounding = form.Report.pageHeader.addLabel(
        QStringLiteral("Rounding"), right - 240, 32, 240, 15, QStringLiteral("ROUNDING: NONE"));
    rounding.face.bold = true;
    rounding.face.pixelSize = 12;
    rounding.alignment = report::Align::Right;
    form.KeepCaptionClearOf(rounding);
    return rounding;
}

report::Label& TrxReportRows::BuildDetailLine() {
    report::Band& detail = m_form.Report.detail;
    detail.height = 17;
    detail.beforePrint = [this] {
        // m_shadeLines is read at print time, so it follows the latest ReadSelectionOptions call.
        if (m_shadeLines) m_form.ShadeDetailBand(m_form.Report.detail);
    };
    auto dateTime = [this](const char* name) {
        // Each reader is fetched once when the label is built and called for each line. Its double
        // goes through report::printedDateTime before the label's display format applies.
        return [read = m_form.Report.variableReader(QString::fromLatin1(name))] {
            return QVariant(report::printedDateTime(read().toDouble()));
        };
    };
    AddDataLabel(detail, QStringLiteral("RoundedInTimeLabel"), {"", 0, 152},
                 dateTime("RoundedInTime"), QStringLiteral("MM/DD/YY HH:NNA/P (ddd)"));
    AddDataLabel(detail, QStringLiteral("RoundedOutTimeLabel"), {"", 154, 130},
                 dateTime("RoundedOutTime"), QStringLiteral("MM/DD/YY HH:NNA/P"));
    report::Label& elapsed =
        detail.addLabel(QStringLiteral("DetailLineElapsed"), kElapsed.left, 2, kElapsed.width, 14);
    elapsed.alignment = report::Align::Right;
    elapsed.wordWrap = true;
    elapsed.beforePrint = [&elapsed,
                           read = m_form.Report.variableReader(QStringLiteral("RoundedElapsed"))] {
        elapsed.text = FormatElapsed(read().toDouble());
    };
    return elapsed;
}

report::Label& TrxReportRows::AddTotalLine(report::Band& band, const QString& captionName,
                                           const QString& caption, double top, int pixelSize,
                                           const QString& totalName, int level,
                                           TCaptionPlace place) {
    // The caption height is pixelSize + 4: 16 for a 12-pixel caption, 20 for the 16-pixel report
    // total.
    report::Label& captionLabel =
        band.addLabel(captionName, place.left, top, place.width, pixelSize + 4, caption);
    captionLabel.alignment = place.alignment;
    captionLabel.wordWrap = true;
    // The total reuses kElapsed's column, and `level` picks which group's total TotalText formats.
    report::Label& total = AddDataLabel(band, totalName, kElapsed,
                                        [this, level] { return QVariant(TotalText(level)); });
    // Moved from AddDataLabel's top of 2 to the caption's top, so the caption and the figure print
    // on one line.
    total.top = top;
    for (report::Label* label : {&captionLabel, &total}) {
        label->face.bold = true;
        label->face.pixelSize = pixelSize;
    }
    m_form.KeepTotalWhole(total, &captionLabel);
    return captionLabel;
}

report::Label& TrxReportRows::AddIDTotalLine(report::Band& band, const QString& captionName,
                                             const QString& what, const int& idColumn,
                                             const QString& totalName, int level) {
    // "<what> Total" is only the initial text; beforePrint replaces it with the ID form.
    report::Label& caption =
        AddTotalLine(band, captionName, what + QStringLiteral(" Total"), 8, 12, totalName, level);
    // idColumn is captured by reference, so it must outlive the report, as a member of Col does.
    caption.beforePrint = [this, &caption, what, &idColumn] {
        caption.text = what + QStringLiteral(" (") + Text(idColumn) + QStringLiteral(") Total");
    };
    return caption;
}

void TrxReportRows::BuildDateFooter(report::Group& date, int level) {
    date.footer.height = 20;
    // Left 168 with width 110 puts the caption at 168 to 278, just before the Elapsed column at
    // 280.
    AddTotalLine(date.footer, QStringLiteral("DateTotalCaption"), QStringLiteral("Date Total"), 2,
                 12, QStringLiteral("DateSubtotal"), level, {168, 110, report::Align::Left});
}

void TrxReportRows::BuildLocationFooter(report::Group& location, const QString& totalName) {
    location.footer.height = 39;
    // The total is taken at the location group's own level, so it covers only the location that is
    // ending.
    AddTotalLine(location.footer, QStringLiteral("LocationTotalCaption"),
                 QStringLiteral("Location Total"), 10, 15, totalName, location.level());
}

void TrxReportRows::BuildReportFooter(const QString& totalName) {
    m_form.Report.reportFooter.height = 30;
    // kReportLevel gives the total over all printed lines, not over one group.
    AddTotalLine(m_form.Report.reportFooter, QStringLiteral("ReportTotalCaption"),
                 QStringLiteral("Report Total"), 8, 16, totalName, report::Report::kReportLevel);
}

void TrxReportRows::ShowDetailGroups(report::Report& report, report::Group& date,
                                     report::Group& employee) {
    const TPrintSelForm& selection = *PrintSelForm;
    // The check boxes are read as they stand when this is called.
    const bool subtotalByDay = selection.Controls()->SubtotalByDay->isChecked();
    date.header.visible = subtotalByDay;
    date.footer.visible = subtotalByDay;
    employee.header.newPageBefore = selection.Controls()->PageEjectNewEmployee->isChecked();
    report.pageFooter.visible = selection.ShowPageFooter;
}

void TrxReportRows::ShowLocDeptGroups(report::Group& location, report::Group& department) {
    const TPrintSelForm& selection = *PrintSelForm;
    location.header.visible = selection.ShowLocGroups;
    // Showing location groups also starts each location on a new page. Departments instead take
    // their page break from their own check box.
    location.header.newPageBefore = selection.ShowLocGroups;
    location.footer.visible = selection.ShowLocGroups;
    department.header.visible = selection.ShowDeptGroups;
    department.footer.visible = selection.ShowDeptGroups;
    department.header.newPageBefore = selection.Controls()->PageEjectOnDepartment->isChecked();
}

}  // namespace trxlist
