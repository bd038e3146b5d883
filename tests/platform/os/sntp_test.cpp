// The time server client: its checks against a scripted server that answers
// from a thread of its own, its time limits, and real answers from chronyd. All
// traffic stays on 127.0.0.1; every wait is bounded by a query's own timeout.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/os/sntp_client.h"
#include "support/chrony_server.h"

namespace {

using namespace std::chrono_literals;
using os::querySntp;
namespace sntp = os::sntp;

// The time the scripted server's good reply carries.
const qint64 kServerTime =
    QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9, 250), Qt::UTC).toMSecsSinceEpoch();

// Combines the eight bytes from offset onward, most significant first, into one 64-bit value; the
// packet must hold at least offset + 8 bytes. The tests read the client's timestamp from offset 40
// of a request.
quint64 readStamp(const QByteArray& packet, int offset) {
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | quint8(packet[offset + i]);
    return value;
}

// Stores value at offset in the byte order readStamp expects. It fills byte offset + 7 first and
// shifts right after each byte, so the top byte lands at offset.
void writeStamp(QByteArray& packet, int offset, quint64 value) {
    for (int i = 7; i >= 0; --i) {
        packet[offset + i] = char(value & 0xFF);
        value >>= 8;
    }
}

// A well-formed server reply to a request.
QByteArray goodReply(const QByteArray& request) {
    // Every byte not set below stays zero, so fields such as root delay and dispersion are zero in
    // every scripted reply.
    QByteArray reply(48, '\0');
    reply[0] = char((0 << 6) | (4 << 3) | 4);  // no warning, version 4, server
    reply[1] = 2;                              // stratum
    reply[2] = 6;
    reply[3] = char(-20);                          // precision: about a microsecond
    reply.replace(12, 4, QByteArray("GPS\0", 4));  // reference id
    // The same stamp goes into the three server stamps at 16, 32 and 40, so the reply claims
    // kServerTime whatever the receive/transmit arithmetic. The tests then bound the client's
    // answer between kServerTime and kServerTime plus its round trip.
    const quint64 transmit = sntp::unixMSecsToNtp(kServerTime);
    writeStamp(reply, 16, transmit);
    // Copying the request's stamp at 40 to offset 24 is what lets the client match the reply to
    // its request. The fault that flips byte 31 alters only the last byte of this copy.
    writeStamp(reply, 24, readStamp(request, 40));  // our transmit timestamp, echoed
    writeStamp(reply, 32, transmit);
    writeStamp(reply, 40, transmit);
    return reply;
}

// Port 0 lets the kernel choose a free port. A failed bind closes the socket and gives -1, and a
// failed socket() also comes back as -1.
int udpSocket(quint16 port = 0) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the kernel chose. The getsockname result is not checked, so on failure the
// zeroed address yields port 0.
quint16 portOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A time server on 127.0.0.1 that takes one request and sends back the scripted
// datagrams, in order, from its own port or from another one.
class ScriptedServer {
public:
    // make receives the request actually sent, so a datagram can echo its timestamp. fromOtherPort
    // sends it from m_other, whose port differs from the one the client asked.
    struct Datagram {
        std::function<QByteArray(const QByteArray& request)> make;
        bool fromOtherPort = false;
    };

    // Both sockets are bound before the thread starts, so address() is usable as soon as
    // construction returns while serve waits concurrently.
    explicit ScriptedServer(std::vector<Datagram> script)
        : m_socket(udpSocket()), m_other(udpSocket()), m_script(std::move(script)) {
        // Without this receive timeout, serve would block forever and the destructor's join would
        // hang a test whose client never sends.
        timeval wait{5, 0};  // only reached when the client never asks
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        m_thread = std::thread([this] { serve(); });
    }
    // Joining before closing keeps serve from using a descriptor that is already closed.
    ~ScriptedServer() {
        m_thread.join();
        ::close(m_socket);
        ::close(m_other);
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(portOf(m_socket)); }
    bool asked() const { return m_asked; }

private:
    // Serves exactly one request. A timeout (got is -1) or a datagram shorter than 48 bytes ends
    // the thread with no reply and leaves m_asked false.
    void serve() {
        char buffer[512];
        sockaddr_in client{};
        socklen_t length = sizeof client;
        const ssize_t got = ::recvfrom(m_socket, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&client), &length);
        if (got < 48) return;
        m_asked = true;
        const QByteArray request(buffer, int(got));
        // Datagrams go out in script order to the client's own address, so a bad reply can be made
        // to arrive before a good one.
        for (const Datagram& d : m_script) {
            const QByteArray packet = d.make(request);
            ::sendto(d.fromOtherPort ? m_other : m_socket, packet.constData(),
                     size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&client), length);
        }
    }

    int m_socket;
    int m_other;
    std::vector<Datagram> m_script;
    // Atomic because serve sets it on its own thread while the test reads it through asked().
    std::atomic<bool> m_asked{false};
    std::thread m_thread;
};

