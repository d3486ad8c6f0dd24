// The mix request center: its prompt checks, its state table and the fences
// that keep a stale run from writing, over a run the test ends by hand.
#include "tests/support/scripted_mix_operation.h"
#include "velmo/ai/mix_intent_presentation.h"
#include "velmo/ai/mix_intent_request_center.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Center = MixIntentRequestCenter;
using Phase = Center::Phase;
using Failure = Center::Failure;
using test::ScriptedMixOperation;

namespace {

// Counts each property's change signals.
struct Notifications {
    // The spies count from the moment they are made. Create this after the steps that set up a
    // phase, or their signals are counted too.
    explicit Notifications(Center &center)
        : request(&center, &Center::requestChanged),
          attempt(&center, &Center::attemptIDChanged),
          phase(&center, &Center::phaseChanged),
          result(&center, &Center::resultChanged),
          error(&center, &Center::errorMessageChanged)
    { }
    // Zero means that the center announced nothing through any of the five signals.
    qsizetype total() const { return request.size() + attempt.size() + phase.size() + result.size() + error.size(); }

    QSignalSpy request, attempt, phase, result, error;
};

// The three arguments come back in the sheet's test as the title, the vibe and "3 tracks".
const AIResult<Center::Curation> kMix = ScriptedMixOperation::mix(QStringLiteral("Rain"), QStringLiteral("Soft"), 3);
const AIResult<Center::Curation> kBroken = AIFailure(Error::failure(QStringLiteral("The model broke.")));

// `runs` hands out the operation that the center starts and keeps a record of each run: its
// prompt, its cancellation token and its place in the order of starts. A run stays open until the
// test ends it by that index, which makes it possible to end one after it has become stale.
class MixIntentRequestCenterTest : public ::testing::Test {
protected:
    Center center;
    ScriptedMixOperation runs;

    Center::Request open(const QString &prompt = QStringLiteral("rainy sunday"))
    {
        const auto opened = center.submit(prompt);
        // An EXPECT does not stop the test, but `std::get` throws on the next line if the prompt
        // was refused, so no test goes on without a request.
        EXPECT_TRUE(std::holds_alternative<Center::Request>(opened));
        return std::get<Center::Request>(opened);
    }

    // Ends run `i` with `outcome` and lets it arrive.
    void finish(qsizetype i, AIResult<Center::Curation> outcome)
    {
        runs.finish(i, std::move(outcome));
        // The outcome reaches the center through the event loop, which runs during this wait. A
        // fixed time is needed because many callers expect that nothing changes, and for that
        // there is no condition to wait on.
        QTest::qWait(40);
    }

    // Puts the open request into `phase` through the center's own steps.
    void reach(Phase phase)
    {
        // A request that was just submitted is already waiting.
        if (phase == Phase::waiting)
            return;
        // An empty id stands for whichever request is open.
        center.start(std::nullopt, runs.operation());
        // The run just started is the last one. For `running` none of the branches below applies
        // and the run stays open.
        const qsizetype run = runs.count() - 1;
        if (phase == Phase::ready)
            finish(run, kMix);
        else if (phase == Phase::failed)
            finish(run, kBroken);
        else if (phase == Phase::cancelled)
            center.cancel(std::nullopt);
        // A failed ASSERT leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(center.phase(), phase);
    }
};

} // namespace

