/*
 * Builds the pieces that the transaction list reports share on a report::Band: heading rows, data
 * labels, the location and department header labels, and the switch that shows or hides a group.
 * It also supplies the captions, rounding and override letters that their lines print. The label
 * builders return the label so callers can still set its text or beforePrint handler.
 * SetHeaderTexts and ReadSelection read the global PrintSelForm, and ReadSelection also uses DM
 * for the database and the no-records message. The OverrideCodes overloads split the work: one
 * reads flags by field name from the report's current row, and the other only assembles the
 * letters, so any row reader can feed it.
 */
#include "reports/TrxListBands.h"

#include "data/DMUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/one_pass_read.h"
#include "reports/LISTPROTOTYPEUNIT.h"
#include "reports/PrintSelUnit.h"

namespace trxlist {

namespace {

// Letter i belongs to kFlagFields[i]. OverrideCodes walks six indexes into both arrays, so they
// must keep the same order and length.
const char kFlagLetters[6] = {'I', 'O', 'D', 'L', 'W', 'E'};

}  // namespace

void AddColumnHeadings(report::Band& band, double top, std::initializer_list<Column> columns) {
    for (const Column& c : columns) {
        const QString text = QString::fromLatin1(c.heading);
        // The label name is the heading with its spaces removed plus "Hdg", so "Start Time"
        // becomes "StartTimeHdg".
        report::Label& label =
            band.addLabel(QString(text).remove(QLatin1Char(' ')) + QStringLiteral("Hdg"), c.left,
                          top, c.width, 15, text);
        label.alignment = report::Align::Center;
        label.face.bold = true;
        label.face.underline = true;
        label.face.pixelSize = 12;
    }
}

report::Label& AddDataLabel(report::Band& band, const QString& name, const Column& column,
                            std::function<QVariant()> source, const QString& format) {
    // Top 2 and height 14 place the label inside the 17-unit detail band that TrxReportRows
    // builds.
    report::Label& label = band.addLabel(name, column.left, 2, column.width, 14);
    label.variableLabel = true;
    label.wordWrap = true;
    label.source = std::move(source);
    label.displayFormat = format;
    return label;
}

report::Label& AddLocationLabel(report::Band& band, const QString& name, double width) {
    report::Label& label = band.addLabel(name, 0, 2, width, 19);
    label.alignment = report::Align::Center;
    label.background = report::Shade::Light;
    label.wordWrap = true;
    label.face.bold = true;
    label.face.pixelSize = 15;
    return label;
}

report::Label& AddUnderlinedHeader(report::Band& band, const QString& name, double width) {
    report::Label& label = band.addLabel(name, 0, 4, width, 16);
    label.wordWrap = true;
    label.face.bold = true;
    label.face.underline = true;
    label.face.pixelSize = 12;
    return label;
}

void ShowGroup(report::Group& group, bool shown) {
    group.header.visible = shown;
    group.footer.visible = shown;
    // Capturing `shown` by value fixes the break answer when the group is built, so only another
    // ShowGroup call changes it.
    group.checkBroken = [shown](bool keyChanged) { return shown && keyChanged; };
}

QString LocationCaption(const QString& id, const QString& description) {
    return id + QStringLiteral(" - ") + description;
}

QString DepartmentCaption(const QString& id, const QString& description) {
    return QStringLiteral("Department: ") + id + QStringLiteral(" - ") + description;
}

void SetHeaderTexts(TListPrototype& form) {
    // Dereferences the global PrintSelForm, which must exist before any report is built.
    const TPrintSelForm& selection = *PrintSelForm;
    form.ReportCaption->text = selection.DateCaption;
    form.ReportLegend->text = selection.GetReportLegend();
    form.ReportName->text = selection.TitleText;
    form.GroupBy->text = selection.GetGroupCaption();
}

void ReadSelection(report::Report& report) {
    const TPrintSelForm& selection = *PrintSelForm;
    // The selection's SQL lines are joined with newlines and run with its own parameters. The
    // result replaces the report's rows.
    report.setRows(engine::readAll(DM->DB, selection.ReportSQL.join(QLatin1Char('\n')),
                                   selection.ReportParams));
    // The rows are set even when there are none, so callers that count them see 0 after the
    // message.
    if (report.rowCount() == 0) DM->ShowSystemMessage(kNoRecordsMessage);
}

double RoundIfSelected(bool roundingOn, qint8 roundingIndex, double dateTime) {
    return roundingOn ? RoundTime(dateTime, roundingIndex) : dateTime;
}

double LineElapsed(bool roundingOn, qint8 roundingIndex, double inTime, double outTime, double storedElapsed) {
    // With rounding off, the stored value is returned unchanged whatever the two times are. With
    // rounding on, each end is rounded on its own before subtracting.
    if (!roundingOn) return storedElapsed;
    return RoundIfSelected(true, roundingIndex, outTime) - RoundIfSelected(true, roundingIndex, inTime);
}

QString OverrideCodes(const report::Report& report, ZoneLetter zone) {
    // The zones are compared by the text the report gives for each field, not as numbers.
    const bool zonesDiffer = report.fieldText(QStringLiteral("Out TimeZone")) !=
                             report.fieldText(QStringLiteral("In TimeZone"));
    return OverrideCodes(
        [&report](int flag) { return report.fieldFlag(QLatin1String(kFlagFields[flag])); },
        zonesDiffer, zone);
}

QString OverrideCodes(const std::function<bool(int flag)>& flagSet, bool zonesDiffer,
                      ZoneLetter zone) {
    QString codes;
    if (zone == ZoneLetter::First && zonesDiffer) codes += QLatin1Char('Z');
    for (int i = 0; i < 6; ++i)
        if (flagSet(i)) codes += QLatin1Char(kFlagLetters[i]);
    if (zone == ZoneLetter::Last && zonesDiffer) codes += QLatin1Char('Z');
    return codes;
}

}  // namespace trxlist
