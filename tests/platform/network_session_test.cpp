// The network policy against loopback fakes, over a clock moved by hand.
#include "platform/network_session.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_certificate.h"

#include <QSslConfiguration>
#include <QThread>

#include <qcoro/qcorotask.h>

using namespace velmo;
using Outcome = NetworkResponse::Outcome;

namespace {

// Fixture in which each member builds on earlier ones: the switch reads the defaults, and the
// session takes the switch and the clock. Requests run over real loopback sockets, while session
// waits move only when the manual clock does.
class NetworkSessionTest : public test::TempHomeTest {
protected:
    QUrl at(const QByteArray &path) const { return QUrl(server.baseUrl().toString() + QString::fromLatin1(path)); }

    // QCoro::waitFor runs an event loop until the task is done, so network replies are still
    // handled while the test blocks here.
    NetworkResponse send(NetworkRequest request) { return QCoro::waitFor(session.send(std::move(request))); }
    // The origin defaults to automatic, the one that the online switch can stop; tests have to ask
    // for userStarted explicitly.
    NetworkResponse get(const QUrl &url, RequestOrigin origin = RequestOrigin::automatic)
    {
        NetworkRequest request;
        request.url = url;
        request.call.origin = origin;
        return send(request);
    }

    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    test::FakeHttpServer server;
};

// Starts an exchange and keeps its response once it is there.
std::shared_ptr<std::optional<NetworkResponse>> start(NetworkSession &session, NetworkRequest request)
{
    // The coroutine and the caller share the result, so it stays valid whichever of them ends
    // first.
    auto response = std::make_shared<std::optional<NetworkResponse>>();
    // The lambda captures nothing and takes everything as parameters: these are copied into the
    // coroutine's frame, whereas the lambda object itself is gone after this statement. The task
    // runs at once up to its first suspension and carries on although its handle is dropped.
    [](NetworkSession &session, NetworkRequest request,
        std::shared_ptr<std::optional<NetworkResponse>> response) -> QCoro::Task<> {
        *response = co_await session.send(request);
    }(session, std::move(request), response);
    return response;
}

} // namespace

// Only http and https addresses with a host go out; anything else is refused
// before any I/O. Every request carries the User-Agent, unless it sets its own.
TEST_F(NetworkSessionTest, OnlyWebAddressesGoOutEachWithAUserAgent)
{
    // The ftp address below points at this server's own port, so a request that slipped through
    // would show up in its list.
    server.route("GET", "/page", test::FakeHttpResponse::text("hello"));
    for (const QString &address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("data:text/plain,secret"),
             QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"),
             QStringLiteral("ftp://127.0.0.1:%1/page").arg(server.port()), QStringLiteral("http:///page"),
             QStringLiteral("page"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        const NetworkResponse response = get(QUrl(address));
        EXPECT_EQ(response.outcome, Outcome::refused);
        EXPECT_TRUE(response.body.isEmpty());
    }
    // Checked after all addresses, so one request from any of them is enough to fail.
    EXPECT_TRUE(server.requests().isEmpty());

    const NetworkResponse page = get(at("/page"));
    EXPECT_EQ(page.outcome, Outcome::answered);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "hello");
    EXPECT_EQ(page.mimeType(), "text/plain");
    // value(0) gives an empty request when none was recorded, so a missing one fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(server.requests().value(0).headers.value("user-agent"), "Velmo/" VELMO_TEST_VERSION);

    NetworkRequest own;
    own.url = at("/page");
    // The caller's header replaces the default one.
    own.headers = {{"User-Agent", "Velmo/1.0 ( tests@velmo.invalid )"}};
    EXPECT_EQ(send(own).outcome, Outcome::answered);
    EXPECT_EQ(server.requests().value(1).headers.value("user-agent"), "Velmo/1.0 ( tests@velmo.invalid )");
}

