#include "reports/HrsWorkedSummaryReportUnit.h"

#include <iterator>

#include "data/DMUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/one_pass_read.h"
#include "platform/engine/result_store.h"
#include "reports/PrintSelUnit.h"

THrsWorkedSummaryReport* HrsWorkedSummaryReport = nullptr;

namespace {

constexpr double kWidth = 721;

// The employee columns: ID, name, social security number and hours.
const trxlist::Column kColumns[4] = {
    {"Employee ID", 40, 120}, {"Name", 170, 260}, {"SSN", 440, 110}, {"Hours", 560, 90}};
constexpr int kHours = 3;

report::Label& Bold(report::Label& label, int pixelSize = 12) {
    label.face.bold = true;
    label.face.pixelSize = pixelSize;
    return label;
}

// A caption right-aligned before the hours column and a total under it.
void TotalLine(report::Band& band, double height, const QString& name, const QString& caption,
               int pixelSize, std::function<QVariant()> source) {
    band.height = height;
    const double top = height - pixelSize - 8;
    Bold(band.addLabel(name + QStringLiteral("Caption"), 0, top, kColumns[kHours].left - 10,
                       pixelSize + 4, caption),
         pixelSize)
        .alignment = report::Align::Right;
    report::Label& total =
        Bold(band.addLabel(name, kColumns[kHours].left, top, kColumns[kHours].width, pixelSize + 4),
             pixelSize);
    total.variableLabel = true;
    total.source = std::move(source);
    total.alignment = report::Align::Right;
}

// The employee lines of a run: one row per employee group with the values its footer
// prints (those of the group's last transaction) and the elapsed sums of every level as
// they stand when that footer prints. The sums are added transaction by transaction and
// restart where the report's groups break, in the order the pass would add them, so
// every total is the very sum the report would make of its transactions.
class EmployeeLines {
public:
    enum Column { Location, Department, EmployeeID, EmployeeName, SSN, FirstSum };
    static constexpr int kGroups = 3;  // location, department, employee

    explicit EmployeeLines(const report::Report& report, const trxlist::TrxReportRows& rows)
        : m_groups(report.groups()), m_rows(rows) {
        static const char* const names[] = {"Location",        "Department",    "Employee ID",
                                            "EMPLOYEE NAME",   "SSN",           "LocationHours",
                                            "DepartmentHours", "EmployeeHours", "ReportHours"};
        engine::ResultColumns columns;
        for (int i = 0; i < int(std::size(names)); ++i) {
            engine::FieldDef def;
            def.name = QLatin1String(names[i]);
            def.type = i < FirstSum ? engine::FieldType::String : engine::FieldType::Float;
            columns.add(def, false);
        }
        m_lines.setColumns(columns);
    }

    void add(const engine::ResultRow& row) {
        if (m_transactions == 0) bind(row);
        QString values[FirstSum];
        for (int c = 0; c < FirstSum; ++c) values[c] = m_in[c] < 0 ? QString() : row.text(m_in[c]);
        const int level = breakLevel(values);
        if (m_transactions > 0 && level >= 0) {
            closeLine();
            for (int g = level; g < kGroups; ++g) m_sums[g] = 0;
        }
        for (int c = 0; c < FirstSum; ++c) m_last[c] = std::move(values[c]);
        const double hours = m_rows.LineElapsed(number(row, m_inTime), number(row, m_outTime),
                                                number(row, m_elapsed));
        for (double& sum : m_sums) sum += hours;
        ++m_transactions;
    }

    qint64 transactions() const { return m_transactions; }

    engine::ResultStore finish() {
        if (m_transactions > 0) closeLine();
        m_lines.squeeze();
        return std::move(m_lines);
    }

private:
    void bind(const engine::ResultRow& row) {
        static const char* const names[] = {"Location", "Department", "Employee ID",
                                            "EMPLOYEE NAME", "SSN"};
        for (int c = 0; c < FirstSum; ++c) m_in[c] = row.columnIndex(QLatin1String(names[c]));
        m_inTime = row.columnIndex(QStringLiteral("In Time"));
        m_outTime = row.columnIndex(QStringLiteral("Out Time"));
        m_elapsed = row.columnIndex(QStringLiteral("Elapsed"));
    }

    static double number(const engine::ResultRow& row, int column) {
        return column < 0 ? 0 : row.number(column);
    }

    // The level whose group breaks on this transaction (the report's own break
    // decisions on the group keys), -1 when none does.
    int breakLevel(const QString (&values)[FirstSum]) const {
        if (m_transactions == 0) return 0;
        for (int g = 0; g < kGroups && g < int(m_groups.size()); ++g) {
            const bool changed = values[g] != m_last[g];
            const auto& checkBroken = m_groups[size_t(g)]->checkBroken;
            if (checkBroken ? checkBroken(changed) : changed) return g;
        }
        return -1;
    }

    void closeLine() {
        m_lines.beginRow();
        for (const QString& value : m_last) {
            const QByteArray utf8 = value.toUtf8();
            m_lines.addText(utf8.constData(), utf8.size());
        }
        for (double sum : m_sums) m_lines.addReal(sum);
    }

    const std::vector<std::unique_ptr<report::Group>>& m_groups;
    const trxlist::TrxReportRows& m_rows;
    engine::ResultStore m_lines;
    int m_in[FirstSum] = {-1, -1, -1, -1, -1};
    int m_inTime = -1, m_outTime = -1, m_elapsed = -1;
    QString m_last[FirstSum];
    double m_sums[kGroups + 1] = {0, 0, 0, 0};  // per group level, then the report's
    qint64 m_transactions = 0;
};

}  // namespace

