#include "data/Timeutilities.h"

#include <QLocale>
#include <chrono>
#include <cmath>

#include "data/SettingsUnit.h"
#include "platform/engine/day_count.h"
#include "platform/os/clock.h"
#include "platform/os/sntp_client.h"

namespace {

constexpr qint64 kMSecsPerDay = 86'400'000;
constexpr qint64 kMSecsPerMinute = 60'000;

// Short enough for the user-interface thread, which waits for the answer; a time
// server on the local network answers in milliseconds.
constexpr std::chrono::milliseconds kServerTimeout{1000};

qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 utcMSecsOf(const QDate& date, const QTime& time) {
    return QDate(1970, 1, 1).daysTo(date) * kMSecsPerDay + time.msecsSinceStartOfDay();
}

double toDayCount(const QDate& date, const QTime& time) {
    return engine::canonicalDays(engine::toDays(date) +
                                 double(time.msecsSinceStartOfDay()) / double(kMSecsPerDay));
}

// The workstation zone as its current rules have it: the offsets east of
// universal time in the middle of January and of July of the current year. A
// zone has daylight saving when the two differ; the C library's own flag would
// also count daylight saving that the zone kept in the past and has given up.
struct ZoneRules {
    int standardEastSeconds = 0;
    int daylightEastSeconds = 0;
    bool hasDaylight = false;
};

ZoneRules currentZoneRules() {
    const int year = os::localTime(os::utcNowMSecs()).date.year();
    const int january =
        os::localTime(utcMSecsOf(QDate(year, 1, 15), QTime(12, 0))).utcOffsetSeconds;
    const int july = os::localTime(utcMSecsOf(QDate(year, 7, 15), QTime(12, 0))).utcOffsetSeconds;
    ZoneRules rules;
    rules.standardEastSeconds = qMin(january, july);
    rules.daylightEastSeconds = qMax(january, july);
    rules.hasDaylight = january != july;
    return rules;
}

}  // namespace

bool GetServerTime(const QString& serverName, TServerTimeRecord& record) {
    record = TServerTimeRecord{};
    const auto answer = os::querySntp(serverName.left(255), kServerTimeout);
    if (!answer) {
        record.Status = 1;
        return false;
    }
    const qint64 seconds = floorDiv(answer->utcMSecs, 1000);
    const qint64 secondOfDay = seconds - floorDiv(seconds, 86'400) * 86'400;
    const QDate date = QDate(1970, 1, 1).addDays(floorDiv(seconds, 86'400));
    const int millis = int(answer->utcMSecs - seconds * 1000);
    record.Status = 0;
    record.ElapsedSeconds = quint32(seconds);
    record.Milliseconds = quint32(millis);
    record.Hours = quint32(secondOfDay / 3600);
    record.Minutes = quint32(secondOfDay / 60 % 60);
    record.Seconds = quint32(secondOfDay % 60);
    record.Hundredths = quint32(millis / 10);
    record.TimeZone = 0xFFFF'FFFFu;  // SNTP does not tell the server's zone
    record.TickInterval =
        quint32(qBound(qint64(1), qint64(std::llround(std::ldexp(10'000.0, answer->precision))),
                       qint64(1'000'000'000)));
    record.Day = quint32(date.day());
    record.Month = quint32(date.month());
    record.Year = quint32(date.year());
    record.Weekday = quint32(date.dayOfWeek() % 7);
    return true;
}

qint32 GetTimeZoneHours() {
    // Hours west, the daylight hour included whenever the zone has one.
    return qint32(-currentZoneRules().daylightEastSeconds / 3600);
}

void GetLocalClockTime(double& clockTime, qint32& zoneHours) {
    const os::LocalTime now = os::localTime(os::utcNowMSecs());
    clockTime = toDayCount(now.date, now.time);
    zoneHours = GetTimeZoneHours();
}

void GetClockTime(double& clockTime, qint32& zoneHours) {
    TServerTimeRecord record;
    if (SettingsForm && SettingsForm->UseServerTime &&
        GetServerTime(SettingsForm->TimeServerName, record)) {
        const ZoneRules rules = currentZoneRules();
        // Hours east: the daylight hour counted in every season, minus the
        // standard offset west in whole hours (cut toward zero).
        const qint32 standardWestHours = qint32(-rules.standardEastSeconds / 3600);
        zoneHours = (rules.hasDaylight ? 1 : 0) - standardWestHours;
        const QDate date(int(record.Year), int(record.Month), int(record.Day));
        const QTime time(int(record.Hours), int(record.Minutes), int(record.Seconds));
        const os::LocalTime local = os::localTime(utcMSecsOf(date, time));
        clockTime = toDayCount(local.date, local.time);
        return;
    }
    // No server, or it did not answer: the workstation's clock, without a word.
    GetLocalClockTime(clockTime, zoneHours);
}

QString FormatHours(double days, bool hundredths) {
    if (!std::isfinite(days)) return QString();
    if (hundredths) {
        double hours = days * 24.0;
        if (std::fabs(hours) < 0.005) hours = 0.0;  // never "-0.00"
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return locale.toString(hours, 'f', 2);
    }
    // Hours and minutes both from the one count of whole milliseconds, so that
    // they always agree: 7.99999999 hours is 8:00, never 7:00.
    const qint64 totalMinutes =
        std::llround(std::fabs(days) * double(kMSecsPerDay)) / kMSecsPerMinute;
    const qint64 hours = totalMinutes / 60;
    const qint64 minutes = totalMinutes % 60;
    QString text = (days < 0 && totalMinutes > 0) ? QStringLiteral("-") : QString();
    if (hours > 0) text += QString::number(hours);
    return text + QStringLiteral(":%1").arg(minutes, 2, 10, QLatin1Char('0'));
}

QString FormatElapsed(double days) {
    return FormatHours(days, SettingsForm ? SettingsForm->Hrs100ths : true);
}

double TruncateToMinute(double dateTime) {
    if (!std::isfinite(dateTime)) return dateTime;
    // Before 30 December 1899 the fraction still counts the time of day forward
    // from midnight, so the cut is made on the magnitude.
    if (dateTime < 0) return -TruncateToMinute(-dateTime);
    qint64 ms = std::llround(dateTime * double(kMSecsPerDay));
    ms -= ms % kMSecsPerMinute;
    return engine::canonicalDays(double(ms) / double(kMSecsPerDay));
}

double RoundTime(double dateTime, qint8 roundingIndex) {
    static constexpr qint64 kIntervalMinutes[] = {0, 5, 6, 10, 12, 15, 20, 30, 60};
    if (roundingIndex < 1 || roundingIndex > 8 || !std::isfinite(dateTime)) return dateTime;
    // On whole milliseconds, so that a time on the threshold (2 minutes past a
    // multiple of 5, 7 past a multiple of 15) rounds the same way on every date.
    const qint64 interval = kIntervalMinutes[roundingIndex] * kMSecsPerMinute;
    const qint64 ms = std::llround(dateTime * double(kMSecsPerDay));
    const qint64 remainder = ms % interval;  // the sign of the time, as a floating remainder has
    const qint64 down = ms - remainder;
    const qint64 rounded = remainder + 30'000 < interval / 2 ? down : down + interval;
    return engine::canonicalDays(double(rounded) / double(kMSecsPerDay));
}

TDateTimeAppletHandle LockDateTimeApplet() {
    return nullptr;
}

void ReleaseDateTimeApplet(TDateTimeAppletHandle handle) {
    Q_UNUSED(handle);  // no lock is ever taken
}
