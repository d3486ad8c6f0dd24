// The motion planner: its requests to the fake Gemini, the attempts and
// their corrections, the waits on the injected clock, and the limits checked
// before any work.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/artworkmotion/artwork_motion_planner.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmo;
using namespace velmo::ArtworkMotionPlanner;

namespace {

// A test pattern twice as wide as high, so the picture has to be cropped for the model and has
// detail where the outlines lie.
QByteArray cover()
{
    return test::readFile(test::makePicture(QStringLiteral("motion-cover.png"), QStringLiteral("testsrc2=s=1000x500")));
}

QJsonObject point(double x, double y)
{
    return {{"x", x}, {"y", y}};
}

// An L-shaped outline over the test picture's busy middle.
QJsonObject planAnswer(bool suitable = true)
{
    // Six corners, with the inward one at (0.5, 0.5). Cutting a simple outline of n corners into
    // triangles gives n − 2 pieces, here the 4 layers expected of the finished recipe.
    const QJsonArray outline {
        point(0.3, 0.3), point(0.5, 0.3), point(0.5, 0.5), point(0.7, 0.5), point(0.7, 0.7), point(0.3, 0.7)};
    const QJsonObject layer {{"timing", "impact"}, {"polygon", outline}, {"translationX", 0.04}, {"translationY", 0.05},
        {"rotation", 0.12}, {"scale", 0.02}, {"duration", 6}, {"phase", 0}};
    // An unsuitable answer has no layers but keeps every property, so it is read as a plan and
    // turned down later for its content, not as an unreadable answer.
    return {{"suitable", suitable}, {"effect", "objects"}, {"regions", QJsonArray()},
        {"protectedRegions", QJsonArray()}, {"layers", suitable ? QJsonArray {layer} : QJsonArray()}};
}

// The plan is JSON inside JSON: its text becomes a string within Gemini's own answer.
test::FakeHttpResponse answerFor(const QJsonObject &plan)
{
    return test::FakeHttpResponse::json(
        test::FakeGemini::textAnswer(QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact))));
}

// When the answer cannot be read, the test fails but goes on with an empty plan, so that callers
// need no check of their own.
Plan readPlan(const QJsonObject &answer)
{
    Result<Plan> plan = Plan::fromGeneratedContent(answer);
    EXPECT_TRUE(plan);
    return plan ? std::move(plan).value() : Plan();
}

// Always has a key, so nothing has to be stored. The unnamed namespace keeps it apart from the
// class of the same name in the plan test.
class KeyedConfig : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("test-key"));
    }
};

// Holds what a planner needs around it, with a clock that moves only when a test advances it.
// Waits between attempts and time limits therefore cost no real time and can be checked to the
// second.
class PlannerTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        defaults.set(AIConfig::kGeminiEnabledKey, true);
    }

    // Runs a plan to its end, moving the clock over each wait between
    // attempts (shorter than an attempt's limit) and recording it; nothing
    // when it neither ends nor waits within 15 s of real time.
    std::optional<ArtworkMotionPlanOutcome> drive(QCoro::Task<ArtworkMotionPlanOutcome> task)
    {
        // Shared with the coroutine, which may still be suspended when this function gives up and
        // returns; it then still has a place to write to.
        const auto result = std::make_shared<std::optional<ArtworkMotionPlanOutcome>>();
        QCoro::Task<> running = keep(std::move(task), result);
        for (;;) {
            // Tells a wait between attempts from an attempt in progress. The attempt's own timer
            // stands at the full kAttemptSeconds and so is not shorter, and no timer at all is
            // counted the same way. A wait of 2 or 4 seconds is.
            const auto waiting = [&] { return clock.secondsToNextTimer().value_or(kAttemptSeconds) < kAttemptSeconds; };
            if (!QTest::qWaitFor([&] { return result->has_value() || waiting(); }, 15000))
                return std::nullopt;
            // The result is looked at before the clock, so a finished plan is returned even if a
            // short timer is still set.
            if (*result)
                return *result;
            const double seconds = *clock.secondsToNextTimer();
            waits.push_back(seconds);
            // Moves the clock exactly to the timer, so the next attempt starts and the loop
            // watches for its end or for another wait.
            clock.advance(seconds);
        }
    }

    // Static with its arguments by value, so they live in the coroutine's own frame and do not
    // depend on the fixture or on the caller's variables.
    static QCoro::Task<> keep(
        QCoro::Task<ArtworkMotionPlanOutcome> task, std::shared_ptr<std::optional<ArtworkMotionPlanOutcome>> result)
    {
        *result = co_await task;
    }

    // The order matters: `online` is built from `defaults`, and `session` from `online` and
    // `clock`, so each must be declared after what it uses.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    std::vector<double> waits;
};

