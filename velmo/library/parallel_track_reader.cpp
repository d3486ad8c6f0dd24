#include "velmo/library/parallel_track_reader.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace velmo {

int ParallelTrackReader::defaultWorkerCount()
{
    return std::max(1, QThread::idealThreadCount());
}

ParallelTrackReader::ParallelTrackReader(
    QStringList files, ReadFunction read, QThreadPool &pool, CancellationToken cancel)
    : m_files(std::move(files)),
      m_read(std::move(read)),
      m_pool(pool),
      m_stopWithCaller(cancel.onCancel([stop = m_stop]() mutable { stop.cancel(); }))
{ }

ParallelTrackReader::~ParallelTrackReader()
{
    m_stop.cancel();
    // A read not started yet ends at once; a running one ends with its file.
    for (QFuture<std::optional<MacTrack>> &read : m_ahead)
        read.waitForFinished();
}

void ParallelTrackReader::readAhead()
{
    const qsizetype window = 2 * qsizetype(std::max(1, m_pool.maxThreadCount()));
    while (m_started < m_files.size() && qsizetype(m_ahead.size()) < window) {
        const QString path = m_files[m_started++];
        const CancellationToken stop = m_stop.token();
        // Every read is waited for before `m_read` goes.
        const ReadFunction &read = m_read;
        m_ahead.push_back(QtConcurrent::run(&m_pool, [path, stop, &read]() -> std::optional<MacTrack> {
            if (stop.isCancelled())
                return std::nullopt;
            return read(path, stop);
        }));
    }
}

QCoro::Task<std::optional<MacTrack>> ParallelTrackReader::next()
{
    readAhead();
    if (m_ahead.empty())
        co_return std::nullopt;
    QFuture<std::optional<MacTrack>> front = m_ahead.front();
    m_ahead.pop_front();
    // Keeps the workers busy while this file is awaited.
    readAhead();
    // Awaited as a future without a value, so that the record is moved out
    // rather than copied. Named: g++ 12 destroys a temporary made inside a
    // co_await expression twice.
    const QFuture<void> done(front);
    co_await done;
    co_return front.takeResult();
}

} // namespace velmo