TEST_F(MixIntentRequestCenterTest, ValidatesPromptsByUserPerceivedCharacters)
{
    const QString thumbsUp = QStringLiteral("\U0001F44D\U0001F3FD"); // two code points, one character
    const QString composed = QStringLiteral("e\u0301"); // e and a combining acute
    const QString a1999(1999, u'a');
    const QString a2000(2000, u'a');
    // Trimming comes before counting, so 2000 letters with blanks around them pass. The blanks
    // include the no-break space, the ideographic space and the line and paragraph separators. The
    // limit counts characters as a reader sees them: 1999 letters and the thumbs-up make 2000 and
    // pass, although the string is 2003 UTF-16 units long. 2000 letters and the thumbs-up make
    // 2001 and do not.
    const std::pair<QString, std::variant<QString, Failure>> cases[] = {
        {QStringLiteral("  \n"), Failure::emptyPrompt},
        {QString(), Failure::emptyPrompt},
        {QStringLiteral("\u00a0\u2028\t"), Failure::emptyPrompt},
        {QStringLiteral("  rainy sunday \n"), QStringLiteral("rainy sunday")},
        {QStringLiteral(" \u3000late night\u00a0\u2029"), QStringLiteral("late night")},
        {QStringLiteral("  ") + a2000 + QStringLiteral(" \n"), a2000},
        {a2000 + QLatin1Char('a'), Failure::oversizedPrompt},
        {a1999 + thumbsUp, a1999 + thumbsUp},
        {a1999 + composed, a1999 + composed},
        {a2000 + thumbsUp, Failure::oversizedPrompt},
    };
    for (const auto &[prompt, expected] : cases) {
        SCOPED_TRACE(prompt.left(40).toStdString());
        EXPECT_EQ(Center::validatedPrompt(prompt), expected);
    }
    EXPECT_EQ(Center::description(Failure::emptyPrompt), QStringLiteral("Describe the mix you would like to create."));
    EXPECT_EQ(Center::description(Failure::oversizedPrompt),
        QStringLiteral("Keep your mix request to 2,000 characters or fewer."));
}

TEST_F(MixIntentRequestCenterTest, SubmitOpensOneRequestAndStoresItTrimmed)
{
    // The center has an attempt ID even before its first request, and a submit that opens one must
    // change it.
    const QUuid firstAttempt = center.attemptID();
    EXPECT_EQ(center.phase(), Phase::waiting);
    EXPECT_FALSE(center.request());

    // A refused prompt changes nothing.
    Notifications refused(center);
    // The expected value is written out as the variant so that the kind of the answer is compared
    // along with its content.
    EXPECT_EQ(center.submit(QStringLiteral("  \n")), (std::variant<Center::Request, Failure>(Failure::emptyPrompt)));
    EXPECT_EQ(refused.total(), 0);

    const QString a2000(2000, u'a');
    // Stored without the blanks around it, at exactly the longest length allowed.
    const Center::Request request = open(QStringLiteral(" ") + a2000 + QStringLiteral("\n"));
    EXPECT_EQ(request.prompt, a2000);
    EXPECT_EQ(center.request(), request);
    EXPECT_NE(center.attemptID(), firstAttempt);
    EXPECT_EQ(center.phase(), Phase::waiting);
    EXPECT_FALSE(center.result());
    EXPECT_FALSE(center.errorMessage());
}

// The same prompt returns the open request in every phase and announces
// nothing; another one is `busy`, a finished request included.
TEST_F(MixIntentRequestCenterTest, TheSamePromptReturnsTheOpenRequestAnotherIsBusy)
{
    for (const Phase phase : {Phase::waiting, Phase::running, Phase::ready, Phase::failed, Phase::cancelled}) {
        SCOPED_TRACE(int(phase));
        // Ends the request of the pass before. Otherwise `open` would get that same one back, in
        // its old phase. In the first pass there is nothing to close.
        center.close(std::nullopt);
        const Center::Request request = open();
        ASSERT_NO_FATAL_FAILURE(reach(phase));
        Notifications notified(center);
        // The prompt is trimmed before it is compared, so other blanks around the same words still
        // mean the open request, with its id unchanged.
        EXPECT_EQ(center.submit(QStringLiteral(" rainy sunday\n")), (std::variant<Center::Request, Failure>(request)));
        EXPECT_EQ(center.submit(QStringLiteral("party")), (std::variant<Center::Request, Failure>(Failure::busy)));
        EXPECT_EQ(notified.total(), 0);
        EXPECT_EQ(center.phase(), phase);
        EXPECT_EQ(center.request(), request);
    }
    EXPECT_EQ(Center::description(Failure::busy),
        QStringLiteral("A mix request is already open in Velmo. Finish or close it before starting a different mix."));
}

