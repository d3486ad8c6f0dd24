/*
 * Supplies real time, timers and posted work for audio. Timers scheduled on the clock itself are
 * QTimers driven by an event loop, while a serial queue owns a thread that takes turns between
 * tasks handed to sync and its own timers. Posted work waits in a locked list that a queued call
 * empties on the main thread. A queue must outlive the timer handles it gives out, because their
 * destructors call back into it.
 */
#include "platform/audio/wall_audio_clock.h"

#include <QPointer>
#include <QTimer>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace velmo {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A main-thread QTimer. It is stopped at once and deleted later, never inside
// its own timeout (an action may well destroy its own handle).
class MainTimer final : public AudioClockTimer {
public:
    explicit MainTimer(QTimer *timer) : m_timer(timer) { }
    ~MainTimer() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

} // namespace

// A thread of its own that runs what `sync` hands it and its timers, one at a
// time. Everything it shares with other threads is guarded by one mutex.
class WallAudioClock::Queue final : public AudioSerialQueue {
public:
    explicit Queue(const QString &label) : m_thread([this] { run(); })
    {
        // The system keeps 15 characters of a thread's name: the label's last part.
        pthread_setname_np(m_thread.native_handle(), label.section(QLatin1Char('.'), -1).left(15).toUtf8().constData());
    }

    // Waits for the task or action in progress; timers that have not fired are dropped. It must
    // not run on the queue's own thread, which cannot join itself.
    ~Queue() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void sync(const std::function<void()> &work) override
    {
        // Waiting here on the queue's own thread would block the one thread that could finish the
        // task.
        if (std::this_thread::get_id() == m_thread.get_id()) {
            work();
            return;
        }
        std::unique_lock lock(m_mutex);
        const quint64 ticket = ++m_lastTask;
        // Stores the address of the caller's work, which stays valid because the wait below lasts
        // until the task is done.
        m_tasks.push_back({ticket, &work});
        m_changed.notify_all();
        // Tasks finish in ticket order, so once m_doneTask is 5 the callers holding 4 and 5 may
        // both go on.
        m_changed.wait(lock, [&] { return m_doneTask >= ticket; });
    }

    std::unique_ptr<AudioClockTimer> schedule(double seconds, std::function<void()> action, double repeat) override
    {
        std::lock_guard lock(m_mutex);
        const quint64 id = ++m_lastTimer;
        m_timers.push_back({id, SteadyClock::now() + toDuration(std::max(seconds, 0.0)),
            repeat > 0 ? toDuration(repeat) : SteadyClock::duration::zero(), std::move(action)});
        m_changed.notify_all();
        return std::make_unique<Timer>(this, id);
    }

private:
    struct Task {
        quint64 ticket;
        const std::function<void()> *work;
    };
    struct Entry {
        quint64 id;
        SteadyClock::time_point due;
        SteadyClock::duration repeat;
        std::function<void()> action;
    };
    class Timer final : public AudioClockTimer {
    public:
        Timer(Queue *queue, quint64 id) : m_queue(queue), m_id(id) { }
        ~Timer() override { m_queue->cancel(m_id); }

    private:
        Queue *m_queue;
        quint64 m_id;
    };

    static SteadyClock::duration toDuration(double seconds)
    {
        return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    }

    void cancel(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_timers, [id](const Entry &entry) { return entry.id == id; });
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_tasks.empty()) {
                const Task task = m_tasks.front();
                m_tasks.pop_front();
                // Unlocked because the work may schedule or cancel timers, which takes this same
                // mutex.
                lock.unlock();
                (*task.work)();
                lock.lock();
                m_doneTask = task.ticket;
                m_changed.notify_all();
                continue;
            }
            auto due = std::min_element(
                m_timers.begin(), m_timers.end(), [](const Entry &a, const Entry &b) { return a.due < b.due; });
            if (due == m_timers.end()) {
                m_changed.wait(lock);
                continue;
            }
            if (due->due > SteadyClock::now()) {
                // A notify ends the wait early and the loop looks again, so a new timer with an
                // earlier due time is not overslept.
                m_changed.wait_until(lock, due->due);
                continue;
            }
            // The action runs unlocked: it may cancel its own timer or others.
            std::function<void()> action = due->action;
            // Missed periods are not made up one by one: with a 10 ms period, a firing 35 ms late
            // is followed by one at once, and the next is due 10 ms after that.
            if (due->repeat > SteadyClock::duration::zero())
                due->due = std::max(due->due + due->repeat, SteadyClock::now());
            else
                m_timers.erase(due);
            lock.unlock();
            action();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    quint64 m_lastTask = 0;
    quint64 m_doneTask = 0;
    std::vector<Entry> m_timers;
    quint64 m_lastTimer = 0;
    bool m_quit = false;
    std::thread m_thread; // last: it starts running at construction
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
    auto *timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    const int repeatMs = int(repeat * 1000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeatMs, action = std::move(action)] {
        // The delay served as the first interval; from here the period takes over: delay 0.5 s and
        // repeat 0.1 s wait 500 ms once, then 100 ms each time.
        if (repeatMs > 0 && timer->interval() != repeatMs)
            timer->setInterval(repeatMs);
        action();
    });
    timer->setSingleShot(repeat <= 0);
    timer->start(std::max(0, int(seconds * 1000)));
    return std::make_unique<MainTimer>(timer);
}

std::unique_ptr<AudioSerialQueue> WallAudioClock::makeSerialQueue(const QString &label)
{
    return std::make_unique<Queue>(label);
}

void WallAudioClock::post(std::function<void()> action)
{
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(action));
    }
    // One call is queued per action, but the first to run may empty the list; the rest then find
    // nothing and return.
    QMetaObject::invokeMethod(
        &m_mainContext, [this] { runPosted(); }, Qt::QueuedConnection);
}

void WallAudioClock::runPosted()
{
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard lock(m_postedMutex);
            if (m_posted.empty())
                return;
            action = std::move(m_posted.front());
            m_posted.pop_front();
        }
        // Runs outside the lock, so the action may post more work, which this same loop then picks
        // up.
        action();
    }
}

} // namespace velmo
