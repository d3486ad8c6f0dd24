/*
 * Renders audio on the caller's thread against a virtual clock that moves only inside render. A
 * pass of render sizes a block to end at the next due timer, pulls it from the source, hands it to
 * the callback, advances the clock by the block's length and fires what fell due. Timers, serial
 * queues and, by default, posted work share the clock's one list of entries. Timer handles and
 * queues keep a bare pointer to the clock, so they must be gone before the output is destroyed.
 */
#include "platform/audio/offline_audio_output.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo {

namespace {

constexpr qint64 kBlockFrames = 4096;
// Tolerance when comparing virtual times built from frame counts.
constexpr double kEpsilon = 1e-9;

} // namespace

// Virtual time; timers fire between blocks, from OfflineAudioOutput::render.
class OfflineAudioOutput::Clock final : public AudioClock {
public:
    struct Entry {
        quint64 id;
        double due;
        double repeat;
        std::function<void()> action;
    };

    class Timer final : public AudioClockTimer {
    public:
        Timer(Clock *clock, quint64 id) : m_clock(clock), m_id(id) { }
        ~Timer() override { m_clock->cancel(m_id); }

    private:
        Clock *m_clock;
        quint64 m_id;
    };

    // Runs on the thread that renders: its timers are the clock's own.
    class Queue final : public AudioSerialQueue {
    public:
        explicit Queue(Clock *clock) : m_clock(clock) { }
        void sync(const std::function<void()> &work) override { work(); }
        std::unique_ptr<AudioClockTimer> schedule(double seconds, std::function<void()> action, double repeat) override
        {
            return m_clock->schedule(seconds, std::move(action), repeat);
        }

    private:
        Clock *m_clock;
    };

    double now() const override { return m_now; }

    std::unique_ptr<AudioClockTimer> schedule(double seconds, std::function<void()> action, double repeat) override
    {
        const quint64 id = ++m_lastID;
        m_entries.push_back({id, m_now + std::max(seconds, 0.0), repeat, std::move(action)});
        return std::make_unique<Timer>(this, id);
    }

    std::unique_ptr<AudioSerialQueue> makeSerialQueue(const QString &) override
    {
        return std::make_unique<Queue>(this);
    }

    void post(std::function<void()> action) override
    {
        if (deliversAtOnce) {
            // Due now: runs with the timers that fire next, before the next block.
            m_entries.push_back({++m_lastID, m_now, 0, std::move(action)});
        } else {
            QMetaObject::invokeMethod(&m_mainContext, std::move(action), Qt::QueuedConnection);
        }
    }

    void cancel(quint64 id)
    {
        std::erase_if(m_entries, [id](const Entry &entry) { return entry.id == id; });
    }

    double nextDue() const
    {
        // Infinity means that no timer is waiting; render then leaves its block uncut.
        double due = std::numeric_limits<double>::infinity();
        for (const Entry &entry : m_entries)
            due = std::min(due, entry.due);
        return due;
    }

    void advance(double seconds) { m_now += seconds; }

    // Fires every timer due by now, in order of their due times; an action may
    // schedule or cancel timers.
    void fireDue()
    {
        for (;;) {
            // Searched afresh after every action, which may have changed the list. Of entries due
            // together the first in the list wins.
            auto due = std::min_element(
                m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.due < b.due; });
            if (due == m_entries.end() || due->due > m_now + kEpsilon)
                return;
            // A copy, because the erase below, or a cancel from inside the action, destroys the
            // entry while the action is still needed.
            std::function<void()> action = due->action;
            // Counted from the old due time, not from now, so rounding a firing to a whole frame
            // adds no drift.
            if (due->repeat > 0)
                due->due += due->repeat;
            else
                m_entries.erase(due);
            action();
        }
    }

    bool deliversAtOnce = true;

private:
    double m_now = 0;
    quint64 m_lastID = 0;
    std::vector<Entry> m_entries;
    QObject m_mainContext;
};

