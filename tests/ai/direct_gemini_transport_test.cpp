// The Gemini transport against a fake on loopback, on a clock the test moves.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/gemini_rig.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/direct_gemini_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;
using Failure = DirectGeminiTransport::Failure;

namespace {

// Drives the rig's `transport` against its `gemini` fake. A test sets the fake's next answer,
// sends, then reads both the result and the requests the fake recorded. Timeouts run on the rig's
// `clock`, which stands still unless a test advances it, so real time spent waiting for the
// loopback connection does not bring a send nearer to its timeout.
class DirectGeminiTransportTest : public test::TempHomeTest, protected test::GeminiRig {
protected:
    // Runs the send without moving the clock; nothing when it has not ended
    // within 15 s of real time.
    std::optional<AIResult<QString>> finish(QCoro::Task<AIResult<QString>> task)
    {
        // The result sits on the heap and is shared with the running task. If the wait below gives
        // up, this frame goes away while the send may still be going, so the place it writes to
        // must not be a local of this function.
        const auto result = std::make_shared<std::optional<AIResult<QString>>>();
        // QCoro tasks start when they are called, so the send is already under way here. The
        // handle is kept in a variable to hold it through the wait.
        QCoro::Task<> running = test::detail::keepResult(std::move(task), result);
        // qWaitFor runs the event loop while it polls, and the network traffic needs that loop to
        // make progress. A plain sleep would block both the send and its answer.
        if (!QTest::qWaitFor([&] { return result->has_value(); }, 15000))
            return std::nullopt;
        return *result;
    }

    // The defaults make a request the transport accepts, so a test names just the argument it is
    // about. The 30 s are seconds of the manual clock and do not run out by themselves.
    std::optional<AIResult<QString>> send(const QString &modelId = QStringLiteral("gemini-3.6-flash"),
        const QString &key = QStringLiteral("test-key"), const QByteArray &body = R"({"contents":[]})",
        double timeout = 30)
    {
        return finish(transport.send(modelId, key, body, timeout, {}));
    }

    // The failure a send ends with; a value or no end fails the test.
    std::optional<Failure> failureOf(const std::optional<AIResult<QString>> &result)
    {
        // Both early returns give an empty optional. It compares unequal to an expected failure,
        // so the caller's own check fails as well and shows which case was being run.
        if (!result) {
            ADD_FAILURE() << "the send did not end";
            return std::nullopt;
        }
        if (result->ok()) {
            ADD_FAILURE() << "answered " << result->value().toStdString();
            return std::nullopt;
        }
        return result->failure().gemini();
    }
};

TEST_F(DirectGeminiTransportTest, PostsTheBodyWithTheKeyInAHeaderOnly)
{
    test::FakeHttpResponse answer = test::FakeHttpResponse::json(test::FakeGemini::textAnswer(QStringLiteral("a")));
    // `Path=/` covers the path the transport posts to, so a session that stored cookies would send
    // this one back with the next request.
    answer.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=1; Path=/")));
    gemini.answer(answer);

    const std::optional<AIResult<QString>> first = send();
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(first->value(), QStringLiteral("a"));
    // This second send is the one that could carry the cookie. Its answer does not matter here,
    // just that it ended and was recorded.
    ASSERT_TRUE(send().has_value());

    const QList<test::RecordedRequest> requests = gemini.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const test::RecordedRequest &request : requests) {
        EXPECT_EQ(request.method, "POST");
        // The target is compared as a whole and ends at the method name, so a key appended to it
        // would fail here, while the header check below shows where the key does go.
        EXPECT_EQ(request.target, "/v1beta/models/gemini-3.6-flash:generateContent");
        EXPECT_EQ(request.headers.value("x-goog-api-key"), "test-key");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_EQ(request.body, R"({"contents":[]})");
        EXPECT_FALSE(request.headers.contains("cookie"));
    }
}

