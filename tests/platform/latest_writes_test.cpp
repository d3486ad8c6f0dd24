#include "platform/latest_writes.h"

#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// While one write runs, newer writes replace the waiting ones of their key
// in place; flush returns once the last of them has run.
TEST(LatestWritesTest, AWaitingWriteIsReplacedByTheNewestOfItsKey)
{
    QStringList written;
    QMutex guard;
    const auto record = [&](const QString &text) {
        return [&, text] {
            const QMutexLocker lock(&guard);
            written << text;
        };
    };
    QSemaphore started, release;
    LatestWrites writes;
    writes.post(QStringLiteral("held"), [&] {
        started.release();
        release.acquire();
        const QMutexLocker lock(&guard);
        written << QStringLiteral("held");
    });
    started.acquire();
    writes.post(QStringLiteral("a"), record(QStringLiteral("a1")));
    writes.post(QStringLiteral("b"), record(QStringLiteral("b1")));
    writes.post(QStringLiteral("a"), record(QStringLiteral("a2")));
    release.release();
    writes.flush();
    EXPECT_EQ(written, (QStringList {"held", "a2", "b1"}));

    writes.post(QStringLiteral("a"), record(QStringLiteral("a3")));
    writes.flush();
    EXPECT_EQ(written.last(), QStringLiteral("a3"));
}

} // namespace
} // namespace velmo
