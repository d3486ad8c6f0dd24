/*
 * Posts saves in quick succession and checks which of them are written, on which thread, and what
 * their callers are told. Each test hands CoalescedSave closures made by a Recorder, which note
 * their state as they run. A semaphore can hold one of them open, so that later posts meet a save
 * that is still running.
 */
#include "platform/coalesced_save.h"

#include "tests/support/qt_waits.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Records what each save wrote, on which thread, and how many ran at once.
struct Recorder {
    QMutex guard;
    QStringList written;
    QList<QThread *> threads;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;

    // The closure points back at this recorder and at hold, so both must outlive the saver; the
    // tests declare them before it, and so they are destroyed after it. With hold given, the save
    // blocks until the test releases it.
    CoalescedSave::Write write(const QString &state, Result<void> result = {}, QSemaphore *hold = nullptr)
    {
        return [this, state, result, hold]() -> Result<void> {
            // Counted before the hold, so a test that sees running at 1 knows the save has begun
            // and is not just waiting its turn.
            const int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            if (hold)
                hold->acquire();
            {
                const QMutexLocker lock(&guard);
                written << state;
                threads << QThread::currentThread();
            }
            --running;
            return result;
        };
    }
};

TEST(CoalescedSaveTest, ABurstIsWrittenOnceWithItsLastStateOffTheOwnersThread)
{
    Recorder recorder;
    CoalescedSave save(50ms);
    int reports = 0;
    QObject::connect(&save, &CoalescedSave::saved, [&](const Result<void> &result) {
        EXPECT_TRUE(result.ok());
        ++reports;
    });
    QList<QFuture<Result<void>>> futures;
    for (int change = 1; change <= 5; ++change)
        futures << save.post(recorder.write(QStringLiteral("state %1").arg(change)));

    VELMO_TRY_VERIFY(save.isIdle(), 5000);
    EXPECT_EQ(recorder.written, QStringList {QStringLiteral("state 5")});
    EXPECT_NE(recorder.threads.value(0), QThread::currentThread());
    EXPECT_EQ(reports, 1);
    for (const auto &future : futures) {
        // The four replaced posts are answered too, with the result of the one save that ran.
        ASSERT_TRUE(future.isFinished());
        EXPECT_TRUE(future.result().ok());
    }
}

// Changes made while a save runs wait for it and then land together, newest
// last; never two saves at once.
TEST(CoalescedSaveTest, ChangesDuringASaveWaitForItAndLandAfter)
{
    Recorder recorder;
    QSemaphore hold;
    CoalescedSave save(10ms);
    const QFuture<Result<void>> first = save.post(recorder.write(QStringLiteral("first"), {}, &hold));
    // Without this wait the second post could still replace the first, which would then not be
    // written.
    VELMO_TRY_VERIFY(recorder.running.load() == 1, 5000);
    save.post(recorder.write(QStringLiteral("second")));
    const QFuture<Result<void>> third = save.post(recorder.write(QStringLiteral("third")));
    // Longer than the 10 ms delay, so only the running save can be what holds the third back.
    QTest::qWait(50);
    EXPECT_FALSE(third.isFinished());
    hold.release();

    VELMO_TRY_VERIFY(save.isIdle(), 5000);
    EXPECT_EQ(recorder.written, (QStringList {QStringLiteral("first"), QStringLiteral("third")}));
    EXPECT_EQ(recorder.mostAtOnce.load(), 1);
    EXPECT_TRUE(first.result().ok());
    EXPECT_TRUE(third.result().ok());
}

TEST(CoalescedSaveTest, AFailureReachesEveryCallerOfThatSaveAndTheReport)
{
    Recorder recorder;
    CoalescedSave save(10ms);
    QStringList reported;
    QObject::connect(&save, &CoalescedSave::saved,
        [&](const Result<void> &result) { reported << (result.ok() ? QStringLiteral("ok") : result.error().message); });
    const auto earlier = save.post(recorder.write(QStringLiteral("a")));
    // Replaces the first post, whose own closure would have succeeded; its caller still gets this
    // failure.
    const auto later = save.post(recorder.write(QStringLiteral("b"), Error::failure(QStringLiteral("disk full"))));

    VELMO_TRY_VERIFY(later.isFinished(), 5000);
    ASSERT_TRUE(earlier.isFinished());
    EXPECT_EQ(earlier.result().error().message, QStringLiteral("disk full"));
    EXPECT_EQ(reported, QStringList {QStringLiteral("disk full")});
}

// Quitting: the running save finishes and the waiting one is written before
// the saver goes, without an event loop turning.
TEST(CoalescedSaveTest, DestructionWaitsForTheRunningAndTheWaitingSave)
{
    Recorder recorder;
    QSemaphore hold;
    {
        CoalescedSave save(0ms);
        save.post(recorder.write(QStringLiteral("running"), {}, &hold));
        VELMO_TRY_VERIFY(recorder.running.load() == 1, 5000);
        save.post(recorder.write(QStringLiteral("waiting")));
        // Must come before the scope ends: the destructor waits for the running save, which waits
        // for this.
        hold.release();
    }
    EXPECT_EQ(recorder.written, (QStringList {QStringLiteral("running"), QStringLiteral("waiting")}));
}

TEST(CoalescedSaveTest, RunNowReplacesTheWaitingSaveAndAnswersItsCallers)
{
    Recorder recorder;
    // Ten seconds, so the posted save does not come due by itself while the test runs.
    CoalescedSave save(10s);
    const auto waiting = save.post(recorder.write(QStringLiteral("old")));
    const Result<void> result = save.runNow(recorder.write(QStringLiteral("new")));

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(recorder.written, QStringList {QStringLiteral("new")});
    // Finished by the time runNow returns, with no turn of the test's event loop in between.
    ASSERT_TRUE(waiting.isFinished());
    EXPECT_TRUE(save.isIdle());
}

} // namespace
} // namespace velmo
