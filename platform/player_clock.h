#pragma once

#include "platform/cancellation.h"
#include "platform/date.h"

#include <functional>
#include <memory>

#include <qcoro/qcorofwd.h>

namespace velmo {

// A timer scheduled on a PlayerClock; destroying it cancels the timer.
class PlayerTimer {
public:
    virtual ~PlayerTimer() = default;
};

// The time and the timers of the player (the progress ticker, the sleep
// timer) and the waits of the online clients (retries, request spacing): the
// wall clock and the main event loop in the application; a clock that tests
// move by hand.
class PlayerClock {
public:
    virtual ~PlayerClock() = default;

    virtual Date now() const = 0;
    // Calls `action` on the main thread once `seconds` have passed (at once
    // for 0 or less, never inside this call), then every `repeatSeconds` when
    // that is above 0, until the handle is destroyed.
    virtual std::unique_ptr<PlayerTimer> schedule(
        double seconds, std::function<void()> action, double repeatSeconds = 0)
        = 0;

    // Resumes the awaiting coroutine on its own thread: with true once
    // `seconds` have passed, with false as soon as `cancel` is cancelled
    // (at once when it already is).
    QCoro::Task<bool> wait(double seconds, CancellationToken cancel);
};

// The system's clock and timers on the main event loop.
class SystemPlayerClock final : public PlayerClock {
public:
    Date now() const override;
    std::unique_ptr<PlayerTimer> schedule(
        double seconds, std::function<void()> action, double repeatSeconds = 0) override;
};

} // namespace velmo
