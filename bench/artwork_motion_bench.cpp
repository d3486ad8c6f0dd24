// velmo_bench_artwork_motion [--seconds N]
//
// Plays a 3-minute FLAC with a 1200 × 1200 cover from a temporary home
// through the real player (on the sound server when there is one, else on
// the offline output driven at real-time pace), shows the now-playing window
// at 1120 × 760 (a 430-point artwork) and saves, one after another, an
// animation for the cover of each kind: `objects` with 12 layers and 8
// protected rectangles, then `flame`, `water`, `clouds`, `foliage` and
// `light`. For N seconds each (default 10) it prints
//   RECIPE: U updates/s, render p50/p95/max ms, cpu P % of one core
// (updates: frames the canvas built; render: from the window's
// synchronisation to its swap), then, paused,
//   paused: K canvas updates in 1 s
// and, the animation switched off and playing,
//   still: cpu P %
// The goals: at most 30 updates/s while animating and none while paused,
// render p95 within 16.7 ms for every recipe, and the processor time of
// every recipe above the still artwork's.
// Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_artwork_motion
#include "bench/main_window_screen.h"
#include "bench/playing_track.h"
#include "platform/audio/offline_audio_output.h"
#include "platform/audio/sink_audio_output.h"
#include "platform/user_defaults.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/artworkmotion/artwork_motion_view_services.h"
#include "velmo/browse/artwork_cache_motion_bytes.h"
#include "velmo/browse/artwork_image_provider.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/theme.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/now_playing_view_model.h"
#include "velmo/playerviews/player_view_model.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMediaDevices>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>

// The program measures by difference: it reads the canvas's `updateCount` property and the
// processor time, lets the event loop run, and reads them again, while FrameTimes gathers
// durations on the render thread. Screen owns every service, so main only has to import and play a
// track, show the window and save recipes under the cover's SHA-256, which is how an animation
// reaches the window. The steps depend on one another: the paused measurement reads the canvas
// found for the last recipe, and the still one needs that animation switched off and playback
// resumed.
Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_PlayerViewsPlugin)

namespace {

using namespace velmo;
using bench::makeTrack;
using bench::processorSeconds;
using bench::runFor;
using bench::waitFor;

// The largest object recipe: a 4 × 3 grid of hexagons, each on its own
// loop, and eight protected strips along the edges.
ArtworkMotionRecipe objectsRecipe()
{
    QList<ArtworkMotionLayer> layers;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The centres fall at x 0.16, 0.385, 0.61 and 0.835 and at y 0.22, 0.5 and 0.78. With
            // a half-width and half-height of 0.08, the hexagons at rest stay apart and reach from
            // y 0.14 to 0.86, clear of the protected strips at the top and bottom.
            const double x = 0.16 + 0.225 * column;
            const double y = 0.22 + 0.28 * row;
            ArtworkMotionLayer layer;
            layer.polygon = {{x - 0.08, y}, {x - 0.04, y - 0.08}, {x + 0.04, y - 0.08}, {x + 0.08, y},
                {x + 0.04, y + 0.08}, {x - 0.04, y + 0.08}};
            // Even columns get -0.02 and odd ones 0.02, so neighbours in a row drift in opposite
            // directions.
            layer.translationX = 0.02 * ((column % 2) ? 1 : -1);
            layer.translationY = 0.03;
            layer.rotation = 0.1;
            layer.scale = 0.05;
            // Durations run from 5 to 8.5 and some coincide: row 0, column 2 and row 1, column 0
            // both give 6. The phase, 0.4 times an index from 0 to 11, is what differs for each
            // layer.
            layer.duration = 5 + row + column * 0.5;
            layer.phase = 0.4 * (row * 4 + column);
            // The parity of row plus column makes a checkerboard, six layers with each timing, so
            // one recipe exercises both.
            layer.timing = (row + column) % 2 ? ArtworkMotionTiming::impact : ArtworkMotionTiming::floating;
            layers.append(layer);
        }
    }
    QList<ArtworkMotionRegion> protection;
    // Each pass adds one strip at the top and one at the bottom, starting at x 0.02, 0.265, 0.51
    // and 0.755, which gives the eight regions.
    for (int i = 0; i < 4; ++i) {
        protection.append({0.02 + 0.245 * i, 0.0, 0.2, 0.05});
        protection.append({0.02 + 0.245 * i, 0.95, 0.2, 0.05});
    }
    return {2, ArtworkMotionEffect::objects, {}, protection, layers};
}

// The five texture effects share the same regions and protection, so a difference between their
// figures comes from the effect and not from the geometry.
ArtworkMotionRecipe textureRecipe(ArtworkMotionEffect effect)
{
    return {1, effect, {{0.05, 0.1, 0.5, 0.5}, {0.5, 0.5, 0.45, 0.45}, {0.1, 0.6, 0.3, 0.3}, {0.6, 0.05, 0.3, 0.3}},
        {{0.4, 0.02, 0.2, 0.06}, {0.02, 0.9, 0.2, 0.06}}, std::nullopt};
}

