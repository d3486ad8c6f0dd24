#pragma once

#include <QMutex>
#include <QWaitCondition>

namespace velmo {

// Bytes that work running in parallel may hold at once: each piece of work
// takes its share before it starts and gives it back when done, waiting
// while the rest is taken. A share above the whole budget takes the whole
// budget, so one large piece runs alone. Safe between threads.
class ByteBudget {
public:
    explicit ByteBudget(qint64 totalBytes);

    // Blocks until `bytes` (clamped to the budget) are free and takes them;
    // returns what was taken.
    qint64 take(qint64 bytes);
    // Takes `bytes` without waiting, and only while `reserve` bytes stay free
    // besides them; whether it took them.
    bool tryTake(qint64 bytes, qint64 reserve);
    void giveBack(qint64 taken);

    qint64 total() const { return m_total; }

    // A share held for a scope.
    class Share {
    public:
        Share(ByteBudget &budget, qint64 bytes) : m_budget(budget), m_taken(budget.take(bytes)) { }
        ~Share() { m_budget.giveBack(m_taken); }
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;

    private:
        ByteBudget &m_budget;
        qint64 m_taken;
    };

private:
    const qint64 m_total;
    qint64 m_free;
    QMutex m_mutex;
    QWaitCondition m_freed;
};

} // namespace velmo
