#pragma once

#include <time.h>

#include <QByteArray>
#include <QDateTime>
#include <optional>

#include "platform/os/clock.h"

namespace qctest {

// A clock that stands still until the test moves it. Installed for as long as
// it lives; the clock installed before comes back afterwards.
class ManualClock : public os::Clock {
public:
    explicit ManualClock(const QDateTime& utc)
        : m_utc(utc.toMSecsSinceEpoch()), m_previous(os::setClock(this)) {}
    ~ManualClock() override { os::setClock(m_previous); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 utcMSecs() const override { return m_utc; }
    qint64 elapsedMSecs() const override { return m_elapsed; }

    void advanceMSecs(qint64 ms) {
        m_utc += ms;
        m_elapsed += ms;
    }
    void setUtc(const QDateTime& utc) { m_utc = utc.toMSecsSinceEpoch(); }

private:
    qint64 m_utc;
    qint64 m_elapsed = 1'000'000;
    os::Clock* m_previous;
};

// The process's time zone set through TZ for one test, and put back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (qEnvironmentVariableIsSet("TZ")) m_old = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old) {
            qputenv("TZ", *m_old);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<QByteArray> m_old;
};

}  // namespace qctest
