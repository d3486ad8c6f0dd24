#pragma once

#include "platform/cancellation.h"
#include "platform/player_clock.h"
#include "velmo/ai/ai_failure.h"

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace velmo {

// Runs `operation` against a time limit on `clock`: its value or its own
// failure when it ends first, `timedOut` when the limit passes first (at
// least 0.01 s; NaN counts as that), the cancellation when `cancel` ends the
// call first. The operation is handed a token cancelled when it loses, and
// is always awaited to its end: one that ignores the token holds the call
// until it ends, and its late value is dropped.
template<typename T>
QCoro::Task<AIResult<T>> withTimeout(double seconds,
    std::function<QCoro::Task<AIResult<T>>(CancellationToken)> operation, PlayerClock &clock, CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return AIFailure::cancelled();
    const double limit = std::isnan(seconds) ? 0.01 : std::max(seconds, 0.01);
    // What ended the race before the operation did, if anything: the first
    // of the timer and the caller's cancellation.
    enum Ending { none, timedOut, cancelled };
    const auto ending = std::make_shared<std::atomic<int>>(none);
    CancellationSource losing;
    auto end = [ending, losing](Ending reason) mutable {
        int expected = none;
        ending->compare_exchange_strong(expected, reason);
        losing.cancel();
    };
    const std::shared_ptr<void> forwarding = cancel.onCancel([end]() mutable { end(cancelled); });
    std::unique_ptr<PlayerTimer> timer = clock.schedule(limit, [end]() mutable { end(timedOut); });
    QCoro::Task<AIResult<T>> running = operation(losing.token());
    AIResult<T> result = co_await running;
    timer.reset();
    if (ending->load() == timedOut)
        co_return AIFailure(AIRequestFailure::timedOut());
    if (ending->load() == cancelled || cancel.isCancelled())
        co_return AIFailure::cancelled();
    co_return result;
}

} // namespace velmo
