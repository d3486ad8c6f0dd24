/*
 * Runs an action on a Qt timer, once or repeatedly, with a first delay that may differ from the
 * repeat interval. The returned handle controls the timer, so dropping it cancels the action. The
 * calling thread needs a running event loop.
 */
#include "velmo_mac_direct/playback/player_clock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo {

namespace {

// Rounds up so that a delay isn't cut short: 0.0101 s becomes 11 ms. The negated test also turns
// NaN into 0.
int milliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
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

} // namespace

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
        // The first timeout ran on the initial delay. With 0.5 s and a repeat of 1 s, the interval
        // changes here from 500 to 1000 ms.
        if (repeat > 0 && timer->interval() != repeat)
            timer->setInterval(repeat);
        action();
    });
    timer->setSingleShot(repeat <= 0);
    timer->start(milliseconds(seconds));
    return std::make_unique<SystemPlayerTimer>(timer);
}

} // namespace velmo
