/*
 * Exercises background work, serial execution, cancellation and the fake HTTP server that other
 * network tests can build on. Asynchronous steps are written as small coroutine lambdas, and
 * QCoro::waitFor turns the event loop until they finish. The named lambdas must outlive their
 * tasks, since a coroutine reaches its captures through the closure object.
 */
#include "platform/async.h"
#include "platform/cancellation.h"

#include "tests/support/fake_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <qcoro/qcoronetworkreply.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmo;

TEST(AsyncTest, BackgroundWorkResumesOnTheCallingThread)
{
    QThread *const mainThread = QThread::currentThread();
    auto task = [mainThread]() -> QCoro::Task<bool> {
        QThread *worker = co_await runInBackground([] { return QThread::currentThread(); });
        // The second currentThread() is evaluated after the await, so it shows where the coroutine
        // resumed, while worker shows where the job ran.
        co_return worker != mainThread &&QThread::currentThread() == mainThread;
    };
    EXPECT_TRUE(QCoro::waitFor(task()));
}

TEST(AsyncTest, SerialExecutorRunsJobsInOrderOneAtATime)
{
    SerialExecutor executor;
    std::atomic<int> running {0};
    std::atomic<bool> overlapped {false};
    QList<int> order;
    auto job = [&](int n) {
        return [&, n] {
            // fetch_add returns the count before this job entered, so anything but 0 means another
            // job is still inside. The sleep widens that window enough for an overlap to show.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            QThread::msleep(5);
            order.append(n);
            running.fetch_sub(1);
            return n;
        };
    };
    auto all = [&]() -> QCoro::Task<int> {
        // All three jobs are handed over before the first await. Awaiting each before requesting
        // the next would keep them in order whatever the executor did.
        auto a = executor.run(job(1));
        auto b = executor.run(job(2));
        auto c = executor.run(job(3));
        co_return co_await a + co_await b + co_await c;
    };
    EXPECT_EQ(QCoro::waitFor(all()), 6);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(order, (QList<int> {1, 2, 3}));
}

TEST(CancellationTest, CallbacksRunOnceAndOnlyWhileRegistered)
{
    CancellationSource source;
    int kept = 0, dropped = 0;
    auto keep = source.token().onCancel([&] { ++kept; });
    // Resetting the handle at once unregisters the callback, so dropped stays 0; keep holds its
    // handle and stays registered.
    source.token().onCancel([&] { ++dropped; }).reset();
    EXPECT_FALSE(source.token().isCancelled());
    source.cancel();
    // A second cancel must not run the callback again: kept stays 1.
    source.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(source.token().check().error().isCancelled());
    // Registering after the fact runs at once.
    int late = 0;
    auto lateHandle = source.token().onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_FALSE(CancellationToken().isCancelled());
}

TEST(CancellationTest, CancellingAbortsANetworkReply)
{
    test::FakeHttpServer server;
    server.route("GET", "/slow", {200, {}, "late", 5000});
    QNetworkAccessManager network;
    CancellationSource source;

    auto fetch = [&]() -> QCoro::Task<QNetworkReply::NetworkError> {
        QNetworkReply *reply = network.get(QNetworkRequest(server.baseUrl().resolved(QUrl(QStringLiteral("/slow")))));
        abortOnCancel(reply, source.token());
        co_await reply;
        // Deletion waits for the event loop, so reading error() in the next statement is still
        // valid.
        reply->deleteLater();
        co_return reply->error();
    };
    auto task = fetch();
    // Cancelling only after the server has seen the request makes this an abort of a reply under
    // way, not of one that never started.
    ASSERT_TRUE(server.waitForRequests(1));
    source.cancel();
    EXPECT_EQ(QCoro::waitFor(std::move(task)), QNetworkReply::OperationCanceledError);
}

TEST(FakeHttpServerTest, AnswersRoutesAndRecordsRequests)
{
    test::FakeHttpServer server;
    server.route("POST", "/api/echo", test::FakeHttpResponse::json(R"({"ok":true})", 201));
    QNetworkAccessManager network;
    QNetworkRequest request(server.baseUrl().resolved(QUrl(QStringLiteral("/api/echo?x=1"))));
    request.setRawHeader("X-Test", "yes");
    auto post = [&]() -> QCoro::Task<std::pair<int, QByteArray>> {
        QNetworkReply *reply = network.post(request, QByteArray("payload"));
        co_await reply;
        reply->deleteLater();
        co_return std::pair {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    };
    const auto [status, body] = QCoro::waitFor(post());
    EXPECT_EQ(status, 201);
    EXPECT_EQ(body, R"({"ok":true})");
    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest got = server.requests().first();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.target, "/api/echo?x=1");
    // The header was sent as X-Test and is looked up here in lower case.
    EXPECT_EQ(got.headers.value("x-test"), "yes");
    EXPECT_EQ(got.body, "payload");
}