TEST_F(DirectGeminiTransportTest, StatusesGiveTheirFailures)
{
    // The limits of each group are what count. 500 and 599 are both service failures, but 600 is
    // already a configuration failure. 202 is a success in HTTP and still no answer to read, so it
    // counts as configuration too. 401, 403 and 429 are taken out of the 4xx range, of which 400
    // and 404 stay configuration.
    const struct {
        test::FakeHttpResponse answer;
        Failure failure;
    } cases[] = {
        // A followed redirect would come back here a second time.
        {test::FakeHttpResponse::redirect("/v1beta/models/other:generateContent", 302), Failure::configuration},
        {test::FakeHttpResponse::json("{}", 400), Failure::configuration},
        {test::FakeHttpResponse::json("{}", 404), Failure::configuration},
        {test::FakeHttpResponse::json("{}", 600), Failure::configuration},
        {test::FakeHttpResponse::json("{}", 202), Failure::configuration},
        {test::FakeHttpResponse::json("{}", 401), Failure::authentication},
        {test::FakeHttpResponse::json("{}", 403), Failure::authentication},
        {test::FakeHttpResponse::json("{}", 429), Failure::rateLimited},
        {test::FakeHttpResponse::json("{}", 500), Failure::service},
        {test::FakeHttpResponse::json("{}", 599), Failure::service},
    };
    // Goes up by one with each case, so a send that made two requests is noticed at once: after
    // the redirect case the fake must have seen 1 request, after the second case 2, and so on.
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.status);
        gemini.answer(c.answer);
        EXPECT_EQ(failureOf(send()), c.failure);
        EXPECT_EQ(gemini.requests().size(), ++sent);
    }
    // Here there is no status to sort by, which is why this case stands outside the table. The
    // number of requests is not checked for it.
    gemini.answer(test::FakeHttpResponse::dropped());
    EXPECT_EQ(failureOf(send()), Failure::network);
}