OfflineAudioOutput::OfflineAudioOutput(int deviceSampleRate, QObject *parent)
    : AudioOutput(parent), m_deviceSampleRate(deviceSampleRate), m_clock(std::make_unique<Clock>())
{ }

OfflineAudioOutput::~OfflineAudioOutput() = default;

AudioClock &OfflineAudioOutput::clock()
{
    return *m_clock;
}

Result<void> OfflineAudioOutput::start(AudioOutputFormat format, AudioRenderSource *source)
{
    // Comes before the checks, so a start that fails also leaves the output stopped.
    stop();
    if (!m_deviceAvailable)
        return Error::failure(QStringLiteral("No audio output device is available."));
    if (!format.isValid() || !source || !supportsSampleRate(format.sampleRate))
        return Error::failure(QStringLiteral("The audio output format is not supported."));
    m_format = format;
    // Room for the largest block render asks for: 8192 samples for two channels.
    m_block.assign(size_t(kBlockFrames * format.channelCount), 0.0f);
    m_source = source;
    ++m_startCount;
    return {};
}

bool OfflineAudioOutput::supportsSampleRate(int sampleRate) const
{
    return m_deviceAvailable && sampleRate > 0 && (m_highestSampleRate == 0 || sampleRate <= m_highestSampleRate);
}

void OfflineAudioOutput::stop()
{
    m_source = nullptr;
    m_format = {};
}

void OfflineAudioOutput::setDeliversAtOnce(bool atOnce)
{
    // Two switches for two paths: render reads this one for the source's events, post reads the
    // clock's for posted work.
    m_deliversAtOnce = atOnce;
    m_clock->deliversAtOnce = atOnce;
}

void OfflineAudioOutput::render(qint64 frames)
{
    // Timers that fell due since the last block (a timer started with no
    // delay) fire before anything more is rendered.
    m_clock->fireDue();
    while (frames > 0) {
        // Rates can change between blocks (the engine may reopen the output).
        const int rate = isRunning() ? m_format.sampleRate : m_deviceSampleRate;
        qint64 count = std::min(frames, kBlockFrames);
        const double untilDue = m_clock->nextDue() - m_clock->now();
        // Ends the block at the first whole frame not before the timer: 0.01 s at 44100 Hz gives
        // 441 frames, and the epsilon keeps a rounding error from making it 442. At least one
        // frame is taken, or the loop would not move on.
        if (std::isfinite(untilDue))
            count = std::clamp<qint64>(qint64(std::ceil(untilDue * rate - kEpsilon)), 1, count);

        if (isRunning()) {
            // Held in locals because onRendered may stop or restart the output; the events below
            // still go to the source that rendered this block.
            AudioRenderSource *source = m_source;
            const AudioOutputFormat format = m_format;
            source->waitUntilReady(count);
            source->render(m_block.data(), count);
            m_renderedFrames += count;
            if (onRendered)
                onRendered(m_block.data(), count, format);
            m_clock->advance(double(count) / rate);
            if (m_deliversAtOnce)
                source->deliverRenderEvents();
        } else {
            m_clock->advance(double(count) / rate);
        }
        m_clock->fireDue();
        frames -= count;
    }
}

void OfflineAudioOutput::renderSeconds(double seconds)
{
    const int rate = isRunning() ? m_format.sampleRate : m_deviceSampleRate;
    // The rate is read once: if it changes midway, the frame count stays and the stretch of time
    // differs.
    render(qint64(std::llround(seconds * rate)));
}

void OfflineAudioOutput::changeDevice(int sampleRate, const QString &name)
{
    m_deviceSampleRate = sampleRate;
    m_deviceName = name;
    m_deviceAvailable = true;
    stopAndReport();
}

void OfflineAudioOutput::setDeviceAvailable(bool available)
{
    if (available == m_deviceAvailable)
        return;
    m_deviceAvailable = available;
    if (!available)
        stopAndReport();
}

void OfflineAudioOutput::stopAndReport()
{
    // Stopped before the signal, so that a directly connected slot can call start without having
    // it undone.
    stop();
    Q_EMIT configurationChanged();
}

} // namespace velmo
