#pragma once

#include "platform/audio/audio_output.h"

#include <vector>

namespace velmo {

// The offline output: renders on demand, as fast as the caller asks, on the
// caller's (main) thread. Its clock is virtual and advances by the frames it
// renders, so a render is deterministic and equals what a real-time run would
// play. Tests and benchmarks use it; it also stands in for device changes.
class OfflineAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    explicit OfflineAudioOutput(int deviceSampleRate = 44100, QObject *parent = nullptr);
    ~OfflineAudioOutput() override;

    Result<void> start(AudioOutputFormat format, AudioRenderSource *source) override;
    void stop() override;
    bool isRunning() const override { return m_source != nullptr; }
    AudioOutputFormat format() const override { return m_format; }
    int deviceSampleRate() const override { return m_deviceAvailable ? m_deviceSampleRate : 0; }
    bool supportsSampleRate(int sampleRate) const override;
    QString deviceName() const override { return m_deviceAvailable ? m_deviceName : QString(); }
    AudioClock &clock() override;

    // Renders `frames` frames at the running rate, handing each block to
    // `onRendered`. While stopped the same stretch of time passes at the
    // device's rate with nothing rendered. Timers that fall due inside fire
    // exactly at their frame, between two blocks.
    void render(qint64 frames);
    void renderSeconds(double seconds);

    // Receives every rendered block.
    std::function<void(const float *interleaved, qint64 frames, AudioOutputFormat format)> onRendered;

    // A new default device: a running output stops and reports the change.
    void changeDevice(int sampleRate, const QString &name);
    // Without a device `start` fails; taking it away from a running output
    // stops it and reports the change.
    void setDeviceAvailable(bool available);
    // The device takes no rate above `sampleRate` (0: any rate); `start` at
    // one fails.
    void setHighestSampleRate(int sampleRate) { m_highestSampleRate = sampleRate; }

    // By default what the render thread reports (the end of a segment) and
    // work posted to the main thread arrive at once, between two blocks, so a
    // render is deterministic. Turned off, they arrive through the event loop
    // a while later, as they do from a real-time output.
    void setDeliversAtOnce(bool atOnce);

    // Frames rendered since construction, at whatever rate each was.
    qint64 renderedFrames() const { return m_renderedFrames; }
    // How often the output was opened.
    int startCount() const { return m_startCount; }

private:
    class Clock;

    void stopAndReport();

    int m_deviceSampleRate;
    QString m_deviceName = QStringLiteral("Offline Output");
    bool m_deviceAvailable = true;
    int m_highestSampleRate = 0;
    AudioOutputFormat m_format;
    AudioRenderSource *m_source = nullptr;
    std::vector<float> m_block;
    qint64 m_renderedFrames = 0;
    int m_startCount = 0;
    bool m_deliversAtOnce = true;
    std::unique_ptr<Clock> m_clock;
};

} // namespace velmo