// The planner with its real Gemini function, whose transport is pointed at the fake server. These
// tests therefore cover the bodies sent and the replies read, while the scripted tests further
// down replace that function.
class GeminiPlannerTest : public PlannerTest {
protected:
    test::FakeGemini gemini;
    DirectGeminiTransport transport {session, gemini.baseUrl()};
    KeyedConfig config;
    Planner planner {ArtworkMotionPlanner::gemini({defaults, config, transport}), session};
};

QJsonObject requestBody(const test::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The parts of the first content, with the text first and the picture last.
QJsonArray userParts(const QJsonObject &body)
{
    return body.value("contents").toArray().first().toObject().value("parts").toArray();
}

} // namespace

TEST(ArtworkMotionPlannerTexts, TheInstructionAndTheUserTexts)
{
    // Pins the size of the instruction: 40 line breaks and none at the end, so 41 lines. Anyone
    // who changes the wording has to change these numbers, and the length checked in the sent
    // requests below.
    EXPECT_EQ(systemInstruction().size(), 3858);
    EXPECT_EQ(systemInstruction().count(QLatin1Char('\n')), 40);
    EXPECT_FALSE(systemInstruction().endsWith(QLatin1Char('\n')));

    const QString base = QStringLiteral(
        "Bring this cover to life with a fitting, clearly visible looping motion concept. Coordinates start at the "
        "top-left.");
    EXPECT_EQ(userText({}, std::nullopt), base);
    // The optional parts follow the base text in this order, each on its own line: the user's
    // wish, then the correction.
    EXPECT_EQ(userText(QStringLiteral("Wave"), correction(ArtworkMotionPlanIssue::geometry)),
        base + "\nUser's requested animation: Wave\nCorrect the previous plan: "
            + correction(ArtworkMotionPlanIssue::geometry));
    // An empty direction leaves its line out altogether, so the correction follows the base text
    // directly.
    EXPECT_EQ(userText({}, temporaryFailureCorrection()),
        base
            + "\nCorrect the previous plan: The previous request had a temporary service error. Complete the "
              "original request.");
}

