/*
 * Asks a time server for the time over UDP. querySntp splits the server text into host and port,
 * resolve turns the host into addresses, and ask sends one request to each address in turn until
 * one returns a reply that passes the checks, or the time is up. One deadline, fixed at the start,
 * bounds the look-up and every address together. The request's transmit timestamp doubles as a
 * nonce, and checkReply requires it back as the originate timestamp. Look-ups that outlive their
 * caller are counted in g_pendingLookups, which every query in the process shares.
 */
#include "platform/os/sntp_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace os {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr qint64 kNtpToUnixSeconds = 2'208'988'800;  // 1900-01-01 to 1970-01-01
constexpr int kPacketSize = 48;
constexpr quint8 kModeClient = 3;
constexpr quint8 kModeServer = 4;
constexpr quint8 kVersion = 4;
constexpr int kLeapAlarm = 3;

// Name look-ups that may still be running on threads of their own after their
// callers gave up; a dead name server must not pile them up without end.
constexpr int kMaxPendingLookups = 4;
// Raised before a look-up thread starts and lowered by that thread when getaddrinfo returns, or by
// the caller when the thread cannot be started; a caller that finds the limit already reached gets
// no addresses.
std::atomic<int> g_pendingLookups{0};

// A socket address copied out of getaddrinfo's list, so that it outlives freeaddrinfo; length is
// the valid part of storage.
struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Owns a descriptor and closes it when it goes out of scope, so every early return in ask releases
// the socket; a negative descriptor is left alone.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Reads eight bytes in network order, first byte most significant, the way NTP stores its
// timestamps; writeBigEndian64 is its inverse.
quint64 readBigEndian64(const char* p) {
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | quint8(p[i]);
    return value;
}

void writeBigEndian64(char* p, quint64 value) {
    for (int i = 7; i >= 0; --i) {
        p[i] = char(value & 0xFF);
        value >>= 8;
    }
}

// Copies only IPv4 and IPv6 entries whose address fits a sockaddr_storage and skips the rest, so
// the result may be empty even when getaddrinfo succeeded.
std::vector<Address> collect(const addrinfo* list) {
    std::vector<Address> addresses;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        if ((ai->ai_family != AF_INET && ai->ai_family != AF_INET6) ||
            ai->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address a;
        std::memcpy(&a.storage, ai->ai_addr, ai->ai_addrlen);
        a.length = socklen_t(ai->ai_addrlen);
        addresses.push_back(a);
    }
    return addresses;
}

// Shared by resolve and its look-up thread through a shared_ptr, so the thread can still store its
// result after resolve has given up and returned; finished is set under the mutex before done is
// signalled.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<Address> addresses;
};

