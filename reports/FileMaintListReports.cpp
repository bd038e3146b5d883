/*
 * Defines the concrete list printouts on the list prototype. TSimpleListReport lays out an ID, a
 * dormant check mark and a description on one line. The department, location, work class and job
 * title lists pass their own field names to it, and the work class list adds a type column. The
 * employee list builds its own layout: three header lines over its columns, and a two-line detail
 * band. Its second line shows the SSN, the clock in and out times and the hour limit only when
 * they carry a value. Each destructor clears its matching global pointer only if that pointer
 * still refers to the object being destroyed.
 */
#include "reports/FileMaintListReports.h"

#include <QTime>
#include <cmath>

#include "platform/engine/day_count.h"
#include "reports/TrxListBands.h"

TDeptListForm* DeptListForm = nullptr;
TLocListForm* LocListForm = nullptr;
TWCListForm* WCListForm = nullptr;
TJobTitleListForm* JobTitleListForm = nullptr;
TEmplListForm* EmplListForm = nullptr;

namespace {

// Every line of these listings is 16 units high.
constexpr double kLine = 16;

// Columns of the simple listings, in design units from the printable left edge; the ID
// column is as wide as the transaction lists'.
constexpr double kIdLeft = 0, kIdWidth = trxlist::kIDWidth;
// The type column starts at 478, which is the description's end (210 + 260) plus an 8-unit gap.
constexpr double kDormantLeft = 146, kDormantWidth = 56;
constexpr double kDescriptionLeft = 210, kDescriptionWidth = 260;
constexpr double kTypeLeft = 478, kTypeWidth = 40;

// The global is cleared only if it names this object, so a pointer to another live instance stays
// intact.
template <class T>
void Forget(T*& global, T* self)
{
    if (global == self) global = nullptr;
}

}  // namespace

TSimpleListReport::TSimpleListReport(const QString& idField, const QString& dormantField,
                                     const QString& descriptionField, QObject* parent)
    : TFileMaintListPrototypeForm(parent)
{
    // The headings use the default top, the prototype's kHeadingTop.
    AddHeading(QStringLiteral("IDHeading"), kIdLeft, kIdWidth, QStringLiteral("ID"));
    AddHeading(QStringLiteral("DormantHeading"), kDormantLeft, kDormantWidth, QStringLiteral("Dormant"));
    AddHeading(QStringLiteral("DescriptionHeading"), kDescriptionLeft, kDescriptionWidth,
               QStringLiteral("Description"));
    // The detail band is 18 high, and its fields start 1 unit down, which leaves a 1-unit margin
    // above and below a 16-unit line.
    Report.detail.height = kLine + 2;
    AddField(QStringLiteral("IDField"), kIdLeft, 1, kIdWidth, idField);
    // The check mark sits 20 units into the 56-unit dormant column, at 166.
    AddFlag(QStringLiteral("DormantCheck"), kDormantLeft + 20, 1, dormantField);
    AddField(QStringLiteral("DescriptionField"), kDescriptionLeft, 1, kDescriptionWidth, descriptionField);
    // Every printed row passes through ShadeDetailBand, which alternates the shading.
    Report.detail.beforePrint = [this] { DetailBandBeforePrint(); };
}

void TSimpleListReport::DetailBandBeforePrint()
{
    ShadeDetailBand();
}

TDeptListForm::TDeptListForm(QObject* parent)
    : TSimpleListReport(QStringLiteral("Department ID"), QStringLiteral("Department Dormant"),
                        QStringLiteral("Description"), parent)
{
}

TDeptListForm::~TDeptListForm()
{
    Forget(DeptListForm, this);
}

TLocListForm::TLocListForm(QObject* parent)
    : TSimpleListReport(QStringLiteral("Location ID"), QStringLiteral("Location Dormant"),
                        QStringLiteral("Description"), parent)
{
}

TLocListForm::~TLocListForm()
{
    Forget(LocListForm, this);
}

TWCListForm::TWCListForm(QObject* parent)
    : TSimpleListReport(QStringLiteral("Work Class ID"), QStringLiteral("Work Class Dormant"),
                        QStringLiteral("Description"), parent)
{
    // The work class list adds a fourth heading and field to the simple layout, to the right of
    // the description.
    AddHeading(QStringLiteral("TypeHeading"), kTypeLeft, kTypeWidth, QStringLiteral("Typ"));
    AddField(QStringLiteral("TypeField"), kTypeLeft, 1, kTypeWidth, QStringLiteral("Work Class Type"));
}

TWCListForm::~TWCListForm()
{
    Forget(WCListForm, this);
}

