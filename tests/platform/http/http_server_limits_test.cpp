// The server under clients that trickle, crowd or send what nobody asked for.
#include "platform/http/http_peer.h"
#include "platform/http/http_server.h"
#include "tests/support/http_clients.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using test::RawConnection;
using test::rawRequest;

namespace {

// Takes the body up to a cap, then refuses.
class CappedSink final : public HttpBodySink {
public:
    explicit CappedSink(qint64 cap) : m_cap(cap) { }
    bool write(const char *, size_t size) override
    {
        taken += qint64(size);
        return taken <= m_cap;
    }
    std::atomic<qint64> taken = 0;

private:
    qint64 m_cap;
};

QHostAddress loopback(int host)
{
    return QHostAddress((127u << 24) | unsigned(host));
}

class HttpServerLimitsTest : public ::testing::Test {
protected:
    void serve(HttpServerLimits limits = {})
    {
        server = std::make_unique<HttpServer>(0, limits);
        server->route("GET", QStringLiteral("/echo"), [](const std::shared_ptr<HttpExchange> &exchange) {
            exchange->respond({200, {}, "ok"});
        });
        server->route("POST", QStringLiteral("/refuse"), [this](const std::shared_ptr<HttpExchange> &exchange) {
            ++handled;
            exchange->respond(HttpResponse::empty(401));
        });
        server->route("POST", QStringLiteral("/collect"), [](const std::shared_ptr<HttpExchange> &exchange) {
            exchange->collectBody(64 * 1024, [exchange](std::optional<QByteArray> body, HttpBodyEnd) {
                exchange->respond(body ? HttpResponse::empty(200) : HttpResponse::empty(413));
            });
        });
        server->route("POST", QStringLiteral("/stream"), [this](const std::shared_ptr<HttpExchange> &exchange) {
            exchange->streamBody(
                std::make_shared<CappedSink>(1024 * 1024), {}, [this, exchange](HttpBodyEnd end, qint64) {
                    ended.append(end);
                    exchange->respond(HttpResponse::empty(end == HttpBodyEnd::refused ? 507 : 200));
                });
        });
        const Result<void> started = server->start();
        ASSERT_TRUE(started) << started.error().message.toStdString();
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path);
    }
    // A normal request is answered at once.
    void expectServed(const QHostAddress &from = QHostAddress::LocalHost)
    {
        const test::RawResponse answer = rawRequest(from, server->port(), "GET", "/echo");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "ok");
    }

    std::unique_ptr<HttpServer> server;
    int handled = 0;
    QList<HttpBodyEnd> ended;
};

} // namespace

// Header lines that each come well within the idle time-out still have to
// make a whole head within its deadline.
TEST_F(HttpServerLimitsTest, ATricklingHeadIsDroppedAtItsDeadline)
{
    HttpServerLimits limits;
    limits.headDeadlineMilliseconds = 1000;
    serve(limits);
    RawConnection slow(loopback(2));
    ASSERT_TRUE(slow.connectTo(server->port()));
    slow.send("GET /echo HTTP/1.1\r\n");
    QElapsedTimer clock;
    clock.start();
    while (slow.isOpen() && clock.elapsed() < 6000) {
        slow.send("X-Line: 1\r\n");
        QTest::qWait(200);
    }
    EXPECT_FALSE(slow.isOpen());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(slow.received().isEmpty());
    expectServed(loopback(2));
}

