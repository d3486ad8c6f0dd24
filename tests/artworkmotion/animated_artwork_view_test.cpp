// The animated artwork on the private Xvfb, over a real library of FLACs
// with covers played in real time: the now-playing window's canvas playing
// and pausing with the music, the shelf animating only the current album,
// the software scene graph showing the still, and a cover planned through
// the fake Gemini once and never again after a relaunch.
#include "platform/user_defaults.h"
#include "tests/support/artwork_motion_views.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/gemini_rig.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "tests/support/wall_paced_output.h"
#include "velmo/ai/ai_config.h"
#include "velmo/artworkmotion/artwork_motion_planner.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/artworkmotion/artwork_motion_view_services.h"
#include "velmo/browse/artwork_cache_motion_bytes.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/now_playing_view_model.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmo;

namespace {

// Runs the real QML windows over generated music files and judges the animation from outside, by
// the canvas's accessible description, its update count and its pixels. `Scene` ties the library,
// player and windows together: `import` must come first, since it builds the fixture that `play`
// and the windows use. The motion services are provided to the QML engine before a window loads.
// Recipes are saved under the SHA-256 of the cover's data, which links a track, its store entry
// and the item showing it.
const QUrl kNowPlaying(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml"));
const QUrl kMain(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));
const QString kCanvas = QStringLiteral("artwork.motion.canvas");

// A FLAC of `album` with the picture at `cover` embedded.
QString albumFile(const QString &album, const QString &cover)
{
    // The ffmpeg arguments take sound from a generated tone and the picture from `cover`;
    // `attached_pic` marks the picture as a cover, not a video track. Three minutes of tone
    // outlast the tests' waits, so the music does not stop by itself. The album name is also the
    // file name and the tag by which `track` finds it.
    return test::makeMedia(album + QStringLiteral(".flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=180:sample_rate=44100"), QStringLiteral("-i"), cover,
            QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:v"),
            QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-disposition:v"),
            QStringLiteral("attached_pic"), QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-metadata"),
            QStringLiteral("title=") + album + QStringLiteral(" Song"), QStringLiteral("-metadata"),
            QStringLiteral("artist=Ava Lune"), QStringLiteral("-metadata"), QStringLiteral("album=") + album});
}

// A cover of coloured noise, the same in every run.
QString noise()
{
    QImage image(320, 320, QImage::Format_RGB32);
    // A fixed seed gives the same pixels each time. Neighbouring pixels differ, so even a small
    // shift of the cover changes the grabbed image.
    QRandomGenerator random(81);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000);
    // Written under the home folder, so a temporary home has to be in place before the call.
    const QString path = QDir::home().filePath(QStringLiteral("noise.png"));
    EXPECT_TRUE(image.save(path));
    return path;
}

QString drawn(const QString &name, const QString &source)
{
    return test::makePicture(name + QStringLiteral(".png"), source);
}

// Every item of that objectName under `root`.
QList<QQuickItem *> allNamed(QQuickItem *root, const QString &name)
{
    // Follows the visual tree, not QObject ownership, and so reaches delegates whatever their
    // QObject parent is. Hidden items are included, and a parent comes before its children.
    QList<QQuickItem *> found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found.append(allNamed(child, name));
    return found;
}

QString accessibleText(QQuickItem *item, QAccessible::Text text)
{
    // A missing item or interface reads as empty text, so a wait built on this goes on polling
    // instead of crashing.
    QAccessibleInterface *interface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return interface ? interface->text(text) : QString();
}

// Moves the cover's busy middle far along a short loop.
ArtworkMotionRecipe movingRecipe()
{
    ArtworkMotionLayer layer;
    // A square over the middle half of the cover in both directions, from 0.25 to 0.75.
    layer.polygon = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
    layer.translationX = 0.08;
    layer.translationY = 0.06;
    layer.rotation = 0.2;
    layer.scale = 0.1;
    layer.duration = 4;
    return {2, ArtworkMotionEffect::objects, {}, {}, QList<ArtworkMotionLayer> {layer}};
}

