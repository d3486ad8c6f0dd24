#include "platform/http/http_server_runs.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

struct Reports {
    QList<std::optional<QString>> ends;
    HttpServerRuns::Ended recorder()
    {
        return [this](const std::optional<QString> &error) { ends.append(error); };
    }
};

} // namespace

// A server that cannot listen ends its run later, with the reason, as a run
// that failed moments after it began; a stop before then silences it, and
// so does a later run.
TEST(HttpServerRunsTest, OnlyTheCurrentRunsFailureIsReported)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    const quint16 port = taken.serverPort();
    HttpServerRuns runs;
    Reports reports;

    runs.prepare(port, {});
    runs.start(reports.recorder());
    EXPECT_TRUE(reports.ends.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.ends.isEmpty(); }, 5000));
    ASSERT_EQ(reports.ends.size(), 1);
    ASSERT_TRUE(reports.ends[0].has_value());
    EXPECT_TRUE(reports.ends[0]->contains(QString::number(port))) << reports.ends[0]->toStdString();

    Reports silenced;
    runs.prepare(port, {});
    runs.start(silenced.recorder());
    EXPECT_TRUE(runs.stop());
    Reports superseded;
    runs.prepare(port, {});
    runs.start(superseded.recorder());
    runs.prepare(port, {});
    runs.start(reports.recorder());
    // The older runs' reports were queued first: they are due by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.ends.size() == 2; }, 5000));
    EXPECT_TRUE(silenced.ends.isEmpty());
    EXPECT_TRUE(superseded.ends.isEmpty());
    EXPECT_EQ(reports.ends.size(), 2);
}

// A stopped run's server winds down without a report and is let go; the
// next run serves, and reports its own end.
TEST(HttpServerRunsTest, AStoppedRunWindsDownSilently)
{
    HttpServerRuns runs;
    Reports first;
    runs.prepare(0, {});
    runs.start(first.recorder());
    ASSERT_NE(runs.server(), nullptr);
    QPointer<HttpServer> stopped(runs.server());
    ASSERT_TRUE(stopped->isRunning());

    EXPECT_TRUE(runs.stop());
    EXPECT_EQ(runs.server(), nullptr);
    EXPECT_FALSE(runs.stop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.isNull(); }, 5000));
    EXPECT_TRUE(first.ends.isEmpty());

    Reports second;
    runs.prepare(0, {});
    runs.start(second.recorder());
    ASSERT_NE(runs.server(), nullptr);
    EXPECT_TRUE(runs.server()->isRunning());
    EXPECT_TRUE(second.ends.isEmpty());

    // One that stops by itself ends its run without an error and stays the
    // last run's server.
    HttpServer *own = runs.server();
    own->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.ends.isEmpty(); }, 5000));
    EXPECT_EQ(second.ends, (QList<std::optional<QString>> {std::nullopt}));
    EXPECT_EQ(runs.server(), own);
}
