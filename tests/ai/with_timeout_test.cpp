// The time limit of an AI operation, on a clock the test moves.
#include "tests/support/run_on_clock.h"
#include "velmo/ai/with_timeout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;

namespace {

// Waits on the clock, then ends with `outcome`; with `heedsCancel`, a
// cancelled wait ends it at once with the cancellation.
QCoro::Task<AIResult<QString>> waitThen(
    PlayerClock &clock, double seconds, CancellationToken cancel, AIResult<QString> outcome, bool heedsCancel = true)
{
    // Without heedsCancel the clock gets a fresh token that nobody cancels, so the wait runs its
    // full length even after the operation's own token is cancelled.
    QCoro::Task<bool> waiting = clock.wait(seconds, heedsCancel ? cancel : CancellationToken());
    // The wait yields false when it was cut short by cancellation and true when the time really
    // passed.
    const bool elapsed = co_await waiting;
    if (!elapsed)
        co_return AIFailure::cancelled();
    co_return outcome;
}

// Each test shares one hand-moved clock between the time limit and the operation, so both run on
// the same time and no real waiting takes place.
class WithTimeoutTest : public ::testing::Test {
protected:
    // Drives the limited call to its end and notes in `waits` each step the clock was moved. The
    // list is not emptied here, so a test that calls this twice clears it in between.
    AIResult<QString> run(double limit, std::function<QCoro::Task<AIResult<QString>>(CancellationToken)> operation,
        CancellationToken cancel = {})
    {
        std::optional<AIResult<QString>> result
            = test::runOnClock(withTimeout<QString>(limit, std::move(operation), clock, cancel), clock, &waits);
        EXPECT_TRUE(result.has_value()) << "the call neither ended nor waited";
        // A call that never ended becomes an ordinary failure, so the caller can go on inspecting
        // a result after the expectation above has been reported.
        return result.value_or(AIResult<QString>(Error::failure(QStringLiteral("no end"))));
    }

    static bool timedOut(const AIResult<QString> &result)
    {
        return !result.ok() && result.failure().request() == AIRequestFailure::timedOut();
    }

    test::ManualPlayerClock clock;
    std::vector<double> waits;
};

TEST_F(WithTimeoutTest, LimitsBelowAHundredthOfASecondWaitThatLong)
{
    // NaN is in the list because every ordering comparison with it is false, so a plain "smaller
    // than the minimum" test would let it through. All three limits must end up as 0.01 s.
    for (const double limit : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(limit);
        waits.clear();
        const AIResult<QString> result = run(
            limit, [this](CancellationToken cancel) { return waitThen(clock, 100, cancel, QStringLiteral("late")); });
        EXPECT_TRUE(timedOut(result));
        // front() on an empty vector is undefined, so the test has to stop here if the clock never
        // moved.
        ASSERT_FALSE(waits.empty());
        EXPECT_NEAR(waits.front(), 0.01, 1e-6);
        EXPECT_EQ(result.ok() ? QString() : result.failure().description(),
            QStringLiteral("Google Gemini took too long to respond. Please try again."));
    }
}

TEST_F(WithTimeoutTest, WhatEndsFirstDecides)
{
    // The operation fails at 1 s, well inside the 10 s limit, so its own failure must come through
    // unchanged and not as a timeout.
    const AIResult<QString> failed = run(10, [this](CancellationToken cancel) {
        return waitThen(clock, 1, cancel, AIResult<QString>(GeminiFailure::network));
    });
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.ok() ? std::nullopt : failed.failure().gemini(), GeminiFailure::network);
    EXPECT_EQ(clock.pendingTimers(), 0u);

    waits.clear();
    const AIResult<QString> answered
        = run(10, [this](CancellationToken cancel) { return waitThen(clock, 2, cancel, QStringLiteral("value")); });
    ASSERT_TRUE(answered.ok());
    EXPECT_EQ(answered.value(), QStringLiteral("value"));
    // One step of 2 s: the call returned with the operation and did not sit out the 10 s limit.
    EXPECT_EQ(waits, std::vector<double> {2});
    // The timer went with the call: no late failure.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(WithTimeoutTest, AnOperationIgnoringCancellationHoldsTheCallThenTimesOut)
{
    const AIResult<QString> result = run(
        1, [this](CancellationToken cancel) { return waitThen(clock, 5, cancel, QStringLiteral("late"), false); });
    EXPECT_TRUE(timedOut(result));
    // The limit fires at 1 s, but the operation ignores the cancellation and runs on to 5 s, which
    // makes a second step of 4 s. The call ends only then, and the value that arrives late is
    // still reported as a timeout.
    EXPECT_EQ(waits, (std::vector<double> {1, 4}));
}

TEST_F(WithTimeoutTest, ACancelledCallerGetsTheCancellation)
{
    CancellationSource caller;
    // Cancels at 3 s, before the 50 s limit and the operation's 100 s, so neither of those can
    // explain the outcome.
    const auto cancelLater = static_cast<PlayerClock &>(clock).schedule(3, [&caller] { caller.cancel(); });
    // The operation, cancelled, still ends with a value: the caller's
    // cancellation wins.
    const AIResult<QString> result = run(
        50, [this](CancellationToken cancel) { return waitThen(clock, 100, cancel, QStringLiteral("value"), false); },
        caller.token());
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(!result.ok() && result.failure().isCancelled());

    waits.clear();
    // The caller's token is already cancelled from the first half, so the call must end without
    // the clock moving at all, even though the operation needs just 1 s.
    const AIResult<QString> early = run(
        50, [this](CancellationToken cancel) { return waitThen(clock, 1, cancel, QStringLiteral("v")); },
        caller.token());
    EXPECT_TRUE(!early.ok() && early.failure().isCancelled());
    EXPECT_TRUE(waits.empty());
}

} // namespace