// One change that spoils a good reply.
struct Fault {
    const char* name;
    std::function<QByteArray(const QByteArray& request)> make;
    bool fromOtherPort = false;
};

QByteArray changed(const QByteArray& request, const std::function<void(QByteArray&)>& change) {
    QByteArray reply = goodReply(request);
    change(reply);
    return reply;
}

// Each entry is a good reply with one change, or a datagram with no valid form at all. header
// packs byte 0 as leap << 6 | version << 3 | mode; for example header(3, 4, 4) gives 192 + 32 + 4
// = 228.
std::vector<Fault> faults() {
    auto header = [](int leap, int version, int mode) {
        return [=](QByteArray& r) { r[0] = char((leap << 6) | (version << 3) | mode); };
    };
    auto with = [](std::function<void(QByteArray&)> change) {
        return [change](const QByteArray& request) { return changed(request, change); };
    };
    return {
        {"alarm leap indicator (server not synchronised)", with(header(3, 4, 4))},
        {"client mode", with(header(0, 4, 3))},
        {"symmetric active mode", with(header(0, 4, 1))},
        {"broadcast mode", with(header(0, 4, 5))},
        {"version 0", with(header(0, 0, 4))},
        {"stratum 0 (kiss-o'-death)", with([](QByteArray& r) { r[1] = 0; })},
        {"stratum 16 (unsynchronised)", with([](QByteArray& r) { r[1] = char(16); })},
        {"stratum 200", with([](QByteArray& r) { r[1] = char(200); })},
        {"originate timestamp not ours", with([](QByteArray& r) { r[31] = char(r[31] ^ 1); })},
        {"originate timestamp zero", with([](QByteArray& r) { writeStamp(r, 24, 0); })},
        {"transmit timestamp zero", with([](QByteArray& r) { writeStamp(r, 40, 0); })},
        {"47 bytes", with([](QByteArray& r) { r.chop(1); })},
        {"one byte", [](const QByteArray&) { return QByteArray(1, '\x24'); }},
        {"empty datagram", [](const QByteArray&) { return QByteArray(); }},
        {"noise",
         [](const QByteArray&) {
             // 700 random bytes are longer than a reply, so the length check alone cannot reject
             // them.
             QByteArray noise(700, '\0');
             for (auto& c : noise) c = char(QRandomGenerator::global()->bounded(256));
             return noise;
         }},
        {"a good reply from another port", goodReply, true},
    };
}

// Every fault is scripted alone, so the client must give up after 300 ms. asked() confirms the
// request did reach the server, so the empty answer comes from rejecting the reply and not from
// missing contact.
TEST(SntpClient, AReplyThatFailsACheckIsNoAnswer) {
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        ScriptedServer server({{fault.make, fault.fromOtherPort}});
        EXPECT_EQ(querySntp(server.address(), 300ms), std::nullopt);
        EXPECT_TRUE(server.asked());
    }
}

// The faulty datagram comes first and a good one follows, so the client must keep listening after
// rejecting one datagram and not give up. The stratum and precision checks show the answer came
// from the good reply.
TEST(SntpClient, ABadReplyIsSkippedAndTheGoodOneAfterItCounts) {
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        ScriptedServer server({{fault.make, fault.fromOtherPort}, {goodReply}});
        const auto answer = querySntp(server.address(), 2000ms);
        ASSERT_TRUE(answer.has_value());
        EXPECT_GE(answer->utcMSecs, kServerTime);
        EXPECT_LE(answer->utcMSecs, kServerTime + answer->roundTripMSecs + 1);
        EXPECT_EQ(answer->stratum, 2);
        EXPECT_EQ(answer->precision, -20);
    }
}

