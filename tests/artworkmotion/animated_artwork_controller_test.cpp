// The animated artwork's controller on a clock the tests move, over the real
// store and preparation with a planner that waits until it is cancelled:
// when it shows motion, when it asks for a recipe and lets go, and the
// animation time across pauses and new artwork.
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "tests/support/temp_home.h"
#include "velmo/artworkmotion/animated_artwork_controller.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_view_services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSemaphore>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

// Checks the controller through real store and preparation objects, with covers, clock and planner
// replaced by ones the tests steer. One SHA-256 key in hex ties a cover's bytes, its saved entry
// and its planning request together. A viewer gets its key once the bytes are read; with an
// unchecked entry it then registers a request, which stays in the preparation's running list
// because the planner never finishes by itself. The tests read that list to see requests made and
// released, and move `now` to measure animation time.
QString keyOf(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Covers in memory; while `held`, each read waits for a `pass`.
class MemoryBytes : public ArtworkMotionBytes {
public:
    // A held read blocks its thread until the test releases a pass, so it has to run off the
    // test's thread, or the release could not be reached. After five seconds without a pass it
    // answers as for an unknown cover, which makes the test fail rather than hang.
    std::optional<QByteArray> bytes(const QString &key) const override
    {
        if (held && !passes.tryAcquire(1, 5000))
            return std::nullopt;
        const auto found = known.constFind(key);
        return found == known.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    // Filled in SetUp before a viewer exists and only looked up afterwards, so reads need no lock.
    QHash<QString, QByteArray> known;
    std::atomic<bool> held = false;
    // Mutable because the const `bytes` takes passes from it.
    mutable QSemaphore passes;
};

// Gives equal values on each call, so a test can save one and compare the active recipe with
// another.
ArtworkMotionRecipe recipe()
{
    return test::objectRecipe({test::movingTriangle()});
}

class ControllerTest : public test::TempHomeTest {
protected:
    // The base goes first, since the store's path is taken from the home folder it prepares.
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        store = std::make_unique<ArtworkMotionStore>(QDir::homePath() + QStringLiteral("/artwork-motion.json"));
        preparation = std::make_unique<ArtworkMotionPreparation>(
            *store, [this](QByteArray, QString, CancellationToken cancel) -> QCoro::Task<ArtworkMotionPlanOutcome> {
                ++plans;
                // Polls the token every 2 ms and ends only on cancellation, which keeps a request
                // visible for as long as a viewer wants it. After the first wait it touches
                // nothing but its own copy of the token, not the fixture.
                while (!cancel.isCancelled())
                    co_await QCoro::sleepFor(2ms);
                co_return ArtworkMotionPlanFailure(ArtworkMotionPlanIssue::unsuitable);
            });
        services = std::make_unique<ArtworkMotionViewServices>(*store, *preparation, bytes);
        // Time stands still unless a test changes `now`, so the expected times are exact. It
        // starts at 100, which keeps a clock reading from passing for an animation time of 0.
        services->setClock([this] { return now; });
        for (const QByteArray &data : {QByteArray("first cover"), QByteArray("second cover")})
            bytes.known.insert(keyOf(data), data);
    }

    // Enabled; without a quality revision its viewer asks for a check, so
    // that the request shows.
    void saveUnchecked(const QByteArray &data)
    {
        ASSERT_TRUE(store->save({recipe(), true, std::nullopt, std::nullopt}, keyOf(data)).ok());
    }

    // Shown, in an active scene, playing.
    std::unique_ptr<AnimatedArtworkController> viewer(const QByteArray &data)
    {
        // The key is set last, when the other conditions already hold, so its arrival alone starts
        // motion or a request. The viewer is built over the services and must go before them, as a
        // local of the test body does.
        auto made = std::make_unique<AnimatedArtworkController>(services.get());
        made->setShadersAvailable(true);
        made->setMotionAllowed(true);
        made->setSceneActive(true);
        made->setIsVisible(true);
        made->setIsPlaying(true);
        made->setArtworkKey(keyOf(data));
        return made;
    }

    bool waitForKey(const AnimatedArtworkController &controller)
    {
        // The key stays empty until the cover's bytes have been read, so this runs the event loop
        // until then.
        return QTest::qWaitFor([&] { return !controller.key().isEmpty(); }, 5000);
    }

    bool requested(const QByteArray &data) const { return preparation->running().contains(keyOf(data)); }

    // Declared in the order in which they depend on each other: destruction runs backwards, from
    // the services to the covers.
    MemoryBytes bytes;
    std::unique_ptr<ArtworkMotionStore> store;
    std::unique_ptr<ArtworkMotionPreparation> preparation;
    std::unique_ptr<ArtworkMotionViewServices> services;
    double now = 100;
    int plans = 0;
};

} // namespace

