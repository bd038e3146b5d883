/*
 * Builds the page heading and footer shared by the transaction reports, and the helpers the
 * derived reports call while they lay out. The constructor creates the heading labels in three
 * rows and the footer legend, and LayOutHeadings then gives them their widths. ReportBeforePrint
 * fills in the organisation, description, printer face and user at the start of a run, then refits
 * every total registered with KeepTotalWhole. Each layout pass restarts the shading and forgets
 * the remembered lookups, so a preview and its print lay out alike. The four Get...Text lookups
 * find a description in their list and, during layout, reuse the last answer for a repeated ID.
 */
#include "reports/LISTPROTOTYPEUNIT.h"

#include <algorithm>
#include <cmath>

#include "data/DMUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "data/WCDMUnit.h"

TListPrototype* ListPrototype = nullptr;

// Left empty until the program sets it; ReportBeforePrint then uses an empty title before the
// colon.
std::function<QString()> TListPrototype::ProgramTitle;

const QString TListPrototype::kLegendText = QStringLiteral(
    "*Override Codes: I=In time; O=Out time; D=Dept; L=Location; W=Work Class; E=Record Edited; "
    "Z=Timezones different.");

namespace {

// The heading rows share the printable width: the date and the group caption on the
// left, the page number and the user on the right, the organisation and the report
// name centred in what is left between them; the date caption and the legend have a
// row each. A text longer than its share ends in an ellipsis.
constexpr double kDateWidth = 150;   // "mm/dd/yyyy  hh:mmA/P" and a margin
constexpr double kGroupWidth = 200;  // "GROUP: LOC, DEPT, WCL, NAME" and a margin
constexpr double kUserWidth = 200;   // "USER: " and a name of 21 characters

// Left and width start at zero and LayOutHeadings sets them later; the height is three pixels more
// than the face, so the default size 12 gives 15.
report::Label& Heading(report::Band& band, const QString& name, double top, report::Align alignment,
                       int pixelSize = 12, const QString& text = {}) {
    report::Label& label = band.addLabel(name, 0, top, 0, pixelSize + 3, text);
    label.alignment = alignment;
    label.face.bold = true;
    label.face.pixelSize = pixelSize;
    return label;
}

// The description of the list row a find made current, or the "Not on File" text.
QString Lookup(bool found, const engine::DataSet& table, const QString& field,
               const QString& missing) {
    // The caller's find must have made the row current; the field is read from wherever the table
    // stands.
    return found ? table.fieldByName(field).asString() : missing;
}

}  // namespace

TListPrototype::TListPrototype(QObject* parent)
    : QObject(parent), Report(QStringLiteral("Report")) {
    Report.page.size = QPageSize::Letter;
    Report.page.orientation = QPageLayout::Portrait;
    // beforePrint runs once at the start of a run, while passStart runs at every layout pass, so
    // the shading toggle and remembered lookups restart for a preview and again for its print.
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.passStart = [this] {
        ResetShading();
        ForgetLookups();
    };

    // The report header is kept hidden; the page header carries every heading row.
    Report.reportHeader.height = 5;
    Report.reportHeader.visible = false;
    Report.pageHeader.height = 101;
    Report.detail.height = 20;
    Report.pageFooter.height = 70;
    Report.reportFooter.height = 20;

    report::Band& header = Report.pageHeader;
    Sctvarlabel1 = &Heading(header, QStringLiteral("Sctvarlabel1"), 0, report::Align::Left);
    Sctvarlabel1->variableLabel = true;
    // The source is read when the label prints, so every page shows the run's start time in
    // displayFormat, not the time that page was laid out.
    Sctvarlabel1->source = [this] { return QVariant(Report.runStartTime()); };
    Sctvarlabel1->displayFormat = QStringLiteral("mm/dd/yyyy  hh:mmA/P");
    ReportTitle = &Heading(header, QStringLiteral("ReportTitle"), 0, report::Align::Center);
    PageNoPrint = &Heading(header, QStringLiteral("PageNoPrint"), 0, report::Align::Right);
    // The page number is set as each page prints and then right-aligned to its text.
    PageNoPrint->beforePrint = [this] { PageNoPrintBeforePrint(*PageNoPrint); };
    GroupBy = &Heading(header, QStringLiteral("GroupBy"), 16, report::Align::Left);
    // A long group caption goes on over a second line; the rows below move down.
    GroupBy->wordWrap = true;
    ReportName = &Heading(header, QStringLiteral("ReportName"), 16, report::Align::Center);
    // The placeholder is replaced in ReportBeforePrint with the real user ID.
    UserLabel = &Heading(header, QStringLiteral("UserLabel"), 16, report::Align::Right, 12,
                         QStringLiteral("USER: XXXXXXXXXXXXXX"));
    ReportCaption = &Heading(header, QStringLiteral("ReportCaption"), 32, report::Align::Center, 11);
    ReportLegend = &Heading(header, QStringLiteral("ReportLegend"), 48, report::Align::Center, 11);

    report::Band& footer = Report.pageFooter;
    // A one-unit rule near the top of the footer; LayOutHeadings centres it at half the printable
    // width.
    SctLine1 = &footer.addShape(QStringLiteral("SctLine1"), report::Shape::Kind::HorizontalLine, 0,
                                4, 0, 1);
    LegendLine = &footer.addLabel(QStringLiteral("LegendLine"), 0, 10, 0, 11, kLegendText);
    LegendLine->alignment = report::Align::Center;
    LegendLine->face.bold = true;
    LegendLine->face.pixelSize = 8;
    // Must come after every label and the line exist, because LayOutHeadings dereferences each
    // pointer.
    LayOutHeadings();
}

