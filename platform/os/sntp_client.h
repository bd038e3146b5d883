#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace os {

// A simple network time protocol client (SNTP, RFC 4330) over UDP.
//
// Only a reply that passes every check is believed: it comes from the address
// and port that were asked, it is in server mode, it echoes the transmit
// timestamp of our request as its originate timestamp, its stratum is 1 to 15,
// its leap indicator is not the alarm, and its transmit timestamp is set.
// Anything else, a malformed packet included, is ignored as if nothing had
// arrived; the query waits for a good reply until its time is up.

inline constexpr quint16 kNtpPort = 123;

struct SntpAnswer {
    // The server's clock at the moment its reply arrived here: its transmit
    // timestamp plus half of the network round trip. Milliseconds since
    // 1970-01-01 00:00:00 UTC.
    qint64 utcMSecs = 0;
    int stratum = 0;
    int precision = 0;  // log2 of the server clock's precision, in seconds
    qint64 roundTripMSecs = 0;
};

// Asks a server "host" or "host:port" (an IPv6 address as "[address]:port"; the
// port is 123 when none is given) for the time. The whole query, the look-up
// of the name included, takes at most `timeout`. std::nullopt when there is no
// good answer in that time, the name is unknown or malformed, or the server
// refuses.
std::optional<SntpAnswer> querySntp(const QString& server, std::chrono::milliseconds timeout);

namespace sntp {

// The parts of the query, open for tests.

struct HostAndPort {
    QString host;
    quint16 port = kNtpPort;
};
std::optional<HostAndPort> splitServerName(const QString& server);

// A client request whose transmit timestamp is `transmit` (64-bit NTP format).
QByteArray makeRequest(quint64 transmit);

struct Reply {
    int leap = 0;
    int version = 0;
    int mode = 0;
    int stratum = 0;
    int precision = 0;
    quint64 originate = 0;
    quint64 receive = 0;
    quint64 transmit = 0;
};
// The reply when the packet is a good answer to the request with this transmit
// timestamp; std::nullopt for anything else.
std::optional<Reply> checkReply(const QByteArray& packet, quint64 requestTransmit);

// An NTP timestamp as milliseconds since 1970, with 2036's wrap of the seconds
// counter: seconds with the top bit clear count from 7 February 2036.
qint64 ntpToUnixMSecs(quint64 timestamp);
quint64 unixMSecsToNtp(qint64 msecs);

}  // namespace sntp

}  // namespace os