TEST_F(ControllerTest, EachReasonForStillnessShowsTheStillOrPausesAndAsksForNothing)
{
    struct Case {
        const char *name;
        std::function<void(AnimatedArtworkController &)> set;
        bool showsMotion;
    };
    // The first three reasons take the motion away and leave the still. The last two keep the
    // motion on view but stop it: a hidden viewer has showsMotion true and isAnimating false.
    const QList<Case> cases {
        {"reduce motion", [](AnimatedArtworkController &c) { c.setReduceMotion(true); }, false},
        {"motion not allowed", [](AnimatedArtworkController &c) { c.setMotionAllowed(false); }, false},
        {"no shaders", [](AnimatedArtworkController &c) { c.setShadersAvailable(false); }, false},
        {"hidden", [](AnimatedArtworkController &c) { c.setIsVisible(false); }, true},
        {"scene inactive", [](AnimatedArtworkController &c) { c.setSceneActive(false); }, true},
    };
    saveUnchecked("first cover");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        auto controller = std::make_unique<AnimatedArtworkController>(services.get());
        controller->setShadersAvailable(true);
        controller->setMotionAllowed(true);
        controller->setSceneActive(true);
        controller->setIsVisible(true);
        controller->setIsPlaying(true);
        // Applied before the key, so there is no moment in which all conditions hold and a request
        // could slip out. `viewer` sets the key itself and would be too late here.
        test.set(*controller);
        controller->setArtworkKey(keyOf("first cover"));
        ASSERT_TRUE(waitForKey(*controller));
        // An absent request cannot be waited for, so a late one gets 20 ms to show up.
        QTest::qWait(20);
        EXPECT_FALSE(requested("first cover"));
        EXPECT_EQ(controller->showsMotion(), test.showsMotion);
        EXPECT_FALSE(controller->isAnimating());
        EXPECT_EQ(controller->canvasDescription(), QStringLiteral("Paused"));
    }
    // Counts across the five cases, and so also catches a plan that was started and cancelled
    // between two checks.
    EXPECT_EQ(plans, 0);
}

TEST_F(ControllerTest, TurningReduceMotionOnWhileAnimatingReleasesAtOnce)
{
    saveUnchecked("first cover");
    auto controller = viewer("first cover");
    ASSERT_TRUE(waitForKey(*controller));
    EXPECT_TRUE(requested("first cover"));
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_EQ(controller->canvasDescription(), QStringLiteral("Playing"));

    controller->setReduceMotion(true);
    // No event loop runs since the setter, so the release has to happen inside it, even while the
    // planner is still asleep.
    EXPECT_FALSE(requested("first cover"));
    EXPECT_FALSE(controller->showsMotion());
    EXPECT_FALSE(controller->activeRecipe().has_value());
}

