// Clock time, time zones, hours and rounding. The clock is a test clock and the
// zone is set through TZ for each case; the time server is a real chronyd on
// 127.0.0.1 started by the test.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLocale>
#include <QTimeZone>
#include <cmath>

#include "data/Timeutilities.h"
#include "data_fixture.h"
#include "platform/engine/day_count.h"
#include "support/chrony_server.h"
#include "support/test_clock.h"

namespace {

// One hour as a fraction of a day, the unit every day count here uses: 8.5 * kHour is 8.5/24,
// about 0.354167.
constexpr double kHour = 1.0 / 24.0;

// Builds a day count from local wall-clock fields. Seconds and milliseconds default to zero, so
// most cases name only the hour and minute.
double at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return engine::toDays(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

// Rebuilds the QDateTime from its date and time alone, dropping the zone or spec it carried. A
// zone's local time, such as a Zone entry or a time moved into a QTimeZone, then converts as plain
// wall-clock fields, the same way `at` builds its values.
double toDayCount(const QDateTime& wallClock) {
    return engine::toDays(QDateTime(wallClock.date(), wallClock.time()));
}

// Renders a day count to the millisecond for failure messages, so a mismatch shows a readable date
// rather than a bare double.
std::string text(double days) {
    return engine::fromDays(days).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString();
}

// Sets the locale's number format for one test.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_old); }

private:
    // Members are built before the constructor body runs, so this default-constructed locale holds
    // the default that was in force before setDefault. The destructor puts that one back when the
    // test's scope ends.
    QLocale m_old;
};

// Each zone with what it must give: the local times of 15:00:00.250 UTC on
// 15 January and 15 July 2026, its hours west from the workstation's own clock
// and its hours east from a time server.
struct Zone {
    const char* id;
    QDateTime january;
    QDateTime july;
    // One value is checked in both months, so it does not follow the season. New York's 4 is
    // expected even in January, when its local time is five hours behind UTC.
    qint32 localHours;
    qint32 serverHours;
};

// Each local time is 15:00:00.250 UTC moved by the zone's offset in that month. Sydney's falls on
// the 16th because +11 and +10 carry it past midnight. Kolkata's half hour shows up in the times
// but is cut from the hours.
const Zone kZones[] = {
    {"America/New_York", QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0, 250)),
     QDateTime(QDate(2026, 7, 15), QTime(11, 0, 0, 250)), 4, -4},
    {"Europe/Paris", QDateTime(QDate(2026, 1, 15), QTime(16, 0, 0, 250)),
     QDateTime(QDate(2026, 7, 15), QTime(17, 0, 0, 250)), -2, 2},
    // No daylight saving since 1968, though the C library's flag still says so.
    {"America/Phoenix", QDateTime(QDate(2026, 1, 15), QTime(8, 0, 0, 250)),
     QDateTime(QDate(2026, 7, 15), QTime(8, 0, 0, 250)), 7, -7},
    // Daylight saving in January.
    {"Australia/Sydney", QDateTime(QDate(2026, 1, 16), QTime(2, 0, 0, 250)),
     QDateTime(QDate(2026, 7, 16), QTime(1, 0, 0, 250)), -11, 11},
    // Half an hour: whole hours cut toward zero.
    {"Asia/Kolkata", QDateTime(QDate(2026, 1, 15), QTime(20, 30, 0, 250)),
     QDateTime(QDate(2026, 7, 15), QTime(20, 30, 0, 250)), -5, 5},
    {"UTC", QDateTime(QDate(2026, 1, 15), QTime(15, 0, 0, 250)),
     QDateTime(QDate(2026, 7, 15), QTime(15, 0, 0, 250)), 0, 0},
};

// This is the UTC instant every Zone entry is the local form of. The test clock is set to it, so
// the zone's rules see a winter or a summer date.
QDateTime utcOn(int month) {
    return QDateTime(QDate(2026, month, 15), QTime(15, 0, 0, 250), Qt::UTC);
}

class TimeTest : public DataModulesTest {
protected:
    // Each test starts on the local clock with no server and in hundredths. Tests that need the
    // server or minutes change these fields themselves.
    void SetUp() override {
        DataModulesTest::SetUp();
        SettingsForm->UseServerTime = false;
        SettingsForm->TimeServerName.clear();
        SettingsForm->Hrs100ths = true;
    }
};

