#pragma once

#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmo {

// Awaits the value handed to a callback, such as a keyring job's. The
// coroutine goes on from the event loop, never inside the callback. Copies
// share one state (g++ 12 copies awaiters).
template<typename T> class CallbackResult {
public:
    std::function<void(T)> callback()
    {
        return [state = m_state](T value) {
            state->value = std::move(value);
            if (const std::coroutine_handle<> waiting = std::exchange(state->waiting, {}))
                QTimer::singleShot(0, [waiting] { waiting.resume(); });
        };
    }
    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) { m_state->waiting = waiting; }
    T await_resume() const { return *m_state->value; }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace velmo
