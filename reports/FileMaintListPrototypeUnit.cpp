/*
 * Builds the shared page layout of the list printouts and runs them over a caller's data set. The
 * constructor sets up a letter portrait page with a header band, where the date, title and page
 * number share the top line and the group caption, listing title and user share the second line.
 * It also adds a short rule in the footer. The report's hooks fill these labels: ReportBeforePrint
 * sets the texts from the maintenance print selection and the settings, applies the printer font
 * and resets shading, and the page-number hook redraws the page number on every page. Derived
 * listings add headings, fields and check marks through the protected helpers, and call
 * ShadeDetailBand from their detail hook to alternate the row shading.
 */
#include "reports/FileMaintListPrototypeUnit.h"

#include <algorithm>

#include "data/DMUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "platform/ui/classic_format.h"
#include "reports/FileMaintPrintUnit.h"

TFileMaintListPrototypeForm* FileMaintListPrototypeForm = nullptr;

namespace {

// Every header line and detail field is 16 units high.
constexpr double kLineHeight = 16;
constexpr double kSideWidth = 150;  // the date and time, and the page number

// Header labels are bold, 12 pixels high unless a size is given, and marked as variable labels so
// that ApplyPrinterFont reaches them.
report::Label& AddHeaderLabel(report::Band& band, const QString& name, double top, double width,
                              report::Align alignment, int pixelSize = 12)
{
    report::Label& label = band.addLabel(name, 0, top, width, kLineHeight);
    label.alignment = alignment;
    label.face.bold = true;
    label.face.pixelSize = pixelSize;
    label.variableLabel = true;
    return label;
}

}  // namespace

TFileMaintListPrototypeForm::TFileMaintListPrototypeForm(QObject* parent) : QObject(parent)
{
    Report.page.size = QPageSize::Letter;
    Report.page.orientation = QPageLayout::Portrait;
    Report.reportHeader.visible = false;

    const double width = Report.printableWidth();
    report::Band& header = Report.pageHeader;
    // With the heading top at 60, the header is 60 + 32 + 4 = 96 units high. This leaves room for
    // the three label lines and the listing's column headings.
    header.height = kHeadingTop + 2 * kLineHeight + 4;
    // The date and time label takes the left 150 units of the top line.
    DateTimeLabel = &AddHeaderLabel(header, QStringLiteral("svarDateTime"), 0, kSideWidth, report::Align::Left);
    DateTimeLabel->source = [this] {
        return ui::formatDateTime(Report.runStartTime(), QStringLiteral("mm/dd/yyyy  hh:mmA/P"));
    };
    // The organisation is centred between the date and the page number.
    ReportTitle = &AddHeaderLabel(header, QStringLiteral("ReportTitle"), 0, width - 2 * kSideWidth,
                                  report::Align::Center);
    // The title starts at 150 and is the printable width less 300, so it stops 150 units before
    // the right edge.
    ReportTitle->left = kSideWidth;
    // The page number is created with zero width; PageNoPrintBeforePrint sizes it and puts it at
    // the right edge on every page.
    PageNoPrint = &AddHeaderLabel(header, QStringLiteral("PageNoPrint"), 0, 0, report::Align::Left);
    PageNoPrint->beforePrint = [this] { PageNoPrintBeforePrint(); };
    // The second line is split into thirds: the group caption on the left, which wraps when too
    // long, and the listing title in the middle.
    GroupBy = &AddHeaderLabel(header, QStringLiteral("GroupBy"), kLineHeight, width / 3, report::Align::Left);
    GroupBy->wordWrap = true;
    // The listing's title is centred between the group caption and the user.
    Subheading1 = &AddHeaderLabel(header, QStringLiteral("Subheading1"), kLineHeight, width / 3,
                                  report::Align::Center);
    Subheading1->left = width / 3;
    // The user label also starts with zero width; ReportBeforePrint sizes it and puts it at the
    // right edge.
    UserLabel = &AddHeaderLabel(header, QStringLiteral("UserLabel"), kLineHeight, 0, report::Align::Left);
    Subheading2 =
        &AddHeaderLabel(header, QStringLiteral("Subheading2"), 2 * kLineHeight, width, report::Align::Center, 11);
    Report.pageFooter.height = 12;
    // The footer rule is a quarter of the printable width long, 6 units down a 12-unit footer.
    Report.pageFooter.addShape(QStringLiteral("FooterLine"), report::Shape::Kind::HorizontalLine, 0, 6, width / 4, 1);
    Report.reportFooter.height = 0;

    Report.beforePrint = [this] { ReportBeforePrint(); };
    // Every output (preview, print, file) lays the rows out anew: each starts unshaded.
    Report.passStart = [this] { ShadeToggle = false; };
}