// These variants sit next to the faults: leap indicator 1 passes but 3 does not, and stratum 1 and
// 15 pass while 0, 16 and 200 fail. A missing receive stamp or trailing bytes must not cost the
// answer.
TEST(SntpClient, RepliesWithinTheRulesAreBelieved) {
    auto with = [](std::function<void(QByteArray&)> change) {
        return [change](const QByteArray& request) { return changed(request, change); };
    };
    const Fault accepted[] = {
        {"a leap second ahead", with([](QByteArray& r) { r[0] = char((1 << 6) | (4 << 3) | 4); })},
        {"version 3", with([](QByteArray& r) { r[0] = char((0 << 6) | (3 << 3) | 4); })},
        {"stratum 1", with([](QByteArray& r) { r[1] = 1; })},
        {"stratum 15", with([](QByteArray& r) { r[1] = 15; })},
        {"a key id and digest after the header", with([](QByteArray& r) { r.append(20, '\x5a'); })},
        {"no receive timestamp", with([](QByteArray& r) { writeStamp(r, 32, 0); })},
    };
    for (const Fault& reply : accepted) {
        SCOPED_TRACE(reply.name);
        ScriptedServer server({{reply.make}});
        const auto answer = querySntp(server.address(), 2000ms);
        ASSERT_TRUE(answer.has_value());
        EXPECT_GE(answer->utcMSecs, kServerTime);
        EXPECT_LE(answer->utcMSecs, kServerTime + answer->roundTripMSecs + 1);
    }
}

// Two separate queries are captured. Byte 0 must be 35, that is leap 0, version 4, mode 3. The
// stamp at offset 40 must be non-zero and must differ between the two queries.
TEST(SntpClient, TheRequestIsAVersion4ClientPacketWithAnUnguessableTimestamp) {
    QByteArray seen[2];
    for (auto& request : seen) {
        ScriptedServer server({{[&request](const QByteArray& r) {
            request = r;
            return goodReply(r);
        }}});
        ASSERT_TRUE(querySntp(server.address(), 2000ms).has_value());
    }
    for (const QByteArray& request : seen) {
        ASSERT_EQ(request.size(), 48);
        EXPECT_EQ(quint8(request[0]), (4 << 3) | 3);
        EXPECT_NE(readStamp(request, 40), 0u);
    }
    EXPECT_NE(readStamp(seen[0], 40), readStamp(seen[1], 40));
}

