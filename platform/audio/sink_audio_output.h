#pragma once

#include "platform/audio/audio_output.h"
#include "platform/audio/wall_audio_clock.h"

#include <QAudioDevice>
#include <QThread>

#include <atomic>
#include <memory>

class QMediaDevices;
class QTimer;

namespace velmo {

// The real-time output: a `QAudioSink` on the default device of the sound
// server (PulseAudio). The sink lives on its own thread and pulls from the
// render source there. The main thread watches the devices: when the default
// device changes, or the running device goes away or stops taking audio, the
// output stops and reports `configurationChanged`. No call waits long for a
// sound server that stopped answering: `stop` does not wait for the sink at
// all, and `start` gives up after a moment.
class SinkAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    explicit SinkAudioOutput(QObject *parent = nullptr);
    ~SinkAudioOutput() override;

    Result<void> start(AudioOutputFormat format, AudioRenderSource *source) override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    AudioOutputFormat format() const override { return m_running ? m_format : AudioOutputFormat {}; }
    int deviceSampleRate() const override;
    bool supportsSampleRate(int sampleRate) const override;
    QString deviceName() const override;
    AudioClock &clock() override;

    // What one opened sink shares with the main thread: whether its pulls
    // may still reach the render source, how often it pulled, and whether it
    // failed. Once closed (which waits for a pull in progress) the source is
    // never called from it again.
    class Link {
    public:
        bool enter();
        void leave();
        void close();

        std::atomic<quint64> pulls {0};
        std::atomic<bool> failed {false};

    private:
        std::atomic<int> m_inside {0};
        std::atomic<bool> m_closed {false};
    };

private:
    class Pump;

    void startSinkThread();
    void endSinkThread();
    // The sink's thread is stuck in the server: it is left to end by itself.
    void abandonSinkThread();
    void watchDevices();
    void stopAndReport();

    QThread *m_thread = nullptr;
    Pump *m_pump = nullptr; // lives on m_thread
    QMediaDevices *m_devices = nullptr;
    QTimer *m_watch = nullptr;
    std::unique_ptr<WallAudioClock> m_clock;
    bool m_running = false;
    AudioOutputFormat m_format;
    QAudioDevice m_device; // the device the sink plays on
    std::shared_ptr<Link> m_link; // of the running sink
    quint64 m_lastPulls = 0;
    int m_stalledChecks = 0;
};

} // namespace velmo
