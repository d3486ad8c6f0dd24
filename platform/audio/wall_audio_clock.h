#pragma once

#include "platform/audio/audio_output.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <mutex>

namespace velmo {

// The clock of a real-time output: monotonic wall time. Its timers run on the
// thread that made the clock (the main thread); each serial queue is a thread
// of its own, where the queue's timers run.
class WallAudioClock final : public AudioClock {
public:
    WallAudioClock();
    ~WallAudioClock() override;

    double now() const override;
    std::unique_ptr<AudioClockTimer> schedule(double seconds, std::function<void()> action, double repeat) override;
    std::unique_ptr<AudioSerialQueue> makeSerialQueue(const QString &label) override;
    void post(std::function<void()> action) override;

private:
    class Queue;

    void runPosted();

    QElapsedTimer m_elapsed;
    QObject m_mainContext; // lives on the main thread: posted work runs there
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted;
};

} // namespace velmo