// Redirects are followed up to 8 times, to http or https only, never from
// https down to http; the answer carries the address it came from.
TEST_F(NetworkSessionTest, RedirectsStayOnTheWebWithinEightHops)
{
    server.setHandler([](const test::RecordedRequest &request) {
        const QByteArray path = request.path;
        if (path.startsWith("/hops/")) {
            // mid(6) skips "/hops/", so /hops/2 leads to /hops/1 and then to /hops/0, which
            // answers.
            const int left = path.mid(6).toInt();
            return left == 0 ? test::FakeHttpResponse::text("arrived")
                             : test::FakeHttpResponse::redirect("/hops/" + QByteArray::number(left - 1));
        }
        if (path == "/to-file")
            return test::FakeHttpResponse::redirect("file:///etc/passwd");
        if (path == "/to-data")
            return test::FakeHttpResponse::redirect("data:text/plain,secret");
        return test::FakeHttpResponse::text("not found", 404);
    });
    struct Case {
        QByteArray path;
        Outcome outcome;
        qsizetype requests;
    };
    // A chain of n redirects takes n + 1 requests: /hops/8 is answered by the ninth. /hops/9 also
    // makes nine, but the ninth brings a ninth redirect, which is not followed. The file and data
    // targets are refused after the single request that named them.
    const Case cases[] = {
        {"/hops/2", Outcome::answered, 3},
        {"/hops/8", Outcome::answered, 9},
        {"/hops/9", Outcome::refused, 9},
        {"/to-file", Outcome::refused, 1},
        {"/to-data", Outcome::refused, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The server's list keeps growing over the cases, so each one counts from where it began.
        const qsizetype before = server.requests().size();
        const NetworkResponse response = get(at(c.path));
        EXPECT_EQ(response.outcome, c.outcome);
        // A refused chain hands over neither a body nor an address, not even those of the last
        // redirect.
        EXPECT_EQ(response.body, c.outcome == Outcome::answered ? QByteArray("arrived") : QByteArray());
        // The answer knows where it came from: the last hop.
        EXPECT_EQ(response.url, c.outcome == Outcome::answered ? at("/hops/0") : QUrl());
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }

    const test::TestCertificate certificate = test::makeLoopbackCertificate();
    // The default TLS configuration applies to the whole process, so the old one is kept to be put
    // back below.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(certificate.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    test::FakeHttpServer secure(certificate.certificate, certificate.key);
    // The target would answer "arrived" if it were asked; the unchanged request count of the plain
    // server shows that the step down was not taken.
    secure.route("GET", "/down", test::FakeHttpResponse::redirect(at("/hops/0").toString().toUtf8()));
    secure.route("GET", "/page", test::FakeHttpResponse::text("secure"));
    const qsizetype plainRequests = server.requests().size();
    EXPECT_EQ(get(QUrl(secure.baseUrl().toString() + QStringLiteral("/down"))).outcome, Outcome::refused);
    EXPECT_EQ(server.requests().size(), plainRequests);
    // An ordinary page from the same server shows that its certificate is accepted here, so the
    // refusal above was about the redirect and not about TLS.
    EXPECT_EQ(get(QUrl(secure.baseUrl().toString() + QStringLiteral("/page"))).body, "secure");

    // A certificate nobody trusts fails like a broken connection; it is never ignored.
    QSslConfiguration::setDefaultConfiguration(saved);
    // A new session, so that no connection opened while the certificate was accepted can be used
    // again. The outcome is failed, not refused: the policy let the request go, the handshake did
    // not succeed.
    NetworkSession fresh(online, clock);
    NetworkRequest untrusted;
    untrusted.url = QUrl(secure.baseUrl().toString() + QStringLiteral("/page"));
    EXPECT_EQ(QCoro::waitFor(fresh.send(untrusted)).outcome, Outcome::failed);
}

// A body is refused once it is over its limit: at once when its declared
// length is, else as it grows; a broken connection is a failure, a status is
// an answer.
TEST_F(NetworkSessionTest, BodiesStopAtTheirLimit)
{
    // Four bytes under a declared length of 40 MiB: the body never gets near the limit, so only
    // the header can cause the refusal.
    test::FakeHttpResponse declared = test::FakeHttpResponse::text("tiny");
    declared.declaredLength = 40 * 1024 * 1024;
    test::FakeHttpResponse growingOver = test::FakeHttpResponse::text(QByteArray(1001, 'x'));
    // No length is declared and closing the connection ends the body, so its size shows only while
    // it is read.
    growingOver.closeDelimited = true;
    test::FakeHttpResponse growingUnder = test::FakeHttpResponse::text(QByteArray(1000, 'x'));
    growingUnder.closeDelimited = true;
    struct Case {
        const char *name;
        test::FakeHttpResponse answer;
        Outcome outcome;
    };
    // The limit of 1000 is inclusive: 1000 bytes pass and 1001 do not, with or without a declared
    // length. The 404 counts as answered and keeps its body.
    const Case cases[] = {
        {"at the limit", test::FakeHttpResponse::text(QByteArray(1000, 'x')), Outcome::answered},
        {"one byte over", test::FakeHttpResponse::text(QByteArray(1001, 'x')), Outcome::refused},
        {"declared over, never sent", declared, Outcome::refused},
        {"growing over", growingOver, Outcome::refused},
        {"growing, within", growingUnder, Outcome::answered},
        {"an error page", test::FakeHttpResponse::text("gone", 404), Outcome::answered},
        {"dropped", test::FakeHttpResponse::dropped(), Outcome::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the answer for the same path.
        server.route("GET", "/body", c.answer);
        NetworkRequest request;
        request.url = at("/body");
        request.bodyLimit = 1000;
        const NetworkResponse response = send(request);
        EXPECT_EQ(response.outcome, c.outcome);
        // Either the whole body or none; a refused or failed response does not hand over the part
        // already read.
        EXPECT_EQ(response.body, c.outcome == Outcome::answered ? c.answer.body : QByteArray());
    }
    // The limit for requests that set none, 8 MiB.
    EXPECT_EQ(NetworkRequest().bodyLimit, 8 * 1024 * 1024);
}

// With online features off only a person's request goes out; automatic calls
// fail at once and their waits end at once.
TEST_F(NetworkSessionTest, OfflineOnlyWhatAPersonStartedGoesOut)
{
    server.route("GET", "/page", test::FakeHttpResponse::text("hello"));
    // The session was built with this object, so the switch takes effect on it without a new
    // session.
    online.setEnabled(false);
    EXPECT_FALSE(session.allows(RequestOrigin::automatic));
    EXPECT_TRUE(session.allows(RequestOrigin::userStarted));
    EXPECT_EQ(get(at("/page")).outcome, Outcome::refused);
    EXPECT_TRUE(server.requests().isEmpty());
    // A default NetworkCall counts as automatic. The wait returns false, meaning that it did not
    // run its time, and the timer count shows that it never started one.
    EXPECT_EQ(QCoro::waitFor(session.wait(3, NetworkCall {})), false);
    EXPECT_EQ(clock.pendingTimers(), 0u);

    EXPECT_EQ(get(at("/page"), RequestOrigin::userStarted).body, "hello");
    EXPECT_EQ(server.requests().size(), 1);
    const NetworkCall byHand {RequestOrigin::userStarted, {}};
    std::vector<double> waits;
    // runOnClock moves the manual clock on and notes the waits it meets: exactly one of 3 s, run
    // to its end.
    EXPECT_EQ(test::runOnClock(session.wait(3, byHand), clock, &waits), true);
    EXPECT_EQ(waits, std::vector<double> {3});
}

// Turning online features off aborts automatic replies in flight and ends
// automatic waits; a person's request and wait go on.
TEST_F(NetworkSessionTest, TurningOnlineOffAbortsWhatRunsOnItsOwn)
{
    test::FakeHttpResponse slow = test::FakeHttpResponse::text("late");
    // Long enough for both requests to be still open when the switch is turned off.
    slow.delayMs = 1500;
    server.route("GET", "/slow", slow);
    NetworkRequest automatic;
    automatic.url = at("/slow");
    NetworkRequest byHand = automatic;
    byHand.call.origin = RequestOrigin::userStarted;
    const auto automaticResponse = start(session, automatic);
    const auto byHandResponse = start(session, byHand);
    // Both have to have reached the server first; otherwise the automatic one could be turned away
    // before sending, and no abort would be tested.
    ASSERT_TRUE(server.waitForRequests(2));

    // Shared with the waits, which must not write into a finished test.
    const auto automaticWait = std::make_shared<std::optional<bool>>();
    const auto byHandWait = std::make_shared<std::optional<bool>>();
    // As in start(), nothing is captured and the values are passed in, because the coroutine goes
    // on after the call returns.
    const auto waitFor = [](NetworkSession &session, RequestOrigin origin,
                             std::shared_ptr<std::optional<bool>> elapsed) -> QCoro::Task<> {
        const NetworkCall call {origin, {}};
        *elapsed = co_await session.wait(10, call);
    };
    waitFor(session, RequestOrigin::automatic, automaticWait);
    waitFor(session, RequestOrigin::userStarted, byHandWait);
    EXPECT_EQ(clock.pendingTimers(), 2u);

    online.setEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return automaticResponse->has_value() && automaticWait->has_value(); }));
    EXPECT_EQ((*automaticResponse)->outcome, Outcome::refused);
    EXPECT_EQ(*automaticWait, false);
    // This holds because the abort comes well within the 1.5 s that the server takes to answer.
    EXPECT_FALSE(byHandResponse->has_value());
    EXPECT_FALSE(byHandWait->has_value());
    // The automatic wait took its timer with it; the one left belongs to the person's wait.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return byHandResponse->has_value(); }));
    EXPECT_EQ((*byHandResponse)->body, "late");
    // The result is read straight after, so the waiting coroutine has to resume within advance()
    // itself.
    clock.advance(10);
    EXPECT_EQ(*byHandWait, true);
}