TEST_F(TimeTest, FormatHoursShowsHoursWithHundredthsOrMinutes) {
    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // An elapsed time as the punches give it: out minus in, with the error that
    // day counts of this size carry.
    const double workedEight = at(2026, 3, 9, 17, 0) - at(2026, 3, 9, 9, 0);
    struct Case {
        double days;
        bool hundredths;
        const char* expected;
    };
    // 0.03125 days is 45 minutes (0.03125 × 1440), so an hour part of zero is left empty in ":45".
    // 7.99999999 hours rounds up to 8:00 rather than showing 7:59. One millisecond short of 9:00
    // is 8:59:59.999, and the minutes are cut to 8:59. 0.0125 hours gives 0.01, and -1e-12 days
    // prints without a minus sign. Only the hundredths form groups thousands.
    const Case cases[] = {
        {8.5 * kHour, false, "8:30"},
        {8.5 * kHour, true, "8.50"},
        {0.03125, false, ":45"},
        {0.0, false, ":00"},
        {0.0, true, "0.00"},
        {30.25 * kHour, false, "30:15"},  // beyond a day, hours in full
        {1234.5 * kHour, true, "1,234.50"},
        {1234.5 * kHour, false, "1234:30"},
        {7.99999999 * kHour, false, "8:00"},
        {7.99999999 * kHour, true, "8.00"},
        {workedEight, false, "8:00"},
        {workedEight, true, "8.00"},
        {(8 * 3600 + 30 * 60 + 45) / 86400.0, false, "8:30"},  // seconds are dropped
        {30 / 86400.0, false, ":00"},
        // Hours and minutes agree on the hour: this is 9:00:00.000 to the millisecond.
        {(9 * 3600 - 0.0004) / 86400.0, false, "9:00"},
        {(9 * 3600 - 0.001) / 86400.0, false, "8:59"},
        {0.0125 * kHour, true, "0.01"},
        {-1.5 * kHour, false, "-1:30"},
        {-1.5 * kHour, true, "-1.50"},
        {-1e-12, true, "0.00"},
    };
    for (const Case& c : cases) {
        // The trace shows the case in hours (days × 24), which reads more easily than a fraction
        // of a day.
        SCOPED_TRACE(testing::Message() << c.days * 24 << " hours, hundredths " << c.hundredths);
        EXPECT_EQ(FormatHours(c.days, c.hundredths), QString::fromLatin1(c.expected));
    }
}

// Under German separators the hundredths form swaps grouping and decimal marks. The minutes form
// has no grouping in either locale, so it is the same string as in English.
TEST_F(TimeTest, FormatHoursUsesTheWorkstationsSeparators) {
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatHours(1234.5 * kHour, true), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatHours(1234.5 * kHour, false), QStringLiteral("1234:30"));
}

// FormatElapsed takes no format argument; it reads SettingsForm->Hrs100ths on each call. Changing
// the setting between two calls therefore changes the result.
TEST_F(TimeTest, FormatElapsedFollowsTheHundredthsSetting) {
    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    SettingsForm->Hrs100ths = true;
    EXPECT_EQ(FormatElapsed(8.5 * kHour), QStringLiteral("8.50"));
    SettingsForm->Hrs100ths = false;
    EXPECT_EQ(FormatElapsed(8.5 * kHour), QStringLiteral("8:30"));
}