TEST_F(ControllerTest, APauseFreezesTheTimeAndPlayingContinuesFromThere)
{
    ASSERT_TRUE(store->save({recipe(), true, std::nullopt, 1}, keyOf("first cover")).ok());
    auto controller = viewer("first cover");
    ASSERT_TRUE(waitForKey(*controller));
    EXPECT_EQ(controller->time(), 0);
    now += 3;
    EXPECT_DOUBLE_EQ(controller->time(), 3);

    controller->setIsPlaying(false);
    EXPECT_EQ(controller->canvasDescription(), QStringLiteral("Paused"));
    EXPECT_TRUE(controller->showsMotion());
    now += 5;
    EXPECT_DOUBLE_EQ(controller->time(), 3);
    // The scene goes inactive before play resumes, so the two are never both on and the time must
    // stay at 3.
    controller->setSceneActive(false);
    controller->setIsPlaying(true);
    now += 5;
    EXPECT_DOUBLE_EQ(controller->time(), 3);

    controller->setSceneActive(true);
    now += 2;
    // The clock reads 100, 103, 108, 113 and 115 over the test. Only the spans from 100 to 103 and
    // from 113 to 115 count, which gives 3 + 2 = 5.
    EXPECT_DOUBLE_EQ(controller->time(), 5);
}

TEST_F(ControllerTest, NewBytesReleaseTheOldKeyRestartAtZeroAndShowTheStillUntilTheNewKey)
{
    saveUnchecked("first cover");
    saveUnchecked("second cover");
    auto controller = viewer("first cover");
    ASSERT_TRUE(waitForKey(*controller));
    EXPECT_TRUE(requested("first cover"));
    now += 4;
    EXPECT_DOUBLE_EQ(controller->time(), 4);

    // Held before the key changes, so the read of the second cover is sure to wait and the state
    // in between can be seen.
    bytes.held = true;
    controller->setArtworkKey(keyOf("second cover"));
    EXPECT_FALSE(requested("first cover"));
    EXPECT_FALSE(controller->showsMotion());
    EXPECT_EQ(controller->time(), 0);
    QTest::qWait(20);
    EXPECT_TRUE(controller->key().isEmpty());
    // One pass lets one read through.
    bytes.passes.release();
    ASSERT_TRUE(waitForKey(*controller));
    bytes.held = false;
    EXPECT_EQ(controller->key(), keyOf("second cover"));
    EXPECT_TRUE(requested("second cover"));
    EXPECT_TRUE(controller->isAnimating());
    now += 1;
    // The new cover's time began at 104 on the clock, so 105 reads as 1, with nothing left of the
    // first cover's 4.
    EXPECT_DOUBLE_EQ(controller->time(), 1);

    // Bytes the cache does not know give no key.
    controller->setArtworkKey(keyOf("unknown cover"));
    QTest::qWait(50);
    EXPECT_TRUE(controller->key().isEmpty());
    EXPECT_FALSE(requested("second cover"));
}

TEST_F(ControllerTest, ARecipeSavedWhileShownPlaysAtOnce)
{
    auto controller = viewer("first cover");
    ASSERT_TRUE(waitForKey(*controller));
    EXPECT_FALSE(controller->showsMotion());
    ASSERT_TRUE(store->save({recipe(), true, std::nullopt, 1}, keyOf("first cover")).ok());
    // Checked without running the event loop: the store's change has to reach the controller
    // within `save`.
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_EQ(controller->activeRecipe(), recipe());
}

TEST_F(ControllerTest, TwoViewsOfOneArtworkEachRegisterAndOneLeavingReleasesOnlyItsOwn)
{
    saveUnchecked("first cover");
    auto shelf = viewer("first cover");
    auto stage = viewer("first cover");
    ASSERT_TRUE(waitForKey(*shelf));
    ASSERT_TRUE(waitForKey(*stage));
    // Requests are held per owner; with a shared one, the first view to leave would drop the
    // other's request too.
    EXPECT_NE(shelf->owner(), stage->owner());

    shelf->setIsVisible(false);
    EXPECT_TRUE(requested("first cover"));
    // Destroying a controller has to release its request just as hiding does, and with the last
    // owner gone the key leaves the running list.
    stage.reset();
    EXPECT_FALSE(requested("first cover"));
}
