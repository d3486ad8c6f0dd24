/*
 * Gives coroutines a wait that ends by time or by cancellation, and builds the system clock's
 * timers on QTimer. A wait suspends in an awaiter whose shared state holds the coroutine handle, a
 * timer from schedule() and a cancellation registration. Whichever fires first takes the handle
 * and resumes the coroutine; the other finds it empty. Cancellation is posted to the waiting
 * thread's event loop, so that loop has to run.
 */
#include "platform/player_clock.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <limits>

namespace velmo {

namespace {

int milliseconds(double seconds)
{
    // Written as a negation so that NaN gives 0 too.
    if (!(seconds > 0))
        return 0;
    // Rounded up so that a delay is not cut short: 0.0004 s gives 1 ms. The cap keeps the cast to
    // int defined.
    return int(std::min(std::ceil(seconds * 1000.0), double(std::numeric_limits<int>::max())));
}

// Stopped at once and deleted later, never inside its own timeout: an action
// may well destroy its own handle.
class SystemPlayerTimer final : public PlayerTimer {
public:
    explicit SystemPlayerTimer(QTimer *timer) : m_timer(timer) { }
    ~SystemPlayerTimer() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

// What a wait shares with its timer and its cancellation callback, whichever
// comes first.
struct WaitState {
    std::coroutine_handle<> waiting;
    bool elapsed = false;
    std::unique_ptr<PlayerTimer> timer;
    std::shared_ptr<void> cancelRegistration;
    // On the waiting thread: a cancellation from elsewhere is posted to it.
    std::unique_ptr<QObject, void (*)(QObject *)> context {nullptr, [](QObject *object) { object->deleteLater(); }};

    static void finish(const std::shared_ptr<WaitState> &state, bool elapsed)
    {
        // Emptied before anything else, so a second call returns here and the coroutine resumes
        // once.
        const std::coroutine_handle<> waiting = std::exchange(state->waiting, {});
        if (!waiting)
            return;
        state->elapsed = elapsed;
        state->timer.reset();
        state->cancelRegistration.reset(); // the callback holds the state
        // Last, since the coroutine may finish and drop the awaiter while it runs.
        waiting.resume();
    }
};

// Copies share one wait: the coroutine machinery may copy the awaiter.
class WaitAwaiter {
public:
    WaitAwaiter(PlayerClock &clock, double seconds, CancellationToken cancel)
        : m_clock(&clock), m_seconds(seconds), m_cancel(std::move(cancel)), m_state(std::make_shared<WaitState>())
    { }

    bool await_ready() const { return m_cancel.isCancelled(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        // Created here so that it belongs to the waiting thread, where posted calls then run.
        m_state->context.reset(new QObject);
        // Weak, because the state owns the timer that holds this lambda; a strong pointer would
        // close a cycle.
        const std::weak_ptr<WaitState> weak = m_state;
        m_state->timer = m_clock->schedule(m_seconds, [weak] {
            if (const auto state = weak.lock())
                WaitState::finish(state, true);
        });
        m_state->cancelRegistration = m_cancel.onCancel([state = m_state] {
            QMetaObject::invokeMethod(
                state->context.get(),
                [weak = std::weak_ptr<WaitState>(state)] {
                    if (const auto alive = weak.lock())
                        WaitState::finish(alive, false);
                },
                Qt::QueuedConnection);
        });
    }

    bool await_resume() const { return m_state->elapsed; }

private:
    PlayerClock *m_clock;
    double m_seconds;
    CancellationToken m_cancel;
    std::shared_ptr<WaitState> m_state;
};

} // namespace

QCoro::Task<bool> PlayerClock::wait(double seconds, CancellationToken cancel)
{
    WaitAwaiter awaiter(*this, seconds, cancel);
    co_return co_await awaiter;
}

Date SystemPlayerClock::now() const
{
    return Date::now();
}

std::unique_ptr<PlayerTimer> SystemPlayerClock::schedule(
    double seconds, std::function<void()> action, double repeatSeconds)
{
    auto *timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    const int repeat = milliseconds(repeatSeconds);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeat, action = std::move(action)] {
        // The first interval is the delay, later ones the repeat: 5 and 1 fire after 5 s, 6 s, 7
        // s. Setting the interval on every tick would restart the running timer for nothing.
        if (repeat > 0 && timer->interval() != repeat)
            timer->setInterval(repeat);
        action();
    });
    timer->setSingleShot(repeat <= 0);
    timer->start(milliseconds(seconds));
    return std::make_unique<SystemPlayerTimer>(timer);
}

} // namespace velmo