TEST(ArtworkMotionPlannerImage, CropsTheCentreSquareOfTheReducedImage)
{
    // Left half red, right half blue: the square taken from x = 192 of the
    // 768 × 384 reduction shows both, split in its middle.
    QImage halves(1000, 500, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 500; ++y)
        for (int x = 500; x < 1000; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    const std::optional<ModelImage> image = modelImage(test::encodedImage(halves));
    ASSERT_TRUE(image);
    const QImage jpeg = QImage::fromData(image->jpeg, "JPEG");
    ASSERT_EQ(jpeg.size(), QSize(384, 384));
    // The colours meet at 384 of the reduction, which is 384 − 192 = 192 in the square. The
    // samples lie 42 pixels to either side, clear of the blur that scaling and JPEG cause at the
    // edge, and the limit of 200 leaves room for colour loss.
    EXPECT_GT(qRed(jpeg.pixel(150, 190)), 200);
    EXPECT_GT(qBlue(jpeg.pixel(234, 190)), 200);
    // Bytes that cannot be decoded give no image.
    EXPECT_FALSE(modelImage("no image"));
}

TEST(ArtworkMotionPlannerRecipe, CopiesThePlanByEffect)
{
    const QByteArray picture = cover();
    const std::optional<ArtworkMotionThumbnail> sample = ArtworkMotionThumbnail::fromImageData(picture);
    ASSERT_TRUE(sample);

    // Starts from an object plan with a layer, so that the missing layers checked below show that
    // the effect decides what is copied.
    Plan water = readPlan(planAnswer());
    water.effect = ArtworkMotionEffect::water;
    water.regions = {{0.2, 0.2, 0.5, 0.5}};
    const ArtworkMotionRepair fromWater = recipe(water, *sample);
    ASSERT_TRUE(std::holds_alternative<ArtworkMotionRecipe>(fromWater));
    EXPECT_EQ(std::get<ArtworkMotionRecipe>(fromWater).version, 1);
    // The optional itself is unset, which differs from an empty list of layers.
    EXPECT_FALSE(std::get<ArtworkMotionRecipe>(fromWater).layers);

    // An object plan without layers reaches the repair, which turns it down.
    Plan noLayers = readPlan(planAnswer());
    noLayers.layers.clear();
    // std::get throws if the variant holds a recipe, so this line also checks that the plan was
    // turned down.
    EXPECT_EQ(std::get<ArtworkMotionPlanIssue>(recipe(noLayers, *sample)), ArtworkMotionPlanIssue::geometry);
    EXPECT_EQ(std::get<ArtworkMotionPlanIssue>(recipe(readPlan(planAnswer(false)), *sample)),
        ArtworkMotionPlanIssue::unsuitable);
}

TEST_F(GeminiPlannerTest, CorrectsAnUnsuitablePlanWaitsAfterAServiceErrorAndReturnsTheRepairedRecipe)
{
    int answered = 0;
    // Answers by the order of arrival: a refusal first, then an HTTP 503, then a usable plan for
    // this and later requests. The counter is held by reference, so it must outlive the requests.
    gemini.server().setHandler([&answered](const test::RecordedRequest &) {
        switch (answered++) {
        case 0:
            return answerFor(planAnswer(false));
        case 1:
            return test::FakeHttpResponse::json(R"({"error":{"code":503}})", 503);
        default:
            return answerFor(planAnswer());
        }
    });

    const std::optional<ArtworkMotionPlanOutcome> outcome = drive(planner.plan(cover(), std::nullopt, {}));
    ASSERT_TRUE(outcome);
    // The message is put together only when the assertion fails, and then the variant does hold a
    // failure.
    ASSERT_TRUE(std::holds_alternative<ArtworkMotionRecipe>(*outcome))
        << std::get<ArtworkMotionPlanFailure>(*outcome).message().toStdString();
    const QList<test::RecordedRequest> requests = gemini.requests();
    ASSERT_EQ(requests.size(), 3);
    // One wait for two retries. An unsuitable plan is corrected at once, while the service error
    // is waited out. It came on the second attempt, so the wait is 4 seconds; after a first
    // attempt it would be 2.
    EXPECT_EQ(waits, (std::vector<double> {4}));

    QStringList userTexts;
    // Each attempt has to be complete in itself: the whole instruction and the reduced JPEG are
    // sent again with a retry, and only the user text differs.
    for (const test::RecordedRequest &request : requests) {
        const QJsonObject body = requestBody(request);
        EXPECT_EQ(body.value("systemInstruction")
                      .toObject()
                      .value("parts")
                      .toArray()
                      .first()
                      .toObject()
                      .value("text")
                      .toString()
                      .size(),
            3858);
        const QJsonArray parts = userParts(body);
        userTexts << parts.first().toObject().value("text").toString();
        const QJsonObject inlineData = parts.last().toObject().value("inlineData").toObject();
        EXPECT_EQ(inlineData.value("mimeType").toString(), QStringLiteral("image/jpeg"));
        const QImage sent
            = QImage::fromData(QByteArray::fromBase64(inlineData.value("data").toString().toLatin1()), "JPEG");
        EXPECT_EQ(sent.size(), QSize(384, 384));
    }
    // The first request corrects nothing; the second and third each name what went wrong just
    // before them.
    EXPECT_FALSE(userTexts[0].contains(QStringLiteral("Correct the previous plan")));
    EXPECT_TRUE(userTexts[1].endsWith(correction(ArtworkMotionPlanIssue::unsuitable)));
    EXPECT_TRUE(userTexts[2].endsWith(QStringLiteral(
        "\nCorrect the previous plan: The previous request had a temporary service error. Complete the original "
        "request.")));

    const ArtworkMotionRecipe made = std::get<ArtworkMotionRecipe>(*outcome);
    EXPECT_EQ(made.version, 2);
    ASSERT_TRUE(made.layers);
    // The six-cornered outline comes back as 4 triangles, and a recipe with layers has version 2.
    ASSERT_EQ(made.layers->size(), 4);
    for (const ArtworkMotionLayer &piece : *made.layers) {
        EXPECT_EQ(piece.polygon.size(), 3);
        EXPECT_EQ(piece.anchor, made.layers->first().anchor);
        // Needed beside the comparison above, which would also hold if no piece had an anchor.
        EXPECT_TRUE(piece.anchor);
    }
}

// Switched off after the planner was built, so the setting has to be looked at when a request is
// made. The plan ends in a failure with a message for the user, and the server sees no request.
TEST_F(GeminiPlannerTest, WithOnlineFeaturesOffNothingIsSent)
{
    online.setEnabled(false);
    const std::optional<ArtworkMotionPlanOutcome> outcome = drive(planner.plan(cover(), std::nullopt, {}));
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<ArtworkMotionPlanFailure>(*outcome));
    EXPECT_EQ(std::get<ArtworkMotionPlanFailure>(*outcome).message(),
        QStringLiteral("Google Gemini is paused because Online Features are off."));
    EXPECT_TRUE(gemini.requests().isEmpty());
}

