#pragma once

#include "platform/audio/audio_output.h"

#include <functional>
#include <memory>

namespace velmo {

class RenderGraph;

// Drives one crossfade: moves the incoming and outgoing node volumes along
// the equal-power curve in 50 ms steps, each computed from the engine clock,
// so a late step never stretches the fade. It runs on a serial queue of its
// own, off the main thread; start, the steps and cancel all run on that
// queue, so no step ever follows a cancel. It touches only the three volumes
// it was given.
class AudioCrossfadeRamp {
public:
    // Between two steps [s].
    static constexpr double kStep = 0.050;

    // `clock` and `graph` must outlive the ramp.
    AudioCrossfadeRamp(AudioClock &clock, RenderGraph &graph);
    // Cancels, synchronously on the queue.
    ~AudioCrossfadeRamp();

    AudioCrossfadeRamp(const AudioCrossfadeRamp &) = delete;
    AudioCrossfadeRamp &operator=(const AudioCrossfadeRamp &) = delete;

    // Main thread: starts stepping at once; `startTime` is on the clock.
    // `completion` runs on the queue after the last step, which leaves the
    // incoming node at 1, the outgoing one at 0 and the pre-mix at 1.
    void start(int incomingNode, int outgoingNode, double startTime, double duration, std::function<void()> completion);
    // Main thread: stops stepping; the volumes stay where the last step left them.
    void cancel();

private:
    void tick();

    AudioClock &m_clock;
    RenderGraph &m_graph;
    std::unique_ptr<AudioSerialQueue> m_queue;
    // The queue's: only touched on it.
    std::unique_ptr<AudioClockTimer> m_timer;
    int m_incoming = 1;
    int m_outgoing = 0;
    double m_start = 0; // [s] on the clock
    double m_duration = 0; // [s]
    std::function<void()> m_completion;
};

} // namespace velmo
