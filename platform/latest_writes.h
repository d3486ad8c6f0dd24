#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>
#include <utility>

namespace velmo {

// Writes off the calling thread, one at a time, in the order handed over.
// A write waiting for its turn is replaced by a newer one for the same key,
// so the last state handed over is always the one that lands. `flush()`
// waits until every write handed over has run; so does the destructor.
class LatestWrites {
public:
    LatestWrites();
    ~LatestWrites();
    LatestWrites(const LatestWrites &) = delete;
    LatestWrites &operator=(const LatestWrites &) = delete;

    void post(const QString &key, std::function<void()> write);
    void flush();

private:
    void drain();

    QMutex m_mutex;
    QWaitCondition m_idle;
    QList<std::pair<QString, std::function<void()>>> m_waiting;
    bool m_running = false;
    QThreadPool m_pool;
};

} // namespace velmo
