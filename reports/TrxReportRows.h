#pragma once

#include <QString>

#include "platform/report/report.h"
#include "reports/TrxListBands.h"

class TListPrototype;

namespace trxlist {

// Where a total line's caption prints: by default right-aligned before the Elapsed column.
struct TCaptionPlace {
    double left = 0, width = 280;
    report::Align alignment = report::Align::Right;
};

// The transaction rows of a grouped report (Hours Worked, its summary, the Work Class
// Summary) as its groups, lines and totals read them: the result's column indexes,
// found once a run so that no line looks a name up; the rounding the selection asked
// for; the rounded line values and their total; and the location and department
// groups with their headers, which these reports share.
class TrxReportRows {
public:
    explicit TrxReportRows(TListPrototype& form);
    TrxReportRows(const TrxReportRows&) = delete;
    TrxReportRows& operator=(const TrxReportRows&) = delete;

    struct TColumns {
        int EmployeeID = -1, EmployeeName = -1, SSN = -1, InTime = -1, OutTime = -1, Elapsed = -1,
            Location = -1, WorkClass = -1, Department = -1, Memo = -1, InTimeZone = -1,
            OutTimeZone = -1;
        int Flags[6] = {-1, -1, -1, -1, -1, -1};
    } Col;

    // What a run takes from the selection before the base prepares it: the header
    // texts, the rounding box with the interval setting and its caption, the shading box.
    void ReadSelectionOptions(report::Label& roundingCaption);
    bool RoundingOn() const { return m_roundingOn; }
    // The selection's rows (with none, the message), and where each column is.
    void ReadRows();
    // Rows made by the form itself in place of the selection's, and where each column is.
    void UseRows(engine::ResultStore rows);

    // Values of the line being laid out (in a footer, the last line of its group);
    // nothing while no line is.
    double Days(int column) const;
    QString Text(int column) const;
    bool Flag(int column) const;

    double RoundIfSelected(double dateTime) const;
    // A line's printed elapsed time from its stored times and elapsed, as the run rounds.
    double LineElapsed(double inTime, double outTime, double storedElapsed) const;
    QString OverrideCodes(ZoneLetter zone = ZoneLetter::Last) const;

    // The per-line variables "RoundedInTime", "RoundedOutTime", "RoundedElapsed" and
    // the total "TotalOfElapsed" of the printed elapsed times.
    void AddRoundedVariables();
    double RoundedElapsed() const { return m_roundedElapsed; }
    // The elapsed total at a group level (or the report's), as it prints.
    QString TotalText(int level) const;

    // "LocationGroup" and "DeptGroup" on the line's location and department; neither
    // breaks while the selection hides its bands.
    void AddLocDeptGroups(report::Group*& location, report::Group*& department);
    // A group on the calendar day of the stored in time: a line counts for the day it began.
    report::Group& AddDateGroup(const QString& name);

    // The location header (large bold on a light shade: ID - description) and the
    // department header (bold, boxed: "Department: " ID - description).
    struct THeaders {
        report::Label* Location = nullptr;
        report::Label* Department = nullptr;
    };
    THeaders BuildLocDeptHeaders(report::Group& location, report::Group& department, double width,
                                 bool repeatOnNewPage);
    // The page header's "ROUNDING: " caption at the right under the user line.
    static report::Label& BuildRoundingCaption(TListPrototype& form, double width);
    // The detail line, every other one shaded when asked, with its start and stop times
    // (rounded when asked) and its elapsed time right-aligned in the Elapsed column;
    // returns the elapsed label.
    report::Label& BuildDetailLine();
    // A footer's bold caption (right-aligned before the Elapsed column unless placed)
    // with the group's elapsed total at `level` under the Elapsed column.
    report::Label& AddTotalLine(report::Band& band, const QString& captionName,
                                const QString& caption, double top, int pixelSize,
                                const QString& totalName, int level, TCaptionPlace place = {});
    // The same with the caption "<what> (<ID>) Total", naming the ID of the group that ends.
    report::Label& AddIDTotalLine(report::Band& band, const QString& captionName,
                                  const QString& what, const int& idColumn,
                                  const QString& totalName, int level);
    // The footers every level of the detailed reports shares: "Date Total", the
    // large "Location Total" and the larger "Report Total".
    void BuildDateFooter(report::Group& date, int level);
    void BuildLocationFooter(report::Group& location, const QString& totalName);
    void BuildReportFooter(const QString& totalName);
    // The detailed reports' switches: day bands when subtotalling by day, each employee
    // on a new page when asked, the page footer when the selection shows it.
    static void ShowDetailGroups(report::Report& report, report::Group& date,
                                 report::Group& employee);
    // The selection's switches: location bands, each location on a new page; department
    // bands; a new page for each department when asked.
    static void ShowLocDeptGroups(report::Group& location, report::Group& department);

private:
    void BindColumns();

    TListPrototype& m_form;  // its Report is the one the rows are read from
    bool m_roundingOn = false;
    bool m_shadeLines = false;
    qint8 m_roundingIndex = 0;
    double m_roundedElapsed = 0;
    mutable int m_totalSlot = -1;  // of "TotalOfElapsed", found at the first footer
};

}  // namespace trxlist