TEST_F(DirectGeminiTransportTest, AnswersAreReadStrictlyFromTheFirstCandidate)
{
    using test::FakeGemini;
    // A block reason that is present but empty still counts as a block. The next object, feedback
    // without the reason, does not. What decides is whether the key is there, not what its text
    // says.
    const QJsonObject emptyBlock {
        {QStringLiteral("promptFeedback"), QJsonObject {{QStringLiteral("blockReason"), ""}}}};
    const QJsonObject noBlock {{QStringLiteral("promptFeedback"), QJsonObject {}}};
    const QJsonArray text {FakeGemini::part(QStringLiteral("{\"a\":1}"))};
    // Built from a good answer whose candidate is moved to second place, behind one that has a
    // finish reason and no content. Reading on to the second candidate would give "second" instead
    // of the expected failure.
    QJsonObject twoCandidates = QJsonDocument::fromJson(FakeGemini::textAnswer(QStringLiteral("second"))).object();
    // `insert` replaces the array under the same key. Its arguments are evaluated first, so the
    // old candidate is still there to be copied into the new array.
    twoCandidates.insert(QStringLiteral("candidates"),
        QJsonArray {QJsonObject {{QStringLiteral("finishReason"), QStringLiteral("STOP")}},
            twoCandidates.value(QStringLiteral("candidates")).toArray().first()});
    // An empty `failure` means the send must succeed with exactly `text`. A block or a SAFETY or
    // RECITATION finish is a refusal even when text came along, while a cut-off or missing finish
    // is an invalid response. Thoughts are skipped and the other parts joined with nothing between
    // them: "x" as a thought, "[1,", an empty part and "2]" give "[1,2]". Blanks around the text
    // are kept, but blanks alone are no answer.
    const struct {
        const char *name;
        QByteArray body;
        std::optional<Failure> failure;
        QString text;
    } cases[] = {
        {"empty block reason", FakeGemini::candidateAnswer(text, QStringLiteral("STOP"), emptyBlock), Failure::refused,
            {}},
        {"feedback without a block", FakeGemini::candidateAnswer(text, QStringLiteral("STOP"), noBlock), {},
            QStringLiteral("{\"a\":1}")},
        {"safety with text", FakeGemini::candidateAnswer(text, QStringLiteral("SAFETY")), Failure::refused, {}},
        {"recitation", FakeGemini::candidateAnswer(text, QStringLiteral("RECITATION")), Failure::refused, {}},
        {"length limit", FakeGemini::candidateAnswer(text, QStringLiteral("MAX_TOKENS")), Failure::invalidResponse, {}},
        {"no finish reason", FakeGemini::candidateAnswer(text, QString()), Failure::invalidResponse, {}},
        {"thoughts only", FakeGemini::candidateAnswer({FakeGemini::part(QStringLiteral("hm"), true)}),
            Failure::invalidResponse, {}},
        {"blanks only", FakeGemini::textAnswer(QStringLiteral(" \n\t ")), Failure::invalidResponse, {}},
        {"spaces around JSON", FakeGemini::textAnswer(QStringLiteral("  {\"a\":1}\n ")), {},
            QStringLiteral("  {\"a\":1}\n ")},
        {"thoughts skipped, parts joined",
            FakeGemini::candidateAnswer({FakeGemini::part(QStringLiteral("x"), true), FakeGemini::part("[1,"),
                QJsonObject {}, FakeGemini::part("2]")}),
            {}, QStringLiteral("[1,2]")},
        {"second candidate unread", QJsonDocument(twoCandidates).toJson(), Failure::invalidResponse, {}},
        {"no candidates", R"({"candidates":[]})", Failure::invalidResponse, {}},
        {"text of another type", R"({"candidates":[{"content":{"parts":[{"text":1}]},"finishReason":"STOP"}]})",
            Failure::invalidResponse, {}},
        {"nulls read as absent",
            R"({"promptFeedback":null,"candidates":[{"content":{"parts":[{"text":"ok","thought":null}]},"finishReason":"STOP"}]})",
            {}, QStringLiteral("ok")},
        {"malformed JSON", R"({"candidates":[)", Failure::invalidResponse, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gemini.answer(test::FakeHttpResponse::json(c.body));
        const std::optional<AIResult<QString>> result = send();
        ASSERT_TRUE(result.has_value());
        // `failureOf` also reports a send that succeeded, so a case that expects a failure cannot
        // pass with a value.
        if (c.failure) {
            EXPECT_EQ(failureOf(result), c.failure);
        } else {
            ASSERT_TRUE(result->ok()) << result->failure().description().toStdString();
            EXPECT_EQ(result->value(), c.text);
        }
    }
}

// `image` is a static function of a body and a status, so these cases need neither the fake nor
// the clock.
TEST(DirectGeminiTransportImage, TheFirstInlineImageOfTheFirstCandidateIsTheAnswer)
{
    using test::FakeGemini;
    // Builds a part of the form {"inlineData":{"mimeType":…,"data":…}}. The `thought` key is left
    // out altogether when false, so an ordinary part does not carry it.
    const auto inlinePart = [](const QString &type, const QString &data, bool thought = false) {
        QJsonObject part {{QStringLiteral("inlineData"),
            QJsonObject {{QStringLiteral("mimeType"), type}, {QStringLiteral("data"), data}}}};
        if (thought)
            part.insert(QStringLiteral("thought"), true);
        return part;
    };
    // Readable bytes rather than real pictures, so the decoded data tells which part was chosen.
    // That they are accepted also shows that `image` does not check whether the bytes form a
    // picture.
    const QString png = QString::fromLatin1(QByteArray("png bytes").toBase64());
    const QString jpeg = QString::fromLatin1(QByteArray("jpeg bytes").toBase64());
    // In the first case the parts are a text, a JPEG marked as a thought, a PNG and a plain JPEG;
    // the PNG wins as the first image that is no thought. A good answer with just text is a
    // refusal here, although `send` takes the same shape as its value. The last two cases have an
    // empty body and still give the failure of their status, so the status is judged before the
    // body.
    const struct {
        const char *name;
        QByteArray body;
        int status;
        std::optional<Failure> failure;
        QByteArray data;
    } cases[] = {
        {"after text and a thought's sketch",
            FakeGemini::candidateAnswer(
                {FakeGemini::part(QStringLiteral("Here:")), inlinePart(QStringLiteral("image/jpeg"), jpeg, true),
                    inlinePart(QStringLiteral("image/png"), png), inlinePart(QStringLiteral("image/jpeg"), jpeg)}),
            200, {}, "png bytes"},
        {"another type skipped",
            FakeGemini::candidateAnswer(
                {inlinePart(QStringLiteral("application/pdf"), png), inlinePart(QStringLiteral("image/jpeg"), jpeg)}),
            200, {}, "jpeg bytes"},
        {"only text", FakeGemini::textAnswer(QStringLiteral("I would rather not.")), 200, Failure::refused, {}},
        {"blocked",
            FakeGemini::candidateAnswer({}, QStringLiteral("STOP"),
                QJsonObject {{QStringLiteral("promptFeedback"),
                    QJsonObject {{QStringLiteral("blockReason"), QStringLiteral("SAFETY")}}}}),
            200, Failure::refused, {}},
        {"data that is not Base64",
            FakeGemini::candidateAnswer({inlinePart(QStringLiteral("image/png"), QStringLiteral("not base64!"))}), 200,
            Failure::invalidResponse, {}},
        {"inline data of another type",
            R"({"candidates":[{"content":{"parts":[{"inlineData":"png"}]},"finishReason":"STOP"}]})", 200,
            Failure::invalidResponse, {}},
        {"no candidates", R"({"candidates":[]})", 200, Failure::invalidResponse, {}},
        {"refused key", {}, 403, Failure::authentication, {}},
        {"busy", {}, 503, Failure::service, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AIResult<GeminiImage> image = DirectGeminiTransport::image(c.body, c.status);
        if (c.failure) {
            ASSERT_FALSE(image.ok());
            EXPECT_EQ(image.failure().gemini(), c.failure);
        } else {
            ASSERT_TRUE(image.ok()) << image.failure().description().toStdString();
            EXPECT_EQ(image->data, c.data);
            // The data alone would not show that the part's own type came along with it.
            EXPECT_TRUE(image->mimeType.startsWith("image/"));
        }
    }
}

TEST_F(DirectGeminiTransportTest, BodiesAndAnswersAtTheirLimits)
{
    // Exactly the limit, which must still go out. The bytes are not JSON, so this also shows that
    // the transport passes the body on without parsing it.
    const QByteArray largest(DirectGeminiTransport::kMaxBodyBytes, 'b');
    ASSERT_TRUE(send(QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), largest).has_value());
    ASSERT_EQ(gemini.requests().size(), 1);
    // The size as the fake received it, which shows that the body arrived whole.
    EXPECT_EQ(gemini.requests().front().body.size(), largest.size());
    EXPECT_EQ(failureOf(send(QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), largest + 'b')),
        Failure::configuration);
    // Still the one request from before: the body one byte over the limit was refused before
    // anything was sent.
    EXPECT_EQ(gemini.requests().size(), 1);

    // The size of the answer around an empty text. An 'x' needs no escape and takes one byte in
    // UTF-8, so each one added to the text makes the whole answer one byte longer, and the filling
    // below brings it to the limit exactly.
    const qsizetype overhead = test::FakeGemini::textAnswer(QString()).size();
    const QString filling(DirectGeminiTransport::kMaxAnswerBytes - overhead, QLatin1Char('x'));
    const QByteArray full = test::FakeGemini::textAnswer(filling);
    // Checks that sum. If the fake's answer grew in some other way, the cases below would no
    // longer lie on the two sides of the limit.
    ASSERT_EQ(full.size(), DirectGeminiTransport::kMaxAnswerBytes);
    gemini.answer(test::FakeHttpResponse::json(full));
    const std::optional<AIResult<QString>> read = send();
    ASSERT_TRUE(read && read->ok());
    EXPECT_EQ(read->value().size(), filling.size());

    // One byte over the limit. The result is an invalid response and not a shortened text.
    gemini.answer(test::FakeHttpResponse::json(test::FakeGemini::textAnswer(filling + QLatin1Char('x'))));
    EXPECT_EQ(failureOf(send()), Failure::invalidResponse);
    // Too large, and not even declared so: cut off while arriving.
    test::FakeHttpResponse undeclared
        = test::FakeHttpResponse::json(test::FakeGemini::textAnswer(filling + QLatin1Char('x')));
    undeclared.closeDelimited = true;
    gemini.answer(undeclared);
    EXPECT_EQ(failureOf(send()), Failure::invalidResponse);
}