// Every item of that objectName under `root`.
QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    // The search is depth first and stops at the first match, `root` itself included; null means
    // that no item has the name yet, which lets main poll with it.
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The services the window reads, in a temporary home.
struct Screen {
    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // stores below take paths inside it, and it must be removed only after they are gone.
    QTemporaryDir home;
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    // The casts give both branches one type, since unique pointers to two different outputs have
    // no common type for the conditional. The choice is made once, when Screen is built.
    std::unique_ptr<AudioOutput> output = QMediaDevices::audioOutputs().isEmpty()
        ? std::unique_ptr<AudioOutput>(std::make_unique<OfflineAudioOutput>())
        : std::unique_ptr<AudioOutput>(std::make_unique<SinkAudioOutput>());
    // The player owns the engine, but the engine only refers to the output, so `output` has to
    // stay declared above and outlive the player.
    DesktopPlayer player {std::make_unique<AudioEngine>(*output), persistence, preferences};
    MacTheme macTheme {defaults};
    DesktopAppearance desktop;
    Theme theme {macTheme, desktop};
    MacArtworkImageCache artworkCache;
    ArtworkMotionStore store {home.filePath(QStringLiteral("artwork-motion.json"))};
    // Every recipe is saved checked: nothing is ever planned.
    ArtworkMotionPreparation preparation {
        store, [](QByteArray, QString, CancellationToken) -> QCoro::Task<ArtworkMotionPlanOutcome> {
            co_return ArtworkMotionPlanFailure(ArtworkMotionPlanIssue::unsuitable);
        }};
    ArtworkCacheMotionBytes motionBytes {artworkCache};
    ArtworkMotionViewServices motionViews {store, preparation, motionBytes};
    QQmlEngine engine;
    MacPlayerWindowState windowState;
    MacPlayerInspectorPanes panes;
    PlayerViewModel playerModel {{&player, &library, &defaults, &artworkCache, nullptr, {}}};
    std::unique_ptr<NowPlayingViewModel> nowPlaying;
    MacWindowRegistry windows {engine, defaults};

    Screen()
    {
        // All that the window's QML takes from the engine is registered in this constructor,
        // before main creates the component.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        ArtworkImageProvider::install(engine, artworkCache);
        Theme::provide(engine, theme);
        MacPlayerWindowState::provide(engine, windowState);
        ArtworkMotionViewServices::provide(engine, motionViews);
        NowPlayingViewModel::Services services;
        services.playerModel = &playerModel;
        services.player = &player;
        services.library = &library;
        services.windowState = &windowState;
        services.panes = &panes;
        // The lambda keeps `this` and reads the theme at each call, so it follows a changed
        // accent, and Screen must stay where it was built.
        services.accent = [this] { return AppearanceColor {theme.accent(), theme.accent()}; };
        nowPlaying = std::make_unique<NowPlayingViewModel>(std::move(services));
        MacWindowRegistry::provide(engine, windows);
    }

    // Null when the sink output was chosen; main hands the result to WallClockRendering either
    // way.
    OfflineAudioOutput *offline() { return dynamic_cast<OfflineAudioOutput *>(output.get()); }
};

// Frame times from the start of synchronisation to the swap, taken on the
// render thread.
class FrameTimes {
public:
    explicit FrameTimes(QQuickWindow &window)
    {
        // A direct connection runs the lambda on the thread that emits the signal. A queued one
        // would wait for the window's own thread and time its event loop instead of the frame.
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [this] { m_start = std::chrono::steady_clock::now(); }, Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                const double ms
                    = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
                // The duration is computed before the lock is taken, so waiting for take() never
                // counts as render time.
                QMutexLocker lock(&m_mutex);
                m_times.push_back(ms);
            },
            Qt::DirectConnection);
    }

    // Hands over the collected times and leaves the list empty, so calling it and dropping the
    // result discards the frames so far.
    std::vector<double> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_times, {});
    }

private:
    // Needs no lock, as only the two signal handlers touch it; `m_times` does, because the main
    // thread empties it.
    std::chrono::steady_clock::time_point m_start;
    QMutex m_mutex;
    std::vector<double> m_times;
};