// The caller's token aborts its reply and ends its wait, from any thread; a
// cancelled call sends nothing.
TEST_F(NetworkSessionTest, CancellingAbortsTheReplyAndEndsTheWait)
{
    test::FakeHttpResponse slow = test::FakeHttpResponse::text("late");
    // Longer than the 2 s allowed below, so a response within that time can only come from the
    // cancellation and not from the late answer.
    slow.delayMs = 3000;
    server.route("GET", "/slow", slow);

    CancellationSource cancelled;
    cancelled.cancel();
    NetworkRequest request;
    request.url = at("/slow");
    request.call.cancel = cancelled.token();
    EXPECT_EQ(send(request).outcome, Outcome::refused);
    EXPECT_TRUE(server.requests().isEmpty());

    CancellationSource source;
    request.call.cancel = source.token();
    const auto response = start(session, request);
    // Cancelling only after the request has arrived makes this an abort in flight, unlike the
    // token above that was cancelled before sending.
    ASSERT_TRUE(server.waitForRequests(1));
    source.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return response->has_value(); }, 2000));
    EXPECT_EQ((*response)->outcome, Outcome::refused);

    CancellationSource fromElsewhere;
    std::optional<bool> elapsed;
    [](NetworkSession &session, CancellationToken token, std::optional<bool> &elapsed) -> QCoro::Task<> {
        const NetworkCall call {RequestOrigin::automatic, token};
        elapsed = co_await session.wait(5, call);
    }(session, fromElsewhere.token(), elapsed);
    EXPECT_EQ(clock.pendingTimers(), 1u);
    QThread *canceller = QThread::create([&fromElsewhere] { fromElsewhere.cancel(); });
    canceller->start();
    // This joins the thread without running the event loop here; the wait below runs it, so an end
    // of the wait handed over from the other thread can be delivered.
    canceller->wait();
    delete canceller;
    ASSERT_TRUE(QTest::qWaitFor([&] { return elapsed.has_value(); }));
    EXPECT_EQ(elapsed, false);
    // A cancelled wait leaves no timer behind that could fire later.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}
