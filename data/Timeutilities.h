#pragma once

#include <QString>
#include <QtGlobal>

// Clock time and time zones, hours and rounding: the time stamped on a clock
// event and the time-zone hours stored with it, the cut of clock times to the
// minute, elapsed time shown as hours, and the rounding of clock times for
// reports and views. Date-times are day counts since 30 December 1899.
//
// The functions keep no state; they read the settings store (UseServerTime,
// TimeServerName, Hrs100ths), and the clock and time zone through os/clock.h.

// The answer of a time server: the status (0 answered, 1 failed) and the time
// of day in the twelve fields a server's time-of-day answer carries.
struct TServerTimeRecord {
    quint16 Status = 1;
    quint32 ElapsedSeconds = 0;  // since 1970-01-01 00:00:00 UTC
    quint32 Milliseconds = 0;
    quint32 Hours = 0;  // hours, minutes and seconds are universal time
    quint32 Minutes = 0;
    quint32 Seconds = 0;
    quint32 Hundredths = 0;
    quint32 TimeZone = 0xFFFF'FFFFu;  // minutes west of universal time; all ones: not known
    quint32 TickInterval = 0;         // in ten-thousandths of a second
    quint32 Day = 0;
    quint32 Month = 0;
    quint32 Year = 0;
    quint32 Weekday = 0;  // 0 Sunday
};

// Asks the time server "name" or "name:port" for the time by SNTP. True and the
// record filled when a good answer came within a second; false (status 1) for
// no answer, an unknown name or a malformed one.
bool GetServerTime(const QString& serverName, TServerTimeRecord& record);

// The clock time and the time-zone hours of a clock event. From the time server
// when the settings say so and it answers: the local time of its clock, and the
// zone as hours east of universal time with the daylight hour counted in every
// season. Otherwise, silently, as GetLocalClockTime.
void GetClockTime(double& clockTime, qint32& zoneHours);
// The workstation's local date and time, and GetTimeZoneHours.
void GetLocalClockTime(double& clockTime, qint32& zoneHours);
// The workstation zone's hours west of universal time, the daylight-saving hour
// always included where the zone has daylight saving: +4 for New York, -2 for
// Paris, +7 for Phoenix, in every season.
qint32 GetTimeZoneHours();

// Elapsed days as hours: "8.50" with hundredths (the workstation's separators),
// "8:30" without (no hours shown for less than one).
QString FormatHours(double days, bool hundredths);
// FormatHours with the Hrs100ths setting.
QString FormatElapsed(double days);

// The date-time cut to its whole minute; the time of day is taken to the
// millisecond first, so 23:59:59.9996 becomes the next midnight.
double TruncateToMinute(double dateTime);
// The date-time rounded to the interval of the rounding index (1 to 8: 5, 6,
// 10, 12, 15, 20, 30, 60 minutes); any other index leaves it unchanged.
double RoundTime(double dateTime, qint8 roundingIndex);

// The lock on the system's date and time settings panel, held while the program
// runs. This desktop has no such panel to hold shut (changing the clock needs
// administrator rights here anyway), so no lock is ever taken.
struct TDateTimeAppletLock;
using TDateTimeAppletHandle = TDateTimeAppletLock*;
TDateTimeAppletHandle LockDateTimeApplet();  // always none (nullptr)
void ReleaseDateTimeApplet(TDateTimeAppletHandle handle);