TEST_F(MixIntentRequestCenterTest, ARunEndsReadyFailedOrCancelled)
{
    // A message belongs to failures alone; a cancellation ends without one. The text for the
    // service failure is not spelled out but taken from the description of a default AIError.
    struct Case {
        const char *name;
        AIResult<Center::Curation> outcome;
        Phase phase;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"a mix", kMix, Phase::ready, std::nullopt},
        {"a failure", kBroken, Phase::failed, QStringLiteral("The model broke.")},
        {"a service failure", AIError(AIError::Case::noResults), Phase::failed, AIFailure(AIError()).description()},
        {"the cancellation", AIFailure::cancelled(), Phase::cancelled, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        center.close(std::nullopt);
        const Center::Request request = open();
        center.start(request.id, runs.operation());
        // `start` changes the phase before it returns, without the event loop having run.
        EXPECT_EQ(center.phase(), Phase::running);
        ASSERT_EQ(runs.run(runs.count() - 1).prompt, QStringLiteral("rainy sunday"));
        Notifications notified(center);
        finish(runs.count() - 1, c.outcome);
        EXPECT_EQ(center.phase(), c.phase);
        EXPECT_EQ(center.errorMessage(), c.error);
        EXPECT_EQ(center.result().has_value(), c.phase == Phase::ready);
        // The result is announced once when a mix arrives. The other three endings leave it empty
        // and must not signal a change.
        EXPECT_EQ(notified.result.size(), c.phase == Phase::ready ? 1 : 0);
        EXPECT_EQ(center.request(), request);
    }
}

// `start` runs only a waiting request of its own id, once; `cancel` stops
// only a waiting or running one; `retry` only a failed or cancelled one.
TEST_F(MixIntentRequestCenterTest, EachStepActsOnlyInItsPhases)
{
    // `waiting` is left out because `start` does act there; the second half of the test covers it.
    for (const Phase phase : {Phase::running, Phase::ready, Phase::failed, Phase::cancelled}) {
        SCOPED_TRACE(int(phase));
        center.close(std::nullopt);
        const Center::Request request = open();
        ASSERT_NO_FATAL_FAILURE(reach(phase));
        const qsizetype started = runs.count();
        const QUuid attempt = center.attemptID();
        Notifications notified(center);
        // Neither the request's own id nor an empty one starts a second run, be the first still
        // going or over.
        center.start(request.id, runs.operation());
        center.start(std::nullopt, runs.operation());
        EXPECT_EQ(runs.count(), started);
        // Skipped while running, since there a cancel would take effect.
        if (phase != Phase::running) {
            center.cancel(request.id);
            EXPECT_EQ(center.phase(), phase);
        }
        // Failed and cancelled are left out because a retry is allowed there and would give a new
        // attempt ID.
        if (phase == Phase::running || phase == Phase::ready) {
            center.retry();
            EXPECT_EQ(center.attemptID(), attempt);
        }
        // Covers the starts, cancels and retries above together: a step that does not apply is
        // silent as well as without effect.
        EXPECT_EQ(notified.total(), 0);
        if (phase == Phase::ready) {
            EXPECT_EQ(center.result()->title, QStringLiteral("Rain"));
        }
    }

    // Another request's id: nothing starts, stops or closes.
    center.close(std::nullopt);
    const Center::Request request = open();
    // A caller that still holds the id of some other request must not touch the one that is open.
    const QUuid other = QUuid::createUuid();
    center.start(other, runs.operation());
    EXPECT_EQ(center.phase(), Phase::waiting);
    // A waiting request has nothing to repeat, so a retry leaves it waiting.
    center.retry();
    EXPECT_EQ(center.phase(), Phase::waiting);
    center.start(request.id, runs.operation());
    center.cancel(other);
    center.close(other);
    EXPECT_EQ(center.phase(), Phase::running);
    EXPECT_EQ(center.request(), request);
    // With no request, an absent id matches nothing either.
    center.close(std::nullopt);
    Notifications notified(center);
    center.cancel(std::nullopt);
    center.close(std::nullopt);
    EXPECT_EQ(notified.total(), 0);
}