TEST_F(DirectGeminiTransportTest, InputNoValidRequestIsMadeOfSendsNothing)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // A model ID has 1 to 100 characters, does not begin with '.' or '-', and holds no '/', ':',
    // blank or accented letter; a '/' or ':' would change the path, in which the ID stands between
    // "models/" and ":generateContent". A key is not empty and holds no control character or line
    // separator. A timeout is finite and above zero. NaN has its own case because comparisons such
    // as `timeout <= 0` are false for it.
    const struct {
        QString modelId;
        QString key;
        double timeout;
    } refused[] = {
        {QString(101, QLatin1Char('a')), QStringLiteral("test-key"), 30},
        {QString(), QStringLiteral("test-key"), 30},
        {QStringLiteral(".x"), QStringLiteral("test-key"), 30},
        {QStringLiteral("-x"), QStringLiteral("test-key"), 30},
        {QStringLiteral("a/b"), QStringLiteral("test-key"), 30},
        {QStringLiteral("a:b"), QStringLiteral("test-key"), 30},
        {QStringLiteral("a b"), QStringLiteral("test-key"), 30},
        {QStringLiteral("gémini"), QStringLiteral("test-key"), 30},
        {QStringLiteral("gemini-3.6-flash"), QString(), 30},
        // A control character would reach the header.
        {QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key\r\nX-Other: 1"), 30},
        {QStringLiteral("gemini-3.6-flash"), QStringLiteral("test\tkey"), 30},
        {QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key\u2028"), 30},
        {QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), 0},
        {QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), -1},
        {QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), infinity},
        {QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), std::nan("")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(
            (c.modelId + QLatin1Char(' ') + c.key + QLatin1Char(' ') + QString::number(c.timeout)).toStdString());
        EXPECT_EQ(failureOf(send(c.modelId, c.key, "{}", c.timeout)), Failure::configuration);
    }
    // Checked once after the loop, since one request from any of the cases would show here.
    EXPECT_TRUE(gemini.requests().isEmpty());

    // The other side of the length limit: 100 characters pass where 101 were refused above.
    const QString longest(100, QLatin1Char('a'));
    // Spaces in a key are no reason to refuse it, unlike the control characters above. No answer
    // was set in this test, so the one the fake gives by itself must read as a good one.
    const std::optional<AIResult<QString>> accepted = send(longest, QStringLiteral(" spaced key "));
    ASSERT_TRUE(accepted && accepted->ok());
    ASSERT_EQ(gemini.requests().size(), 1);
    EXPECT_EQ(gemini.requests().front().path, "/v1beta/models/" + longest.toLatin1() + ":generateContent");

    // Model, key and timeout are all acceptable here, so the failure can come from nothing but the
    // empty base address.
    const DirectGeminiTransport unset(session, QUrl());
    EXPECT_EQ(failureOf(finish(unset.send(QStringLiteral("gemini-3.6-flash"), QStringLiteral("k"), "{}", 30, {}))),
        Failure::configuration);
}

