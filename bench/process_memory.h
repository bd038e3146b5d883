#pragma once

// Memory of the benchmark process, for results that grow with their rows.

#include <QByteArray>
#include <QFile>

namespace bench {

// A figure of /proc/self/status in bytes ("VmHWM:" the peak, "VmRSS:" now).
inline qint64 statusBytes(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// The peak memory above what the process held when it was made. Memory that
// earlier work freed stays with the process and is used again first, so measure
// the biggest work first.
class PeakMemory {
public:
    PeakMemory() : m_start(statusBytes("VmRSS:")) {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly)) refs.write("5");  // restarts the peak from now
    }
    double megabytes() const { return double(statusBytes("VmHWM:") - m_start) / 1e6; }

private:
    qint64 m_start;
};

}  // namespace bench