// Both answers agree that a key is stored, so planning through Gemini can go ahead without a real
// one. The key is never checked, as the rig stands in for the service.
class KeyedConfig : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("test-key"));
    }
};

// The library and the player over a harness or host, with the covers of
// the views' cache.
class Scene {
public:
    explicit Scene(test::ViewHost &host) : m_host(host) { }
    ~Scene()
    {
        // The order matters: the pump feeds on the fixture's output, and the window's QML holds
        // the fixture's view objects, so both go before the fixture. Without a window the delete
        // does nothing.
        pump.reset();
        delete m_host.window();
        fixture.reset();
    }

    void import(const QStringList &files)
    {
        bool finished = false;
        // Import finishes through a callback, so the event loop runs until it has been called. The
        // asserts end only this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        m_host.library().importFiles(files, false, [&finished] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
        // A file that was skipped or failed shows up here and not later as a missing album.
        ASSERT_EQ(m_host.library().tracks().size(), files.size());
        test::MainWindowFixtureOptions options;
        // The fixture shares the host's artwork cache, the same one the tests give to the motion
        // services, so a cover known to the views can be read for motion too.
        options.artworkCache = &m_host.artworkCache();
        options.windowState = &m_host.playerWindowState();
        fixture = std::make_unique<test::MainWindowFixture>(m_host.library(), m_host.defaults(), options);
        pump = std::make_unique<test::WallPacedOutput>(fixture->output());
        pump->start();
    }

    MacTrack track(const QString &album) const
    {
        // The first track with that album wins, which is enough as each test file is an album of
        // its own. An unknown album fails the test without stopping it and gives an empty track,
        // whose cover key is empty as well.
        for (const MacTrack &track : m_host.library().tracks())
            if (track.descriptor.album == album)
                return track;
        ADD_FAILURE() << "no album " << album.toStdString();
        return {};
    }
    QString coverKey(const QString &album) const
    {
        const MacTrack found = track(album);
        return found.artworkData ? found.artworkData->sha256() : QString();
    }

    void play(const QString &album)
    {
        const MacTrack found = track(album);
        // The list passed along holds just this track, so playback cannot move on to another
        // album.
        fixture->player().play(found, {found}, album);
        ASSERT_TRUE(QTest::qWaitFor([this] { return fixture->player().isPlaying(); }, 10000));
    }

    // Shown and active: the scene in which artwork animates.
    QQuickWindow *openNowPlaying()
    {
        QQuickWindow *window = m_host.loadUrl(
            kNowPlaying, {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}}, true, {1120, 760});
        if (!window)
            return nullptr;
        // Animation needs an active scene, so the window asks for activation and the test waits
        // for the application to become active. If it does not, the caller gets null and stops,
        // instead of failing later on a canvas that never plays.
        window->requestActivate();
        const bool active
            = QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000);
        EXPECT_TRUE(active);
        return active ? window : nullptr;
    }

    std::unique_ptr<test::MainWindowFixture> fixture;
    std::unique_ptr<test::WallPacedOutput> pump;

private:
    test::ViewHost &m_host;
};

