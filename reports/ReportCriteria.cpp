/*
 * Builds the WHERE conditions that the report and archive queries share from a supervisor's
 * selection. Each condition goes into the line list, and its value goes into the parameter map
 * under the same name. CopySqlTo then joins the lines and loads both into an engine query.
 * AddSelectionCriteria must run after the caller has appended its WHERE line, and CopySqlTo only
 * once every line is in.
 */
#include "reports/ReportCriteria.h"

#include "platform/engine/day_count.h"
#include "platform/engine/query.h"

namespace {

// Replaces the seconds with the given one and drops any milliseconds before the day count is
// taken, so 10:15:42.300 with second 59 becomes 10:15:59.
double DaysAtSecond(const QDateTime& dateTime, int second) {
    const QTime time = dateTime.time();
    return engine::toDays(QDateTime(dateTime.date(), QTime(time.hour(), time.minute(), second)));
}

}  // namespace

double StartOfMinute(const QDateTime& dateTime) {
    return DaysAtSecond(dateTime, 0);
}

double EndOfMinute(const QDateTime& dateTime) {
    return DaysAtSecond(dateTime, 59);
}

void AddSelectionCriteria(QStringList& sql, QVariantMap& params, const TSelectionCriteria& criteria,
                          TCutoffColumn cutoffColumn, TOpenClosed openClosed) {
    // One bound condition: a line and its value.
    auto add = [&](const char* line, const char* name, const QVariant& value) {
        sql << QString::fromLatin1(line);
        params.insert(QString::fromLatin1(name), value);
    };
    // The cutoff condition is written first and without AND because it directly follows the
    // caller's WHERE line. Any condition moved ahead of it would have to lose its AND.
    if (cutoffColumn == TCutoffColumn::OutTime)
        add(" IFNULL(T.\"Out Time\", 0) <= :Cutoff", "Cutoff", EndOfMinute(criteria.Cutoff));
    else
        add(" T.\"In Time\" <= :Cutoff", "Cutoff", EndOfMinute(criteria.Cutoff));
    if (criteria.PayPeriodCode != QLatin1String("L"))
        add(" AND T.\"Pay Period\" = :PayPeriod", "PayPeriod", criteria.PayPeriodCode);
    add(" AND T.\"In Time\" >= :Start", "Start", StartOfMinute(criteria.Start));
    // The entries refer to the criteria's own strings rather than copying them, and the table
    // lives only for this call.
    const struct {
        const QString& value;
        const char* line;
        const char* name;
    } limits[] = {
        {criteria.StartingEmpl, " AND T.\"Employee ID\" >= :StartingEmpl", "StartingEmpl"},
        {criteria.EndingEmpl, " AND T.\"Employee ID\" <= :EndingEmpl", "EndingEmpl"},
        {criteria.StartingDept, " AND T.\"Department\" >= :StartingDept", "StartingDept"},
        {criteria.EndingDept, " AND T.\"Department\" <= :EndingDept", "EndingDept"},
        {criteria.StartingLoc, " AND T.\"Location\" >= :StartingLoc", "StartingLoc"},
        {criteria.EndingLoc, " AND T.\"Location\" <= :EndingLoc", "EndingLoc"},
    };
    // Each limit is added in table order. An empty text adds neither a line nor a parameter.
    for (const auto& limit : limits)
        if (!limit.value.isEmpty()) add(limit.line, limit.name, limit.value);
    if (openClosed == TOpenClosed::Open) sql << QStringLiteral(" AND T.\"Trx Open\"");
    if (openClosed == TOpenClosed::Closed) sql << QStringLiteral(" AND NOT T.\"Trx Open\"");
}

void CopySqlTo(engine::Query& query, const QStringList& sql, const QVariantMap& params) {
    // clearParams runs before the new values are set, so a parameter from an earlier selection
    // cannot linger on a reused query.
    query.setSql(sql.join(QLatin1Char('\n')));
    query.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) query.setParam(it.key(), it.value());
}
