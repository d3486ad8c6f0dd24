#pragma once

#include "platform/result.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// Saves one document off the owner's thread, at most one save at a time. A
// save handed over waits a short delay, gathering a burst of changes; a newer
// one replaces it, so only the latest state is written. Each caller's future
// gives the result of the save that wrote its state or a newer one, and
// `saved` reports every save once, on the owner's thread. Destruction waits
// for the last save.
class CoalescedSave : public QObject {
    Q_OBJECT

public:
    // Runs on a worker; must touch only what it captured.
    using Write = std::function<Result<void>()>;

    explicit CoalescedSave(std::chrono::milliseconds delay, QObject *parent = nullptr);
    ~CoalescedSave() override;
    CoalescedSave(const CoalescedSave &) = delete;
    CoalescedSave &operator=(const CoalescedSave &) = delete;

    QFuture<Result<void>> post(Write write);
    // Replaces the waiting save with `write`, waits for the one running and
    // writes on the calling thread.
    Result<void> runNow(Write write);
    // Writes what is waiting at once and returns when no save is left.
    void flush();
    bool isIdle() const { return !m_running && !m_waiting; }

Q_SIGNALS:
    void saved(const velmo::Result<void> &result);

private:
    using Promises = QList<std::shared_ptr<QPromise<Result<void>>>>;
    struct Waiting {
        Write write;
        Promises promises;
    };

    void startWaiting();
    void finishRunning(const Result<void> &result);
    void deliver(const Promises &promises, const Result<void> &result);

    QTimer m_delay;
    QThreadPool m_pool;
    std::optional<Waiting> m_waiting;
    bool m_running = false;
    Promises m_runningPromises;
    QFuture<Result<void>> m_runningFuture;
    // Counts the saves started: a report that comes late is recognised.
    quint64 m_runs = 0;
};

} // namespace velmo
