#pragma once

#include <QObject>
#include <QString>

#include "platform/report/report.h"

namespace engine {
class DataSet;
}

// The base of the list printouts: a letter page whose header names the
// organisation, the listing, its filter note and grouping, the user and the page,
// and the alternate-line shading of the detail rows. Each listing adds its column
// headings to the page header and its fields to the detail band.
class TFileMaintListPrototypeForm : public QObject {
    Q_OBJECT
public:
    explicit TFileMaintListPrototypeForm(QObject* parent = nullptr);
    ~TFileMaintListPrototypeForm() override;

    report::Report Report{QStringLiteral("FileMaintListPrototype")};

    // Header labels, set while the report runs.
    report::Label* DateTimeLabel = nullptr;
    report::Label* ReportTitle = nullptr;
    report::Label* PageNoPrint = nullptr;
    report::Label* GroupBy = nullptr;
    report::Label* Subheading1 = nullptr;
    report::Label* UserLabel = nullptr;
    report::Label* Subheading2 = nullptr;

    bool ShadingOn = false;
    bool ShadeToggle = false;

    // Runs the listing over the rows of an open data set, with the destination
    // prompt.
    report::RunOutcome Print(engine::DataSet& rows, QWidget* parent = nullptr);

    void ReportBeforePrint();
    void PageNoPrintBeforePrint();
    void ShadeDetailBand();

protected:
    // Where the column headings of a listing start on the page header.
    static constexpr double kHeadingTop = 60;
    // A bold heading at the column headings' line.
    report::Label& AddHeading(const QString& name, double left, double width, const QString& text,
                              double top = kHeadingTop);
    // A field of the current row, printed on the detail band.
    report::Label& AddField(const QString& name, double left, double top, double width, const QString& fieldName);
    // A boxed check mark of a flag of the current row.
    report::CheckMark& AddFlag(const QString& name, double left, double top, const QString& fieldName);

private:
    void PlaceFlushRight(report::Label& label);
    void ApplyPrinterFont();
};

extern TFileMaintListPrototypeForm* FileMaintListPrototypeForm;