class AnimatedArtworkViewTest : public test::TempHomeTest {
protected:
    // Looks the canvas up again on each poll, since it exists only while motion shows and may be a
    // new item after a change. A timeout is reported with the last description read, and null is
    // returned for the caller to assert on.
    QQuickItem *waitForCanvas(const QString &description)
    {
        QQuickItem *canvas = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                canvas = harness.findIfAny(kCanvas);
                return canvas && accessibleText(canvas, QAccessible::Description) == description;
            },
            10000);
        EXPECT_TRUE(found) << "no canvas reading " << description.toStdString() << ": "
                           << (canvas ? accessibleText(canvas, QAccessible::Description).toStdString() : "none");
        return found ? canvas : nullptr;
    }

    // The window's pixels where the canvas draws.
    QImage artwork(QQuickItem *canvas)
    {
        // The item's rectangle is in logical units and the grab in device pixels, hence the ratio:
        // a canvas 300 wide at ratio 2 is cut out 600 pixels wide. Rounding goes outwards, so no
        // edge pixel is lost.
        const QRectF rect = canvas->mapRectToScene(canvas->boundingRect());
        const qreal ratio = harness.window()->devicePixelRatio();
        return harness.grab().copy(QRectF(rect.topLeft() * ratio, rect.size() * ratio).toAlignedRect());
    }

    // The temporary home belongs to the base class and is ready before the harness is built.
    // `scene` comes last, so it is destroyed first, while the harness whose window it deletes
    // still lives.
    test::ViewHarness harness;
    QObject owner;
    Scene scene {harness};
};

} // namespace

TEST_F(AnimatedArtworkViewTest, TheNowPlayingCanvasPlaysWithTheMusicAndFreezesWhenItPauses)
{
    ASSERT_NO_FATAL_FAILURE(scene.import({albumFile(QStringLiteral("Static"), noise())}));
    const test::MotionViews motion = test::provideMotionViews(harness.engine(), harness.artworkCache(), owner);
    // A finished recipe with a quality revision is saved ahead, so the canvas can play without a
    // planner.
    ASSERT_TRUE(motion.store->save({movingRecipe(), true, std::nullopt, 1}, scene.coverKey("Static")).ok());
    ASSERT_TRUE(scene.openNowPlaying());
    ASSERT_NO_FATAL_FAILURE(scene.play(QStringLiteral("Static")));

    QQuickItem *canvas = waitForCanvas(QStringLiteral("Playing"));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(accessibleText(canvas, QAccessible::Name), "Animated album artwork");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(canvas)->role(), QAccessible::Animation);
    EXPECT_GE(canvas->width(), 300);
    const QImage first = artwork(canvas);
    // Read after the first grab, so the time that grab takes does not count towards the rate.
    const int playingUpdates = canvas->property("updateCount").toInt();
    QTest::qWait(1000);
    EXPECT_NE(artwork(canvas), first);
    // Paced by its own timer, at most 30 a second.
    const int perSecond = canvas->property("updateCount").toInt() - playingUpdates;
    EXPECT_GE(perSecond, 15);
    // One above the cap, because a span of a second can hold one tick more at its edges, and the
    // second grab stretches it a little. The lower bound of 15 leaves room for a slow machine.
    EXPECT_LE(perSecond, 31);

    scene.fixture->player().togglePlayPause();
    ASSERT_TRUE(waitForCanvas(QStringLiteral("Paused")));
    // Lets the last frame reach the window before the reference picture is taken.
    QTest::qWait(100);
    const QImage paused = artwork(canvas);
    const int updates = canvas->property("updateCount").toInt();
    QTest::qWait(1000);
    EXPECT_EQ(artwork(canvas), paused);
    // Stricter than equal pixels: the canvas must not even have updated while paused.
    EXPECT_EQ(canvas->property("updateCount").toInt(), updates);
    EXPECT_TRUE(motion.preparation->errors().isEmpty());
}