TEST_F(TimeTest, TruncateToMinuteCutsToTheWholeMinute) {
    struct Case {
        double time;
        double expected;
    };
    const double day = at(2026, 12, 31, 0, 0);
    // The time is rounded to the millisecond before it is cut. 12:34:59.9996 becomes 12:35:00.000
    // and stays 12:35, while 23:59:59.999 is already a whole millisecond and is cut to 23:59. The
    // leap-day case checks that 0.4 ms past midnight is rounded away, not cut to the day before.
    const Case cases[] = {
        {at(2006, 5, 3, 8, 17, 45, 500), at(2006, 5, 3, 8, 17)},
        {day + (12 * 3600 + 34 * 60 + 59.9996) / 86400.0, at(2026, 12, 31, 12, 35)},
        {day + (23 * 3600 + 59 * 60 + 59.999) / 86400.0, at(2026, 12, 31, 23, 59)},
        // The millisecond rounds up to midnight: the next day, not a 24th hour.
        {day + (86400 - 0.0004) / 86400.0, at(2027, 1, 1, 0, 0)},
        {at(2026, 12, 31, 8, 17), at(2026, 12, 31, 8, 17)},
        {at(2036, 2, 29, 0, 0, 0, 0) + 0.0004 / 86400.0, at(2036, 2, 29, 0, 0)},
        {0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.time));
        const double cut = TruncateToMinute(c.time);
        EXPECT_EQ(cut, c.expected) << text(cut);
        // The result must already be in the canonical form that stored day counts use, so
        // comparing it with a stored value is exact.
        EXPECT_EQ(cut, engine::canonicalDays(cut)) << "stored as every writer stores it";
    }
}

// The cases fix the index-to-interval map: 1→5, 2→6, 3→10, 4→12, 5→15, 6→20, 7→30 and 8→60
// minutes. A time rounds up at half the interval less 30 seconds. For 15 minutes that is 7:00, so
// 8:07 goes to 8:15 and 8:06:59.999 to 8:00. For 60 minutes it is 29:30, so 8:29 goes down and
// 8:30 goes up.
TEST_F(TimeTest, RoundTimeRoundsToTheInterval) {
    struct Case {
        qint8 index;
        QTime time;
        QTime expected;  // an invalid time: midnight of the next day
    };
    const Case cases[] = {
        {5, QTime(8, 8), QTime(8, 15)},
        {5, QTime(8, 6), QTime(8, 0)},
        {5, QTime(8, 23), QTime(8, 30)},
        {5, QTime(8, 7), QTime(8, 15)},
        {5, QTime(8, 6, 59, 999), QTime(8, 0)},
        {5, QTime(8, 0), QTime(8, 0)},
        {8, QTime(8, 29), QTime(8, 0)},
        {8, QTime(8, 30), QTime(9, 0)},
        {8, QTime(23, 30), QTime()},
        {2, QTime(8, 3), QTime(8, 6)},
        {2, QTime(8, 2), QTime(8, 0)},
        {1, QTime(8, 2), QTime(8, 5)},
        {1, QTime(8, 1), QTime(8, 0)},
        {1, QTime(8, 1, 59, 999), QTime(8, 0)},
        {3, QTime(8, 5), QTime(8, 10)},
        {3, QTime(8, 4), QTime(8, 0)},
        {4, QTime(8, 6), QTime(8, 12)},
        {4, QTime(8, 5), QTime(8, 0)},
        {6, QTime(8, 10), QTime(8, 20)},
        {6, QTime(8, 9), QTime(8, 0)},
        {7, QTime(8, 15), QTime(8, 30)},
        {7, QTime(8, 14), QTime(8, 0)},
    };
    const QDate date(2026, 6, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "index " << int(c.index) << " at "
                     << c.time.toString(QStringLiteral("hh:mm:ss.zzz")).toStdString());
        // An invalid expected time stands for 24:00, built as 00:00 on the next day. Index 8 at
        // 23:30 therefore rounds to midnight of 16 June.
        const double expected = c.expected.isValid()
                                    ? engine::toDays(QDateTime(date, c.expected))
                                    : engine::toDays(QDateTime(date.addDays(1), QTime(0, 0)));
        const double rounded = RoundTime(engine::toDays(QDateTime(date, c.time)), c.index);
        EXPECT_EQ(rounded, expected) << text(rounded);
    }
}

TEST_F(TimeTest, RoundTimeWithoutAnIntervalLeavesTheTimeAlone) {
    const double time = 46'188.123'456'789'123;  // not even a whole millisecond
    // Indices outside 1 to 8 must return the input unchanged, bit for bit. Even a sub-millisecond
    // fraction is kept, so no rounding or canonical form is applied on this path.
    for (qint8 index : {qint8(0), qint8(9), qint8(-1), qint8(127), qint8(-128)}) {
        SCOPED_TRACE(int(index));
        EXPECT_EQ(RoundTime(time, index), time);
    }
}

