#include "platform/os/clock.h"

#include <time.h>

#include <chrono>

namespace os {

namespace {

Clock* g_clock = nullptr;

// Floor division, so that moments before 1970 split into seconds correctly.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

Clock* setClock(Clock* clock) {
    Clock* previous = g_clock;
    g_clock = clock;
    return previous;
}

qint64 utcNowMSecs() {
    if (g_clock) return g_clock->utcMSecs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

qint64 elapsedMSecs() {
    if (g_clock) return g_clock->elapsedMSecs();
    // CLOCK_BOOTTIME goes on while the computer is suspended, so a timeout of
    // minutes also runs out across a night in standby.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

LocalTime localTime(qint64 utcMSecs) {
    const qint64 seconds = floorDiv(utcMSecs, 1000);
    const int millis = int(utcMSecs - seconds * 1000);
    const time_t t = time_t(seconds);
    tzset();  // localtime_r need not look at TZ or the zone file again by itself
    tm parts{};
    LocalTime result;
    if (!localtime_r(&t, &parts)) {
        // Beyond what the C library can convert: shown as universal time.
        gmtime_r(&t, &parts);
        parts.tm_gmtoff = 0;
        parts.tm_isdst = 0;
    }
    result.date = QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    result.time = QTime(parts.tm_hour, qMin(parts.tm_min, 59), qMin(parts.tm_sec, 59), millis);
    result.utcOffsetSeconds = int(parts.tm_gmtoff);
    result.daylightSaving = parts.tm_isdst > 0;
    return result;
}

}  // namespace os
