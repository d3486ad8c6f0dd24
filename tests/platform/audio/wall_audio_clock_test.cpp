/*
 * Runs a repeating timer on a serial queue in real time, cancels it, and then checks where posted
 * work runs. State shared with the queue is reached through sync() or atomics.
 */
#include "platform/audio/wall_audio_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmo;

TEST(WallAudioClock, SerialQueueStepsOnItsOwnThreadAndNeverAfterACancel)
{
    WallAudioClock clock;
    std::unique_ptr<AudioSerialQueue> queue = clock.makeSerialQueue(QStringLiteral("app.velmo.mac.test"));
    std::unique_ptr<AudioClockTimer> timer;
    std::atomic<int> steps {0};
    std::thread::id stepThread;
    queue->sync([&] {
        timer = queue->schedule(
            0,
            [&] {
                stepThread = std::this_thread::get_id();
                ++steps;
            },
            0.005);
    });
    const QDeadlineTimer deadline(5000);
    while (steps < 3 && !deadline.hasExpired())
        QThread::msleep(1);
    int stepsAtCancel = 0;
    // Running on the queue, the reset and the reading of the count cannot be split by a step.
    queue->sync([&] {
        timer.reset();
        stepsAtCancel = steps;
    });
    EXPECT_GE(stepsAtCancel, 3);
    EXPECT_NE(stepThread, std::this_thread::get_id());
    // Whatever was due behind the cancel on the queue has run by now.
    QThread::msleep(20);
    // An empty job returns only after the work queued before it has finished.
    queue->sync([] {});
    EXPECT_EQ(steps, stepsAtCancel);

    // Work posted from the queue runs later, on the main thread.
    Qt::HANDLE postedOn = nullptr;
    queue->sync([&] { clock.post([&] { postedOn = QThread::currentThreadId(); }); });
    // The main thread has not turned its event loop yet, so the posted work is still waiting.
    EXPECT_EQ(postedOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(postedOn, QThread::currentThreadId());
}