// The column headed "Description" holds the job title itself, not the job's
// description.
TJobTitleListForm::TJobTitleListForm(QObject* parent)
    : TSimpleListReport(QStringLiteral("Job Title ID"), QStringLiteral("Job Title Dormant"),
                        QStringLiteral("Job Title"), parent)
{
}

TJobTitleListForm::~TJobTitleListForm()
{
    Forget(JobTitleListForm, this);
}

namespace {

// Columns of the employee listing.
constexpr double kEmplId = 0;
constexpr double kName = 92, kNameWidth = 254;  // 35 of the widest letters
constexpr double kPayPeriod = 348;
// The three override check marks are 18 units apart, and the dormant mark is 22 units after the
// last of them.
constexpr double kOverrideDept = 368, kOverrideWC = 386, kOverrideLoc = 404, kDormant = 426;
// The three default codes are 90 units apart and each 88 wide, which leaves a 2-unit gap between
// them.
constexpr double kWorkClass = 448, kDepartment = 538, kLocation = 628, kCodeWidth = 88;
// The second detail line starts 17 units down, one unit below the first line's 16.
constexpr double kSecondLine = kLine + 1;

}  // namespace

TEmplListForm::TEmplListForm(QObject* parent) : TFileMaintListPrototypeForm(parent)
{
    // Headings: the override block is three lines high, so everything sits on its
    // last line.
    constexpr double top = kHeadingTop;
    // The header is 60 + 48 + 6 = 114 high, and the last heading line is at 60 + 32 = 92.
    Report.pageHeader.height = top + 3 * kLine + 6;
    const double last = top + 2 * kLine;
    AddHeading(QStringLiteral("IDHeading"), kEmplId, 88, QStringLiteral("ID/SSN"), last);
    AddHeading(QStringLiteral("NameHeading"), kName, kNameWidth, QStringLiteral("Name"), last);
    AddHeading(QStringLiteral("PPHeading"), kPayPeriod - 2, 20, QStringLiteral("PP"), last);
    // The Override and Allowed lines span 364 to 428, over the three override check marks and into
    // the Dor heading.
    report::Label& overrideBlock =
        AddHeading(QStringLiteral("OverrideHeading"), kOverrideDept - 4, 64, QStringLiteral("Override"), top);
    overrideBlock.alignment = report::Align::Center;
    report::Label& allowed =
        AddHeading(QStringLiteral("AllowedHeading"), kOverrideDept - 4, 64, QStringLiteral("Allowed"), top + kLine);
    allowed.alignment = report::Align::Center;
    AddHeading(QStringLiteral("DPHeading"), kOverrideDept - 2, 18, QStringLiteral("DP"), last);
    AddHeading(QStringLiteral("WCHeading"), kOverrideWC - 2, 18, QStringLiteral("WC"), last);
    AddHeading(QStringLiteral("LOHeading"), kOverrideLoc - 2, 18, QStringLiteral("LO"), last);
    AddHeading(QStringLiteral("DorHeading"), kDormant - 4, 24, QStringLiteral("Dor"), last);
    report::Label& defaults =
        AddHeading(QStringLiteral("DefaultsHeading"), kWorkClass, 3 * 90 - 2, QStringLiteral("Defaults"), top + kLine);
    defaults.alignment = report::Align::Center;
    AddHeading(QStringLiteral("WorkClassHeading"), kWorkClass, kCodeWidth, QStringLiteral("Work Class"), last);
    AddHeading(QStringLiteral("DepartmentHeading"), kDepartment, kCodeWidth, QStringLiteral("Department"), last);
    AddHeading(QStringLiteral("LocationHeading"), kLocation, kCodeWidth, QStringLiteral("Location"), last);

    // Both lines and the rule are one band, so they always share a page.
    report::Band& detail = Report.detail;
    // The detail band is 38 high: two 16-unit lines plus 6 units for the rule beneath them.
    detail.height = 2 * kLine + 6;
    AddField(QStringLiteral("IDField"), kEmplId, 0, 88, QStringLiteral("Employee ID"));
    AddField(QStringLiteral("NameField"), kName, 0, kNameWidth, QStringLiteral("Employee Name"));
    AddField(QStringLiteral("PayPeriodField"), kPayPeriod, 0, 16, QStringLiteral("Pay Period"));
    AddFlag(QStringLiteral("DPCheck"), kOverrideDept, 0, QStringLiteral("Can Override Dept"));
    AddFlag(QStringLiteral("WCCheck"), kOverrideWC, 0, QStringLiteral("Can Override Work Class"));
    AddFlag(QStringLiteral("LOCheck"), kOverrideLoc, 0, QStringLiteral("Can Override Location"));
    AddFlag(QStringLiteral("DorCheck"), kDormant, 0, QStringLiteral("Employee Dormant"));
    AddField(QStringLiteral("WorkClassField"), kWorkClass, 0, kCodeWidth, QStringLiteral("Default Work Class"));
    AddField(QStringLiteral("DepartmentField"), kDepartment, 0, kCodeWidth, QStringLiteral("Default Department"));
    AddField(QStringLiteral("LocationField"), kLocation, 0, kCodeWidth, QStringLiteral("Default Location"));

    // Each second-line caption is a fixed-text label on the detail band, named by adding Label to
    // the name, and it prints under the given condition.
    const auto secondLine = [&](const QString& name, double left, double width, const QString& caption,
                                std::function<bool()> printWhen) -> report::Label& {
        report::Label& label =
            detail.addLabel(name + QStringLiteral("Label"), left, kSecondLine, width, kLine, caption);
        label.printWhen = printWhen;
        return label;
    };
    // The SSN caption and the SSN value use the same condition, so both are hidden together when
    // the SSN is empty.
    secondLine(QStringLiteral("SSN"), kEmplId, 40, QStringLiteral("SSN"), [this] { return SSNLabelPrintWhen(); });
    AddField(QStringLiteral("SSNField"), kName, kSecondLine, kNameWidth, QStringLiteral("SSN")).printWhen = [this] {
        return SSNLabelPrintWhen();
    };

    // Each time is a 30-wide caption followed by a 58-wide field. Its source turns the day
    // fraction into a date-time on a fixed date, so the display format shows only the time, and
    // the field and caption hide together.
    const auto clockTime = [&](const QString& name, double left, const QString& caption, const QString& fieldName,
                               std::function<bool()> printWhen) {
        secondLine(name, left, 30, caption, printWhen);
        report::Label& time = AddField(name + QStringLiteral("Field"), left + 30, kSecondLine, 58, fieldName);
        time.source = [this, fieldName] {
            return QDateTime(QDate(1899, 12, 30), engine::timeFromDays(ClockTime(fieldName)));
        };
        time.displayFormat = QStringLiteral("hh:nna/p");
        time.printWhen = printWhen;
    };
    clockTime(QStringLiteral("InTime"), kWorkClass, QStringLiteral("In"), QStringLiteral("Clock In Time"),
              [this] { return InTimePrintWhen(); });
    clockTime(QStringLiteral("OutTime"), kDepartment, QStringLiteral("Out"), QStringLiteral("Clock Out Time"),
              [this] { return OutTimePrintWhen(); });

    // The limit caption is 46 wide, and the limit value takes the next 40 units, starting at 674.
    secondLine(QStringLiteral("Limit"), kLocation, 46, QStringLiteral("Limit"), [this] { return LimitPrintWhen(); });
    report::Label& limit =
        AddField(QStringLiteral("LimitField"), kLocation + 46, kSecondLine, 40, QStringLiteral("Limit Hours"));
    limit.displayFormat = QStringLiteral("###");
    limit.printWhen = [this] { return LimitPrintWhen(); };

    // The rule is drawn 35 units down across the full printable width, inside the 38-unit band.
    detail.addShape(QStringLiteral("EmployeeRule"), report::Shape::Kind::HorizontalLine, 0, 2 * kLine + 3,
                    Report.printableWidth(), 1);
}