TEST_F(TimeTest, RoundTimeOnTheThresholdRoundsUpOnEveryDate) {
    // 2 past a multiple of 5 and 7 past a multiple of 15: the half interval less
    // 30 seconds falls on the whole minute; the day count's rounding error must
    // not decide. Every day of 150 years, at several hours.
    int checked = 0;
    // 150 years hold 54,787 days. Each day is checked at 4 hours with 4 thresholds, giving 876,592
    // checks.
    for (QDate date(1950, 1, 1); date <= QDate(2099, 12, 31); date = date.addDays(1)) {
        for (int hour : {0, 7, 12, 23}) {
            const struct {
                qint8 index;
                int minute;
                int expectedMinute;
            } thresholds[] = {{1, 2, 5}, {1, 57, 60}, {5, 7, 15}, {5, 52, 60}};
            for (const auto& t : thresholds) {
                // As a clock-in stores a minute.
                const double time =
                    engine::canonicalDays(engine::toDays(date) + (hour * 60 + t.minute) / 1440.0);
                const double expected = engine::canonicalDays(
                    engine::toDays(date) + (hour * 60 + t.expectedMinute) / 1440.0);
                const double rounded = RoundTime(time, t.index);
                // The test stops at the first mismatch with one failure, rather than reporting up
                // to hundreds of thousands.
                if (rounded != expected) {
                    ADD_FAILURE() << text(time) << " with index " << int(t.index) << " gave "
                                  << text(rounded) << " (" << rounded << "), not " << text(expected)
                                  << " (" << expected << ")";
                    return;
                }
                ++checked;
            }
        }
    }
    // This guards against the loops quietly running fewer cases than the 876,592 expected.
    EXPECT_GT(checked, 800'000);
}

TEST_F(TimeTest, TheLocalClockAndItsZoneInJanuaryAndJuly) {
    for (const Zone& zone : kZones) {
        qctest::ScopedTimeZone tz(zone.id);
        for (int month : {1, 7}) {
            SCOPED_TRACE(testing::Message() << zone.id << " in month " << month);
            qctest::ManualClock clock(utcOn(month));
            // The expected value keeps the 250 ms. Both local-clock calls pass the clock's
            // milliseconds through, unlike the server path.
            const double expected = toDayCount(month == 1 ? zone.january : zone.july);
            EXPECT_EQ(GetTimeZoneHours(), zone.localHours);
            double time = 0;
            // 99 is a value no zone gives, so a call that left the hours unset would fail.
            qint32 hours = 99;
            GetClockTime(time, hours);
            EXPECT_EQ(time, expected) << text(time);
            EXPECT_EQ(hours, zone.localHours);
            GetLocalClockTime(time, hours);
            EXPECT_EQ(time, expected) << text(time);
            EXPECT_EQ(hours, zone.localHours);
        }
    }
}

TEST_F(TimeTest, TheServersClockInJanuaryAndJuly) {
    qctest::ChronyServer chrony;
    ASSERT_TRUE(chrony.error().isEmpty()) << chrony.error().toStdString();
    // With UseServerTime on and a server named, GetClockTime takes its time from the server and no
    // longer from the test clock.
    SettingsForm->UseServerTime = true;
    SettingsForm->TimeServerName = chrony.address();
    for (const Zone& zone : kZones) {
        qctest::ScopedTimeZone tz(zone.id);
        const QTimeZone qtZone(zone.id);
        ASSERT_TRUE(qtZone.isValid()) << zone.id;
        for (int month : {1, 7}) {
            SCOPED_TRACE(testing::Message() << zone.id << " in month " << month);
            // The test clock sets the season of the zone's rules; the server tells
            // the time, which is this computer's real clock.
            qctest::ManualClock clock(utcOn(month));
            double time = 0;
            qint32 hours = 99;
            GetClockTime(time, hours);
            // The server path reports the hours with the opposite sign to the local path: New York
            // gives -4 here and 4 there.
            EXPECT_EQ(hours, zone.serverHours);
            // The server answers with this computer's real time, so the comparison uses the real
            // UTC now moved into the zone, not the test clock.
            const double now = toDayCount(QDateTime::currentDateTimeUtc().toTimeZone(qtZone));
            EXPECT_LE(std::fabs(time - now) * 86400.0, 2.0)
                << text(time) << " against " << text(now);
            // The time is turned into whole milliseconds (time × 86,400,000, rounded). A remainder
            // of zero modulo 1000 means the server path gives whole seconds.
            EXPECT_EQ(std::llround(time * 86'400'000.0) % 1000, 0)
                << "whole seconds from the server";
        }
    }
}

TEST_F(TimeTest, TheServersAnswerFillsTheRecord) {
    qctest::ChronyServer chrony;
    ASSERT_TRUE(chrony.error().isEmpty()) << chrony.error().toStdString();
    TServerTimeRecord record;
    ASSERT_TRUE(GetServerTime(chrony.address(), record));
    EXPECT_EQ(record.Status, 0);
    // Each broken-down field is checked against ElapsedSeconds read as UTC, so the fields and the
    // seconds count must agree.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(record.ElapsedSeconds, Qt::UTC);
    EXPECT_EQ(record.Year, quint32(utc.date().year()));
    EXPECT_EQ(record.Month, quint32(utc.date().month()));
    EXPECT_EQ(record.Day, quint32(utc.date().day()));
    // Qt numbers weekdays from Monday 1 to Sunday 7, so the modulo makes Sunday 0.
    EXPECT_EQ(record.Weekday, quint32(utc.date().dayOfWeek() % 7));
    EXPECT_EQ(record.Hours, quint32(utc.time().hour()));
    EXPECT_EQ(record.Minutes, quint32(utc.time().minute()));
    EXPECT_EQ(record.Seconds, quint32(utc.time().second()));
    EXPECT_LT(record.Milliseconds, 1000u);
    // Hundredths come from milliseconds by integer division: 257 ms gives 25.
    EXPECT_EQ(record.Hundredths, record.Milliseconds / 10);
    EXPECT_EQ(record.TimeZone, 0xFFFF'FFFFu) << "SNTP does not tell the zone";
    EXPECT_GE(record.TickInterval, 1u);
    const qint64 served = qint64(record.ElapsedSeconds) * 1000 + record.Milliseconds;
    EXPECT_LE(std::abs(served - QDateTime::currentMSecsSinceEpoch()), 1000);
}

TEST_F(TimeTest, NoAnswerFallsBackToTheLocalClockQuicklyAndSilently) {
    // This UDP socket is bound and never read or answered, so a request sent to its port gets no
    // reply and the caller's wait must end on its own.
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port left at zero lets the kernel pick a free one, and getsockname reads back which port
    // it chose.
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString silentPort = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));

    qctest::ScopedTimeZone tz("America/New_York");
    // The failures cover a name under the reserved .invalid domain, a port that never answers,
    // loopback port 1, an empty name and a malformed one.
    const QString servers[] = {QStringLiteral("no-such-host.invalid"), silentPort,
                               QStringLiteral("127.0.0.1:1"), QString(),
                               QStringLiteral("bad:name:port:")};
    SettingsForm->UseServerTime = true;
    qctest::ManualClock clock(utcOn(7));
    for (const QString& server : servers) {
        SCOPED_TRACE(testing::Message() << '"' << server.toStdString() << '"');
        SettingsForm->TimeServerName = server;
        double time = 0;
        qint32 hours = 99;
        GetClockTime(time, hours);
        // Each failure must give exactly the local-clock result: New York's July wall time with
        // the 250 ms, and 4 hours.
        EXPECT_EQ(time, toDayCount(kZones[0].july)) << text(time);
        EXPECT_EQ(hours, 4);
        TServerTimeRecord record;
        // Status is preset to 0, so the 1 afterwards must have been written by GetServerTime.
        record.Status = 0;
        EXPECT_FALSE(GetServerTime(server, record));
        EXPECT_EQ(record.Status, 1);
    }
    ::close(silent);
    // m_responder collects any message shown to the user; an empty list means every failure above
    // passed without one.
    EXPECT_TRUE(m_responder.shown().empty()) << "no message";
}

}  // namespace
