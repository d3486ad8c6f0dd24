/*
 * Runs posted writes on one pool thread: post() queues them under the mutex and starts drain()
 * when none is active, and drain() wakes flush() once the list is empty.
 */
#include "platform/latest_writes.h"

#include <QMutexLocker>

#include <algorithm>

namespace velmo {

LatestWrites::LatestWrites()
{
    m_pool.setMaxThreadCount(1);
}

LatestWrites::~LatestWrites()
{
    flush();
}

void LatestWrites::post(const QString &key, std::function<void()> write)
{
    const QMutexLocker lock(&m_mutex);
    const auto waiting
        = std::find_if(m_waiting.begin(), m_waiting.end(), [&key](const auto &entry) { return entry.first == key; });
    // A replaced write keeps its place: with A and B waiting, a new A still runs before B.
    if (waiting != m_waiting.end())
        waiting->second = std::move(write);
    else
        m_waiting.append({key, std::move(write)});
    if (!std::exchange(m_running, true))
        m_pool.start([this] { drain(); });
}

void LatestWrites::flush()
{
    QMutexLocker lock(&m_mutex);
    while (m_running)
        m_idle.wait(&m_mutex);
}

void LatestWrites::drain()
{
    for (;;) {
        std::function<void()> write;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_waiting.isEmpty()) {
                // Cleared under the same lock that saw the list empty, so a concurrent post()
                // starts a new drain().
                m_running = false;
                m_idle.wakeAll();
                return;
            }
            write = std::move(m_waiting.first().second);
            m_waiting.removeFirst();
        }
        write();
    }
}

} // namespace velmo