// With every slot held by trickling heads, a newcomer is served: the head
// that has waited longest makes room. Slots whose bodies arrive are not
// taken from them: the newcomer waits for one of them to end.
TEST_F(HttpServerLimitsTest, WhenEverySlotIsTakenTheOldestHeadMakesRoom)
{
    HttpServerLimits limits;
    limits.maxConnections = 4;
    serve(limits);
    std::vector<std::unique_ptr<RawConnection>> heads;
    for (int host = 2; host <= 5; ++host) {
        heads.push_back(std::make_unique<RawConnection>(loopback(host)));
        ASSERT_TRUE(heads.back()->connectTo(server->port()));
        heads.back()->send("GET /echo HTTP/1.1\r\nX-Slow:");
        QTest::qWait(50);
    }
    expectServed(loopback(6));
    EXPECT_TRUE(heads[0]->waitForClosed(2000));
    for (size_t i = 1; i < heads.size(); ++i)
        EXPECT_TRUE(heads[i]->isOpen()) << i;

    heads.clear();
    QTest::qWait(200);
    std::vector<std::unique_ptr<RawConnection>> bodies;
    for (int host = 2; host <= 5; ++host) {
        bodies.push_back(std::make_unique<RawConnection>(loopback(host)));
        ASSERT_TRUE(bodies.back()->connectTo(server->port()));
        bodies.back()->send("POST /stream HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\nabc");
    }
    QTest::qWait(300);
    RawConnection waiting(loopback(6));
    ASSERT_TRUE(waiting.connectTo(server->port()));
    waiting.send("GET /echo HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(waiting.readResponse(1000).status, 0);
    for (const auto &body : bodies)
        EXPECT_TRUE(body->isOpen());
    bodies.pop_back();
    EXPECT_EQ(waiting.readResponse(2000).status, 200);
}

// Once its grace has passed, a body must keep its average rate.
TEST_F(HttpServerLimitsTest, ABodyBelowTheMinimumRateIsDropped)
{
    HttpServerLimits limits;
    limits.bodyGraceSeconds = 1;
    limits.minimumBodyBytesPerSecond = 1000;
    serve(limits);
    RawConnection slow;
    ASSERT_TRUE(slow.connectTo(server->port()));
    slow.send("POST /stream HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000\r\n\r\n");
    QElapsedTimer clock;
    clock.start();
    while (slow.isOpen() && clock.elapsed() < 8000) {
        slow.send("0123456789");
        QTest::qWait(100);
    }
    EXPECT_FALSE(slow.isOpen());
    EXPECT_LT(clock.elapsed(), 4000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ended.isEmpty(); }, 5000));
    EXPECT_EQ(ended.first(), HttpBodyEnd::interrupted);
}

// An answer decided before or during a body that the client sends without
// waiting reaches the client as an answer: the rest of the body is read and
// dropped first. Then the server goes on serving.
TEST_F(HttpServerLimitsTest, AnAnswerGivenDuringTheBodyReachesTheClient)
{
    serve();
    struct Case {
        const char *name;
        const char *path;
        QStringList extra;
        int status;
    };
    const Case cases[] = {
        {"refused on the headers", "/refuse", {}, 401},
        {"a chunked body past the cap", "/collect", {"-H", "Transfer-Encoding: chunked"}, 413},
        {"refused by the sink", "/stream", {}, 507},
        {"for another host", "/refuse", {"-H", "Host: evil.example"}, 421},
    };
    const QByteArray body(4 * 1024 * 1024, 'x');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.start(QStringLiteral("curl"),
            QStringList {"-sS", "--data-binary", "@-", "-H", "Expect:", "-w", "%{http_code}"} + c.extra
                + QStringList {url(QString::fromLatin1(c.path))});
        ASSERT_TRUE(process.waitForStarted());
        process.write(body);
        process.closeWriteChannel();
        ASSERT_TRUE(QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray::number(c.status));
        expectServed();
    }
    EXPECT_EQ(handled, 1) << "the other host reached no handler";
}

// What counts as one client: an IPv4 address, or an IPv6 /64.
TEST(HttpPeerTest, ClientsAreCountedByAddressOrSlash64)
{
    const auto key = [](const char *address) { return httpPeerKey(QHostAddress(QString::fromLatin1(address))); };
    EXPECT_EQ(key("2001:db8:1:2::1"), key("2001:db8:1:2:ffff:1:2:3"));
    EXPECT_NE(key("2001:db8:1:2::1"), key("2001:db8:1:3::1"));
    EXPECT_EQ(key("::ffff:192.168.1.4"), key("192.168.1.4"));
    EXPECT_NE(key("192.168.1.4"), key("192.168.1.5"));
}

// Names of this machine, with or without the port; anything else is a name
// someone else may point here.
TEST(HttpPeerTest, OnlyThisMachinesNamesAreItsHosts)
{
    const QList<QHostAddress> own {QHostAddress(QStringLiteral("192.168.1.20")),
        QHostAddress(QStringLiteral("fe80::1234")), QHostAddress(QStringLiteral("2001:db8::20"))};
    const std::pair<const char *, bool> cases[] = {
        {"localhost", true},
        {"LOCALHOST:8081", true},
        {"velmo-box.local", true},
        {"Velmo-Box.local.:8080", true},
        {"127.0.0.1:8081", true},
        {"127.3.4.5", true},
        {"[::1]:8080", true},
        {"192.168.1.20:8080", true},
        {"[2001:db8::20]", true},
        {"[fe80::1234%eth0]:8080", true},
        {"evil.example", false},
        {"evil.example:8081", false},
        {"velmo-box", false},
        {"velmo-box.local.evil.example", false},
        {"192.168.1.21", false},
        {"2001:db8::20", false},
        {"", false},
        {"[::1", false},
    };
    for (const auto &[host, expected] : cases)
        EXPECT_EQ(hostNamesThisMachine(host, QStringLiteral("velmo-box"), own), expected) << host;
}
