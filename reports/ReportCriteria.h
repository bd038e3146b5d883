#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace engine {
class Query;
}

// The SQL of the reports and the archive is kept as lines, one clause or condition a
// line, with every value it compares beside it as a named parameter (the name without
// its colon). Nothing a user typed or picked is ever part of the text: a range value
// that names a column or holds a quote is still only a value.

// What a supervisor chose in the report selection: the period, the pay period and the
// ranges of IDs. Empty range texts set no limit.
struct TSelectionCriteria {
    QDateTime Start;        // the first minute of the selection
    QDateTime Cutoff;       // the last minute of the selection
    QString PayPeriodCode;  // one letter; "L" takes every pay period
    QString StartingEmpl, EndingEmpl;
    QString StartingDept, EndingDept;
    QString StartingLoc, EndingLoc;
};

// The time that the cutoff limits: reports take rows that ended by the cutoff, the
// archive rows that began by it.
enum class TCutoffColumn { OutTime, InTime };
// Which transactions of the current table count: open ones, closed ones, or, in the
// history (which has no open flag), every one.
enum class TOpenClosed { Any, Open, Closed };

// The conditions of a selection, added after the caller's "WHERE" line, for a query
// whose transaction table has the alias T. The start counts from second 00 of its
// minute and the cutoff to second 59 of its minute; both are bound as day counts. A
// missing out time (an open row the time editing made) counts as the empty date 0,
// so it is within every cutoff.
void AddSelectionCriteria(QStringList& sql, QVariantMap& params, const TSelectionCriteria& criteria,
                          TCutoffColumn cutoffColumn, TOpenClosed openClosed);

// Puts the lines and their values into a query, replacing what it held.
void CopySqlTo(engine::Query& query, const QStringList& sql, const QVariantMap& params);

// The day count of the first and of the last second of the minute of a date-time.
double StartOfMinute(const QDateTime& dateTime);
double EndOfMinute(const QDateTime& dateTime);
