#pragma once

#include "platform/cancellation.h"
#include "velmo/library/mac_track.h"

#include <QFuture>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>

namespace velmo {

// Reads the files of one import on a pool of workers, a few files ahead of
// the import, which takes the records one at a time in file order. At most
// twice as many files as the pool has threads are read ahead, so the records
// waiting to be taken stay few; a worker holds one file's record.
class ParallelTrackReader {
public:
    // One file into a record, or nothing; runs on a worker. `cancel` is set
    // once nobody wants the record any more.
    using ReadFunction = std::function<std::optional<MacTrack>(const QString &path, const CancellationToken &cancel)>;

    // The machine's processor count (the processors this process may use).
    static int defaultWorkerCount();

    // Reads nothing before the first `next`. Stops reading once `cancel` is
    // set: files not started yet give nothing. `pool` must outlive the reads
    // (its destruction waits for them).
    ParallelTrackReader(QStringList files, ReadFunction read, QThreadPool &pool, CancellationToken cancel = {});
    // Drops the files not started yet and waits for the reads that run.
    ~ParallelTrackReader();

    ParallelTrackReader(const ParallelTrackReader &) = delete;
    ParallelTrackReader &operator=(const ParallelTrackReader &) = delete;

    // The record of the next file in order (nothing when it cannot be used);
    // resumes on the awaiting thread. Call it at most once per file.
    QCoro::Task<std::optional<MacTrack>> next();

private:
    void readAhead();

    QStringList m_files;
    ReadFunction m_read;
    QThreadPool &m_pool;
    // Set by the destructor, or when the caller's token is.
    CancellationSource m_stop;
    std::shared_ptr<void> m_stopWithCaller;
    qsizetype m_started = 0; // files handed to the pool
    std::deque<QFuture<std::optional<MacTrack>>> m_ahead; // in file order
};

} // namespace velmo