namespace {

// A model function answering from a script, one entry per call; an entry
// without answer hangs until its call is cancelled.
class ScriptedPlannerTest : public PlannerTest {
protected:
    // What the planner handed to the model function, kept so that tests can check the prompt and
    // the time limit of each attempt.
    struct Call {
        QString prompt;
        double timeout = 0;
    };

    // Captures only `this`. The script and the list of calls are declared after the planner, which
    // works because the lambda does not run before a plan is made.
    Planner planner {[this](QString, QString prompt, QByteArray, double timeout, CancellationToken cancel) {
                         return answer(std::move(prompt), timeout, std::move(cancel));
                     },
        session};
    QList<std::optional<AIResult<Plan>>> script;
    QList<Call> calls;

private:
    QCoro::Task<AIResult<Plan>> answer(QString prompt, double timeout, CancellationToken cancel)
    {
        calls.append({prompt, timeout});
        // A used-up script hangs like an entry without answer, so an attempt too many shows up as
        // a further call and not as a made-up reply.
        std::optional<AIResult<Plan>> next = script.isEmpty() ? std::nullopt : script.takeFirst();
        if (next)
            co_return *next;
        const NetworkCall call {RequestOrigin::userStarted, cancel};
        // A timer on the manual clock, set so far ahead that the tests do not reach it; cancelling
        // the call is what ends the wait.
        QCoro::Task<bool> hanging = session.wait(1e9, call);
        const bool ended = co_await hanging;
        // The outcome of the wait does not matter, as a cancelled failure is returned in either
        // case.
        Q_UNUSED(ended);
        co_return AIFailure::cancelled();
    }
};

} // namespace