void TListPrototype::LayOutHeadings() {
    // For a printable width of 750: the title gets left 150 and width 450, the report name left
    // 200 and width 350, the user label left 550 and width 200, and the footer line starts at
    // 187.5 and is 375 wide.
    const double width = Report.printableWidth();
    auto place = [](report::Label* label, double left, double labelWidth) {
        label->left = left;
        label->width = labelWidth;
    };
    place(Sctvarlabel1, 0, kDateWidth);
    place(ReportTitle, kDateWidth, width - 2 * kDateWidth);
    place(PageNoPrint, width - kDateWidth, kDateWidth);
    place(GroupBy, 0, kGroupWidth);
    place(ReportName, kGroupWidth, width - 2 * kGroupWidth);
    place(UserLabel, width - kUserWidth, kUserWidth);
    place(ReportCaption, 0, width);
    place(ReportLegend, 0, width);
    place(LegendLine, 0, width);
    SctLine1->left = width / 4;
    SctLine1->width = width / 2;
}

TListPrototype::~TListPrototype() {
    if (ListPrototype == this) ListPrototype = nullptr;
}

void TListPrototype::ReportBeforePrint() {
    // A derived form sets its own captions before calling this, so only the shared texts are
    // filled in here.
    ReportTitle->text = SettingsForm->OrganizationName;
    const QString title = ProgramTitle ? ProgramTitle() : QString();
    // For example "Program: Hours Worked Summary" for the report's description; with no
    // ProgramTitle it starts with ": ".
    Report.description = title + QStringLiteral(": ") + ReportName->text;
    // With no printer font set, every label keeps its designed face.
    if (SettingsForm->PrinterFont) {
        const TFont& font = *SettingsForm->PrinterFont;
        // Only the variable labels take the printer face's family and colour; the fixed headings
        // keep theirs.
        for (report::Label* label : Report.variableLabels()) {
            label->face.family = font.Name;
            label->face.colour = ToQColor(font.Color);
        }
    }
    ResetShading();
    // The user label is sized to its text and capped at kUserWidth, so a longer ID ends in an
    // ellipsis at the right edge.
    UserLabel->text = QStringLiteral("USER: ") + TDM::GetUserID();
    AlignToPrintableEdge(*UserLabel, kUserWidth);
    // Runs after the face changes above, because it measures the sample totals in each total's
    // current face.
    FitTotals();
}

void TListPrototype::KeepTotalWhole(report::Label& total, report::Label* caption) {
    total.alignment = report::Align::Right;
    // The designed right edge, width and caption end are stored once, so each run's FitTotals
    // starts from the design and repeated runs never compound a widening.
    TotalPlaces.push_back({&total, caption, total.left + total.width, total.width,
                           caption ? caption->left + caption->width : 0.0});
}

