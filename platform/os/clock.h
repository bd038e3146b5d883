#pragma once

#include <QDate>
#include <QTime>
#include <QtGlobal>

namespace os {

// The one place the program reads the time of day and the time zone from.
//
// The clocks are the system's unless a test installs a clock of its own with
// setClock(). The time zone is the C library's: the TZ environment variable
// when it is set, else the computer's zone (/etc/localtime). It is looked up
// anew at every conversion, so a change of the computer's zone counts at once.
class Clock {
public:
    virtual ~Clock() = default;
    // Universal time in milliseconds since 1970-01-01 00:00:00 UTC.
    virtual qint64 utcMSecs() const = 0;
    // Milliseconds on a clock that only runs forward and keeps counting while
    // the computer sleeps; for timeouts. Its zero means nothing.
    virtual qint64 elapsedMSecs() const = 0;
};

// Installs a clock (nullptr: the system's clocks again) and returns the one
// installed before. Not owned. GUI thread only.
Clock* setClock(Clock* clock);

qint64 utcNowMSecs();
qint64 elapsedMSecs();

// A moment as the local time zone shows it.
struct LocalTime {
    QDate date;
    QTime time;                // to the millisecond
    int utcOffsetSeconds = 0;  // east of universal time, daylight saving included
    bool daylightSaving = false;
};

// The local wall-clock time of a universal time (milliseconds since 1970).
LocalTime localTime(qint64 utcMSecs);

}  // namespace os
