#pragma once

#include "tests/support/manual_player_clock.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmo::test {

namespace detail {
template<typename T> QCoro::Task<> keepResult(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result)
{
    *result = co_await task;
}
} // namespace detail

// Runs a coroutine to its end in real time, the clock left where it is;
// nothing when it has not ended within `timeoutMs`.
template<typename T> std::optional<T> runToEnd(QCoro::Task<T> task, int timeoutMs = 15000)
{
    const auto result = std::make_shared<std::optional<T>>();
    QCoro::Task<> running = detail::keepResult(std::move(task), result);
    if (!QTest::qWaitFor([&] { return result->has_value(); }, timeoutMs))
        return std::nullopt;
    return std::move(*result);
}

// Runs a coroutine to its end over a manual clock: the event loop turns until
// it has finished or waits on the clock, and each wait is ended by moving the
// clock on by exactly its length, which `waits` records. Nothing when the
// task neither finishes nor waits for `timeoutMs` of real time.
template<typename T>
std::optional<T> runOnClock(
    QCoro::Task<T> task, ManualPlayerClock &clock, std::vector<double> *waits = nullptr, int timeoutMs = 15000)
{
    const auto result = std::make_shared<std::optional<T>>();
    QCoro::Task<> running = detail::keepResult(std::move(task), result);
    for (;;) {
        if (!QTest::qWaitFor([&] { return result->has_value() || clock.pendingTimers() > 0; }, timeoutMs))
            return std::nullopt;
        if (*result)
            return *result;
        const double seconds = clock.secondsToNextTimer().value_or(0);
        if (waits)
            waits->push_back(seconds);
        clock.advance(seconds);
    }
}

} // namespace velmo::test