double percentile(std::vector<double> values, double fraction)
{
    // Without this check `values.size() - 1` would wrap round to a huge index.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Adding 0.5 before the cast rounds to the nearest rank. For 10 values and 0.95, 9 × 0.95 +
    // 0.5 = 9.05 picks index 9, the largest; for 0.5 it picks index 5.
    const auto index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const std::optional<int> secondsGiven
        = bench::secondsArgument(app, QStringLiteral("The animated artwork's updates, frame times and processor time."),
            QStringLiteral("Seconds measured for each recipe (default 10)."));
    if (!secondsGiven)
        return 1;
    const int seconds = *secondsGiven;
    if (!bench::hasOpenGLDisplay())
        return 2;

    Screen s;
    const QString track = makeTrack(s.home.path());
    if (track.isEmpty())
        return 1;
    bool imported = false;
    s.library.importFiles({track}, false, [&imported] { imported = true; });
    // The cover is required as well as the track, because its hash is the key under which each
    // recipe is saved.
    if (!waitFor([&imported] { return imported; }, 120000) || s.library.tracks().size() != 1
        || !s.library.tracks().first().artworkData) {
        QTextStream(stderr) << "The track could not be imported with its cover." << Qt::endl;
        return 1;
    }
    const MacTrack tide = s.library.tracks().first();
    const QString key = tide.artworkData->sha256();

    const bench::WallClockRendering rendering(s.offline());
    s.player.play(tide, {tide}, QStringLiteral("Shore"));
    if (!waitFor([&] { return s.player.isPlaying(); }, 10000)) {
        QTextStream(stderr) << "The player did not start." << Qt::endl;
        return 1;
    }

    QQmlComponent component(&s.engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml")));
    // On a load error this holds null, the cast below gives null too, and the component's error
    // string tells why. Being declared after `s`, the window is destroyed before the engine and
    // the services it uses.
    const std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue(s.nowPlaying.get())}}));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        QTextStream(stderr) << "The now-playing window could not be made: " << component.errorString() << Qt::endl;
        return 1;
    }
    window->resize(1120, 760);
    int frames = 0;
    if (!bench::showAndWaitForFirstFrame(*window, frames))
        return 1;
    window->requestActivate();
    runFor(1500);
    // Created only after the first frame and a settling time, so loading the window is not among
    // the samples.
    FrameTimes times(*window);
    QTextStream out(stdout);

    const QList<std::pair<QString, ArtworkMotionRecipe>> recipes {{QStringLiteral("objects"), objectsRecipe()},
        {QStringLiteral("flame"), textureRecipe(ArtworkMotionEffect::flame)},
        {QStringLiteral("water"), textureRecipe(ArtworkMotionEffect::water)},
        {QStringLiteral("clouds"), textureRecipe(ArtworkMotionEffect::clouds)},
        {QStringLiteral("foliage"), textureRecipe(ArtworkMotionEffect::foliage)},
        {QStringLiteral("light"), textureRecipe(ArtworkMotionEffect::light)}};
    QQuickItem *canvas = nullptr;
    for (const auto &[name, recipe] : recipes) {
        if (!s.store.save({recipe, true, std::nullopt, 1}, key).ok()) {
            QTextStream(stderr) << "The " << name << " recipe could not be saved." << Qt::endl;
            return 1;
        }
        // The canvas is looked up anew for each recipe rather than kept from the last one, since
        // the window may replace the item when the animation changes. The assignment inside the
        // condition leaves the found item in `canvas`.
        if (!waitFor(
                [&] { return (canvas = findNamed(window->contentItem(), QStringLiteral("artwork.motion.canvas"))); },
                5000)) {
            QTextStream(stderr) << "No animated artwork showed: is the application active?" << Qt::endl;
            return 1;
        }
        runFor(500);
        // Drops the frames of the half second in which the new recipe settled.
        times.take();
        const int updatesBefore = canvas->property("updateCount").toInt();
        const double processorBefore = processorSeconds();
        QElapsedTimer clock;
        clock.start();
        runFor(seconds * 1000);
        // The rates use the time that really passed, as the event loop may run longer than asked.
        // With 1.2 s of processor time over 10 s, the line below gives 12 %.
        const double elapsed = clock.nsecsElapsed() / 1e9;
        const double cpu = (processorSeconds() - processorBefore) / elapsed * 100;
        const int updates = canvas->property("updateCount").toInt() - updatesBefore;
        const std::vector<double> frameTimes = times.take();
        out << name << ": " << QString::number(updates / elapsed, 'f', 1) << " updates/s, render "
            << QString::number(percentile(frameTimes, 0.5), 'f', 2) << "/"
            << QString::number(percentile(frameTimes, 0.95), 'f', 2) << "/"
            << QString::number(frameTimes.empty() ? 0 : *std::max_element(frameTimes.begin(), frameTimes.end()), 'f', 2)
            << " ms, cpu " << QString::number(cpu, 'f', 1) << " % of one core" << Qt::endl;
    }

    // This is a toggle, so it pauses only while the track is still playing. At the default 10 s
    // the six recipes take a little over a minute of the 3-minute track.
    s.player.togglePlayPause();
    runFor(500);
    const int pausedBefore = canvas->property("updateCount").toInt();
    runFor(1000);
    out << "paused: " << canvas->property("updateCount").toInt() - pausedBefore << " canvas updates in 1 s" << Qt::endl;

    // The still artwork, playing.
    if (!s.store.setEnabled(false, key).ok()) {
        QTextStream(stderr) << "The animation could not be switched off." << Qt::endl;
        return 1;
    }
    // Playing again keeps the cost of playback in the figure, so it can be compared with the
    // recipes' figures.
    s.player.togglePlayPause();
    runFor(1000);
    const double processorBefore = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(seconds * 1000);
    // The clock counts nanoseconds, hence the factor 1e9 before the one for percent.
    const double cpu = (processorSeconds() - processorBefore) / clock.nsecsElapsed() * 1e9 * 100;
    out << "still: cpu " << QString::number(cpu, 'f', 1) << " %" << Qt::endl;
    // Zero means that everything was measured; the goals are not checked here but left to whoever
    // reads the figures.
    return 0;
}
