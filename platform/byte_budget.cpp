/*
 * Keeps one count of free bytes under a mutex; a take that finds too few sleeps until giveBack
 * wakes it to look again.
 */
#include "platform/byte_budget.h"

#include <algorithm>

namespace velmo {

ByteBudget::ByteBudget(qint64 totalBytes) : m_total(std::max<qint64>(1, totalBytes)), m_free(m_total)
{ }

qint64 ByteBudget::take(qint64 bytes)
{
    const qint64 share = std::clamp<qint64>(bytes, 0, m_total);
    QMutexLocker lock(&m_mutex);
    while (m_free < share)
        m_freed.wait(&m_mutex);
    m_free -= share;
    return share;
}

bool ByteBudget::tryTake(qint64 bytes, qint64 reserve)
{
    // Not clamped to the total, unlike take: with a budget of 100, asking for 150 fails even when
    // everything is free.
    const qint64 share = std::max<qint64>(0, bytes);
    QMutexLocker lock(&m_mutex);
    if (m_free - share < std::max<qint64>(0, reserve))
        return false;
    m_free -= share;
    return true;
}

void ByteBudget::giveBack(qint64 taken)
{
    if (taken <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    m_free += taken;
    m_freed.wakeAll();
}

} // namespace velmo
