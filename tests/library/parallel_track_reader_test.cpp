#include "velmo/library/parallel_track_reader.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

using namespace velmo;

namespace {

QStringList fileNames(int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files.append(QStringLiteral("/music/%1.mp3").arg(i));
    return files;
}

// A read that takes its time and counts what ran: a record whose title is the
// path, none for every fifth file. Files from `blockFrom` on are read until
// the read is cancelled, and a cancelled read gives nothing.
struct CountingRead {
    int blockFrom = std::numeric_limits<int>::max();
    std::atomic<int> started {0};
    std::atomic<int> running {0};
    std::atomic<int> mostAtOnce {0};
    std::atomic<int> sawCancel {0};

    ParallelTrackReader::ReadFunction function()
    {
        return [this](const QString &path, const CancellationToken &cancel) -> std::optional<MacTrack> {
            ++started;
            const int now = ++running;
            for (int most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak(most, now);) { }
            const int index = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toInt();
            // Later files finish sooner, so that the order of finishing is
            // not the file order.
            const int steps = index >= blockFrom ? 20000 : 20 - index % 8;
            for (int step = 0; step < steps && !cancel.isCancelled(); ++step)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            const bool cancelled = cancel.isCancelled();
            sawCancel += cancelled;
            --running;
            if (cancelled || index % 5 == 4)
                return std::nullopt;
            MacTrack track;
            track.descriptor.title = path;
            return track;
        };
    }
};

} // namespace

TEST(ParallelTrackReaderTest, RecordsComeInFileOrderWithABoundedReadAhead)
{
    for (const int workers : {1, 3, 8}) {
        CountingRead read;
        const QStringList files = fileNames(40);
        QThreadPool pool;
        pool.setMaxThreadCount(workers);
        ParallelTrackReader reader(files, read.function(), pool);
        for (int i = 0; i < files.size(); ++i) {
            const std::optional<MacTrack> record = QCoro::waitFor(reader.next());
            if (i % 5 == 4) {
                EXPECT_FALSE(record) << i;
            } else {
                ASSERT_TRUE(record) << i;
                EXPECT_EQ(record->descriptor.title, files[i]);
            }
            // Never more than twice the workers beyond what was taken.
            EXPECT_LE(read.started.load(), i + 1 + 2 * workers) << workers;
        }
        EXPECT_EQ(read.started, files.size());
        EXPECT_LE(read.mostAtOnce, workers);
        if (workers > 1 && QThread::idealThreadCount() > 1) {
            EXPECT_GT(read.mostAtOnce, 1) << workers;
        }
        EXPECT_EQ(read.sawCancel, 0);
    }
}

TEST(ParallelTrackReaderTest, ReadsStopWhenTheReaderGoesOrTheCallerCancels)
{
    {
        CountingRead read;
        read.blockFrom = 1;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        auto reader = std::make_unique<ParallelTrackReader>(fileNames(200), read.function(), pool);
        ASSERT_TRUE(QCoro::waitFor(reader->next()));
        reader.reset();
        // The reads that ran were stopped and are over; the files not
        // started were never read.
        EXPECT_EQ(read.running, 0);
        EXPECT_LE(read.started, 1 + 2 * 4);
    }
    {
        CountingRead read;
        read.blockFrom = 1;
        CancellationSource cancel;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        ParallelTrackReader reader(fileNames(200), read.function(), pool, cancel.token());
        ASSERT_TRUE(QCoro::waitFor(reader.next()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return read.running > 0; }, 10000));
        cancel.cancel();
        // The running reads are told to stop, the files read ahead give
        // nothing, and no file is started any more.
        for (int i = 1; i < 20; ++i)
            EXPECT_FALSE(QCoro::waitFor(reader.next())) << i;
        EXPECT_GE(read.sawCancel, 1);
        EXPECT_LE(read.started, 1 + 2 * 4);
    }
}
