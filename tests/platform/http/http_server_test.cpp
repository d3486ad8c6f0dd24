#include "platform/http/http_server.h"
#include "platform/sha256.h"
#include "tests/support/http_clients.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmo;
using test::curl;
using test::RawConnection;
using test::rawRequest;

namespace {

// Hashes what it is given, off the main thread.
class HashingSink final : public HttpBodySink {
public:
    bool write(const char *data, size_t size) override
    {
        if (QThread::currentThread() == qApp->thread())
            onMainThread = true;
        hash.update(data, qsizetype(size));
        return true;
    }
    Sha256 hash;
    std::atomic<bool> onMainThread = false;
};

class HttpServerTest : public ::testing::Test {
protected:
    // A server on a free port; "GET /echo" answers "ok" and records the
    // request.
    HttpServer &serve(HttpServerLimits limits = {})
    {
        server = std::make_unique<HttpServer>(0, limits);
        server->route("GET", QStringLiteral("/echo"), [this](const std::shared_ptr<HttpExchange> &exchange) {
            seen.append(exchange->request());
            exchange->respond({200, {{"Content-Type", "text/plain"}}, "ok"});
        });
        return *server;
    }
    void start()
    {
        const Result<void> started = server->start();
        ASSERT_TRUE(started) << started.error().message.toStdString();
        ASSERT_NE(server->port(), 0);
    }
    QString url(const QString &target, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(server->port()).arg(target);
    }

    std::unique_ptr<HttpServer> server;
    QList<HttpRequest> seen;
};

} // namespace

// Query items keep their order and their "+", escapes are decoded, repeated
// headers are joined; IPv4 and IPv6 clients both reach the handler, which
// sees their addresses.
TEST_F(HttpServerTest, HandlersSeeTheRequestAsSent)
{
    serve();
    start();
    const test::CurlResult answer = curl({QStringLiteral("-i"), QStringLiteral("-H"), QStringLiteral("X-Code: 1"),
        QStringLiteral("-H"), QStringLiteral("x-code: 2"), url(QStringLiteral("/echo?b=1+2&a=%41%20z&b=x&flag"))});
    ASSERT_EQ(answer.exitCode, 0) << answer.error.toStdString();
    EXPECT_TRUE(answer.output.startsWith("HTTP/1.1 200 OK\r\n")) << answer.output.toStdString();
    EXPECT_TRUE(answer.output.contains("Content-Type: text/plain\r\n"));
    EXPECT_TRUE(answer.output.endsWith("\r\n\r\nok"));
    ASSERT_EQ(seen.size(), 1);
    const HttpRequest &request = seen[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, QStringLiteral("/echo"));
    const QList<QPair<QString, QString>> items {{"b", "1+2"}, {"a", "A z"}, {"b", "x"}, {"flag", ""}};
    EXPECT_EQ(request.queryItems, items);
    EXPECT_EQ(request.queryItem(u"b"), QStringLiteral("1+2"));
    EXPECT_EQ(request.header("X-CODE"), QByteArray("1, 2"));
    EXPECT_FALSE(request.declaredLength.has_value());
    EXPECT_EQ(request.peer, QHostAddress(QStringLiteral("127.0.0.1")));

    ASSERT_EQ(curl({url(QStringLiteral("/echo"), QStringLiteral("[::1]"))}).output, "ok");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].peer, QHostAddress(QStringLiteral("::1")));
}

// Only the exact method and path reach a handler.
TEST_F(HttpServerTest, AnythingButAnExactRouteGets404WithAnEmptyBody)
{
    serve();
    start();
    const std::pair<const char *, const char *> cases[]
        = {{"GET", "/missing"}, {"POST", "/echo"}, {"GET", "/echo/"}, {"GET", "/ECHO"}, {"HEAD", "/echo"}};
    for (const auto &[method, path] : cases) {
        SCOPED_TRACE(std::string(method) + " " + path);
        const test::RawResponse answer = rawRequest(QHostAddress::LocalHost, server->port(), method, path);
        EXPECT_EQ(answer.status, 404);
        EXPECT_TRUE(answer.body.isEmpty());
    }
    EXPECT_TRUE(seen.isEmpty());
}

// Headers beyond the connection's memory get the server's own 431; the
// handler never hears of them.
TEST_F(HttpServerTest, HeadersBeyondTheConnectionMemoryGet431)
{
    serve();
    start();
    const test::RawResponse answer = rawRequest(
        QHostAddress::LocalHost, server->port(), "GET", "/echo", {{"X-Padding", QByteArray(64 * 1024, 'a')}});
    EXPECT_EQ(answer.status, 431);
    EXPECT_TRUE(seen.isEmpty());
}

