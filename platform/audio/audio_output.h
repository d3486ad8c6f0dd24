#pragma once

#include "platform/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace velmo {

// The shape in which an output takes audio: 32-bit float samples, interleaved.
struct AudioOutputFormat {
    int sampleRate = 0; // frames per second
    int channelCount = 0;

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    friend bool operator==(const AudioOutputFormat &, const AudioOutputFormat &) = default;
};

// What an output pulls audio from: the engine's render graph.
class AudioRenderSource {
public:
    virtual ~AudioRenderSource() = default;

    // Fills `frames` frames in the output's format. Runs on the output's render
    // thread: it must not block, allocate or decode.
    virtual void render(float *interleaved, qint64 frames) noexcept = 0;

    // Outputs that render on demand (the offline one) call this on their own
    // thread before `render`: it waits until the next `frames` frames can be
    // rendered without running dry, so an offline render never depends on how
    // fast decoding happened to be.
    virtual void waitUntilReady(qint64 frames) { Q_UNUSED(frames); }

    // Outputs that render on demand call this on the main thread after each
    // `render`, so what happened in that block reaches the engine before the
    // next block instead of whenever the event loop gets to it.
    virtual void deliverRenderEvents() { }
};

// A handle to a timer scheduled on an AudioClock; destroying it cancels the
// timer, and a cancelled timer never fires afterwards.
class AudioClockTimer {
public:
    virtual ~AudioClockTimer() = default;
};

// A serial lane of work with timers on an AudioClock, for work that must not
// wait for the main thread (the crossfade ramp). Work on one queue never
// overlaps, so what `sync` runs is never interleaved with a timer's action.
class AudioSerialQueue {
public:
    virtual ~AudioSerialQueue() = default;

    // Runs `work` on the queue and returns once it has run. Any thread but the
    // queue's own.
    virtual void sync(const std::function<void()> &work) = 0;

    // Only from work running on the queue: calls `action` on the queue once
    // `seconds` have passed on the clock, then every `repeatSeconds` when that
    // is above 0. The handle must be destroyed on the queue; no action runs
    // after that.
    virtual std::unique_ptr<AudioClockTimer> schedule(
        double seconds, std::function<void()> action, double repeatSeconds = 0)
        = 0;
};

// The clock every engine timer runs on. A real-time output runs it on the
// monotonic wall clock; the offline output advances it by the frames it
// renders, so an offline render meets every timer at the same frame each time.
class AudioClock {
public:
    virtual ~AudioClock() = default;

    // Seconds since an arbitrary origin. Any thread.
    virtual double now() const = 0;

    // Calls `action` on the main thread once `seconds` have passed on this
    // clock, then every `repeatSeconds` when that is above 0, until the handle
    // is destroyed. Main thread.
    virtual std::unique_ptr<AudioClockTimer> schedule(
        double seconds, std::function<void()> action, double repeatSeconds = 0)
        = 0;

    // A new serial queue named `label`. A real-time clock gives it a thread of
    // its own; the offline clock runs it on the thread that renders.
    virtual std::unique_ptr<AudioSerialQueue> makeSerialQueue(const QString &label) = 0;

    // From any thread: calls `action` on the main thread a moment later (never
    // inside the caller), in the order of posting.
    virtual void post(std::function<void()> action) = 0;
};

// An audio output device as the engine sees it. One interface, one backend per
// file: `QAudioSink` over the sound server, and an offline renderer.
//
// Lives on the main thread. `start` and `stop` are synchronous: once `stop`
// (or a failure the output reports) has returned to the main thread, the
// source is no longer called.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the default device in `format` and starts pulling from `source`.
    virtual Result<void> start(AudioOutputFormat format, AudioRenderSource *source) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The format the output runs in; invalid while stopped.
    virtual AudioOutputFormat format() const = 0;

    // The default device's own sample rate: the rate the output opens at when
    // the file's rate is not matched; 0 without a device.
    virtual int deviceSampleRate() const = 0;
    // Whether the default device takes audio at `sampleRate`.
    virtual bool supportsSampleRate(int sampleRate) const = 0;
    // The default device's name; empty without one.
    virtual QString deviceName() const = 0;

    virtual AudioClock &clock() = 0;

Q_SIGNALS:
    // The default device changed, or the running device went away or failed.
    // The output has already stopped itself when this is emitted.
    void configurationChanged();
};

} // namespace velmo
