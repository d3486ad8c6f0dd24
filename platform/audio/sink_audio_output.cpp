#include "platform/audio/sink_audio_output.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <vector>

namespace velmo {

namespace {

// How often the main thread looks at the devices [ms].
constexpr int kWatchIntervalMs = 100;
// A running sink that has not asked for audio for this many checks has lost
// its stream (the server can kill a stream without the sink noticing). Long
// enough for a sink that fills whole seconds at a time, as null sinks do.
constexpr int kStalledChecks = 50;
// Audio buffered by the sound server [s].
constexpr double kBufferSeconds = 0.1;

QAudioFormat sinkFormat(AudioOutputFormat format)
{
    QAudioFormat audioFormat;
    audioFormat.setSampleRate(format.sampleRate);
    audioFormat.setChannelCount(format.channelCount);
    audioFormat.setSampleFormat(QAudioFormat::Float);
    return audioFormat;
}

// The QIODevice the sink pulls from; calls the render source on the sink's
// thread into a buffer made before the sink starts.
class RenderDevice final : public QIODevice {
public:
    RenderDevice(AudioRenderSource *source, AudioOutputFormat format)
        : m_source(source),
          m_bytesPerFrame(qint64(sizeof(float)) * format.channelCount),
          m_buffer(size_t(format.sampleRate) * size_t(format.channelCount))
    { }

    std::atomic<quint64> pulls {0};

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 capacity = qint64(m_buffer.size()) * qint64(sizeof(float)) / m_bytesPerFrame;
        const qint64 frames = std::min(maxSize / m_bytesPerFrame, capacity);
        if (frames > 0) {
            m_source->render(m_buffer.data(), frames);
            std::memcpy(data, m_buffer.data(), size_t(frames * m_bytesPerFrame));
        }
        pulls.fetch_add(1, std::memory_order_relaxed);
        return frames * m_bytesPerFrame;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    AudioRenderSource *m_source;
    qint64 m_bytesPerFrame;
    std::vector<float> m_buffer;
};

} // namespace

// Owns the sink and its device on the sink's thread.
class SinkAudioOutput::Pump final : public QObject {
public:
    // Returns the failure text, empty on success.
    QString start(const QAudioDevice &device, AudioOutputFormat format, AudioRenderSource *source)
    {
        stop();
        const QAudioFormat audioFormat = sinkFormat(format);
        if (!device.isFormatSupported(audioFormat))
            return QStringLiteral("The audio device does not take this format.");
        m_device = std::make_unique<RenderDevice>(source, format);
        m_device->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, audioFormat);
        m_sink->setBufferSize(
            qsizetype(kBufferSeconds * format.sampleRate) * format.channelCount * qsizetype(sizeof(float)));
        m_sink->start(m_device.get());
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            stop();
            return QStringLiteral("The audio device could not be opened.");
        }
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_sink
                && (m_sink->error() == QAudio::FatalError || m_sink->error() == QAudio::OpenError))
                failed.store(true);
        });
        return {};
    }

    void stop()
    {
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();
        }
        m_sink.reset();
        m_device.reset();
        failed.store(false);
    }

    quint64 pulls() const { return m_device ? m_device->pulls.load(std::memory_order_relaxed) : 0; }

    std::atomic<bool> failed {false};

private:
    std::unique_ptr<RenderDevice> m_device;
    std::unique_ptr<QAudioSink> m_sink;
};

SinkAudioOutput::SinkAudioOutput(QObject *parent)
    : AudioOutput(parent),
      m_pump(new Pump),
      m_devices(new QMediaDevices(this)),
      m_watch(new QTimer(this)),
      m_clock(std::make_unique<WallAudioClock>())
{
    m_thread.setObjectName(QStringLiteral("velmo-audio-sink"));
    m_pump->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_pump, &QObject::deleteLater);
    m_thread.start(QThread::TimeCriticalPriority);
    m_watch->setInterval(kWatchIntervalMs);
    QObject::connect(m_watch, &QTimer::timeout, this, &SinkAudioOutput::watchDevices);
}

SinkAudioOutput::~SinkAudioOutput()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

AudioClock &SinkAudioOutput::clock()
{
    return *m_clock;
}

int SinkAudioOutput::deviceSampleRate() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return device.isNull() ? 0 : device.preferredFormat().sampleRate();
}

bool SinkAudioOutput::supportsSampleRate(int sampleRate) const
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return !device.isNull() && sampleRate > 0 && device.isFormatSupported(sinkFormat({sampleRate, 2}));
}

QString SinkAudioOutput::deviceName() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return device.isNull() ? QString() : device.description();
}

Result<void> SinkAudioOutput::start(AudioOutputFormat format, AudioRenderSource *source)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return Error::failure(QStringLiteral("No audio output device is available."));
    if (!format.isValid() || !source)
        return Error::failure(QStringLiteral("The audio output format is not supported."));
    QString failure;
    QMetaObject::invokeMethod(
        m_pump, [&] { failure = m_pump->start(device, format, source); }, Qt::BlockingQueuedConnection);
    if (!failure.isEmpty())
        return Error::failure(failure);
    m_running = true;
    m_format = format;
    m_device = device;
    m_lastPulls = 0;
    m_stalledChecks = 0;
    m_watch->start();
    return {};
}

void SinkAudioOutput::stop()
{
    m_watch->stop();
    if (!m_running)
        return;
    QMetaObject::invokeMethod(
        m_pump, [this] { m_pump->stop(); }, Qt::BlockingQueuedConnection);
    m_running = false;
    m_format = {};
    m_device = {};
}

void SinkAudioOutput::watchDevices()
{
    if (!m_running)
        return;
    const QAudioDevice current = QMediaDevices::defaultAudioOutput();
    bool present = false;
    for (const QAudioDevice &device : QMediaDevices::audioOutputs())
        present = present || device.id() == m_device.id();

    const quint64 pulls = m_pump->pulls();
    m_stalledChecks = pulls == m_lastPulls ? m_stalledChecks + 1 : 0;
    m_lastPulls = pulls;

    if (current.id() != m_device.id() || !present || m_pump->failed.load() || m_stalledChecks >= kStalledChecks)
        stopAndReport();
}

void SinkAudioOutput::stopAndReport()
{
    stop();
    Q_EMIT configurationChanged();
}

} // namespace velmo
