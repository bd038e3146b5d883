#include "reports/HrsWorkedSummaryReportUnit.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/DMUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/one_pass_read.h"
#include "platform/engine/result_store.h"
#include "platform/engine/stored_text.h"
#include "platform/report/compensated_sum.h"
#include "reports/PrintSelUnit.h"

THrsWorkedSummaryReport* HrsWorkedSummaryReport = nullptr;

namespace {

constexpr double kWidth = 721;

// The employee columns: ID, name, social security number and hours.
const trxlist::Column kColumns[4] = {
    {"Employee ID", 0, trxlist::kIDWidth}, {"Name", 144, 296}, {"SSN", 444, 106}, {"Hours", 560, 90}};
constexpr int kHours = 3;

report::Label& Bold(report::Label& label, int pixelSize = 12) {
    label.face.bold = true;
    label.face.pixelSize = pixelSize;
    return label;
}

// A caption right-aligned before the hours column and a total under it.
void TotalLine(TListPrototype& form, report::Band& band, double height, const QString& name,
               const QString& caption, int pixelSize, std::function<QVariant()> source) {
    band.height = height;
    const double top = height - pixelSize - 8;
    report::Label& captionLabel =
        Bold(band.addLabel(name + QStringLiteral("Caption"), 0, top, kColumns[kHours].left - 10,
                           pixelSize + 4, caption),
             pixelSize);
    captionLabel.alignment = report::Align::Right;
    report::Label& total =
        Bold(band.addLabel(name, kColumns[kHours].left, top, kColumns[kHours].width, pixelSize + 4),
             pixelSize);
    total.variableLabel = true;
    total.source = std::move(source);
    form.KeepTotalWhole(total, &captionLabel);
}

// The columns of the selection's rows that the employee lines are made of.
struct SourceColumns {
    enum Column { Location, Department, EmployeeID, EmployeeName, SSN, Count };
    int text[Count] = {-1, -1, -1, -1, -1};
    int inTime = -1, outTime = -1, elapsed = -1;
    bool bound = false;

    void bind(const engine::ResultRow& row) {
        static const char* const names[Count] = {"Location", "Department", "Employee ID",
                                                 "EMPLOYEE NAME", "SSN"};
        for (int c = 0; c < Count; ++c) text[c] = row.columnIndex(QLatin1String(names[c]));
        inTime = row.columnIndex(QStringLiteral("In Time"));
        outTime = row.columnIndex(QStringLiteral("Out Time"));
        elapsed = row.columnIndex(QStringLiteral("Elapsed"));
        bound = true;
    }

    static double number(const engine::ResultRow& row, int column) {
        return column < 0 ? 0 : row.number(column);
    }

    double lineElapsed(const engine::ResultRow& row, const trxlist::TrxReportRows& rows) const {
        return rows.LineElapsed(number(row, inTime), number(row, outTime), number(row, elapsed));
    }
};

using LineValues = QString[SourceColumns::Count];

// The employee lines of a run: one row per employee group with the values its footer
// prints (those of the group's last transaction) and the elapsed sums of every level as
// they stand when that footer prints. The sums are added in report order and restart
// where the report's groups break (their own break decisions).
class EmployeeLines {
public:
    static constexpr int FirstSum = SourceColumns::Count;
    static constexpr int kGroups = 3;  // location, department, employee

    explicit EmployeeLines(const report::Report& report) : m_groups(report.groups()) {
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

    // The next transactions in report order, of one group key: their values (the
    // last one's) and the sum of their elapsed times.
    void add(LineValues& values, const report::CompensatedSum& hours, qint64 transactions) {
        const int level = breakLevel(values);
        if (m_transactions > 0 && level >= 0) {
            closeLine();
            for (int g = level; g < kGroups; ++g) m_sums[g] = {};
        }
        for (int c = 0; c < FirstSum; ++c) m_last[c] = std::move(values[c]);
        for (report::CompensatedSum& sum : m_sums) sum.add(hours);
        m_transactions += transactions;
    }
    // One transaction.
    void add(LineValues& values, double hours) {
        report::CompensatedSum line;
        line.add(hours);
        add(values, line, 1);
    }

    qint64 transactions() const { return m_transactions; }

    engine::ResultStore finish() {
        if (m_transactions > 0) closeLine();
        m_lines.squeeze();
        return std::move(m_lines);
    }

private:
    // The level whose group breaks on these values (the report's own break
    // decisions on the group keys), -1 when none does.
    int breakLevel(const LineValues& values) const {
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
        for (const report::CompensatedSum& sum : m_sums) m_lines.addReal(sum.value());
    }

    const std::vector<std::unique_ptr<report::Group>>& m_groups;
    engine::ResultStore m_lines;
    LineValues m_last;
    report::CompensatedSum m_sums[kGroups + 1];  // per group level, then the report's
    qint64 m_transactions = 0;
};

// The sums of the transactions per group key (the columns the selection orders by
// before "IN TIME"), taken in whatever order the file gives the rows, so that no
// sort of the rows is needed: the keys are few. They are handed to the employee lines
// in the order the ORDER BY puts them in (NULL first, then texts by their UTF-8 bytes,
// SQLite's BINARY collation), which is the order of the runs of rows a sorted read
// gives; inside a run no group can break, so the lines come out the same.
class GroupKeySums {
public:
    explicit GroupKeySums(QList<int> keyColumns) : m_keyColumns(std::move(keyColumns)) {}

