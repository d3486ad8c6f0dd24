#pragma once

#include <QByteArray>
#include <QMetaType>

#include <functional>
#include <memory>
#include <mutex>

namespace velmo {

// Bytes made when they are first needed, once, on whichever thread needs them
// first: how a large encoding is left to the settings store's writer thread
// instead of the thread that saves it. Copies share the one result.
class DeferredData {
public:
    DeferredData() : DeferredData([] { return QByteArray(); }) { }
    explicit DeferredData(std::function<QByteArray()> produce) : m_state(std::make_shared<State>())
    {
        m_state->produce = std::move(produce);
    }

    // Any thread; blocks while another thread makes them.
    const QByteArray &bytes() const
    {
        std::call_once(m_state->once, [state = m_state.get()] {
            state->bytes = state->produce();
            state->produce = nullptr;
        });
        return m_state->bytes;
    }

private:
    struct State {
        std::once_flag once;
        std::function<QByteArray()> produce;
        QByteArray bytes;
    };
    std::shared_ptr<State> m_state;
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::DeferredData)
