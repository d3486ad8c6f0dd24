#pragma once

#include "platform/player_clock.h"

#include <map>
#include <memory>
#include <optional>

namespace velmo::test {

// A player clock that only moves when told: timers fire inside `advance`, in
// the order they fall due, each at its own time.
class ManualPlayerClock final : public PlayerClock {
public:
    explicit ManualPlayerClock(Date start = Date::fromReference(700000000)) : m_state(std::make_shared<State>())
    {
        m_state->now = start;
    }

    Date now() const override { return m_state->now; }

    std::unique_ptr<PlayerTimer> schedule(double seconds, std::function<void()> action, double repeatSeconds) override
    {
        const int id = ++m_state->lastID;
        m_state->timers[id] = {m_state->now.addingSeconds(std::max(0.0, seconds)), repeatSeconds, std::move(action)};
        return std::make_unique<Handle>(m_state, id);
    }

    // Moves the time on by `seconds`; 0 fires what is due now.
    void advance(double seconds)
    {
        const Date end = m_state->now.addingSeconds(seconds);
        for (;;) {
            auto due = m_state->timers.end();
            for (auto it = m_state->timers.begin(); it != m_state->timers.end(); ++it) {
                if (it->second.due <= end && (due == m_state->timers.end() || it->second.due < due->second.due))
                    due = it;
            }
            if (due == m_state->timers.end())
                break;
            m_state->now = due->second.due;
            const std::function<void()> action = due->second.action;
            if (due->second.repeat > 0)
                due->second.due = due->second.due.addingSeconds(due->second.repeat);
            else
                m_state->timers.erase(due);
            action();
        }
        m_state->now = end;
    }

    // Timers scheduled and neither fired (one-shot) nor cancelled.
    size_t pendingTimers() const { return m_state->timers.size(); }
    // How long until the earliest pending timer falls due.
    std::optional<double> secondsToNextTimer() const
    {
        std::optional<Date> next;
        for (const auto &[id, timer] : m_state->timers) {
            if (!next || timer.due < *next)
                next = timer.due;
        }
        if (!next)
            return std::nullopt;
        return next->secondsSince(m_state->now);
    }

private:
    struct Timer {
        Date due;
        double repeat = 0;
        std::function<void()> action;
    };
    struct State {
        Date now;
        int lastID = 0;
        std::map<int, Timer> timers;
    };
    class Handle final : public PlayerTimer {
    public:
        Handle(const std::shared_ptr<State> &state, int id) : m_state(state), m_id(id) { }
        ~Handle() override
        {
            if (const auto state = m_state.lock())
                state->timers.erase(m_id);
        }

    private:
        std::weak_ptr<State> m_state;
        int m_id;
    };

    std::shared_ptr<State> m_state;
};

} // namespace velmo::test