TEST_F(MixIntentRequestCenterTest, CancelStopsTheRunAndItsLateValueIsDropped)
{
    const Center::Request request = open();
    center.start(request.id, runs.operation());
    center.cancel(request.id);
    EXPECT_EQ(center.phase(), Phase::cancelled);
    // The phase alone would not stop the work. The run has to be told through its token.
    EXPECT_TRUE(runs.run(0).cancel.isCancelled());
    // The run ends with a good mix although it was cancelled, as one might that finished just
    // before it saw the token.
    finish(0, kMix);
    EXPECT_EQ(center.phase(), Phase::cancelled);
    EXPECT_FALSE(center.result());
    EXPECT_FALSE(center.errorMessage());

    // Cancelled before it ran: it never runs.
    center.close(request.id);
    open(QStringLiteral("party"));
    center.cancel(std::nullopt);
    center.start(std::nullopt, runs.operation());
    // Still the one run from the first half, so the later start did nothing.
    EXPECT_EQ(runs.count(), 1);
    EXPECT_EQ(center.phase(), Phase::cancelled);
}

// A value of the attempt before a retry is dropped, even while the new
// attempt runs; the new one's value is kept.
TEST_F(MixIntentRequestCenterTest, RetryStartsANewAttemptAndTheOldOnesValueIsDropped)
{
    const Center::Request request = open();
    center.start(request.id, runs.operation());
    finish(0, kBroken);
    ASSERT_EQ(center.phase(), Phase::failed);
    const QUuid failedAttempt = center.attemptID();
    center.retry();
    EXPECT_EQ(center.phase(), Phase::waiting);
    // The new ID is what tells the attempts apart, since the request and its id stay the same
    // through a retry.
    EXPECT_NE(center.attemptID(), failedAttempt);
    EXPECT_FALSE(center.errorMessage());

    // The second attempt is cancelled and retried; its late value arrives
    // while the third runs.
    center.start(request.id, runs.operation());
    // Cancelled and retried, so run 1 belongs to an old attempt while run 2 will belong to the
    // present one.
    center.cancel(request.id);
    center.retry();
    center.start(request.id, runs.operation());
    ASSERT_EQ(runs.count(), 3);
    // At this moment the request is open and the phase is running, just as for a valid outcome. A
    // check of the request's id or the phase would let "Stale" in; the attempt has to be compared.
    finish(1, ScriptedMixOperation::mix(QStringLiteral("Stale"), QString(), 1));
    EXPECT_EQ(center.phase(), Phase::running);
    EXPECT_FALSE(center.result());
    finish(2, kMix);
    EXPECT_EQ(center.phase(), Phase::ready);
    EXPECT_EQ(center.result()->title, QStringLiteral("Rain"));
    EXPECT_EQ(center.request(), request);
}

TEST_F(MixIntentRequestCenterTest, CloseWhileRunningForgetsTheRequestAndDropsItsOutcome)
{
    // Once with a mix and once with a failure, as the one would leave a result behind and the
    // other an error message.
    for (const auto &outcome : {kMix, kBroken}) {
        const Center::Request request = open();
        center.start(request.id, runs.operation());
        center.close(request.id);
        EXPECT_TRUE(runs.run(runs.count() - 1).cancel.isCancelled());
        EXPECT_FALSE(center.request());
        EXPECT_EQ(center.phase(), Phase::waiting);
        // A new request with the same prompt is not the old one's to write.
        const Center::Request next = open();
        EXPECT_NE(next.id, request.id);
        finish(runs.count() - 1, outcome);
        EXPECT_EQ(center.phase(), Phase::waiting);
        EXPECT_FALSE(center.result());
        EXPECT_FALSE(center.errorMessage());
        // Leaves the center empty for the second pass, which opens the same prompt again.
        center.close(next.id);
    }
}

