#include "reports/LISTPROTOTYPEUNIT.h"

#include <cmath>

#include "data/DMUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/WCDMUnit.h"

TListPrototype* ListPrototype = nullptr;

std::function<QString()> TListPrototype::ProgramTitle;

const QString TListPrototype::kLegendText = QStringLiteral(
    "*Override Codes: I=In time; O=Out time; D=Dept; L=Location; W=Work Class; E=Record Edited; "
    "Z=Timezones different.");

namespace {

constexpr double kHeadingWidth = 240;

report::Label& Heading(report::Band& band, const QString& name, double top, report::Align alignment,
                       double printableWidth, int pixelSize = 12, const QString& text = {}) {
    double left = 0;
    if (alignment == report::Align::Center) left = (printableWidth - kHeadingWidth) / 2;
    if (alignment == report::Align::Right) left = printableWidth - kHeadingWidth;
    report::Label& label = band.addLabel(name, left, top, kHeadingWidth, pixelSize + 3, text);
    label.alignment = alignment;
    label.face.bold = true;
    label.face.pixelSize = pixelSize;
    return label;
}

// The description of the list row a find made current, or the "Not on File" text.
QString Lookup(bool found, const engine::DataSet& table, const QString& field,
               const QString& missing) {
    return found ? table.fieldByName(field).asString() : missing;
}

}  // namespace

TListPrototype::TListPrototype(QObject* parent)
    : QObject(parent), Report(QStringLiteral("Report")) {
    Report.page.size = QPageSize::Letter;
    Report.page.orientation = QPageLayout::Portrait;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.passStart = [this] {
        ResetShading();
        ForgetLookups();
    };

    Report.reportHeader.height = 5;
    Report.reportHeader.visible = false;
    Report.pageHeader.height = 101;
    Report.detail.height = 20;
    Report.pageFooter.height = 70;
    Report.reportFooter.height = 20;

    const double width = Report.printableWidth();
    report::Band& header = Report.pageHeader;
    Sctvarlabel1 = &Heading(header, QStringLiteral("Sctvarlabel1"), 0, report::Align::Left, width);
    Sctvarlabel1->variableLabel = true;
    Sctvarlabel1->source = [this] { return QVariant(Report.runStartTime()); };
    Sctvarlabel1->displayFormat = QStringLiteral("mm/dd/yyyy  hh:mmA/P");
    ReportTitle = &Heading(header, QStringLiteral("ReportTitle"), 0, report::Align::Center, width);
    PageNoPrint = &Heading(header, QStringLiteral("PageNoPrint"), 0, report::Align::Right, width);
    PageNoPrint->beforePrint = [this] { PageNoPrintBeforePrint(*PageNoPrint); };
    GroupBy = &Heading(header, QStringLiteral("GroupBy"), 16, report::Align::Left, width);
    ReportName = &Heading(header, QStringLiteral("ReportName"), 16, report::Align::Center, width);
    UserLabel = &Heading(header, QStringLiteral("UserLabel"), 16, report::Align::Right, width, 12,
                         QStringLiteral("USER: XXXXXXXXXXXXXX"));
    ReportCaption =
        &Heading(header, QStringLiteral("ReportCaption"), 32, report::Align::Center, width, 11);
    ReportCaption->left = 0;
    ReportCaption->width = width;
    ReportLegend =
        &Heading(header, QStringLiteral("ReportLegend"), 48, report::Align::Center, width, 11);
    ReportLegend->left = 0;
    ReportLegend->width = width;

    report::Band& footer = Report.pageFooter;
    SctLine1 = &footer.addShape(QStringLiteral("SctLine1"), report::Shape::Kind::HorizontalLine,
                                width / 4, 4, width / 2, 1);
    LegendLine = &footer.addLabel(QStringLiteral("LegendLine"), 0, 10, width, 11, kLegendText);
    LegendLine->alignment = report::Align::Center;
    LegendLine->face.bold = true;
    LegendLine->face.pixelSize = 8;
}