    // False for a key value other than a text or NULL, whose order this does not know.
    bool add(const engine::ResultRow& row, const trxlist::TrxReportRows& rows) {
        if (!m_source.bound) bind(row);
        m_key.clear();
        for (int column : m_keyColumns)
            if (!appendKeyPart(row, column)) return false;
        Entry& entry = find(row);
        if (!entry.kept.empty() && !keepLast(entry, row)) return false;
        entry.hours.add(m_source.lineElapsed(row, rows));
        ++entry.transactions;
        return true;
    }

    // Hands every key's sum to `lines` in key order.
    void handTo(EmployeeLines& lines) {
        std::vector<std::pair<const std::string, Entry>*> ordered;
        ordered.reserve(m_entries.size());
        for (auto& entry : m_entries) ordered.push_back(&entry);
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto* a, const auto* b) { return keyLess(a->first, b->first); });
        for (auto* item : ordered) {
            Entry& entry = item->second;
            for (const Kept& kept : entry.kept)
                entry.values[kept.value] =
                    kept.type == SQLITE_NULL
                        ? QString()
                        : engine::storedText(kept.bytes.data(), qsizetype(kept.bytes.size()));
            lines.add(entry.values, entry.hours, entry.transactions);
        }
    }

private:
    // A value of a column outside the key, as its last transaction holds it.
    struct Kept {
        int value = 0;   // which of the line's values
        int column = 0;  // in the row
        int type = SQLITE_NULL;
        std::string bytes;
    };
    struct Entry {
        LineValues values;
        std::vector<Kept> kept;
        double lastInTime = 0;
        report::CompensatedSum hours;
        qint64 transactions = 0;
    };

    // The transaction's location and department, where the key leaves them out, may
    // differ from row to row of a key; the employee's name and number come from the one
    // employee row of its ID (the employee file's key), the same on every row of a key.
    void bind(const engine::ResultRow& row) {
        m_source.bind(row);
        for (int value : {SourceColumns::Location, SourceColumns::Department})
            if (m_source.text[value] >= 0 && !m_keyColumns.contains(m_source.text[value]))
                m_keptColumns.push_back({value, m_source.text[value], SQLITE_NULL, {}});
    }

    // The kept values of the key's last transaction in report order (by "IN TIME");
    // false as add.
    bool keepLast(Entry& entry, const engine::ResultRow& row) const {
        const double inTime = SourceColumns::number(row, m_source.inTime);
        if (entry.transactions > 0 && inTime < entry.lastInTime) return true;
        entry.lastInTime = inTime;
        for (Kept& kept : entry.kept) {
            const QByteArrayView bytes = row.storedBytes(kept.column, &kept.type);
            if (kept.type != SQLITE_NULL && kept.type != SQLITE_TEXT) return false;
            kept.bytes.assign(bytes.begin(), bytes.end());
        }
        return true;
    }

    // Each key part: a rank (0 NULL, 1 text), the byte count, the bytes.
    bool appendKeyPart(const engine::ResultRow& row, int column) {
        int type = SQLITE_NULL;
        const QByteArrayView bytes = row.storedBytes(column, &type);
        if (type != SQLITE_NULL && type != SQLITE_TEXT) return false;
        const auto size = quint32(bytes.size());
        m_key.push_back(type == SQLITE_TEXT ? '\1' : '\0');
        m_key.append(reinterpret_cast<const char*>(&size), sizeof size);
        m_key.append(bytes.begin(), bytes.end());
        return true;
    }

    // The key's entry, made at its first transaction with the values as the row
    // gives them. Rows of one key mostly come together: the last one found is tried first.
    Entry& find(const engine::ResultRow& row) {
        if (m_last && m_last->first == m_key) return m_last->second;
        auto [at, added] = m_entries.try_emplace(m_key);
        if (added) {
            Entry& entry = at->second;
            for (int value = 0; value < SourceColumns::Count; ++value)
                if (m_source.text[value] >= 0) entry.values[value] = row.text(m_source.text[value]);
            entry.kept = m_keptColumns;
        }
        m_last = &*at;
        return at->second;
    }

    static bool keyLess(const std::string& a, const std::string& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size()) {
            if (a[i] != b[i]) return a[i] < b[i];  // NULL before a text
            quint32 sizeA, sizeB;
            std::memcpy(&sizeA, a.data() + i + 1, sizeof sizeA);
            std::memcpy(&sizeB, b.data() + i + 1, sizeof sizeB);
            const size_t at = i + 1 + sizeof sizeA;
            const int bytes = std::memcmp(a.data() + at, b.data() + at, std::min(sizeA, sizeB));
            if (bytes != 0) return bytes < 0;
            if (sizeA != sizeB) return sizeA < sizeB;
            i = at + sizeA;
        }
        return a.size() < b.size();
    }

    QList<int> m_keyColumns;
    SourceColumns m_source;
    std::vector<Kept> m_keptColumns;
    std::string m_key;
    std::unordered_map<std::string, Entry> m_entries;
    std::pair<const std::string, Entry>* m_last = nullptr;
};

