#include "platform/audio/wall_audio_clock.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

namespace velmo {

namespace {

// A QTimer on the thread that created it. It is stopped on that thread and
// deleted later, never inside its own timeout (an action may well destroy its
// own handle).
class TimerHandle final : public AudioClockTimer {
public:
    explicit TimerHandle(QTimer *timer) : m_timer(timer) { }
    ~TimerHandle() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

std::unique_ptr<AudioClockTimer> startTimer(
    QObject *parent, double seconds, std::function<void()> action, double repeat)
{
    auto *timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    const int repeatMs = int(repeat * 1000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeatMs, action = std::move(action)] {
        if (repeatMs > 0 && timer->interval() != repeatMs)
            timer->setInterval(repeatMs);
        action();
    });
    timer->setSingleShot(repeat <= 0);
    timer->start(std::max(0, int(seconds * 1000)));
    return std::make_unique<TimerHandle>(timer);
}

} // namespace

// A thread with an event loop. Its timers are children of a context object
// on that thread, so whatever is left of them goes when the queue goes.
class WallAudioClock::Queue final : public AudioSerialQueue {
public:
    explicit Queue(const QString &label) : m_context(new QObject)
    {
        m_thread.setObjectName(label);
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }

    ~Queue() override
    {
        sync([this] { delete m_context; });
        m_thread.quit();
        m_thread.wait();
    }

    void sync(const std::function<void()> &work) override
    {
        if (QThread::currentThread() == &m_thread) {
            work();
            return;
        }
        QMetaObject::invokeMethod(
            m_context, [&work] { work(); }, Qt::BlockingQueuedConnection);
    }

    std::unique_ptr<AudioClockTimer> schedule(double seconds, std::function<void()> action, double repeat) override
    {
        Q_ASSERT(QThread::currentThread() == &m_thread);
        return startTimer(m_context, seconds, std::move(action), repeat);
    }

private:
    QThread m_thread;
    QObject *m_context;
};

WallAudioClock::WallAudioClock()
{
    m_elapsed.start();
}

WallAudioClock::~WallAudioClock() = default;

double WallAudioClock::now() const
{
    return double(m_elapsed.nsecsElapsed()) / 1e9;
}

std::unique_ptr<AudioClockTimer> WallAudioClock::schedule(double seconds, std::function<void()> action, double repeat)
{
    return startTimer(nullptr, seconds, std::move(action), repeat);
}

std::unique_ptr<AudioSerialQueue> WallAudioClock::makeSerialQueue(const QString &label)
{
    return std::make_unique<Queue>(label);
}

void WallAudioClock::post(std::function<void()> action)
{
    QMetaObject::invokeMethod(&m_mainContext, std::move(action), Qt::QueuedConnection);
}

} // namespace velmo