// The addresses of a host, or none when it cannot be found before the deadline.
std::vector<Address> resolve(const QString& host, quint16 port, SteadyClock::time_point deadline) {
    const std::string service = std::to_string(port);

    // A numeric address needs no name server.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    // With AI_NUMERICHOST this fails at once for anything but an address literal, and the name
    // path below is taken instead.
    if (::getaddrinfo(host.toUtf8().constData(), service.c_str(), &hints, &list) == 0) {
        std::vector<Address> addresses = collect(list);
        ::freeaddrinfo(list);
        return addresses;
    }

    // Names are converted to their ASCII form for the resolver; a name that cannot be converted,
    // or that is longer than 253 bytes, is not looked up at all.
    const QByteArray ace = QUrl::toAce(host);
    if (ace.isEmpty() || ace.size() > 253) return {};

    // The C library's look-up cannot be given a time limit: it runs on a thread of
    // its own, which finishes on its own time when the caller has given up.
    if (g_pendingLookups.fetch_add(1) >= kMaxPendingLookups) {
        g_pendingLookups.fetch_sub(1);
        return {};
    }
    auto lookup = std::make_shared<Lookup>();
    try {
        // The thread captures its own copies of the name and service, since it may still be
        // running after this function's locals are gone.
        std::thread([lookup, name = std::string(ace.constData()), service] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_DGRAM;
            hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
            addrinfo* list = nullptr;
            std::vector<Address> addresses;
            if (::getaddrinfo(name.c_str(), service.c_str(), &hints, &list) == 0) {
                addresses = collect(list);
                ::freeaddrinfo(list);
            }
            {
                std::lock_guard lock(lookup->mutex);
                lookup->addresses = std::move(addresses);
                lookup->finished = true;
            }
            lookup->done.notify_all();
            g_pendingLookups.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        g_pendingLookups.fetch_sub(1);
        return {};
    }
    std::unique_lock lock(lookup->mutex);
    // wait_until returns false only when the deadline passes with finished still false; the
    // thread's addresses are then left to it and never read.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) return {};
    return lookup->addresses;
}

// Compares only family, port and address; the IPv6 flow and scope fields are not compared.
bool sameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

// Answered ends the query with a result, TimeUp ends it without one because the shared deadline is
// gone, and NextAddress lets querySntp try the following address.
enum class Outcome { Answered, NextAddress, TimeUp };

// One request to one address, waiting for a good reply until the deadline.
Outcome ask(const Address& server, SteadyClock::time_point deadline, SntpAnswer& answer) {
    // Non-blocking, so a recvfrom after a spurious poll wakeup returns EAGAIN instead of blocking
    // past the deadline.
    Socket socket(::socket(server.storage.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0) return Outcome::NextAddress;
    // Connected, the kernel delivers only datagrams from the server's address and
    // port, and reports a refusal (nothing listening there) at once.
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&server.storage), server.length) !=
        0)
        return Outcome::NextAddress;

    // The transmit timestamp is what the server must echo: its fraction is random,
    // so that a forged reply cannot guess it.
    const qint64 nowMSecs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // Keeps the current NTP seconds in the upper 32 bits and replaces the fraction with 32 random
    // bits.
    const quint64 nonce = (sntp::unixMSecsToNtp(nowMSecs) & 0xFFFF'FFFF'0000'0000ULL) |
                          QRandomGenerator::system()->generate();
    const QByteArray request = sntp::makeRequest(nonce);
    const SteadyClock::time_point sent = SteadyClock::now();
    if (::send(socket.fd(), request.constData(), size_t(request.size()), MSG_NOSIGNAL) !=
        request.size())
        return Outcome::NextAddress;

    char buffer[1024];
    for (;;) {
        // Rounded up, so that less than a millisecond left still polls for 1 ms rather than
        // reporting time up early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) return Outcome::TimeUp;
        pollfd p{socket.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Outcome::NextAddress;
        }
        if (ready == 0) return Outcome::TimeUp;

        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(socket.fd(), buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        const SteadyClock::time_point arrived = SteadyClock::now();
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Outcome::NextAddress;  // refused, unreachable
        }
        // Datagrams from other senders and replies that fail the checks do not end the wait: the
        // loop polls again with what is left of the deadline.
        if (!sameEndpoint(from, server.storage)) continue;
        const auto reply = sntp::checkReply(QByteArray::fromRawData(buffer, int(got)), nonce);
        if (!reply) continue;

        const qint64 roundTripMicros =
            std::chrono::duration_cast<std::chrono::microseconds>(arrived - sent).count();
        // Time the server spent between receiving and answering, when it says so
        // sensibly; the rest of the round trip is the network's, half of it after
        // the server's transmit timestamp.
        qint64 serverMicros = 0;
        if (reply->receive != 0 && reply->transmit >= reply->receive) {
            const quint64 held = reply->transmit - reply->receive;  // 32.32 fixed-point seconds
            // A held time of 60 seconds or more is counted as the whole round trip, which leaves
            // no network time; below that, held is under 60 times 2^32, so multiplying it by a
            // million stays within 64 bits before the shift to microseconds.
            serverMicros = (held >> 32) >= 60 ? roundTripMicros : qint64((held * 1'000'000) >> 32);
        }
        const qint64 networkMicros =
            qMax<qint64>(0, roundTripMicros - qMin(serverMicros, roundTripMicros));
        // Example: a 40 ms round trip of which the server held 2 ms leaves 38 ms of network, so 19
        // ms is added to the transmit time; the +500 rounds microseconds to the nearest
        // millisecond.
        answer.utcMSecs = sntp::ntpToUnixMSecs(reply->transmit) + (networkMicros / 2 + 500) / 1000;
        answer.stratum = reply->stratum;
        answer.precision = reply->precision;
        answer.roundTripMSecs = (roundTripMicros + 500) / 1000;
        return Outcome::Answered;
    }
}

}  // namespace

namespace sntp {

// Takes three forms: '[host]' with an optional ':port', text with exactly one colon split there,
// and anything else taken whole as the host, so 'a::1' is an IPv6 host on port 123. '[::1]:8123'
// gives host '::1' and port 8123, while 'host:' and 'host:0' are rejected.
std::optional<HostAndPort> splitServerName(const QString& server) {
    const QString text = server.trimmed();
    if (text.isEmpty()) return std::nullopt;
    HostAndPort result;
    QString portText;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0) return std::nullopt;
        result.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':')) return std::nullopt;
            portText = rest.mid(1);
            if (portText.isEmpty()) return std::nullopt;
        }
    } else if (text.count(':') == 1) {
        const qsizetype colon = text.indexOf(':');
        result.host = text.left(colon);
        portText = text.mid(colon + 1);
        if (portText.isEmpty()) return std::nullopt;
    } else {
        result.host = text;  // a name, or an IPv6 address without a port
    }
    if (result.host.isEmpty()) return std::nullopt;
    for (QChar c : result.host)
        if (c.isSpace() || c.category() == QChar::Other_Control) return std::nullopt;
    if (!portText.isEmpty()) {
        // Digits only, so signs or spaces that toUInt might accept are refused before it runs.
        for (QChar c : portText)
            if (c < '0' || c > '9') return std::nullopt;
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!ok || port < 1 || port > 65535) return std::nullopt;
        result.port = quint16(port);
    }
    return result;
}