void TListPrototype::FitTotals() {
    constexpr double kWidestHours = 9'999'999.99;
    // Divided by 24 to the day count the formatter takes, and made negative so the minus sign is
    // measured too; both format flags are tried.
    const double widest = -kWidestHours / 24.0;
    const QString samples[] = {FormatHours(widest, true), FormatHours(widest, false)};
    for (const TTotalPlace& place : TotalPlaces) {
        report::Label& total = *place.Total;
        double width = place.Width;
        // A total never gets narrower than its design, only wider.
        for (const QString& sample : samples) width = std::max(width, total.textWidth(sample));
        total.width = width;
        // The right edge stays where it was designed: a total designed from 540 to 600 whose
        // widest sample needs 80 now starts at 520.
        total.left = place.Right - width;
        if (!place.Caption) continue;
        report::Label& caption = *place.Caption;
        // The caption ends one blank of its own face before the total, never past its designed
        // end, and its width never goes below zero.
        const double right =
            std::min(place.CaptionRight, total.left - caption.textWidth(QStringLiteral(" ")));
        caption.width = std::max(0.0, right - caption.left);
    }
}

void TListPrototype::KeepCaptionClearOf(const report::Label& rowEnd) {
    // rowEnd is captured by reference, so that label must live as long as the report runs.
    ReportCaption->beforePrint = [this, &rowEnd] {
        // A blank of the caption's face between the two texts.
        const double gap = ReportCaption->textWidth(QStringLiteral(" "));
        const double width = Report.printableWidth();
        const double limit = width - rowEnd.textWidth() - gap;
        const double text = ReportCaption->textWidth();
        ReportCaption->left = 0;
        ReportCaption->width = width;
        // Centred text ends at (width + text) / 2. With width 750, rowEnd 150 and a gap of 4 the
        // limit is 596: a 300-wide caption ends at 525 and stays centred, while a 500-wide one
        // would end at 625, so it is placed at 96 with width 500.
        if ((width + text) / 2 <= limit) return;
        ReportCaption->left = std::max(0.0, limit - text);
        ReportCaption->width = limit - ReportCaption->left;
    };
}

void TListPrototype::ResetShading() {
    // The setting is read again at each pass, so a change between runs takes effect.
    ShadingOn = SettingsForm->ShadeLines;
    ShadeToggle = false;
    Report.detail.shade = report::Shade::None;
}

void TListPrototype::AlignToPrintableEdge(report::Label& label, double maxWidth) const {
    label.width = std::min(label.textWidth(), maxWidth);
    // The width is capped first, then the left edge is truncated to a whole unit: with 750.6
    // printable and a label 80 wide, the left edge becomes 670.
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
    // With shading on, the first band printed stays plain and the second is light, alternating
    // from there; with it off, every band is plain and the toggle does not move.
    band.shade = ShadeToggle ? report::Shade::Light : report::Shade::None;
    ShadeToggle = !ShadeToggle;
}

QString TListPrototype::GetLocationText(const QString& locationID) const {
    // The lambda runs only when Remembered needs a fresh lookup; each list has its own remembered
    // entry.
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
    // Outside layout there is nothing to reuse, so every call looks up afresh.
    if (!Report.layingOut()) return lookup();
    // A fresh lookup replaces the entry when it is unset or the ID differs; asking again for the
    // same ID returns the stored text without moving the table.
    if (!last.Valid || last.ID != id) last = {id, lookup(), true};
    return last.Text;
}

void TListPrototype::ForgetLookups() {
    // All four remembered entries are reset, so a new pass never reuses text from the last one.
    for (TLastLookup* last : {&LastLocation, &LastDepartment, &LastEmployee, &LastWorkClass})
        *last = {};
}

QString TListPrototype::GetRoundingCaption(bool roundingTicked) const {
    static const char* const kIntervals[] = {"5 MINS",  "6 MINS",  "10 MINS", "12 MINS",
                                             "15 MINS", "20 MINS", "30 MINS", "60 MINS"};
    const int index = SettingsForm->RoundingIndex;
    // RoundingIndex 1 to 8 picks kIntervals[index - 1], so index 5 gives "15 MINS"; an unticked
    // box, index 0 or any value outside 1 to 8 gives "NONE".
    const bool known = roundingTicked && index >= 1 && index <= 8;
    return QStringLiteral("ROUNDING: ") +
           (known ? QString::fromLatin1(kIntervals[index - 1]) : QStringLiteral("NONE"));
}