TEST_F(ScriptedPlannerTest, RetriesOnlyPlanIssuesAndTemporaryFailures)
{
    const Plan good = readPlan(planAnswer());
    // Each case lists the replies, then the attempts and waits they should lead to. A rate limit
    // or an unreadable answer ends the plan at once. Temporary failures are retried after 2 and
    // then 4 seconds, plan issues without a wait, and both stop after three attempts with the last
    // failure.
    const struct {
        const char *name;
        QList<std::optional<AIResult<Plan>>> script;
        int calls;
        std::vector<double> waits;
        std::optional<GeminiFailure> failure;
        std::optional<ArtworkMotionPlanIssue> issue;
    } cases[] = {
        {"rate limited", {GeminiFailure::rateLimited}, 1, {}, GeminiFailure::rateLimited, std::nullopt},
        {"unreadable answer", {GeminiFailure::invalidResponse}, 1, {}, GeminiFailure::invalidResponse, std::nullopt},
        {"service three times", {GeminiFailure::service, GeminiFailure::network, GeminiFailure::service}, 3, {2, 4},
            GeminiFailure::service, std::nullopt},
        {"unsuitable three times",
            {readPlan(planAnswer(false)), readPlan(planAnswer(false)), readPlan(planAnswer(false))}, 3, {},
            std::nullopt, ArtworkMotionPlanIssue::unsuitable},
        {"timeout then a plan", {GeminiFailure::timeout, good}, 2, {2}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // The planner and its fixture are shared by the cases, so the script and both records are
        // set anew each time.
        script = c.script;
        calls.clear();
        waits.clear();
        const std::optional<ArtworkMotionPlanOutcome> outcome
            = drive(planner.plan(cover(), QStringLiteral("  Wave  "), {}));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(calls.size(), c.calls) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
        for (const Call &call : calls) {
            EXPECT_EQ(call.timeout, kAttemptSeconds) << c.name;
            // The direction was given with two spaces on either side. Finding the word straight
            // after the label shows it was trimmed at the front.
            EXPECT_TRUE(call.prompt.contains(QStringLiteral("\nUser's requested animation: Wave"))) << c.name;
        }
        const auto *failure = std::get_if<ArtworkMotionPlanFailure>(&*outcome);
        // Neither failure nor issue expected means that the case should end in a recipe.
        if (!c.failure && !c.issue) {
            EXPECT_FALSE(failure) << c.name;
            continue;
        }
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->issue(), c.issue) << c.name;
        EXPECT_EQ(failure->aiFailure() ? failure->aiFailure()->gemini() : std::nullopt, c.failure) << c.name;
    }
}

TEST_F(ScriptedPlannerTest, AGeometryIssueThenAServiceErrorCarriesOnlyTheLatestCorrection)
{
    Plan tiny = readPlan(planAnswer());
    // Three equal corners enclose no area, so the plan can be read but not repaired.
    tiny.layers.first().polygon = {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}};
    script = {tiny, GeminiFailure::service, readPlan(planAnswer())};
    const std::optional<ArtworkMotionPlanOutcome> outcome = drive(planner.plan(cover(), std::nullopt, {}));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<ArtworkMotionRecipe>(*outcome));
    ASSERT_EQ(calls.size(), 3);
    EXPECT_TRUE(calls[1].prompt.endsWith(correction(ArtworkMotionPlanIssue::geometry)));
    // Compared whole, which shows that the geometry correction of the second prompt is gone from
    // the third.
    EXPECT_EQ(calls[2].prompt, userText({}, temporaryFailureCorrection()));
    // The geometry issue caused no wait of its own, but it did count as an attempt, so the service
    // error after it waits 4 seconds and not 2.
    EXPECT_EQ(waits, (std::vector<double> {4}));
}

