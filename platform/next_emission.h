#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace velmo {

// Awaits the next emission of `signal` by `sender`. The coroutine goes on
// from the event loop afterwards, never inside the emission, so the emitter
// finishes what it was doing first. Awaiting a sender that is gone goes on
// at once; a sender destroyed during the wait never wakes it.
//
// Copies share one wait: g++ 12 copies an awaiter before it suspends.
template<typename Sender, typename Signal> class NextEmission {
public:
    NextEmission(Sender *sender, Signal signal) : m_wait(std::make_shared<Wait>(sender, signal)) { }

    bool await_ready() const noexcept { return m_wait->sender.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        Wait *wait = m_wait.get();
        // The wait outlives the connection: its end disconnects it.
        wait->connection = QObject::connect(
            wait->sender.data(), wait->signal, wait->sender.data(),
            [wait, waiting] {
                QObject::disconnect(wait->connection);
                waiting.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }

private:
    struct Wait {
        Wait(Sender *sender, Signal signal) : sender(sender), signal(signal) { }
        ~Wait() { QObject::disconnect(connection); }
        QPointer<Sender> sender;
        Signal signal;
        QMetaObject::Connection connection;
    };
    std::shared_ptr<Wait> m_wait;
};

} // namespace velmo