// A query that cannot be answered gives up with no answer, and one sent to a silent
// port waits its whole timeout first (a lower bound, which no load can break). How
// fast the others give up is not asserted: that is a measure of speed.
TEST(SntpClient, NoServerMeansNoAnswerWithinTheTimeout) {
    struct Case {
        const char* name;
        std::function<QString(int& keep)> server;  // keep: a socket to close afterwards
        std::chrono::milliseconds timeout;
        qint64 atLeastMs;  // how long the query must have waited
    };
    const Case cases[] = {
        {"a port where nothing listens is refused at once",
         [](int&) {
             // The port is bound and closed at once, so nothing listens there during the query.
             // Its lower bound of 0 leaves the speed of failure unasserted.
             const int fd = udpSocket();
             const quint16 port = portOf(fd);
             ::close(fd);
             return QStringLiteral("127.0.0.1:%1").arg(port);
         },
         400ms, 0},
        {"a port that never answers takes the whole timeout",
         [](int& keep) {
             // The socket stays bound, so datagrams to this port are taken but never answered. The
             // 390 ms bound leaves 10 ms of slack below the 400 ms timeout.
             keep = udpSocket();
             return QStringLiteral("127.0.0.1:%1").arg(portOf(keep));
         },
         400ms, 390},
        {"an unknown name", [](int&) { return QStringLiteral("no-such-host.invalid"); }, 400ms, 0},
        {"an empty name", [](int&) { return QString(); }, 400ms, 0},
        {"a malformed port", [](int&) { return QStringLiteral("127.0.0.1:12x"); }, 400ms, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int keep = -1;
        const QString server = c.server(keep);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(querySntp(server, c.timeout), std::nullopt);
        EXPECT_GE(clock.elapsed(), c.atLeastMs);
        // Closed only after the query, so the silent port stays bound for the query's whole
        // length.
        if (keep >= 0) ::close(keep);
    }
}

// Taken together, these cases require a default port of 123 and the trimming of outer spaces. A
// bracketed IPv6 host may carry a port, while a bare one is taken whole. A port must be plain
// digits within 1 to 65535.
TEST(SntpClient, ServerNamesAndPorts) {
    struct Case {
        const char* text;
        std::optional<std::pair<const char*, quint16>> expected;
    };
    const Case cases[] = {
        {"timehost", {{"timehost", 123}}},
        {"timehost:4123", {{"timehost", 4123}}},
        {"  10.0.0.5:123 ", {{"10.0.0.5", 123}}},
        {"[::1]:5000", {{"::1", 5000}}},
        {"[fe80::1]", {{"fe80::1", 123}}},
        {"fe80::1", {{"fe80::1", 123}}},
        {"timehost:65535", {{"timehost", 65535}}},
        {"", std::nullopt},
        {"timehost:", std::nullopt},
        {"timehost:0", std::nullopt},
        {"timehost:65536", std::nullopt},
        {"timehost:+12", std::nullopt},
        {":123", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]5000", std::nullopt},
        {"time host", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = sntp::splitServerName(QString::fromLatin1(c.text));
        ASSERT_EQ(split.has_value(), c.expected.has_value());
        if (!split) continue;
        EXPECT_EQ(split->host, QString::fromLatin1(c.expected->first));
        EXPECT_EQ(split->port, c.expected->second);
    }
}

TEST(SntpClient, TimestampsAcrossTheEraOf2036) {
    struct Case {
        QDateTime utc;
        quint64 ntp;
    };
    // The first case fixes the Unix epoch at NTP second 2'208'988'800. For 2040-01-01, which is
    // 2'208'988'800 Unix seconds, the sum 4'417'977'600 exceeds 2^32. It therefore wraps to
    // 123'010'304, and the conversion must read that back as 2040 and not 1904.
    const Case cases[] = {
        {QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), quint64(2'208'988'800) << 32},
        {QDateTime(QDate(2026, 12, 14), QTime(15, 30, 0, 500), Qt::UTC),
         (quint64(4'006'251'000) << 32) | 0x8000'0000u},
        // The seconds counter wraps on 7 February 2036 at 06:28:16.
        {QDateTime(QDate(2036, 2, 7), QTime(6, 28, 15), Qt::UTC), quint64(0xFFFF'FFFF) << 32},
        {QDateTime(QDate(2036, 2, 7), QTime(6, 28, 16), Qt::UTC), 0},
        {QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC),
         quint64(2'208'988'800 + 2'208'988'800 - 4'294'967'296) << 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(sntp::ntpToUnixMSecs(c.ntp), c.utc.toMSecsSinceEpoch());
        EXPECT_EQ(sntp::ntpToUnixMSecs(sntp::unixMSecsToNtp(c.utc.toMSecsSinceEpoch())),
                  c.utc.toMSecsSinceEpoch());
    }
}

// A fresh ChronyServer is set up for each test, and each test first asserts that its error() is
// empty before querying it.
class SntpWithChrony : public ::testing::Test {
protected:
    qctest::ChronyServer m_chrony;
};

TEST_F(SntpWithChrony, ARealServerGivesItsClock) {
    ASSERT_TRUE(m_chrony.error().isEmpty()) << m_chrony.error().toStdString();
    // Twenty queries in a row check that repeated answers stay within bounds and not just one
    // lucky reply.
    for (int i = 0; i < 20; ++i) {
        // chronyd serves this computer's own clock: the answer lies between the
        // moments the query began and ended, give or take the half round trip
        // added for the way back, however long the query took.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto answer = querySntp(m_chrony.address(), 20000ms);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        ASSERT_TRUE(answer.has_value()) << "query " << i;
        // The stratum must come from this ChronyServer's replies, so a match shows the answer is
        // chronyd's and not some other server's.
        EXPECT_EQ(answer->stratum, 8);
        EXPECT_GE(answer->utcMSecs, before - 1);
        // For example, with before at 1000 and after at 1040, the answer may be at most 1040 + 20
        // + 1 = 1061.
        EXPECT_LE(answer->utcMSecs, after + (after - before) / 2 + 1);
        EXPECT_LE(answer->roundTripMSecs, after - before + 1);
    }
}

TEST_F(SntpWithChrony, ANameIsLookedUpAndEachAddressTried) {
    ASSERT_TRUE(m_chrony.error().isEmpty()) << m_chrony.error().toStdString();
    // localhost may come first as ::1, where nothing listens; 127.0.0.1 answers.
    const auto answer = querySntp(QStringLiteral("localhost:%1").arg(m_chrony.port()), 1000ms);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->stratum, 8);
}

}  // namespace
