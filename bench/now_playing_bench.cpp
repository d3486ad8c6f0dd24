// velmo_bench_now_playing [--seconds N]
//
// Plays a 3-minute FLAC with a 1200 × 1200 cover from a temporary home
// through the real player (on the sound server when there is one, else on
// the offline output driven at real-time pace), shows the now-playing window
// at 1120 × 760, and prints for N seconds each (default 10) the process's
// processor time and the frames the window swapped:
//   STATE: cpu P % of one core, F frames/s
// for "playing, window closed", "playing, window open", "playing, visualiser
// off" and "paused, window open", then, the window closed, for "playing, mini
// player open" (the 470 × 138 mini-player window), then "ambience blurs: K".
// The goals: paused with the window open, no frame and under 1 % of one core;
// playing with it open, at most 20 frames/s and within 20 % of one core above
// the closed window; playing with the mini player open, at most 4 frames/s;
// one blur per track and size class.
// Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_now_playing
#include "bench/ambience_blurs.h"
#include "bench/main_window_screen.h"
#include "bench/playing_track.h"
#include "platform/audio/offline_audio_output.h"
#include "platform/audio/sink_audio_output.h"
#include "platform/user_defaults.h"
#include "velmo/app/mac_window_registry.h"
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
#include "velmo/playerviews/mini_player_view_model.h"
#include "velmo/playerviews/now_playing_view_model.h"
#include "velmo/playerviews/player_view_model.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMediaDevices>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <sys/resource.h>

#include <memory>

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

// The services the window reads, in a temporary home.
struct NowPlayingScreen {
    QTemporaryDir home;
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    // The sound server's output when it offers a device.
    std::unique_ptr<AudioOutput> output = QMediaDevices::audioOutputs().isEmpty()
        ? std::unique_ptr<AudioOutput>(std::make_unique<OfflineAudioOutput>())
        : std::unique_ptr<AudioOutput>(std::make_unique<SinkAudioOutput>());
    DesktopPlayer player {std::make_unique<AudioEngine>(*output), persistence, preferences};
    MacTheme macTheme {defaults};
    DesktopAppearance desktop;
    Theme theme {macTheme, desktop};
    MacArtworkImageCache artworkCache;
    QQmlEngine engine;
    MacPlayerWindowState windowState;
    MacPlayerInspectorPanes panes;
    PlayerViewModel playerModel {{&player, &library, &defaults, &artworkCache, nullptr, {}}};
    std::unique_ptr<NowPlayingViewModel> nowPlaying;
    // The mini player's window reads the float setting from the registry.
    MacWindowRegistry windows {engine, defaults};
    std::unique_ptr<MiniPlayerViewModel> miniPlayer;

    NowPlayingScreen()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        ArtworkImageProvider::install(engine, artworkCache);
        Theme::provide(engine, theme);
        MacPlayerWindowState::provide(engine, windowState);
        NowPlayingViewModel::Services services;
        services.playerModel = &playerModel;
        services.player = &player;
        services.library = &library;
        services.windowState = &windowState;
        services.panes = &panes;
        services.accent = [this] { return AppearanceColor {theme.accent(), theme.accent()}; };
        nowPlaying = std::make_unique<NowPlayingViewModel>(std::move(services));
        MacWindowRegistry::provide(engine, windows);
        MiniPlayerViewModel::Services mini;
        mini.playerModel = &playerModel;
        mini.player = &player;
        mini.library = &library;
        mini.defaults = &defaults;
        mini.windowState = &windowState;
        miniPlayer = std::make_unique<MiniPlayerViewModel>(std::move(mini));
    }

    OfflineAudioOutput *offline() { return dynamic_cast<OfflineAudioOutput *>(output.get()); }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const std::optional<int> secondsGiven
        = bench::secondsArgument(app, QStringLiteral("The now-playing window's processor time and frames."),
            QStringLiteral("Seconds measured in each state (default 10)."));
    if (!secondsGiven)
        return 1;
    const int seconds = *secondsGiven;
    if (!bench::hasOpenGLDisplay())
        return 2;

    NowPlayingScreen s;
    const QString track = makeTrack(s.home.path());
    if (track.isEmpty())
        return 1;
    bool imported = false;
    s.library.importFiles({track}, false, [&imported] { imported = true; });
    if (!waitFor([&imported] { return imported; }, 120000) || s.library.tracks().size() != 1) {
        QTextStream(stderr) << "The track could not be imported." << Qt::endl;
        return 1;
    }

    const bench::WallClockRendering rendering(s.offline());
    const MacTrack tide = s.library.tracks().first();
    s.player.play(tide, {tide}, QStringLiteral("Shore"));
    if (!waitFor([&] { return s.player.isPlaying(); }, 10000)) {
        QTextStream(stderr) << "The player did not start." << Qt::endl;
        return 1;
    }

    int frames = 0;
    QTextStream out(stdout);
    const auto measure = [&](const char *state) {
        const int framesBefore = frames;
        const double processorBefore = processorSeconds();
        QElapsedTimer clock;
        clock.start();
        runFor(seconds * 1000);
        const double elapsed = clock.nsecsElapsed() / 1e9;
        const double cpu = (processorSeconds() - processorBefore) / elapsed * 100;
        out << state << ": cpu " << QString::number(cpu, 'f', 1) << " % of one core, "
            << QString::number((frames - framesBefore) / elapsed, 'f', 1) << " frames/s" << Qt::endl;
    };

    measure("playing, window closed");

    QQmlComponent component(&s.engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml")));
    const std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue(s.nowPlaying.get())}}));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        QTextStream(stderr) << "The now-playing window could not be made: " << component.errorString() << Qt::endl;
        return 1;
    }
    window->resize(1120, 760);
    if (!bench::showAndWaitForFirstFrame(*window, frames))
        return 1;
    // The cover decodes and the window settles.
    runFor(1500);

    measure("playing, window open");
    s.defaults.set(PlayerViewModel::kEqVisualizerKey, false);
    measure("playing, visualiser off");
    s.defaults.set(PlayerViewModel::kEqVisualizerKey, true);
    s.player.togglePlayPause();
    runFor(500);
    measure("paused, window open");

    // The mini player alone, playing.
    window->close();
    QQmlComponent miniComponent(&s.engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/MiniPlayerWindow.qml")));
    const std::unique_ptr<QObject> miniObject(
        miniComponent.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue(s.miniPlayer.get())}}));
    auto *mini = qobject_cast<QQuickWindow *>(miniObject.get());
    if (!mini) {
        QTextStream(stderr) << "The mini player could not be made: " << miniComponent.errorString() << Qt::endl;
        return 1;
    }
    int miniFrames = 0;
    s.player.togglePlayPause();
    if (!bench::showAndWaitForFirstFrame(*mini, miniFrames))
        return 1;
    runFor(1500);
    QObject::connect(mini, &QQuickWindow::frameSwapped, mini, [&frames] { ++frames; });
    measure("playing, mini player open");
    out << "ambience blurs: " << bench::ambienceBlurCount(s.artworkCache) << Qt::endl;
    return 0;
}