TEST_F(AnimatedArtworkViewTest, OnTheShelfOnlyTheCurrentAlbumsCoverAnimates)
{
    const QStringList albums {QStringLiteral("Amber"), QStringLiteral("Static"), QStringLiteral("Tide")};
    // Three different pictures, as keys come from the cover's content: with equal covers the key
    // could not tell which album is animating.
    ASSERT_NO_FATAL_FAILURE(scene.import(
        {albumFile(albums[0], drawn(albums[0], QStringLiteral("testsrc2=s=320x320"))), albumFile(albums[1], noise()),
            albumFile(albums[2], drawn(albums[2], QStringLiteral("rgbtestsrc=s=320x320")))}));
    const test::MotionViews motion = test::provideMotionViews(harness.engine(), harness.artworkCache(), owner);
    // The three albums have a playable recipe, so being the current album is the only thing left
    // to decide which one moves.
    for (const QString &album : albums)
        ASSERT_TRUE(motion.store->save({movingRecipe(), true, std::nullopt, 1}, scene.coverKey(album)).ok());
    QQuickWindow *window
        = harness.loadUrl(kMain, {{QStringLiteral("view"), QVariant::fromValue(&scene.fixture->view())}}, true);
    ASSERT_TRUE(window);
    // Shelf items count from 0, so number 2 is the third cover. Without this wait, the check for
    // no canvas could pass on a shelf that is still empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !allNamed(window->contentItem(), "shelf.artwork.2").isEmpty(); }, 10000));
    EXPECT_TRUE(allNamed(window->contentItem(), kCanvas).isEmpty());

    ASSERT_NO_FATAL_FAILURE(scene.play(albums[1]));
    QQuickItem *canvas = waitForCanvas(QStringLiteral("Playing"));
    ASSERT_TRUE(canvas);
    // Counted over the whole window, so a second canvas anywhere in it fails the test.
    EXPECT_EQ(allNamed(window->contentItem(), kCanvas).size(), 1);
    EXPECT_EQ(canvas->parentItem()->property("artworkKey").toString(), scene.coverKey(albums[1]));
}

TEST_F(AnimatedArtworkViewTest, ACoverIsPlannedThroughGeminiOnceAndNotAgainAfterARelaunch)
{
    test::GeminiRig rig;
    rig.defaults.set(AIConfig::kGeminiEnabledKey, true);
    KeyedConfig config;
    const QJsonObject region {{"x", 0.1}, {"y", 0.1}, {"width", 0.8}, {"height", 0.8}};
    // The reply the fake service gives: a suitable cover with a water effect over one region, from
    // 0.1 to 0.9 both ways. No layers are given.
    const QJsonObject plan {{"suitable", true}, {"effect", "water"}, {"regions", QJsonArray {region}},
        {"protectedRegions", QJsonArray()}, {"layers", QJsonArray()}};
    rig.gemini.answerText(QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact)));
    ASSERT_NO_FATAL_FAILURE(scene.import({albumFile(QStringLiteral("Static"), noise())}));
    const QString key = scene.coverKey(QStringLiteral("Static"));
    // A SHA-256 in hex has 64 characters; an empty key from a track without a cover stops the test
    // here.
    ASSERT_EQ(key.size(), 64);
    ArtworkCacheMotionBytes bytes(harness.artworkCache());

    // One launch: the store of the data folder, the preparation over the
    // planner, the views given them.
    struct Launch {
        Launch(test::GeminiRig &rig, AIConfig &config, const ArtworkMotionBytes &bytes, QQmlEngine &engine)
            : planner(std::make_shared<ArtworkMotionPlanner::Planner>(
                ArtworkMotionPlanner::gemini({rig.defaults, config, rig.transport}), rig.session)),
              preparation(store,
                  [planner = planner](QByteArray artwork, QString direction, CancellationToken cancel) {
                      // The function holds a share of the planner, so the planner lives at least
                      // as long as the preparation that calls it.
                      return planner->plan(std::move(artwork), std::move(direction), std::move(cancel));
                  }),
              views(store, preparation, bytes)
        {
            // Makes these services the ones the engine's views find, so a Launch has to exist
            // before its window is loaded.
            ArtworkMotionViewServices::provide(engine, views);
        }
        // The order of these members is the order of construction: the preparation and the views
        // are built over the store, so it comes first and is destroyed last.
        ArtworkMotionStore store;
        std::shared_ptr<ArtworkMotionPlanner::Planner> planner;
        ArtworkMotionPreparation preparation;
        ArtworkMotionViewServices views;
    };

    auto launch = std::make_unique<Launch>(rig, config, bytes, harness.engine());
    ASSERT_TRUE(scene.openNowPlaying());
    ASSERT_NO_FATAL_FAILURE(scene.play(QStringLiteral("Static")));
    // The store starts without an entry for this cover, so the canvas can play only once the plan
    // has come back and been saved.
    ASSERT_TRUE(waitForCanvas(QStringLiteral("Playing")));
    EXPECT_EQ(rig.gemini.requests().size(), 1);
    EXPECT_EQ(rig.gemini.requests().first().method, "POST");
    const std::optional<SavedArtworkMotion> saved = launch->store.entries().value(key);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->enabled);
    // The revision is stored with the plan; without it the relaunched view would ask for a check
    // again.
    EXPECT_EQ(saved->qualityRevision, 1);
    EXPECT_EQ(saved->recipe.effect, ArtworkMotionEffect::water);
    // A separate store reads the file anew, which proves that the plan reached the disk and not
    // just the first store's memory.
    const ArtworkMotionStore reread;
    EXPECT_EQ(reread.entries().value(key), *saved);

    // The relaunch: the window and the services anew over the same file.
    delete harness.window();
    // The new Launch is built and provided to the engine before the assignment destroys the old
    // one. The window was deleted first, so no view is left using the old services.
    launch = std::make_unique<Launch>(rig, config, bytes, harness.engine());
    ASSERT_TRUE(scene.openNowPlaying());
    // The music was never stopped, so the reopened window finds the album playing without another
    // `play`.
    ASSERT_TRUE(waitForCanvas(QStringLiteral("Playing")));
    QTest::qWait(500);
    // The rig outlives both launches, so this is the total: the one request of the first launch
    // and none from the second.
    EXPECT_EQ(rig.gemini.requests().size(), 1);
    EXPECT_TRUE(launch->preparation.running().isEmpty());
}

