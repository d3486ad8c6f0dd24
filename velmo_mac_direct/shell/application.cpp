#include "velmo_mac_direct/shell/application.h"

#include "platform/app_paths.h"
#include "platform/audio/sink_audio_output.h"
#include "platform/desktop/desktop_appearance.h"
#include "platform/dnssd/avahi_service_publisher.h"
#include "platform/mpris/mpris_service.h"
#include "platform/online_features.h"
#include "platform/termination_signals.h"
#include "platform/user_defaults.h"
#include "velmo_mac_direct/library/mac_library.h"
#include "velmo_mac_direct/library/music_library.h"
#include "velmo_mac_direct/phonelink/device_name.h"
#include "velmo_mac_direct/phonelink/mac_remote_control_server.h"
#include "velmo_mac_direct/phonelink/mac_transfer_library_importer.h"
#include "velmo_mac_direct/phonelink/mac_transfer_receiver.h"
#include "velmo_mac_direct/playback/audio_engine.h"
#include "velmo_mac_direct/playback/desktop_player.h"
#include "velmo_mac_direct/playback/desktop_player_now_playing.h"
#include "velmo_mac_direct/playback/desktop_player_remote_commands.h"
#include "velmo_mac_direct/playback/mac_playback_persistence.h"
#include "velmo_mac_direct/playback/mac_playback_preferences_store.h"
#include "velmo_mac_direct/shell/mac_direct_updater.h"
#include "velmo_mac_direct/shell/mac_theme.h"
#include "velmo_mac_direct/shell/theme.h"
#include "velmo_mac_direct/shell/themed_app_icon.h"
#include "velmo_mac_direct/sources/loudness_service.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>

#include <QQmlApplicationEngine>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace velmo {

namespace {

// The local analysis pass until the service container runs it: measures the
// shared model's tracks, and goes once more over the then-current tracks
// when they changed meanwhile.
class LocalAnalysis {
public:
    LocalAnalysis(MusicLibrary &library, LoudnessService &loudness) : m_library(library), m_loudness(loudness) { }
    ~LocalAnalysis() { m_cancel.cancel(); }

    void schedule()
    {
        if (m_running) {
            m_rerun = true;
            return;
        }
        if (!m_library.tracks().isEmpty())
            run();
    }

private:
    QCoro::Task<> run()
    {
        m_running = true;
        // Named: g++ 12 destroys temporaries made inside a co_await expression twice.
        const CancellationToken cancel = m_cancel.token();
        do {
            m_rerun = false;
            const QList<Track> tracks = m_library.tracks();
            if (tracks.isEmpty())
                break;
            co_await m_loudness.analyzeLibrary(tracks, cancel);
        } while (m_rerun && !m_cancel.isCancelled());
        m_running = false;
    }

    MusicLibrary &m_library;
    LoudnessService &m_loudness;
    CancellationSource m_cancel;
    bool m_running = false;
    bool m_rerun = false;
};

} // namespace

void configureApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromLatin1(AppPaths::kBundleIdentifier));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmo"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppPaths::kBundleIdentifier));
}

int runApplication(QGuiApplication &app)
{
    quitOnTerminationSignals();

    // The service container will own these; until it arrives they are created
    // here, in its order, and live until the event loop has ended.
    UserDefaults defaults(UserDefaults::standardFilePath());
    MacLibrary library(std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath()));
    MacPlaybackPersistence playbackPersistence(defaults);
    MusicLibrary musicLibrary(library, defaults);
    MacPlaybackPreferencesStore preferencesStore(defaults);
    // Made before the player, which asks it for every track's gain, so that
    // it outlives the player.
    LoudnessService loudness(defaults);
    // Without a sound server the output has no device: the engine reports
    // that when something is played, and nothing opens the output before.
    SinkAudioOutput output;
    DesktopPlayer player(std::make_unique<AudioEngine>(output), playbackPersistence, preferencesStore);
    // The system's media controls: the Now Playing entry follows the player,
    // the media keys reach it, and both go on the session bus when there is one.
    NowPlayingInfoCenter nowPlayingCenter;
    RemoteCommandCenter remoteCommandCenter;
    NowPlayingWidgetPublisher nowPlayingWidget;
    DesktopPlayerNowPlaying nowPlaying(player, nowPlayingCenter, nowPlayingWidget);
    DesktopPlayerRemoteCommands remoteCommands(player, remoteCommandCenter);
    MprisService mpris(nowPlayingCenter, remoteCommandCenter,
        QDir(AppPaths::cacheDirectory()).filePath(QStringLiteral("now-playing")),
        {QStringLiteral("velmo"), QStringLiteral("Velmo"), QString::fromLatin1(AppPaths::kBundleIdentifier)});
    if (const Result<void> registered = mpris.registerOn(QDBusConnection::sessionBus()); !registered)
        qInfo("Media controls unavailable: %s", qUtf8Printable(registered.error().message));
    player.setIntelligenceLibrary(&musicLibrary);
    player.setLoudness(&loudness);
    // Background analysis waits while music plays.
    loudness.setShouldPauseAnalysis([probe = QPointer<DesktopPlayer>(&player)] { return probe && probe->isPlaying(); });
    // Tracks that leave the library leave the queue; edited ones are refreshed.
    QObject::connect(
        &library, &MacLibrary::tracksChanged, &player, [&] { player.syncLibraryTracks(library.tracks()); });
    MacTheme macTheme(defaults);
    OnlineFeatures online(defaults);
    player.setOnline(&online);
    player.refreshOutputSettings();
    // The restored track waits, paused, until the user presses Play.
    player.restoreSession(library.tracks());
    LocalAnalysis localAnalysis(musicLibrary, loudness);
    QObject::connect(&musicLibrary, &MusicLibrary::tracksChanged, &loudness, [&] { localAnalysis.schedule(); });
    localAnalysis.schedule();
    // The phone link. The transfer receiver waits for the user to start it;
    // the remote control is switched on at launch when the user left it on.
    AvahiServicePublisher servicePublisher;
    const QString deviceName = localDeviceName();
    MacTransferLibraryImporter transferImporter(library);
    MacTransferReceiver transferReceiver(transferImporter, MacTransferReceiver::kPort, deviceName,
        MacTransferReceiver::kMaximumUploadBytes, servicePublisher);
    MacRemoteControlServer remote(player, deviceName, servicePublisher);
    if (defaults.boolValue(QStringLiteral("mac.remoteControl.enabled")).value_or(false))
        remote.start();

    DesktopAppearance desktopAppearance;
    Theme theme(macTheme, desktopAppearance);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::provide(engine, theme);
    applyThemedAppIcon(macTheme, defaults);
    // The icon follows the accent and the settings' icon switch.
    QObject::connect(&macTheme, &MacTheme::accentChoiceChanged, &app, [&] { applyThemedAppIcon(macTheme, defaults); });
    QObject::connect(&defaults, &UserDefaults::valueChanged, &app, [&](const QString &key) {
        if (key == kAppIconMatchesThemeKey)
            applyThemedAppIcon(macTheme, defaults);
    });
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    MacDirectUpdater updater(
        MacDirectUpdater::buildFeedURL(), online, QVersionNumber::fromString(QCoreApplication::applicationVersion()));
    updater.start();
    return app.exec();
}

} // namespace velmo
