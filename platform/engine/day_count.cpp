/*
 * Converts Qt dates and times to and from a count of days since 30 December 1899, with the time of
 * day as the fraction, and rounds each such value to whole milliseconds.
 */
#include "platform/engine/day_count.h"

#include <cmath>

namespace engine {

namespace {
constexpr qint64 kMsPerDay = 86'400'000;
const QDate kEpoch(1899, 12, 30);
}  // namespace

double canonicalDays(double days)
{
    if (!std::isfinite(days)) return days;
    // Rounds to the nearest whole millisecond, so that equal times compare equal. NaN and
    // infinities pass through as they are, since llround cannot take them.
    return double(std::llround(days * double(kMsPerDay))) / double(kMsPerDay);
}

double toDays(const QDate& date)
{
    return double(kEpoch.daysTo(date));
}

double timeToDays(const QTime& time)
{
    return canonicalDays(double(time.msecsSinceStartOfDay()) / double(kMsPerDay));
}

double toDays(const QDateTime& local)
{
    // Wall-clock time of the value as given: no time-zone shift.
    return canonicalDays(toDays(local.date()) + double(local.time().msecsSinceStartOfDay()) / double(kMsPerDay));
}

QDateTime fromDays(double days)
{
    const qint64 ms = std::llround(days * double(kMsPerDay));
    qint64 wholeDays = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {  // before the epoch the fraction still counts forward from midnight
        rest = -rest;
    }
    return QDateTime(kEpoch.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QTime timeFromDays(double days)
{
    qint64 ms = std::llround(days * double(kMsPerDay)) % kMsPerDay;
    // Keeps only the time of day: -0.25 days gives -21,600,000 ms, and adding a day gives
    // 64,800,000 ms, which is 18:00.
    if (ms < 0) ms += kMsPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

}  // namespace engine
