#include "platform/audio/sink_audio_output.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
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

// How long the main thread waits for the sink's thread to open a sink [ms]:
// a sound server that stops answering must not take the application along.
constexpr int kAnswerTimeoutMs = 2000;

// The QIODevice the sink pulls from; calls the render source on the sink's
// thread into a buffer made before the sink starts, only while its link is open.
class RenderDevice final : public QIODevice {
public:
    RenderDevice(AudioRenderSource *source, AudioOutputFormat format, std::shared_ptr<SinkAudioOutput::Link> link)
        : m_source(source),
          m_link(std::move(link)),
          m_bytesPerFrame(qint64(sizeof(float)) * format.channelCount),
          m_buffer(size_t(format.sampleRate) * size_t(format.channelCount))
    { }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 capacity = qint64(m_buffer.size()) * qint64(sizeof(float)) / m_bytesPerFrame;
        const qint64 frames = std::min(maxSize / m_bytesPerFrame, capacity);
        if (frames > 0) {
            if (m_link->enter()) {
                m_source->render(m_buffer.data(), frames);
                m_link->leave();
            } else {
                std::fill(m_buffer.begin(), m_buffer.begin() + frames * m_bytesPerFrame / qint64(sizeof(float)), 0.0f);
            }
            std::memcpy(data, m_buffer.data(), size_t(frames * m_bytesPerFrame));
        }
        m_link->pulls.fetch_add(1, std::memory_order_relaxed);
        return frames * m_bytesPerFrame;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    AudioRenderSource *m_source;
    std::shared_ptr<SinkAudioOutput::Link> m_link;
    qint64 m_bytesPerFrame;
    std::vector<float> m_buffer;
};

// The sink thread's answer to a start, which the main thread waits for only so long.
class Answer {
public:
    void give(QString failure)
    {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(failure);
        m_answered.notify_all();
    }
    std::optional<QString> waitFor(int milliseconds)
    {
        std::unique_lock lock(m_mutex);
        m_answered.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_failure.has_value(); });
        return m_failure;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::optional<QString> m_failure;
};

} // namespace

bool SinkAudioOutput::Link::enter()
{
    m_inside.fetch_add(1);
    if (m_closed.load()) {
        m_inside.fetch_sub(1);
        return false;
    }
    return true;
}

void SinkAudioOutput::Link::leave()
{
    m_inside.fetch_sub(1);
}

void SinkAudioOutput::Link::close()
{
    m_closed.store(true);
    // A render never blocks: it ends in a moment.
    while (m_inside.load() > 0)
        std::this_thread::yield();
}

// Owns the sink and its device on the sink's thread.
class SinkAudioOutput::Pump final : public QObject {
public:
    // Returns the failure text, empty on success.
    QString start(const QAudioDevice &device, AudioOutputFormat format, AudioRenderSource *source,
        const std::shared_ptr<Link> &link)
    {
        stop();
        const QAudioFormat audioFormat = sinkFormat(format);
        if (!device.isFormatSupported(audioFormat))
            return QStringLiteral("The audio device does not take this format.");
        m_device = std::make_unique<RenderDevice>(source, format, link);
        m_device->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, audioFormat);
        m_sink->setBufferSize(
            qsizetype(kBufferSeconds * format.sampleRate) * format.channelCount * qsizetype(sizeof(float)));
        m_sink->start(m_device.get());
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            stop();
            return QStringLiteral("The audio device could not be opened.");
        }
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, this, [this, link](QAudio::State state) {
            if (state == QAudio::StoppedState && m_sink
                && (m_sink->error() == QAudio::FatalError || m_sink->error() == QAudio::OpenError))
                link->failed.store(true);
        });
        return {};
    }

    void stop()
    {
        // Destroying Qt's PulseAudio sink runs this thread's events, the next
        // start among them: what that start makes must not be torn down here.
        std::unique_ptr<QAudioSink> sink = std::move(m_sink);
        std::unique_ptr<RenderDevice> device = std::move(m_device);
        if (sink) {
            sink->disconnect(this);
            sink->stop();
        }
        sink.reset();
        device.reset();
    }

    ~Pump() override { stop(); }

private:
    std::unique_ptr<RenderDevice> m_device;
    std::unique_ptr<QAudioSink> m_sink;
};

SinkAudioOutput::SinkAudioOutput(QObject *parent)
    : AudioOutput(parent),
      m_devices(new QMediaDevices(this)),
      m_watch(new QTimer(this)),
      m_clock(std::make_unique<WallAudioClock>())
{
    startSinkThread();
    m_watch->setInterval(kWatchIntervalMs);
    QObject::connect(m_watch, &QTimer::timeout, this, &SinkAudioOutput::watchDevices);
}

SinkAudioOutput::~SinkAudioOutput()
{
    stop();
    endSinkThread();
    // A thread held up by a server that stopped answering is left to end by
    // itself: the render source is no longer reached from it.
    if (m_thread->wait(kAnswerTimeoutMs))
        delete m_thread;
}

void SinkAudioOutput::startSinkThread()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("velmo-audio-sink"));
    m_pump = new Pump;
    m_pump->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_pump, &QObject::deleteLater);
    m_thread->start(QThread::TimeCriticalPriority);
}

void SinkAudioOutput::endSinkThread()
{
    // After whatever it is doing, and after its sink has stopped.
    QMetaObject::invokeMethod(
        m_pump,
        [pump = m_pump] {
            pump->stop();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

void SinkAudioOutput::abandonSinkThread()
{
    // It ends once the server answers again and lets go of it.
    endSinkThread();
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    startSinkThread();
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
    auto link = std::make_shared<Link>();
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        m_pump,
        [pump = m_pump, device, format, source, link, answer] {
            answer->give(pump->start(device, format, source, link));
        },
        Qt::QueuedConnection);
    const std::optional<QString> failure = answer->waitFor(kAnswerTimeoutMs);
    if (!failure) {
        link->close();
        abandonSinkThread();
        return Error::failure(QStringLiteral("The audio device does not answer."));
    }
    if (!failure->isEmpty())
        return Error::failure(*failure);
    m_link = link;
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
    // From here on the source is not called; the sink itself stops on its
    // own thread, without holding up this one.
    m_link->close();
    m_link.reset();
    QMetaObject::invokeMethod(
        m_pump, [pump = m_pump] { pump->stop(); }, Qt::QueuedConnection);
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

    const quint64 pulls = m_link->pulls.load(std::memory_order_relaxed);
    m_stalledChecks = pulls == m_lastPulls ? m_stalledChecks + 1 : 0;
    m_lastPulls = pulls;

    if (current.id() != m_device.id() || !present || m_link->failed.load() || m_stalledChecks >= kStalledChecks)
        stopAndReport();
}

void SinkAudioOutput::stopAndReport()
{
    stop();
    Q_EMIT configurationChanged();
}

} // namespace velmo