// The software scene graph runs no shaders: the still shows and nothing is
// asked for, though the cover has no animation yet.
TEST(AnimatedArtworkSoftware, ShowsTheStillAndRequestsNothing)
{
    test::ScopedTempHome home;
    // The choice applies to windows created after it. A fixture's harness would exist before the
    // test body runs, so the home and the host are made here by hand.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    {
        // The inner block takes the scene, its window and the host down before the graphics API is
        // switched back.
        test::ViewHost host;
        QObject owner;
        Scene scene(host);
        ASSERT_NO_FATAL_FAILURE(scene.import({albumFile(QStringLiteral("Static"), noise())}));
        const test::MotionViews motion = test::provideMotionViews(host.engine(), host.artworkCache(), owner);
        QQuickWindow *window = scene.openNowPlaying();
        ASSERT_TRUE(window);
        // The host is expected to report that it renders without shader support, which confirms
        // that the software scene graph is in use.
        EXPECT_FALSE(host.renderingProblem().isEmpty());
        ASSERT_NO_FATAL_FAILURE(scene.play(QStringLiteral("Static")));
        QQuickItem *artwork = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<QQuickItem *> found = allNamed(window->contentItem(), "stage.artwork");
                artwork = found.isEmpty() ? nullptr : found.first();
                // Waits until the still carries the playing album's key. Before that, the absence
                // of a canvas or a request would prove nothing.
                return artwork && artwork->property("artworkKey").toString() == scene.coverKey("Static");
            },
            10000));
        // Half a second for an unwanted canvas or request to appear before the checks for none.
        QTest::qWait(500);
        EXPECT_TRUE(allNamed(window->contentItem(), kCanvas).isEmpty());
        EXPECT_TRUE(motion.preparation->running().isEmpty());
        EXPECT_TRUE(motion.preparation->errors().isEmpty());
        EXPECT_TRUE(motion.store->entries().isEmpty());
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}