TEST_F(ScriptedPlannerTest, AHangingAttemptTimesOutWithoutRetry)
{
    // The good plan behind the hanging entry must stay unused; a retry would take it and turn the
    // failure into a recipe.
    script = {std::nullopt, readPlan(planAnswer())};
    const auto result = std::make_shared<std::optional<ArtworkMotionPlanOutcome>>();
    // Run without drive(), which moves the clock only over waits shorter than an attempt's limit
    // and would give up on this one.
    QCoro::Task<> running = keep(planner.plan(cover(), std::nullopt, {}), result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }, 15000));
    // Exactly the limit is enough to end the attempt.
    clock.advance(kAttemptSeconds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 15000));
    const auto *failure = std::get_if<ArtworkMotionPlanFailure>(&**result);
    ASSERT_TRUE(failure);
    ASSERT_TRUE(failure->aiFailure());
    // The planner's own time limit is a request failure and final, unlike GeminiFailure::timeout
    // reported by the model function, which is retried in the cases above.
    EXPECT_EQ(failure->aiFailure()->request(), AIRequestFailure::timedOut());
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(ScriptedPlannerTest, CancellingDuringAWaitSendsNothingMore)
{
    script = {GeminiFailure::service, readPlan(planAnswer())};
    CancellationSource cancel;
    const auto result = std::make_shared<std::optional<ArtworkMotionPlanOutcome>>();
    QCoro::Task<> running = keep(planner.plan(cover(), std::nullopt, cancel.token()), result);
    // A timer at 2 seconds means that the first attempt has failed and the wait before the second
    // has begun, which is the moment to cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.secondsToNextTimer() == 2.0; }, 15000));
    cancel.cancel();
    // The clock has not moved since, so the result can only come from the cancelling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 15000));
    // Goes well past the 2 seconds and lets the event loop run, so that a second attempt still
    // pending would start and be counted.
    clock.advance(10);
    QTest::qWait(20);
    const auto *failure = std::get_if<ArtworkMotionPlanFailure>(&**result);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isCancelled());
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(ScriptedPlannerTest, LimitsAreCheckedBeforeAnyWork)
{
    const QByteArray picture = cover();
    QByteArray padded = picture;
    // Zero bytes after the end of the picture bring it to exactly the largest size allowed. It
    // still decodes, so only the size is put to the test.
    padded.append(QByteArray(kMaxArtworkBytes - picture.size(), '\0'));
    const QString word = QString(400, QLatin1Char('a'));
    // A letter with a combining accent is one character.
    const QString accented = QString(400, QLatin1Char('e')).replace(0, 1, QStringLiteral("e\u0301"));
    // The first text is 404 characters long with its spaces and line breaks and passes, so
    // trimming comes before counting. The third case breaks two rules at once, and its failure is
    // the one for the text, so the direction is checked before the artwork. Rejected input leads
    // to no call of the model function.
    const struct {
        const char *name;
        QByteArray artwork;
        QString direction;
        int calls;
        std::optional<AIRequestFailure> failure;
        std::optional<ArtworkMotionStore::Failure> storeFailure;
    } cases[] = {
        {"400 characters inside spaces", picture, " \n" + word + "\n ", 1, std::nullopt, std::nullopt},
        {"400 with a combining accent", picture, accented, 1, std::nullopt, std::nullopt},
        {"401 characters, no image", "no image", word + "b", 0, AIRequestFailure::inputTooLarge(), std::nullopt},
        {"exactly 32 MiB", padded, {}, 1, std::nullopt, std::nullopt},
        {"one byte more", padded + "x", {}, 0, std::nullopt, ArtworkMotionStore::Failure::invalidRecipe},
        {"no image", "no image", {}, 0, std::nullopt, ArtworkMotionStore::Failure::invalidRecipe},
    };
    for (const auto &c : cases) {
        // One usable plan per case. Where the input is rejected it is left over, and the next case
        // replaces it.
        script = {readPlan(planAnswer())};
        calls.clear();
        const std::optional<ArtworkMotionPlanOutcome> outcome = drive(planner.plan(c.artwork, c.direction, {}));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(calls.size(), c.calls) << c.name;
        const auto *failure = std::get_if<ArtworkMotionPlanFailure>(&*outcome);
        if (!c.failure && !c.storeFailure) {
            EXPECT_FALSE(failure) << c.name;
            continue;
        }
        ASSERT_TRUE(failure) << c.name;
        // Both kinds of failure are compared, so the one that a case does not expect has to be
        // absent.
        EXPECT_EQ(failure->storeFailure(), c.storeFailure) << c.name;
        EXPECT_EQ(failure->aiFailure() ? failure->aiFailure()->request() : std::nullopt, c.failure) << c.name;
    }
}
