#pragma once

#include "platform/audio/audio_output.h"
#include "platform/audio/wall_audio_clock.h"

#include <QAudioDevice>
#include <QThread>

class QMediaDevices;
class QTimer;

namespace velmo {

// The real-time output: a `QAudioSink` on the default device of the sound
// server (PulseAudio). The sink lives on its own thread and pulls from the
// render source there. The main thread watches the devices: when the default
// device changes, or the running device goes away or stops taking audio, the
// output stops and reports `configurationChanged`.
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

private:
    class Pump;

    void watchDevices();
    void stopAndReport();

    QThread m_thread;
    Pump *m_pump = nullptr; // lives on m_thread
    QMediaDevices *m_devices = nullptr;
    QTimer *m_watch = nullptr;
    std::unique_ptr<WallAudioClock> m_clock;
    bool m_running = false;
    AudioOutputFormat m_format;
    QAudioDevice m_device; // the device the sink plays on
    quint64 m_lastPulls = 0;
    int m_stalledChecks = 0;
};

} // namespace velmo