// A handler that answers on the headers ends the request there: a 100 MB
// upload that waits for "100 Continue" sends nothing of its body.
TEST_F(HttpServerTest, AnAnswerOnTheHeadersSkipsTheBody)
{
    serve();
    int calls = 0;
    server->route("POST", QStringLiteral("/upload"), [&calls](const std::shared_ptr<HttpExchange> &exchange) {
        ++calls;
        exchange->respond(HttpResponse::empty(401));
    });
    start();
    QTemporaryDir folder;
    QFile big(folder.filePath(QStringLiteral("big")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(100 * 1000 * 1000));
    big.close();
    // -T streams the file, where --data-binary would read it whole first.
    const test::CurlResult answer = curl(
        {QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-T"), big.fileName(), QStringLiteral("-H"),
            QStringLiteral("Expect: 100-continue"), QStringLiteral("--expect100-timeout"), QStringLiteral("30"),
            QStringLiteral("-w"), QStringLiteral("%{http_code} %{size_upload}"), url(QStringLiteral("/upload"))});
    ASSERT_EQ(answer.exitCode, 0) << answer.error.toStdString();
    const QList<QByteArray> figures = answer.output.split(' ');
    ASSERT_EQ(figures.size(), 2) << answer.output.toStdString();
    EXPECT_EQ(figures[0], "401");
    EXPECT_LT(figures[1].toLongLong(), 1000 * 1000) << "bytes sent";
    EXPECT_EQ(calls, 1);
    // The server goes on serving.
    EXPECT_EQ(curl({url(QStringLiteral("/echo"))}).output, "ok");
}

// A whole body is taken up to the handler's cap and not a byte past it,
// whether its length is declared or it comes in chunks.
TEST_F(HttpServerTest, CollectedBodiesStopAtTheirCap)
{
    serve();
    QList<std::optional<QByteArray>> bodies;
    server->route("POST", QStringLiteral("/collect"), [&bodies](const std::shared_ptr<HttpExchange> &exchange) {
        exchange->collectBody(64 * 1024, [&bodies, exchange](std::optional<QByteArray> body, HttpBodyEnd) {
            bodies.append(body);
            exchange->respond(
                body ? HttpResponse {200, {}, QByteArray::number(body->size())} : HttpResponse::empty(413));
        });
    });
    start();
    struct Case {
        const char *name;
        qsizetype size;
        bool chunked;
        int status;
    };
    const Case cases[] = {
        {"empty", 0, false, 200},
        {"at the cap", 64 * 1024, false, 200},
        {"declared past the cap", 64 * 1024 + 1, false, 413},
        {"chunked at the cap", 64 * 1024, true, 200},
        {"chunked past the cap", 65 * 1024, true, 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bodies.clear();
        QStringList arguments {QStringLiteral("--data-binary"), QStringLiteral("@-"), QStringLiteral("-w"),
            QStringLiteral(" %{http_code}"), url(QStringLiteral("/collect"))};
        if (c.chunked)
            arguments << QStringLiteral("-H") << QStringLiteral("Transfer-Encoding: chunked");
        QProcess process;
        process.start(QStringLiteral("curl"), QStringList {QStringLiteral("-s")} + arguments);
        ASSERT_TRUE(process.waitForStarted());
        process.write(QByteArray(c.size, 'x'));
        process.closeWriteChannel();
        ASSERT_TRUE(QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000));
        const QByteArray output = process.readAllStandardOutput();
        EXPECT_TRUE(output.endsWith(QByteArray::number(c.status))) << output.toStdString();
        ASSERT_EQ(bodies.size(), 1);
        EXPECT_EQ(bodies[0].has_value(), c.status == 200);
        if (bodies[0])
            EXPECT_EQ(bodies[0]->size(), c.size);
    }
}

// A streamed body reaches its sink off the main thread, whole; the handler
// hears of the progress and of the end, and answers then.
TEST_F(HttpServerTest, StreamedBodiesReachTheSinkWhole)
{
    serve();
    auto sink = std::make_shared<HashingSink>();
    QList<qint64> progress;
    std::optional<std::pair<HttpBodyEnd, qint64>> ended;
    server->route("POST", QStringLiteral("/stream"), [&](const std::shared_ptr<HttpExchange> &exchange) {
        exchange->streamBody(
            sink, [&progress](qint64 received) { progress.append(received); },
            [&, exchange](HttpBodyEnd end, qint64 received) {
                ended = {end, received};
                exchange->respond({200, {}, sink->hash.finish().toHex()});
            });
    });
    start();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("body")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 7 % 251);
    Sha256 expected;
    for (int i = 0; i < 8; ++i) {
        file.write(block);
        expected.update(block);
    }
    file.close();
    const test::CurlResult answer = curl({QStringLiteral("--data-binary"), QLatin1Char('@') + file.fileName(),
        QStringLiteral("--limit-rate"), QStringLiteral("20M"), url(QStringLiteral("/stream"))});
    ASSERT_EQ(answer.exitCode, 0) << answer.error.toStdString();
    EXPECT_EQ(answer.output, expected.finish().toHex());
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->first, HttpBodyEnd::complete);
    EXPECT_EQ(ended->second, 8 * 1024 * 1024);
    EXPECT_FALSE(sink->onMainThread);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    EXPECT_LE(progress.last(), 8 * 1024 * 1024);
}

