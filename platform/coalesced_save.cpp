/*
 * Moves a save from a waiting slot to a one-thread pool once the delay runs out, then delivers its
 * result and restarts the delay for whatever gathered meanwhile. A flush takes the shorter way: it
 * blocks for the running save and writes the waiting one on the calling thread. The promises
 * travel with their write. The members have no lock, so calls belong on the owner's thread.
 */
#include "platform/coalesced_save.h"

#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

CoalescedSave::CoalescedSave(std::chrono::milliseconds delay, QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
    m_delay.setSingleShot(true);
    m_delay.setInterval(delay);
    connect(&m_delay, &QTimer::timeout, this, &CoalescedSave::startWaiting);
}

CoalescedSave::~CoalescedSave()
{
    flush();
}

QFuture<Result<void>> CoalescedSave::post(Write write)
{
    auto promise = std::make_shared<QPromise<Result<void>>>();
    promise->start();
    if (!m_waiting)
        m_waiting = Waiting {};
    // Only the write is replaced: three posts within one delay give one write, whose result
    // completes all three futures.
    m_waiting->write = std::move(write);
    m_waiting->promises.append(promise);
    // The first change of a burst starts the delay; later ones ride along.
    if (!m_running && !m_delay.isActive())
        m_delay.start();
    return promise->future();
}

Result<void> CoalescedSave::runNow(Write write)
{
    QFuture<Result<void>> result = post(std::move(write));
    flush();
    return result.result();
}

void CoalescedSave::flush()
{
    m_delay.stop();
    if (m_running) {
        m_runningFuture.waitForFinished();
        // The watcher's report may still be queued, so the result is delivered here; the report
        // then finds the run finished and does nothing.
        finishRunning(m_runningFuture.result());
        // finishRunning starts the delay again when a save waits, but that save is written just
        // below.
        m_delay.stop();
    }
    if (m_waiting) {
        Waiting waiting = std::move(*m_waiting);
        m_waiting.reset();
        const Result<void> result = waiting.write();
        deliver(waiting.promises, result);
    }
}

void CoalescedSave::startWaiting()
{
    if (m_running || !m_waiting)
        return;
    Waiting waiting = std::move(*m_waiting);
    m_waiting.reset();
    m_running = true;
    m_runningPromises = std::move(waiting.promises);
    m_runningFuture = QtConcurrent::run(&m_pool, std::move(waiting.write));
    // m_running alone would not tell a late report from flush's finished run apart from a newer
    // run in progress.
    const quint64 run = ++m_runs;
    auto *watcher = new QFutureWatcher<Result<void>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        // flush() may have taken this result already.
        if (m_running && run == m_runs)
            finishRunning(m_runningFuture.result());
    });
    watcher->setFuture(m_runningFuture);
}

void CoalescedSave::finishRunning(const Result<void> &result)
{
    m_running = false;
    const Promises promises = std::exchange(m_runningPromises, {});
    deliver(promises, result);
    // What gathered while this save ran waits its own delay.
    if (m_waiting && !m_delay.isActive())
        m_delay.start();
}

void CoalescedSave::deliver(const Promises &promises, const Result<void> &result)
{
    for (const auto &promise : promises) {
        promise->addResult(result);
        promise->finish();
    }
    Q_EMIT saved(result);
}

} // namespace velmo