TEmplListForm::~TEmplListForm()
{
    Forget(EmplListForm, this);
}

// A clock time as a fraction of a day; a time never set reads as 0.
double TEmplListForm::ClockTime(const QString& fieldName) const
{
    const QVariant value = Report.field(fieldName);
    // A time value is converted to a fraction of a day; any other value is read as a number.
    if (value.typeId() == QMetaType::QTime) return engine::timeToDays(value.toTime());
    return value.toDouble();
}

bool TEmplListForm::SSNLabelPrintWhen() const
{
    return !Report.fieldText(QStringLiteral("SSN")).isEmpty();
}

bool TEmplListForm::InTimePrintWhen() const
{
    // The threshold of 0.00001 of a day is under a second, so a time of midnight (0) hides the
    // field, while 08:00 (0.333) prints it.
    return ClockTime(QStringLiteral("Clock In Time")) > 0.00001;
}

bool TEmplListForm::OutTimePrintWhen() const
{
    return ClockTime(QStringLiteral("Clock Out Time")) > 0.00001;
}

// The limit counts in whole hours: half an hour prints no limit.
bool TEmplListForm::LimitPrintWhen() const
{
    // The value is truncated toward zero before the test. For example, 1.9 becomes 1 and prints,
    // while -1.5 becomes -1 and does not.
    return std::trunc(Report.fieldNumber(QStringLiteral("Limit Hours"))) >= 1;
}