// A client that stalls is closed after the idle time-out; one that stalls
// in the middle of its body ends the handler's stream as interrupted.
TEST_F(HttpServerTest, StalledClientsAreClosedAfterTheIdleTimeOut)
{
    HttpServerLimits limits;
    limits.idleTimeoutSeconds = 1;
    serve(limits);
    std::optional<std::pair<HttpBodyEnd, qint64>> ended;
    server->route("POST", QStringLiteral("/stream"), [&](const std::shared_ptr<HttpExchange> &exchange) {
        exchange->streamBody(std::make_shared<HashingSink>(), {}, [&, exchange](HttpBodyEnd end, qint64 received) {
            ended = {end, received};
        });
    });
    start();

    RawConnection headerOnly;
    ASSERT_TRUE(headerOnly.connectTo(server->port()));
    headerOnly.send("GET /echo HTTP/1.1\r\nHo");
    EXPECT_TRUE(headerOnly.waitForClosed(10000));
    EXPECT_TRUE(headerOnly.received().isEmpty());

    RawConnection halfBody;
    ASSERT_TRUE(halfBody.connectTo(server->port()));
    halfBody.send("POST /stream HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\n0123456789");
    EXPECT_TRUE(halfBody.waitForClosed(10000));
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended.has_value(); }, 5000));
    EXPECT_EQ(ended->first, HttpBodyEnd::interrupted);
    EXPECT_EQ(ended->second, 10);
    EXPECT_TRUE(seen.isEmpty());
}

// One address holds at most 16 connections; a 17th is refused while another
// address is still served.
TEST_F(HttpServerTest, OneAddressHoldsAtMostSixteenConnections)
{
    serve();
    start();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 16; ++i) {
        held.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(held.back()->connectTo(server->port()));
    }
    // The server has taken them all before the next one comes.
    QTest::qWait(200);
    RawConnection seventeenth;
    ASSERT_TRUE(seventeenth.connectTo(server->port()));
    seventeenth.send("GET /echo HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_TRUE(seventeenth.waitForClosed(5000));
    EXPECT_TRUE(seventeenth.received().isEmpty());
    const test::RawResponse other
        = rawRequest(QHostAddress(QStringLiteral("127.0.0.2")), server->port(), "GET", "/echo");
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body, "ok");
    for (const auto &connection : held)
        EXPECT_TRUE(connection->isOpen());
}

// A port another program holds is named in the failure; stopping closes the
// door, says so, and the same port serves again after a restart.
TEST_F(HttpServerTest, StartAndStop)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any));
    HttpServer taken(holder.serverPort());
    const Result<void> refused = taken.start();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
        QStringLiteral("Port %1 is already in use by another program.").arg(holder.serverPort()));
    EXPECT_FALSE(taken.isRunning());

    serve();
    start();
    const quint16 port = server->port();
    QSignalSpy stopped(server.get(), &HttpServer::stopped);
    server->stop();
    ASSERT_TRUE(stopped.wait(5000));
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(curl({QStringLiteral("--max-time"), QStringLiteral("5"), url(QStringLiteral("/echo"))}).exitCode, 7)
        << "connection refused";

    server = std::make_unique<HttpServer>(port);
    server->route("GET", QStringLiteral("/echo"), [](const std::shared_ptr<HttpExchange> &exchange) {
        exchange->respond({200, {}, "again"});
    });
    start();
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(curl({url(QStringLiteral("/echo"))}).output, "again");
}

// Exchanges still waiting for their answer, on the headers or after their
// body, do not hold the server up: stopping closes them, and a late answer
// goes nowhere.
TEST_F(HttpServerTest, StoppingClosesExchangesThatWaitForTheirAnswer)
{
    serve();
    std::vector<std::shared_ptr<HttpExchange>> waiting;
    server->route("GET", QStringLiteral("/wait"),
        [&waiting](const std::shared_ptr<HttpExchange> &exchange) { waiting.push_back(exchange); });
    server->route("POST", QStringLiteral("/wait"), [&waiting](const std::shared_ptr<HttpExchange> &exchange) {
        exchange->streamBody(std::make_shared<HashingSink>(), {},
            [&waiting, exchange](HttpBodyEnd, qint64) { waiting.push_back(exchange); });
    });
    start();
    test::RawConnection onHeaders;
    test::RawConnection afterBody;
    ASSERT_TRUE(onHeaders.connectTo(server->port()));
    ASSERT_TRUE(afterBody.connectTo(server->port()));
    onHeaders.send("GET /wait HTTP/1.1\r\nHost: localhost\r\n\r\n");
    afterBody.send("POST /wait HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello");
    ASSERT_TRUE(QTest::qWaitFor([&waiting] { return waiting.size() == 2; }, 5000));

    QSignalSpy stopped(server.get(), &HttpServer::stopped);
    server->stop();
    ASSERT_TRUE(stopped.wait(5000));
    EXPECT_TRUE(onHeaders.waitForClosed(5000));
    EXPECT_TRUE(afterBody.waitForClosed(5000));
    for (const auto &exchange : waiting)
        exchange->respond({200, {}, "late"});
    EXPECT_TRUE(onHeaders.received().isEmpty());
}