// The columns the selection's order groups the rows by (before "IN TIME"), when each
// is a column of the employee line and every group that can break is among them:
// rows of one key then never part at a group break. Else none (the memo order, for one,
// makes each employee line a run of rows in memo order).
std::optional<QStringList> GroupKey(const TPrintSelForm& selection) {
    QStringList order = selection.ReportOrderColumns();
    if (order.isEmpty() || order.takeLast().compare(QLatin1String("IN TIME"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    static const QStringList lineColumns = {QStringLiteral("LOCATION"), QStringLiteral("DEPARTMENT"),
                                            QStringLiteral("EMPLOYEE ID"), QStringLiteral("EMPLOYEE NAME")};
    for (const QString& column : order)
        if (!lineColumns.contains(column, Qt::CaseInsensitive)) return std::nullopt;
    auto ordered = [&order](const QString& column) { return order.contains(column, Qt::CaseInsensitive); };
    if (!ordered(QStringLiteral("EMPLOYEE ID"))) return std::nullopt;
    if (selection.ShowLocGroups && !ordered(QStringLiteral("LOCATION"))) return std::nullopt;
    if (selection.ShowDeptGroups && !ordered(QStringLiteral("DEPARTMENT"))) return std::nullopt;
    return order;
}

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
    const auto headers = Rows.BuildLocDeptHeaders(*LocationGroup, *DeptGroup, kWidth, true);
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
    hours.source = [this] { return QVariant(LineTotalText(EmployeeGroup->level())); };
    KeepTotalWhole(hours);
}

void THrsWorkedSummaryReport::BuildTotals() {
    TotalLine(*this, DeptGroup->footer, 30, QStringLiteral("DeptTotalText"),
              QStringLiteral("Department Total"), 12,
              [this] { return QVariant(LineTotalText(DeptGroup->level())); });
    TotalLine(*this, LocationGroup->footer, 39, QStringLiteral("LocationTotalText"),
              QStringLiteral("Location Total"), 15,
              [this] { return QVariant(LineTotalText(LocationGroup->level())); });
    TotalLine(*this, Report.reportFooter, 30, QStringLiteral("ReportTotalText"),
              QStringLiteral("Report Total"), 16,
              [this] { return QVariant(LineTotalText(report::Report::kReportLevel)); });
}

void THrsWorkedSummaryReport::ReportBeforePrint() {
    trxlist::TrxReportRows::ShowLocDeptGroups(*LocationGroup, *DeptGroup);
    Report.pageFooter.visible = false;

    Rows.ReadSelectionOptions(*Rounding);

    TListPrototype::ReportBeforePrint();

    // With no rows the message shows and the run goes on to headers and zero totals.
    ReadEmployeeLines();
}

// A summary needs its employees' sums, not their transactions: they are summed as
// the read hands them over, so the run's memory does not grow with the transactions.
// Where the selection's order groups the rows by columns whose keys can be put in
// order afterwards, the statement runs without its ORDER BY and the sums are kept per
// key; SQLite then sorts nothing (a sort of every row would hold them all in memory:
// its temporary store is kept in memory so that no employee's text reaches a disk).
void THrsWorkedSummaryReport::ReadEmployeeLines() {
    const TPrintSelForm& selection = *PrintSelForm;
    EmployeeLines lines(Report);
    auto finish = [&] {
        if (lines.transactions() == 0) DM->ShowSystemMessage(trxlist::kNoRecordsMessage);
        Rows.UseRows(lines.finish());
    };
    if (const std::optional<QStringList> key = GroupKey(selection)) {
        std::optional<GroupKeySums> sums;
        bool keyed = true;
        engine::readEach(DM->DB, selection.ReportSQLUnordered(), selection.ReportParams,
                         [&](const engine::ResultRow& row) {
                             if (!sums) {
                                 QList<int> columns;
                                 for (const QString& name : *key) columns << row.columnIndex(name);
                                 if (columns.contains(-1)) return keyed = false;
                                 sums.emplace(columns);
                             }
                             keyed = sums->add(row, Rows);
                             return keyed;
                         });
        if (keyed) {
            if (sums) sums->handTo(lines);
            finish();
            return;
        }
    }
    SourceColumns source;
    engine::readEach(DM->DB, selection.ReportSQL.join(QLatin1Char('\n')), selection.ReportParams,
                     [&](const engine::ResultRow& row) {
                         if (!source.bound) source.bind(row);
                         LineValues values;
                         for (int c = 0; c < SourceColumns::Count; ++c)
                             if (source.text[c] >= 0) values[c] = row.text(source.text[c]);
                         lines.add(values, source.lineElapsed(row, Rows));
                         return true;
                     });
    finish();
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