// The sheet's model: what it shows in each phase, and when it starts,
// cancels and closes.
TEST_F(MixIntentRequestCenterTest, ThePresentationFollowsTheCenter)
{
    const Center::Request request = open(QStringLiteral("  rainy sunday "));
    MixIntentPresentation sheet(center, runs.operation());
    // Before `present` the sheet has no request to show, so appearing must not run the one that is
    // open in the center.
    sheet.appear();
    EXPECT_EQ(runs.count(), 0) << "shown for no request";
    // Ties the sheet to the request without starting it. It already shows progress, since waiting
    // looks the same as running to the user.
    sheet.present(request.id);
    EXPECT_EQ(sheet.title(), QStringLiteral("Create AI Mix"));
    EXPECT_EQ(sheet.prompt(), QStringLiteral("rainy sunday"));
    EXPECT_TRUE(sheet.showsProgress());
    EXPECT_FALSE(sheet.showsRetry());
    EXPECT_EQ(runs.count(), 0);

    // Shown: one run, however often it appears.
    sheet.appear();
    sheet.appear();
    EXPECT_EQ(runs.count(), 1);
    sheet.cancel();
    EXPECT_EQ(sheet.title(), QStringLiteral("Mix creation cancelled"));
    EXPECT_TRUE(sheet.showsRetry());
    // The center has no message after a cancellation, and the sheet gives an empty string for
    // that.
    EXPECT_EQ(sheet.errorMessage(), QString());
    // Try Again: the new attempt runs at once.
    sheet.retry();
    // `retry` on the center goes back to waiting and stops there, so the sheet has to start the
    // new attempt itself.
    EXPECT_EQ(runs.count(), 2);
    EXPECT_TRUE(sheet.showsProgress());
    finish(1, kBroken);
    EXPECT_EQ(sheet.title(), QStringLiteral("Create AI Mix"));
    EXPECT_EQ(sheet.errorMessage(), QStringLiteral("The model broke."));
    // The background leaves a failure alone.
    sheet.sceneEnteredBackground();
    EXPECT_EQ(center.phase(), Phase::failed);
    // Starts the third run, index 2. Going to the background cancels it, whereas the failure
    // before was left as it was.
    sheet.retry();
    sheet.sceneEnteredBackground();
    EXPECT_EQ(center.phase(), Phase::cancelled);
    sheet.retry();
    // Index 3, the fourth run: 0 was cancelled, 1 failed, and 2 was stopped by the background.
    finish(3, kMix);
    EXPECT_TRUE(sheet.isReady());
    EXPECT_FALSE(sheet.showsProgress());
    EXPECT_FALSE(sheet.showsRetry());
    EXPECT_EQ(sheet.mixTitle(), QStringLiteral("Rain"));
    EXPECT_EQ(sheet.mixVibe(), QStringLiteral("Soft"));
    EXPECT_EQ(sheet.trackCountText(), QStringLiteral("3 tracks"));
    // A finished mix outlives both the background and the sheet's disappearance, so it is still
    // there when the sheet comes back.
    sheet.sceneEnteredBackground();
    sheet.disappear();
    EXPECT_EQ(center.phase(), Phase::ready);

    // Gone and shown again: the ready request is not run again; Done closes.
    sheet.appear();
    EXPECT_EQ(runs.count(), 4);
    sheet.done();
    EXPECT_FALSE(center.request());
    // With the request closed the sheet has nothing to show, and its prompt is empty.
    EXPECT_EQ(sheet.prompt(), QString());
}
