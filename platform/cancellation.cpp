/*
 * Lets a source stop work that holds its tokens, through a shared state: an atomic flag for
 * polling and a list of callbacks for work that must be interrupted. The mutex orders registration
 * against cancellation, so a callback is either in the list that cancel takes or run by onCancel
 * itself. The list holds weak pointers, so a registration ends when its caller drops the handle.
 */
#include "platform/cancellation.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>

#include <atomic>
#include <list>
#include <mutex>

namespace velmo {

Error Error::cancelled()
{
    return {Kind::Cancelled, QCoreApplication::translate("velmo", "The operation was cancelled.")};
}

namespace detail {

struct CancellationState {
    struct Entry {
        std::function<void()> callback;
    };

    std::atomic<bool> cancelled {false};
    std::mutex mutex;
    std::list<std::weak_ptr<Entry>> entries;
};

} // namespace detail

bool CancellationToken::isCancelled() const
{
    return m_state && m_state->cancelled.load(std::memory_order_acquire);
}

std::shared_ptr<void> CancellationToken::onCancel(std::function<void()> callback) const
{
    if (!m_state)
        return {};
    auto entry = std::make_shared<detail::CancellationState::Entry>();
    entry->callback = std::move(callback);
    {
        std::lock_guard lock(m_state->mutex);
        // Checked under the lock that cancel holds while setting the flag; otherwise an entry
        // could join the list after it was taken and never run.
        if (!m_state->cancelled.load(std::memory_order_acquire)) {
            m_state->entries.push_back(entry);
            return entry;
        }
    }
    entry->callback();
    return entry;
}

Result<void> CancellationToken::check() const
{
    if (isCancelled())
        return Error::cancelled();
    return {};
}

CancellationSource::CancellationSource() : m_state(std::make_shared<detail::CancellationState>())
{ }

CancellationToken CancellationSource::token() const
{
    return CancellationToken(m_state);
}

bool CancellationSource::isCancelled() const
{
    return m_state->cancelled.load(std::memory_order_acquire);
}

void CancellationSource::cancel()
{
    std::list<std::weak_ptr<detail::CancellationState::Entry>> entries;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled.exchange(true, std::memory_order_acq_rel))
            return;
        // Taken out under the lock but run after it, since a callback that registers another would
        // deadlock on the mutex.
        entries.swap(m_state->entries);
    }
    for (auto &weak : entries) {
        if (auto entry = weak.lock())
            entry->callback();
    }
}

void abortOnCancel(QNetworkReply *reply, const CancellationToken &token)
{
    if (!reply || !token.canBeCancelled())
        return;
    QPointer<QNetworkReply> guarded(reply);
    // The abort is queued even on the reply's own thread, so an already cancelled token does not
    // abort the reply inside this call.
    auto registration = token.onCancel([guarded] {
        if (guarded)
            QMetaObject::invokeMethod(
                guarded,
                [guarded] {
                    if (guarded)
                        guarded->abort();
                },
                Qt::QueuedConnection);
    });
    // The connection holds the registration for exactly the reply's lifetime.
    QObject::connect(reply, &QObject::destroyed, [registration]() {});
}

} // namespace velmo