THrsWorkedSummaryReport::THrsWorkedSummaryReport(QObject* parent) : TListPrototype(parent) {
    // An empty selection still prints its headers and zero totals.
    Report.quitOnNoData = false;
    Report.beforePrint = [this] { ReportBeforePrint(); };
    Report.afterPrint = [this] { ReportAfterPrint(); };

    Rows.AddLocDeptGroups(LocationGroup, DeptGroup);
    EmployeeGroup = &Report.addGroup(QStringLiteral("EmployeeGroup"),
                                     [this] { return QVariant(Rows.Text(Rows.Col.EmployeeID)); });
    BuildBands();
}

THrsWorkedSummaryReport::~THrsWorkedSummaryReport() {
    if (HrsWorkedSummaryReport == this) HrsWorkedSummaryReport = nullptr;
}

void THrsWorkedSummaryReport::BuildBands() {
    Rounding = &trxlist::TrxReportRows::BuildRoundingCaption(*this, kWidth);
    Report.pageHeader.afterPrint = [this] { SetEmployeeHdgReqd(); };
    // Each of the group headers, on a new page too, asks for the heading row again.
    const auto headers = Rows.BuildLocDeptHeaders(*this, *LocationGroup, *DeptGroup, kWidth, true);
    LocationHdr = headers.Location;
    DepartmentHdr = headers.Department;
    LocationGroup->header.afterPrint = [this] { SetEmployeeHdgReqd(); };
    DeptGroup->header.afterPrint = [this] { SetEmployeeHdgReqd(); };

    EmployeeGroup->header.height = 2;
    EmployeeGroup->header.visible = false;
    Report.detail.height = 1;
    Report.detail.visible = false;
    Report.pageFooter.visible = false;
    BuildEmployeeFooter();
    BuildTotals();
}

void THrsWorkedSummaryReport::BuildEmployeeFooter() {
    report::Band& footer = EmployeeGroup->footer;
    footer.height = 17;
    footer.keepTogether = true;
    EmployeeGroupFooterSub = &footer.addSubBand(QStringLiteral("EmployeeGroupFooterSub"), 24,
                                                report::Band::Place::Before);
    EmployeeGroupFooterSub->printWhen = [this] { return EmployeeHdgReqd; };
    EmployeeGroupFooterSub->afterPrint = [this] { EmployeeHdgReqd = false; };
    trxlist::AddColumnHeadings(*EmployeeGroupFooterSub, 6,
                               {kColumns[0], kColumns[1], kColumns[2], kColumns[3]});

    // The ID, name and number as the query returned them, with the employee's hours.
    const int* fields[3] = {&Rows.Col.EmployeeID, &Rows.Col.EmployeeName, &Rows.Col.SSN};
    const char* const names[3] = {"EmployeeIDLabel", "EmployeeNameLabel", "SSNLabel"};
    for (int i = 0; i < 3; ++i)
        trxlist::AddDataLabel(footer, QString::fromLatin1(names[i]), kColumns[i],
                              [this, field = fields[i]] { return QVariant(Rows.Text(*field)); });
    report::Label& hours = footer.addLabel(QStringLiteral("EmployeeTotalText"),
                                           kColumns[kHours].left, 2, kColumns[kHours].width, 14);
    hours.variableLabel = true;
    hours.alignment = report::Align::Right;
    hours.source = [this] { return QVariant(LineTotalText(EmployeeGroup->level())); };
}

void THrsWorkedSummaryReport::BuildTotals() {
    TotalLine(DeptGroup->footer, 30, QStringLiteral("DeptTotalText"),
              QStringLiteral("Department Total"), 12,
              [this] { return QVariant(LineTotalText(DeptGroup->level())); });
    TotalLine(LocationGroup->footer, 39, QStringLiteral("LocationTotalText"),
              QStringLiteral("Location Total"), 15,
              [this] { return QVariant(LineTotalText(LocationGroup->level())); });
    TotalLine(Report.reportFooter, 30, QStringLiteral("ReportTotalText"),
              QStringLiteral("Report Total"), 16,
              [this] { return QVariant(LineTotalText(report::Report::kReportLevel)); });
}

void THrsWorkedSummaryReport::ReportBeforePrint() {
    trxlist::TrxReportRows::ShowLocDeptGroups(*LocationGroup, *DeptGroup);
    Report.pageFooter.visible = false;

    Rows.ReadSelectionOptions(*this, *Rounding);

    TListPrototype::ReportBeforePrint();

    // With no rows the message shows and the run goes on to headers and zero totals.
    ReadEmployeeLines();
}

// A summary needs its employees' sums, not their transactions: they are summed as
// the read hands them over, so the run's memory does not grow with the transactions.
void THrsWorkedSummaryReport::ReadEmployeeLines() {
    const TPrintSelForm& selection = *PrintSelForm;
    EmployeeLines lines(Report, Rows);
    engine::readEach(DM->DB, selection.ReportSQL.join(QLatin1Char('\n')), selection.ReportParams,
                     [&lines](const engine::ResultRow& row) {
                         lines.add(row);
                         return true;
                     });
    if (lines.transactions() == 0) DM->ShowSystemMessage(trxlist::kNoRecordsMessage);
    Rows.UseRows(lines.finish());
}

// The elapsed sum of a level (or the report's) as it stands at the employee line.
QString THrsWorkedSummaryReport::LineTotalText(int level) const {
    const int slot = level == report::Report::kReportLevel ? EmployeeLines::kGroups : level;
    return FormatElapsed(Rows.Days(EmployeeLines::FirstSum + slot));
}

// The rows are let go once the run is done.
void THrsWorkedSummaryReport::ReportAfterPrint() {
    Report.setRows(engine::ResultStore());
}

double THrsWorkedSummaryReport::RoundIfSelected(double dateTime) const {
    return Rows.RoundIfSelected(dateTime);
}
