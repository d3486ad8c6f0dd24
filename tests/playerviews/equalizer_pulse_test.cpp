// The equalizer pulse's bars and timer, and reduced motion as the desktop's
// settings portal tells it, on a session bus of the test's own.
#include "platform/desktop/desktop_appearance.h"
#include "tests/support/fake_settings_portal.h"
#include "velmo/playerviews/equalizer_pulse.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;

namespace {

// 2001-01-01 00:00 UTC and `seconds` [ms since 1970].
qint64 at(double seconds)
{
    return 978307200000 + qint64(std::llround(seconds * 1000));
}

} // namespace

// Seven bars of 22: moving between 5.28 and 22 while playing, frozen at 5.28
// when paused or reducing motion; the timer runs only while they move.
TEST(EqualizerPulse, BarsMoveOnlyWhileShownPlayingAndNotReducingMotion)
{
    EqualizerPulse pulse;
    const double peak = M_PI / 2 / 7;
    pulse.setClock([&] { return at(peak); });
    pulse.setBarCount(7);
    pulse.setBarHeight(22);
    EXPECT_EQ(pulse.rowWidth(), 46);
    EXPECT_EQ(pulse.heights(), QList<qreal>(7, 22 * 0.24));
    EXPECT_FALSE(pulse.ticking());

    pulse.setIsPlaying(true);
    EXPECT_TRUE(pulse.animating());
    EXPECT_TRUE(pulse.ticking());
    ASSERT_EQ(pulse.heights().size(), 7);
    EXPECT_NEAR(pulse.heights().at(0), 22, 0.05);
    for (const qreal height : pulse.heights()) {
        EXPECT_GE(height, 5.28 - 1e-9);
        EXPECT_LE(height, 22 + 1e-9);
    }

    // The timer moves them with the clock.
    double now = peak;
    pulse.setClock([&] { return at(now); });
    const QList<qreal> before = pulse.heights();
    QSignalSpy heights(&pulse, &EqualizerPulse::heightsChanged);
    now += 0.2;
    ASSERT_TRUE(heights.wait(1000));
    EXPECT_NE(pulse.heights(), before);

    const struct {
        bool playing;
        bool shown;
        bool reduce;
    } still[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto &c : still) {
        pulse.setIsPlaying(c.playing);
        pulse.setShown(c.shown);
        pulse.setReduceMotion(c.reduce);
        EXPECT_FALSE(pulse.ticking());
        EXPECT_EQ(pulse.heights(), QList<qreal>(7, 22 * 0.24));
        pulse.setIsPlaying(true);
        pulse.setShown(true);
        pulse.setReduceMotion(false);
        EXPECT_TRUE(pulse.ticking());
    }

    pulse.setBarCount(0);
    EXPECT_EQ(pulse.rowWidth(), 0);
    EXPECT_TRUE(pulse.heights().isEmpty());
    pulse.setBarCount(-3);
    EXPECT_EQ(pulse.barCount(), 0);
}

// "enable-animations" false asks for less motion, read at start and followed;
// without a portal motion is not reduced.
TEST(EqualizerPulse, ReducedMotionComesFromTheSettingsPortal)
{
    {
        DesktopAppearance nobody(QDBusConnection(QStringLiteral("velmo-no-bus")));
        EXPECT_FALSE(nobody.reduceMotion());
    }
    const PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeSettingsPortal portal(bus, 0);
    ASSERT_TRUE(portal.registered());
    portal.setAnimations(false);
    QDBusConnection connection = bus.connect(QStringLiteral("velmo-pulse-reader"));
    {
        DesktopAppearance desktop(connection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.reduceMotion(); }, 5000));
        QSignalSpy changed(&desktop, &DesktopAppearance::reduceMotionChanged);
        portal.announceAnimations(true);
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_FALSE(desktop.reduceMotion());
        portal.announceAnimations(true);
        QTest::qWait(100);
        EXPECT_EQ(changed.size(), 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("velmo-pulse-reader"));
}