TEST_F(DirectGeminiTransportTest, ASilentServiceTimesOutAtSixtySecondsOnTheClock)
{
    gemini.hang();
    const auto result = std::make_shared<std::optional<AIResult<QString>>>();
    // Not sent through `finish`, because the clock has to move while the send is still running.
    QCoro::Task<> running = test::detail::keepResult(
        transport.send(QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), "{}", 75, {}), result);
    // The request has to be out before the clock is looked at or moved, so that the timer is known
    // to be set.
    ASSERT_TRUE(gemini.server().waitForRequests(1));
    // 75 s were asked for and the timer stands at 60, so a longer timeout is cut to 60.
    EXPECT_EQ(clock.secondsToNextTimer(), 60.0);

    clock.advance(59);
    // Gives the event loop a moment of real time. Without it, a send that ended too early would
    // not have been seen yet and the next check would pass for the wrong reason.
    QTest::qWait(50);
    EXPECT_FALSE(result->has_value());
    // 59 + 1 reaches the 60 s exactly. The result still arrives through the event loop, which is
    // why a wait follows.
    clock.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 15000));
    ASSERT_FALSE((*result)->ok());
    EXPECT_EQ((*result)->failure().gemini(), Failure::timeout);
    // The timeout must also drop the connection. The fake learns of that through its own socket,
    // possibly after the result is in, so this is a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gemini.server().closedUnanswered() == 1; }, 5000));
}

TEST_F(DirectGeminiTransportTest, CancellingClosesTheConnection)
{
    gemini.hang();
    CancellationSource cancel;
    const auto result = std::make_shared<std::optional<AIResult<QString>>>();
    QCoro::Task<> running = test::detail::keepResult(
        transport.send(QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), "{}", 30, cancel.token()),
        result);
    // Makes sure that the cancellation hits a request that is already out, and not one that has
    // yet to start.
    ASSERT_TRUE(gemini.server().waitForRequests(1));

    cancel.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 15000));
    ASSERT_FALSE((*result)->ok());
    // A cancellation is a kind of its own, so that a caller can tell it from a service that
    // failed.
    EXPECT_TRUE((*result)->failure().isCancelled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return gemini.server().closedUnanswered() == 1; }, 5000));
    // The timer of the 30 s limit must be gone as well, or it would stay on the clock after the
    // send has ended.
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Cancelled before it starts: nothing is sent.
    const std::optional<AIResult<QString>> early = finish(
        transport.send(QStringLiteral("gemini-3.6-flash"), QStringLiteral("test-key"), "{}", 30, cancel.token()));
    ASSERT_TRUE(early && !early->ok());
    EXPECT_TRUE(early->failure().isCancelled());
    // The one request is the hanging one from the first half.
    EXPECT_EQ(gemini.requests().size(), 1);
}

} // namespace