QByteArray makeRequest(quint64 transmit) {
    QByteArray packet(kPacketSize, '\0');
    // Leap indicator 0, version 4 and client mode 3 pack into 0x23; every other field stays zero,
    // and the transmit timestamp fills bytes 40 to 47.
    packet[0] = char((0 << 6) | (kVersion << 3) | kModeClient);
    writeBigEndian64(packet.data() + 40, transmit);
    return packet;
}

// Fields sit at fixed offsets: flags in byte 0, stratum in byte 1, precision as signed byte 3,
// then the originate, receive and transmit timestamps at bytes 24, 32 and 40. A packet longer than
// 48 bytes is accepted and the rest of it ignored.
std::optional<Reply> checkReply(const QByteArray& packet, quint64 requestTransmit) {
    if (packet.size() < kPacketSize) return std::nullopt;
    const char* p = packet.constData();
    Reply reply;
    reply.leap = quint8(p[0]) >> 6;
    reply.version = (quint8(p[0]) >> 3) & 7;
    reply.mode = quint8(p[0]) & 7;
    reply.stratum = quint8(p[1]);
    reply.precision = qint8(p[3]);
    reply.originate = readBigEndian64(p + 24);
    reply.receive = readBigEndian64(p + 32);
    reply.transmit = readBigEndian64(p + 40);
    if (reply.leap == kLeapAlarm) return std::nullopt;  // server not synchronised
    if (reply.version < 1 || reply.version > 4) return std::nullopt;
    if (reply.mode != kModeServer) return std::nullopt;
    if (reply.stratum < 1 || reply.stratum > 15)
        return std::nullopt;                                      // kiss-o'-death or unsynchronised
    if (reply.originate != requestTransmit) return std::nullopt;  // not an answer to our request
    if (reply.transmit == 0) return std::nullopt;
    return reply;
}

// The fraction is scaled to milliseconds and rounded by adding half of 2^32 before the shift, so a
// fraction of 0x8000'0000 gives 500 ms. Seconds with the top bit clear are read as the era after
// the counter wraps and gain 2^32 seconds.
qint64 ntpToUnixMSecs(quint64 timestamp) {
    const quint64 seconds = timestamp >> 32;
    const quint64 fraction = timestamp & 0xFFFF'FFFFULL;
    qint64 unixSeconds = qint64(seconds) - kNtpToUnixSeconds;
    if ((seconds & 0x8000'0000ULL) == 0) unixSeconds += qint64(1) << 32;  // the era from 2036 on
    return unixSeconds * 1000 + qint64((fraction * 1000 + 0x8000'0000ULL) >> 32);
}

// Splits the value into seconds and milliseconds rounding down, so -1 ms becomes -1 s plus 999 ms.
// The seconds are cut to 32 bits, which wraps them into the next era, and 500 ms gives the
// fraction 0x8000'0000, which ntpToUnixMSecs turns back into 500.
quint64 unixMSecsToNtp(qint64 msecs) {
    qint64 seconds = msecs / 1000;
    qint64 millis = msecs % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const quint64 ntpSeconds = quint64(seconds + kNtpToUnixSeconds) & 0xFFFF'FFFFULL;
    const quint64 fraction = (quint64(millis) << 32) / 1000;
    return (ntpSeconds << 32) | fraction;
}

}  // namespace sntp

// The deadline is fixed once here and passed to the look-up and to each ask, so time spent on one
// address is gone for the next. No addresses, from an unknown name or from a look-up that ran out
// of time, gives std::nullopt.
std::optional<SntpAnswer> querySntp(const QString& server, std::chrono::milliseconds timeout) {
    const SteadyClock::time_point deadline = SteadyClock::now() + timeout;
    const auto target = sntp::splitServerName(server);
    if (!target) return std::nullopt;
    const std::vector<Address> addresses = resolve(target->host, target->port, deadline);
    for (const Address& address : addresses) {
        SntpAnswer answer;
        switch (ask(address, deadline, answer)) {
            case Outcome::Answered:
                return answer;
            case Outcome::TimeUp:
                return std::nullopt;
            case Outcome::NextAddress:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace os
