#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>

namespace velmo {

// Runs `work` on the shared thread pool; the awaiting coroutine resumes on its
// own thread (the main thread for services).
template<typename Work> auto runInBackground(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    co_return co_await QtConcurrent::run(std::move(work));
}

// One worker that runs its jobs one at a time in submission order: the stand-in
// for a serial actor that owns a cache or an analyser.
class SerialExecutor {
public:
    // An idle worker thread ends after `expiryMilliseconds`; -1 keeps it for
    // the executor's life.
    explicit SerialExecutor(int expiryMilliseconds = 30000) : m_pool(std::make_unique<QThreadPool>())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->setExpiryTimeout(expiryMilliseconds);
    }
    ~SerialExecutor() { m_pool->waitForDone(); }

    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    template<typename Work> auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
    {
        co_return co_await QtConcurrent::run(m_pool.get(), std::move(work));
    }

    void waitForDone() { m_pool->waitForDone(); }

private:
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace velmo
