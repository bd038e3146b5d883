#pragma once

#include <QString>
#include <functional>
#include <initializer_list>

#include "platform/report/report.h"

class TListPrototype;

// Pieces the transaction lists share: the column headings, the location and
// department headers, the data labels of a detail line and the override letters.
namespace trxlist {

struct Column {
    const char* heading;
    double left, width;
};

// The first three headings of a transaction line, and where an elapsed time or total
// prints, right-aligned, under the "Elapsed" heading: from the end of the stop time's
// text, room for a line of 999,999.99 hours (a total widens to the left for more).
inline constexpr Column kStartTimeHeading{"Start Time", 0, 150};
inline constexpr Column kStopTimeHeading{"Stop Time", 152, 126};
inline constexpr Column kElapsedHeading{"Elapsed", 280, 78};
inline constexpr Column kElapsed{"", 280, 73};

// The width of a column of IDs: 12 characters of the widest letters in the printer
// faces of the reports (Liberation Sans or Serif at 12 pixels: 136 units) print whole.
inline constexpr double kIDWidth = 138;

// One row of bold, underlined, centred headings at `top`.
void AddColumnHeadings(report::Band& band, double top, std::initializer_list<Column> columns);

// A label printing `source` through `format` on a detail line, wrapping where its
// column is narrower than the value.
report::Label& AddDataLabel(report::Band& band, const QString& name, const Column& column,
                            std::function<QVariant()> source, const QString& format = {});

// The location header: large, bold, centred on a light shade; its text is set before print.
report::Label& AddLocationLabel(report::Band& band, const QString& name, double width);
// A group header in bold, underlined (the department of the listings, the employee of
// the Work Class Summary); its text is set before print.
report::Label& AddUnderlinedHeader(report::Band& band, const QString& name, double width);

// Shows or hides a group's header and footer. A hidden group never breaks either, so
// a change of its key (rows that carry an old location, say) does not end the groups
// inside it and reprint their headers.
void ShowGroup(report::Group& group, bool shown);

// "<ID> - <description>" and "Department: <ID> - <description>".
QString LocationCaption(const QString& id, const QString& description);
QString DepartmentCaption(const QString& id, const QString& description);

enum class ZoneLetter { Last, First };

// The letters of the current row's overrides and edit flag (I, O, D, L, W, E in this
// order) and Z when the out zone's text differs from the in zone's.
QString OverrideCodes(const report::Report& report, ZoneLetter zone = ZoneLetter::Last);
// The same letters from the six flags (in the order above) and whether the zones differ.
QString OverrideCodes(const std::function<bool(int flag)>& flagSet, bool zonesDiffer,
                      ZoneLetter zone = ZoneLetter::Last);
// The six flag fields, in the order of their letters.
inline const char* const kFlagFields[6] = {"In Time Override",    "Out Time Override",
                                           "Department Override", "Location Override",
                                           "Work Class Override", "Record Edited"};

// The report name, date caption, legend and group caption of the selection.
void SetHeaderTexts(TListPrototype& form);

// The rows of the selection's SQL; with none, the message that nothing matched
// (the report then ends without output).
void ReadSelection(report::Report& report);

inline const QString kNoRecordsMessage =
    QStringLiteral("No records were found matching the selection criteria.");

// The report's rounding of a clock time: RoundTime at the setting's interval when
// the selection asks for rounding, else the stored time.
double RoundIfSelected(bool roundingOn, qint8 roundingIndex, double dateTime);
// A line's elapsed time: rounded out minus rounded in when rounding, else the
// stored "Elapsed". Totals add what this gives.
double LineElapsed(bool roundingOn, qint8 roundingIndex, double inTime, double outTime, double storedElapsed);

// The in time with the weekday, and the out time, as a detail line shows them.
inline const QString kInTimeFormat = QStringLiteral("mm/dd/yy (ddd) hh:nnA/P");
inline const QString kOutTimeFormat = QStringLiteral("mm/dd/yy hh:nnA/P");

}  // namespace trxlist
