// The engine over the real output on a sound server of the test's own that
// stops answering, as a hung server does.
#include "tests/playback/sink_rig.h"
#include "tests/support/private_pulse_server.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

class EngineOnAHungServer : public ::testing::Test, protected test::SinkRig {
protected:
    void SetUp() override
    {
        if (!server.isRunning()) {
            if (!qEnvironmentVariableIsEmpty("VELMO_REQUIRE_PULSE"))
                FAIL() << "pulseaudio did not start";
            GTEST_SKIP() << "no pulseaudio here";
        }
        startPlaying();
    }

    void TearDown() override
    {
        server.resume();
        reset();
    }

    test::PrivatePulseServer server;
};

} // namespace

// The server stops answering while a slider is dragged: nothing waits on it
// for long. The watchdog sees the stall, the rebuilt output gives up on the
// silent server, and the recovery fails once, as after a lost device; once
// the server answers again, the file plays from the last seek.
TEST_F(EngineOnAHungServer, NothingWaitsOnItAndTheRecoveryFailsOnce)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    server.pause();

    const double lastSeek = dragSliders();
    ASSERT_TRUE(QTest::qWaitFor([this] { return recoveryFailures > 0; }, 30000));
    EXPECT_GT(ticks, 100); // the event loop went on all the while
    EXPECT_EQ(engine->outputStartupError(), AudioEngine::kStartFailedText);
    EXPECT_FALSE(engine->isPlaybackIntended());
    QTest::qWait(500);
    EXPECT_EQ(recoveryFailures, 1);

    server.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->load(path, true, engine->beginLoad(), 0, lastSeek); }, 10000))
        << engine->outputStartupError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->currentTime() > lastSeek + 0.5; }, 5000));
}
