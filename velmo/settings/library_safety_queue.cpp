/*
 * Serialises coroutines with one flag: run() waits until m_busy is clear, raises it, awaits the
 * flow and lowers it again, and the signal from lowering it wakes the waiters.
 */
#include "velmo/settings/library_safety_queue.h"

#include "platform/next_emission.h"

#include <QPointer>

namespace velmo {

LibrarySafetyQueue::LibrarySafetyQueue(QObject *parent) : QObject(parent)
{ }

QCoro::Task<QString> LibrarySafetyQueue::run(std::function<QCoro::Task<QString>()> flow)
{
    const QPointer<LibrarySafetyQueue> self(this);
    // Waiters wake in the order they began to wait; the first takes the turn.
    while (self && m_busy) {
        // busyChanged also fires when a turn begins, so a woken waiter must test m_busy again.
        NextEmission ended(this, &LibrarySafetyQueue::busyChanged);
        co_await ended;
    }
    // A queue destroyed during the wait answers an empty string and never starts the flow.
    if (!self)
        co_return QString();
    setBusy(true);
    QCoro::Task<QString> running = flow();
    const QString outcome = co_await std::move(running);
    if (self)
        setBusy(false);
    co_return outcome;
}

void LibrarySafetyQueue::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

} // namespace velmo