TFileMaintListPrototypeForm::~TFileMaintListPrototypeForm()
{
    if (FileMaintListPrototypeForm == this) FileMaintListPrototypeForm = nullptr;
}

report::RunOutcome TFileMaintListPrototypeForm::Print(engine::DataSet& rows, QWidget* parent)
{
    // The data set is attached only for this run and detached afterwards, so the report keeps no
    // pointer to the caller's rows.
    Report.setDataSet(&rows);
    const report::RunOutcome outcome = Report.run(parent);
    Report.setDataSet(nullptr);
    return outcome;
}

void TFileMaintListPrototypeForm::ReportBeforePrint()
{
    // With no selection form, the listing title, filter caption and group text are all empty.
    const TFileMaintenancePrintForm* selection = FileMaintenancePrintForm;
    const QString listingTitle = selection ? selection->ListingTitle : QString();
    ReportTitle->text = SettingsForm ? SettingsForm->OrganizationName : QString();
    Report.description = listingTitle;
    Subheading1->text = listingTitle;
    Subheading2->text = selection ? selection->FilterCaption : QString();
    GroupBy->text = selection ? selection->GroupText : QString();
    ApplyPrinterFont();
    // Shading requires the settings form and its ShadeLines option; with no settings form, rows
    // are never shaded.
    ShadingOn = SettingsForm && SettingsForm->ShadeLines;
    // The toggle is reset here as well as at each pass start, so the first row of a run is always
    // unshaded.
    ShadeToggle = false;
    UserLabel->text = QStringLiteral("USER: ") + TDM::GetUserID();
    // The user label is placed only after its text is set, because PlaceFlushRight measures that
    // text.
    PlaceFlushRight(*UserLabel);
}

void TFileMaintListPrototypeForm::PageNoPrintBeforePrint()
{
    // The text is rebuilt for every page before it is measured and placed.
    PageNoPrint->text = QStringLiteral("PAGE: ") + QString::number(Report.pageNumber());
    PlaceFlushRight(*PageNoPrint);
}

void TFileMaintListPrototypeForm::ShadeDetailBand()
{
    // While shading is on, rows alternate between none and dark, starting with none: rows 1 and 3
    // are plain and row 2 is dark. When shading is off, the toggle never flips and every row stays
    // plain.
    Report.detail.shade = ShadingOn && ShadeToggle ? report::Shade::Dark : report::Shade::None;
    if (ShadingOn) ShadeToggle = !ShadeToggle;
}

void TFileMaintListPrototypeForm::PlaceFlushRight(report::Label& label)
{
    // At most a third of the width: a longer user name ends in an ellipsis.
    label.width = std::min(label.textWidth(label.text), Report.printableWidth() / 3);
    // Because left equals the printable width minus the label width, the label always ends at the
    // printable right edge.
    label.left = Report.printableWidth() - label.width;
}

// The variable labels print in the face and colour of the printer font; their
// size and style are the report's own.
void TFileMaintListPrototypeForm::ApplyPrinterFont()
{
    // Without a settings form or a printer font, the labels keep the faces they were built with.
    if (!SettingsForm || !SettingsForm->PrinterFont) return;
    const TFont& font = *SettingsForm->PrinterFont;
    const QColor colour = ToQColor(font.Color);
    for (report::Label* label : Report.variableLabels()) {
        // An empty font name leaves the family unchanged, but the colour is always applied.
        if (!font.Name.isEmpty()) label->face.family = font.Name;
        label->face.colour = colour;
    }
}

report::Label& TFileMaintListPrototypeForm::AddHeading(const QString& name, double left, double width,
                                                       const QString& text, double top)
{
    // The heading is placed at kHeadingTop unless a top is given, and it prints the fixed text in
    // bold.
    report::Label& label = Report.pageHeader.addLabel(name, left, top, width, kLineHeight, text);
    label.face.bold = true;
    return label;
}

report::Label& TFileMaintListPrototypeForm::AddField(const QString& name, double left, double top, double width,
                                                     const QString& fieldName)
{
    report::Label& label = Report.detail.addLabel(name, left, top, width, kLineHeight);
    // Marking the field as a variable label lets ApplyPrinterFont give it the printer font's face
    // and colour.
    label.variableLabel = true;
    // A value wider than its column (a printer face wider than the designed one)
    // goes on over further lines rather than being cut.
    label.wordWrap = true;
    // The field is read from the current row each time the label prints.
    label.source = [this, fieldName] { return Report.field(fieldName); };
    return label;
}

report::CheckMark& TFileMaintListPrototypeForm::AddFlag(const QString& name, double left, double top,
                                                        const QString& fieldName)
{
    // The check mark is 11 units square and drawn 2 units below the given top.
    report::CheckMark& mark = Report.detail.addCheckMark(name, left, top + 2, 11);
    mark.source = [this, fieldName] { return Report.fieldFlag(fieldName); };
    return mark;
}
