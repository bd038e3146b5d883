/*
 * Keeps a report's groups, variables and totals, and the row state that a layout pass reads.
 * Variables and totals are stored in the order they were added, and hashes map each name, both as
 * given and in lower case, to its slot. A pass calls startPass first, then enterRow for each row,
 * which computes the variables into one of two buffers in turn, together with accumulateTotals and
 * resetTotals. showRow switches back to a row and buffer already entered.
 */
#include "platform/report/report.h"

#include "platform/engine/day_count.h"
#include "platform/engine/field.h"

namespace report {

Report::Report(const QString& name) : m_name(name) {}

Report::~Report() = default;

Group& Report::addGroup(const QString& name, const QString& keyField) {
    // The key reads the field from whatever row is current when it is called.
    return addGroup(name, [this, keyField] { return field(keyField); });
}

Group& Report::addGroup(const QString& name, std::function<QVariant()> key) {
    // A group's level is its index, with 0 for the outermost group.
    m_groups.push_back(std::make_unique<Group>(name, int(m_groups.size()), std::move(key)));
    return *m_groups.back();
}

void Report::setRows(engine::ResultStore rows) {
    m_rows = std::move(rows);
    m_rowsGivenThisRun = m_running;
}

QVariant Report::field(const QString& name) const {
    // A null value is returned before the first row (m_row is -1), past the last row, and for an
    // unknown column.
    if (m_row < 0 || m_row >= m_rows.rowCount()) return {};
    const int column = m_rows.columnIndex(name);
    if (column < 0) return {};
    return m_rows.value(m_row, column);
}

QDateTime Report::fieldDateTime(const QString& name) const {
    const QVariant value = field(name);
    if (engine::isNullValue(value)) return {};
    return engine::fromDays(value.toDouble());
}

void Report::addVariable(const QString& name, std::function<QVariant()> compute) {
    // Registering the same name twice makes the later variable win the lookup, though both are
    // computed.
    m_variableIndex.insert(name.toLower(), int(m_variables.size()));
    m_variableIndex.insert(name, int(m_variables.size()));
    m_variables.push_back({name, std::move(compute)});
}

QVariant Report::variable(const QString& name) const {
    return variableAt(variableSlot(name));
}

int Report::variableSlot(const QString& name) const {
    // Lines ask by the name as added: found without lower-casing it each time.
    const int i = m_variableIndex.value(name, -1);
    // Example: "Amount" is found as added; "AMOUNT" is found through "amount".
    return i >= 0 ? i : m_variableIndex.value(name.toLower(), -1);
}

QVariant Report::variableAt(int slot) const {
    const std::vector<QVariant>& values = m_values[m_context];
    // An unknown slot, or a buffer not yet sized by startPass, gives a null value.
    if (slot < 0 || size_t(slot) >= values.size()) return {};
    return values[size_t(slot)];
}

void Report::addTotal(const QString& name, std::function<double()> perRow) {
    m_totalIndex.insert(name.toLower(), int(m_totals.size()));
    m_totalIndex.insert(name, int(m_totals.size()));
    m_totals.push_back({name, std::move(perRow), {}});
}

double Report::total(const QString& name, int level) const {
    return totalAt(totalSlot(name), level);
}

int Report::totalSlot(const QString& name) const {
    const int i = m_totalIndex.value(name, -1);
    return i >= 0 ? i : m_totalIndex.value(name.toLower(), -1);
}

double Report::totalAt(int slot, int level) const {
    if (slot < 0 || size_t(slot) >= m_totals.size()) return 0;
    const std::vector<CompensatedSum>& sums = m_totals[size_t(slot)].sums;
    // With two groups there are three sums; levels 0 and 1 read sums[0] and sums[1], and
    // kReportLevel reads sums[2].
    const size_t sum = level == kReportLevel ? m_groups.size() : size_t(level);
    return sum < sums.size() ? sums[sum].value() : 0;
}

void Report::forEachBand(const std::function<void(Band&)>& visit) {
    std::function<void(Band&)> withSubs = [&](Band& band) {
        visit(band);
        for (const auto& sub : band.subBands()) withSubs(*sub);
    };
    // Visiting order: report header, page header, group headers from outer to inner, detail, group
    // footers from inner to outer, page footer, report footer; each band's sub-bands follow it
    // depth-first.
    withSubs(reportHeader);
    withSubs(pageHeader);
    for (const auto& group : m_groups) withSubs(group->header);
    withSubs(detail);
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) withSubs((*it)->footer);
    withSubs(pageFooter);
    withSubs(reportFooter);
}

void Report::forEachItem(const std::function<void(Item&)>& visit) {
    forEachBand([&](Band& band) {
        for (const auto& item : band.items()) visit(*item);
    });
}

Item* Report::findItem(const QString& name) {
    Item* found = nullptr;
    forEachItem([&](Item& item) {
        // The first match wins; later items are still visited but ignored.
        if (!found && item.name().compare(name, Qt::CaseInsensitive) == 0) found = &item;
    });
    return found;
}

std::vector<Label*> Report::variableLabels() {
    std::vector<Label*> labels;
    forEachItem([&](Item& item) {
        auto* label = dynamic_cast<Label*>(&item);
        if (label && label->variableLabel) labels.push_back(label);
    });
    return labels;
}

// ---------------------------------------------------------------------------------
// Row and total state of a layout pass.

void Report::startPass() {
    m_page = 0;
    m_row = -1;
    m_context = 0;
    for (auto& values : m_values) values.assign(m_variables.size(), QVariant());
    for (Total& t : m_totals) t.sums.assign(m_groups.size() + 1, CompensatedSum());
    for (auto& group : m_groups) group->m_previousKey = QVariant();
    // The handler runs after the reset, so it sees page 0 and no current row.
    if (passStart) passStart();
}

void Report::enterRow(int row) {
    // Flipping buffers keeps the previous row's values in the other one.
    m_context = 1 - m_context;
    m_row = row;
    std::vector<QVariant>& values = m_values[m_context];
    values.resize(m_variables.size());
    for (size_t i = 0; i < m_variables.size(); ++i)
        values[i] = m_variables[i].compute ? m_variables[i].compute() : QVariant();
}

void Report::showRow(int row, int context) {
    m_row = row;
    m_context = context;
}

void Report::accumulateTotals() {
    for (Total& t : m_totals) {
        if (!t.perRow) continue;
        const double value = t.perRow();
        // The row's value goes into every level's sum, the report's included.
        for (CompensatedSum& sum : t.sums) sum.add(value);
    }
}

void Report::resetTotals(int level) {
    // level is an index into sums: a group's level, or m_groups.size() for the report.
    for (Total& t : m_totals) t.sums[size_t(level)] = CompensatedSum();
}

}  // namespace report
