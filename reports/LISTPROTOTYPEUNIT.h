#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <limits>
#include <vector>

#include "platform/report/report.h"

// The base of every transaction report and of the time printout: a banded report
// on a Letter portrait page with the heading lines every page shares (date and
// time, organisation, page number, report name, date caption, user, group caption,
// legend), the page footer with the override-code legend, alternate-line shading
// and the lookups of list descriptions. The derived forms add their query, groups,
// bands and handlers; the base's own instance is never run.
class TListPrototype : public QObject {
    Q_OBJECT
public:
    explicit TListPrototype(QObject* parent = nullptr);
    ~TListPrototype() override;

    // The program title for the page description; the program sets it where the
    // clock screen is known.
    static std::function<QString()> ProgramTitle;

    report::Report Report;

    // The heading labels of the page header.
    report::Label* Sctvarlabel1 = nullptr;  // the date and time of the run
    report::Label* ReportTitle = nullptr;
    report::Label* PageNoPrint = nullptr;
    report::Label* GroupBy = nullptr;
    report::Label* ReportName = nullptr;
    report::Label* UserLabel = nullptr;
    report::Label* ReportCaption = nullptr;
    report::Label* ReportLegend = nullptr;
    // The page footer.
    report::Shape* SctLine1 = nullptr;
    report::Label* LegendLine = nullptr;

    // Prepares a run; a derived form sets its captions first, then calls this.
    virtual void ReportBeforePrint();
    void PageNoPrintBeforePrint(report::Label& label);
    void ShadeDetailBand(report::Band& band);

    QString GetLocationText(const QString& locationID) const;
    QString GetDepartmentText(const QString& departmentID) const;
    QString GetEmployeeText(const QString& employeeID) const;
    QString GetWorkClassText(const QString& workClassID) const;
    QString GetRoundingCaption(bool roundingTicked) const;

    static const QString kLegendText;

    // A total kept whole: right-aligned on the right edge of its column, as wide as
    // the widest total a run can print in its face (9,999,999.99 hours either way
    // round, hours and minutes too, negative or not) and widened to the left for it;
    // its caption, when it has one on its row, ends a blank before it.
    void KeepTotalWhole(report::Label& total, report::Label* caption = nullptr);

    // A label printed at the right end of the date caption's row (the rounding caption):
    // the caption stays centred where it clears the label, and moves left of it where not.
    void KeepCaptionClearOf(const report::Label& rowEnd);

protected:
    // A label placed so that its right edge lies on the right edge of the printable width,
    // at most maxWidth wide (a longer text ends in an ellipsis).
    void AlignToPrintableEdge(report::Label& label,
                              double maxWidth = std::numeric_limits<double>::max()) const;
    // Shares the printable width among the heading and footer labels; a form that
    // changes the page calls it again.
    void LayOutHeadings();
    // Every layout pass (a preview, then its print) starts the shading afresh.
    void ResetShading();

private:
    // The last description found of one list: a group header printed again at the
    // top of each page asks for the same ID page after page.
    struct TLastLookup {
        QString ID;
        QString Text;
        bool Valid = false;
    };
    struct TTotalPlace {
        report::Label* Total;
        report::Label* Caption;
        double Right, Width, CaptionRight;  // as designed
    };
    // Places the totals for the faces of this run.
    void FitTotals();

    QString Remembered(TLastLookup& last, const QString& id,
                       const std::function<QString()>& lookup) const;
    void ForgetLookups();

    std::vector<TTotalPlace> TotalPlaces;
    bool ShadeToggle = false;
    bool ShadingOn = false;
    mutable TLastLookup LastLocation, LastDepartment, LastEmployee, LastWorkClass;
};

extern TListPrototype* ListPrototype;