TListPrototype::~TListPrototype() {
    if (ListPrototype == this) ListPrototype = nullptr;
}

void TListPrototype::ReportBeforePrint() {
    ReportTitle->text = SettingsForm->OrganizationName;
    const QString title = ProgramTitle ? ProgramTitle() : QString();
    Report.description = title + QStringLiteral(": ") + ReportName->text;
    if (SettingsForm->PrinterFont) {
        const TFont& font = *SettingsForm->PrinterFont;
        for (report::Label* label : Report.variableLabels()) {
            label->face.family = font.Name;
            label->face.colour = ToQColor(font.Color);
        }
    }
    ResetShading();
    UserLabel->text = QStringLiteral("USER: ") + TDM::GetUserID();
    AlignToPrintableEdge(*UserLabel);
}

void TListPrototype::ResetShading() {
    ShadingOn = SettingsForm->ShadeLines;
    ShadeToggle = false;
    Report.detail.shade = report::Shade::None;
}

void TListPrototype::AlignToPrintableEdge(report::Label& label) const {
    label.width = label.textWidth();
    label.left = std::trunc(Report.printableWidth() - label.width);
}

void TListPrototype::PageNoPrintBeforePrint(report::Label& label) {
    label.text = QStringLiteral("PAGE: ") + QString::number(Report.pageNumber());
    AlignToPrintableEdge(label);
}

void TListPrototype::ShadeDetailBand(report::Band& band) {
    if (!ShadingOn) {
        band.shade = report::Shade::None;
        return;
    }
    band.shade = ShadeToggle ? report::Shade::Light : report::Shade::None;
    ShadeToggle = !ShadeToggle;
}

QString TListPrototype::GetLocationText(const QString& locationID) const {
    return Remembered(LastLocation, locationID, [&] {
        return Lookup(LocDM->FindLocation(locationID), LocDM->Loc, QStringLiteral("Description"),
                      QStringLiteral("Location Not on File"));
    });
}

QString TListPrototype::GetDepartmentText(const QString& departmentID) const {
    return Remembered(LastDepartment, departmentID, [&] {
        return Lookup(DeptDM->FindDepartment(departmentID), DeptDM->Dept,
                      QStringLiteral("Description"), QStringLiteral("Department Not on File"));
    });
}

QString TListPrototype::GetEmployeeText(const QString& employeeID) const {
    return Remembered(LastEmployee, employeeID, [&] {
        return Lookup(EmplDM->FindEmployee(employeeID), EmplDM->Empl,
                      QStringLiteral("Employee Name"), QStringLiteral("Employee Not on File"));
    });
}

QString TListPrototype::GetWorkClassText(const QString& workClassID) const {
    return Remembered(LastWorkClass, workClassID, [&] {
        return Lookup(WCDM->FindWorkClass(workClassID), WCDM->WC, QStringLiteral("Description"),
                      QStringLiteral("Work Class Not on File"));
    });
}

// Within a layout pass the same ID as the last lookup of its list finds the same row:
// the table stays where that lookup left it, and nothing moves it while the pass runs.
QString TListPrototype::Remembered(TLastLookup& last, const QString& id,
                                   const std::function<QString()>& lookup) const {
    if (!Report.layingOut()) return lookup();
    if (!last.Valid || last.ID != id) last = {id, lookup(), true};
    return last.Text;
}

void TListPrototype::ForgetLookups() {
    for (TLastLookup* last : {&LastLocation, &LastDepartment, &LastEmployee, &LastWorkClass})
        *last = {};
}

QString TListPrototype::GetRoundingCaption(bool roundingTicked) const {
    static const char* const kIntervals[] = {"5 MINS",  "6 MINS",  "10 MINS", "12 MINS",
                                             "15 MINS", "20 MINS", "30 MINS", "60 MINS"};
    const int index = SettingsForm->RoundingIndex;
    const bool known = roundingTicked && index >= 1 && index <= 8;
    return QStringLiteral("ROUNDING: ") +
           (known ? QString::fromLatin1(kIntervals[index - 1]) : QStringLiteral("NONE"));
}
