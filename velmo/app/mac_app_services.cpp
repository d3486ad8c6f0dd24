/*
 * Builds, connects, starts and takes down the application's long-lived services in one container.
 * A table of factories says how most parts are made: create() calls it in dependency order, wire()
 * then links the finished objects through pointers and callbacks, and runStartupSequence() sets
 * the background work going. shared() makes the common container at its first use, and
 * releaseShared() deletes it, at the latest when the application object goes. The updater and the
 * radio wait until they are first asked for. The services reach each other through references and
 * raw pointers while the container owns them, so the order of making and of destroying both
 * matter.
 */
#include "velmo/app/mac_app_services.h"

#include "platform/app_paths.h"
#include "platform/audio/sink_audio_output.h"
#include "platform/desktop/desktop_appearance.h"
#include "platform/dnssd/avahi_service_browser.h"
#include "platform/dnssd/avahi_service_publisher.h"
#include "platform/keyring/keyring_credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/create_ai_mix_intent.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/ai/keyring_ai_config.h"
#include "velmo/ai/mix_intent_request_center.h"
#include "velmo/aihub/mac_news_headline_artwork_loader.h"
#include "velmo/app/mac_direct_updater.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/artists/artist_news_client.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_notes_sources.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/artists/mac_you_tube_artist_video_fetcher.h"
#include "velmo/artworkmotion/artwork_motion_planner.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/artworkmotion/generated_covers.h"
#include "velmo/artworkmotion/station_cover_store.h"
#include "velmo/design/mac_theme.h"
#include "velmo/integration/desktop_search_index.h"
#include "velmo/integration/mac_spotlight_indexer.h"
#include "velmo/integration/mac_widget_bridge.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/musicservice/apple_music_catalogue_service.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/last_fm_scrobbler.h"
#include "velmo/online/lyrics_service.h"
#include "velmo/online/mac_auto_enrich_service.h"
#include "velmo/online/music_brainz_request_gate.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/phonelink/device_name.h"
#include "velmo/phonelink/discovery.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/phonelink/transfer_model.h"
#include "velmo/playback/apple_music_preview_player.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/desktop_player_media_controls.h"
#include "velmo/playback/desktop_radio_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/radio/graph_store.h"
#include "velmo/radio/local_sonic_service.h"
#include "velmo/radio/mac_radio_coordinator.h"
#include "velmo/radio/mac_radio_session_persistence.h"
#include "velmo/radio/mac_radio_station_loader.h"
#include "velmo/radio/music_graph_service.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/sources/loudness_service.h"
#include "velmo/sources/mac_watched_folders.h"
#include "velmo/sources/welcome_album.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVersionNumber>

namespace velmo {

namespace {

// Owned here and deleted by releaseShared(). It stays null until the constructor has returned, so
// it cannot tell that a container is already being made.
MacAppServices *sharedServices = nullptr;
// True while the constructor called by shared() runs, the span in which `sharedServices` is still
// null.
bool makingSharedServices = false;
// Factories waiting for the next container. shared() empties this when it takes them, so one call
// of setSharedFactories() serves one container.
std::optional<MacAppServices::Factories> sharedFactories;

} // namespace

// Fills the table with functions and makes no service yet; the objects appear when create() calls
// the entries. A caller can therefore take this table, replace single entries and keep the rest.
MacAppServices::Factories MacAppServices::Factories::standard()
{
    Factories f;
    f.mixRequests = [] { return std::make_unique<MixIntentRequestCenter>(); };
    f.library = [] {
        return std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath()));
    };
    f.playbackPersistence = [](UserDefaults &defaults) { return std::make_unique<MacPlaybackPersistence>(defaults); };
    f.intelligenceLibrary
        = [](MacLibrary &library, UserDefaults &defaults) { return std::make_unique<MusicLibrary>(library, defaults); };
    f.preferencesStore = [](UserDefaults &defaults) { return std::make_unique<MacPlaybackPreferencesStore>(defaults); };
    // Without a sound server the output has no device: the engine reports
    // that when something is played, and nothing opens the output before.
    f.audioOutput = [] { return std::make_unique<SinkAudioOutput>(); };
    // The player takes over the engine, while the output, the persistence and the preferences come
    // in by reference and stay with the container. Those three have to exist before the player is
    // made.
    f.player = [](AudioOutput &output, MacPlaybackPersistence &persistence, MacPlaybackPreferencesStore &preferences) {
        return std::make_unique<DesktopPlayer>(std::make_unique<AudioEngine>(output), persistence, preferences);
    };
    f.widgets = [] { return std::make_unique<MacWidgetBridge>(std::make_unique<BusWidgetTimelineReloader>()); };
    f.mediaControls = [](DesktopPlayer &player, NowPlayingWidgetPublisher &widget) {
        auto controls = std::make_unique<DesktopPlayerMediaControls>(player, widget,
            QDir(AppPaths::cacheDirectory()).filePath(QStringLiteral("now-playing")),
            MprisService::Names {
                QStringLiteral("velmo"), QStringLiteral("Velmo"), QString::fromLatin1(AppPaths::kBundleIdentifier)});
        // A failed registration is logged and nothing more: the controls are returned all the
        // same, so `m_mediaControls` is set even when no session bus can be reached. Because the
        // bus is touched here, a replaced factory leaves it alone.
        if (const Result<void> registered = controls->registerOn(QDBusConnection::sessionBus()); !registered)
            qInfo("Media controls unavailable: %s", qUtf8Printable(registered.error().message));
        return controls;
    };
    f.discovery = []() -> std::unique_ptr<DiscoveryServing> {
        return std::make_unique<Discovery>(std::make_unique<AvahiServiceBrowser>());
    };
    // Ownership of the discovery passes on to the model; the container keeps no pointer of its own
    // to it.
    f.transfer = [](std::unique_ptr<DiscoveryServing> discovery) {
        return std::make_unique<TransferModel>(std::move(discovery));
    };
    f.transferImporter = [](MacLibrary &library) { return std::make_unique<MacTransferLibraryImporter>(library); };
    f.deviceName = [] { return localDeviceName(); };
    f.servicePublisher = [] { return std::make_unique<AvahiServicePublisher>(); };
    f.receiver = [](MacTransferLibraryImporter &importer, quint16 port, QString deviceName, qint64 maximumUploadBytes,
                     DnsServicePublisher &publisher) {
        return std::make_unique<MacTransferReceiver>(
            importer, port, std::move(deviceName), maximumUploadBytes, publisher);
    };
    f.remote = [](DesktopPlayer &player, QString deviceName, DnsServicePublisher &publisher) {
        return std::make_unique<MacRemoteControlServer>(player, std::move(deviceName), publisher);
    };
    f.theme = [](UserDefaults &defaults) { return std::make_unique<MacTheme>(defaults); };
    f.desktopAppearance = [] { return std::make_unique<DesktopAppearance>(); };
    f.online = [](UserDefaults &defaults) { return std::make_unique<OnlineFeatures>(defaults); };
    f.endpoints = [] { return OnlineEndpoints::ofBuild(); };
    f.networkClock = [] { return std::make_unique<SystemPlayerClock>(); };
    // Returns the settings, not the client. create() makes the AcoustID client from them, and
    // `autoEnrich` below asks that client whether it is configured.
    f.acoustID = [](const OnlineEndpoints &endpoints) {
        return AcoustID::Configuration {endpoints.acoustID(), AcoustID::Configuration::buildClientKey()};
    };
    f.lyrics = [](NetworkSession &session, const OnlineEndpoints &endpoints) {
        return std::make_unique<LyricsService>(session, endpoints);
    };
    f.aiConfig = [](UserDefaults &defaults) {
        return std::make_unique<KeyringAIConfig>(
            std::make_shared<KeyringCredentialStore>(AIConfig::kCredentialService), defaults);
    };
    // `gemini` bundles the defaults, the AI configuration and the transport. create() hands the
    // same three to the news fetch, the artwork planner and the cover generator, so they all work
    // with one configuration.
    f.ai = [](MusicLibrary &library, GeminiAccess gemini) { return std::make_unique<AIService>(library, gemini); };
    f.graph = [](NetworkSession &session, MusicBrainzRequestGate &gate, const OnlineEndpoints &endpoints) {
        return std::make_unique<MusicGraphService>(
            GraphStore::defaultPath(), MusicGraphService::Network {session, gate, endpoints});
    };
    // The closure keeps a pointer to the container's AI service, not a copy, so that service has
    // to outlive the news service.
    f.news = [](MusicLibrary &library, AIService &ai) {
        return std::make_unique<ArtistNewsService>(library,
            ArtistNewsService::Options {ArtistNewsService::standardCachePath(),
                [ai = &ai](QString artist, QDateTime now) { return ai->artistNews(std::move(artist), std::move(now)); },
                [] { return QDateTime::currentDateTime(); }});
    };
    // Takes its clock from the network session, so a replaced `networkClock` also sets the time
    // for the scrobbler.
    f.lastFM = [](UserDefaults &defaults, NetworkSession &network, const OnlineEndpoints &endpoints) {
        return std::make_unique<LastFMScrobbler>(
            LastFMService::Client(network, endpoints.lastFMProxy(), endpoints.lastFMWebHost()),
            std::make_shared<KeyringCredentialStore>(LastFMScrobbler::kCredentialService), defaults, network.clock());
    };
    f.videos = [](MacArtistVideoService::Options options, NetworkSession &session, const OnlineEndpoints &endpoints) {
        return std::make_unique<MacArtistVideoService>(
            std::move(options), std::make_unique<MacYouTubeArtistVideoFetcher>(session, endpoints), session);
    };
    // The local service needs no defaults; the parameter is there because create() passes them to
    // whichever factory is installed.
    f.sonic = [](UserDefaults &) -> std::unique_ptr<SonicService> { return std::make_unique<LocalSonicService>(); };
    f.loudness = [](UserDefaults &defaults) { return std::make_unique<LoudnessService>(defaults); };
    // Gets the output factory rather than a finished output and calls it, so the preview player
    // has an output of its own beside the main player's. With the standard table `audioOutput`
    // thus runs twice for one container, and a replacement must be able to return a new object
    // each time.
    f.appleMusic = [](NetworkSession &session, const OnlineEndpoints &endpoints,
                       const std::function<std::unique_ptr<AudioOutput>()> &audioOutput, UserDefaults &defaults,
                       DesktopPlayer &player) {
        return std::make_unique<MacAppleMusicPlayer>(
            std::make_unique<AppleMusic::CatalogueService>(
                session, endpoints, std::make_unique<AppleMusicPreviewPlayer>(session, audioOutput())),
            MacAppleMusicPlayer::Options {.defaults = &defaults, .localPlayer = &player});
    };
    f.artwork = [](const ArtworkService::Client &client) {
        return std::unique_ptr<ArtworkService::Lookup>(std::make_unique<ArtworkService::Service>(client));
    };
    f.autoEnrich = [](MacLibrary &library, OnlineFeatures &online, ArtworkService::Lookup *artwork,
                       const AcoustID &acoustID, PlayerClock &clock) {
        MacAutoEnrichService::Dependencies dependencies;
        dependencies.artwork = artwork;
        // Without a key there is no identification: nothing is fingerprinted.
        if (acoustID.isConfigured())
            dependencies.identifier = std::make_unique<AcoustIDTrackIdentifier>(acoustID);
        dependencies.clock = &clock;
        return std::make_unique<MacAutoEnrichService>(library, online, std::move(dependencies));
    };
    f.welcomeAlbum = [] { return std::make_unique<WelcomeAlbum>(WelcomeAlbum::applicationResourceFolder()); };
    f.watchedFolders = [] { return std::make_unique<MacWatchedFolders>(); };
    f.artworkMotionStore = [] { return std::make_unique<ArtworkMotionStore>(); };
    // One planner serves every plan of this preparation. The closure shares its ownership, so the
    // planner lives on after this factory returns, for as long as the closure does.
    f.artworkMotionPreparation = [](ArtworkMotionStore &store, GeminiAccess gemini, NetworkSession &network) {
        const auto planner
            = std::make_shared<ArtworkMotionPlanner::Planner>(ArtworkMotionPlanner::gemini(gemini), network);
        return std::make_unique<ArtworkMotionPreparation>(
            store, [planner](QByteArray artwork, QString direction, CancellationToken cancel) {
                return planner->plan(std::move(artwork), std::move(direction), std::move(cancel));
            });
    };
    return f;
}

// Needs an existing application object, whose thread is compared with the caller's. The check is
// made while there is no container yet; later calls just return the one that exists. After
// releaseShared() the next call makes a new container.
MacAppServices &MacAppServices::shared()
{
    if (!sharedServices) {
        // The container is a QObject and belongs to the thread that makes it; its timers and
        // queued calls would otherwise depend on the event loop of some other thread.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            qFatal("MacAppServices::shared() was first used off the main thread");
        // A service that asked for the container while it is being made would
        // get a second one.
        if (makingSharedServices)
            qFatal("MacAppServices::shared() was used while the container was being made");
        // Set before the constructor runs, because a nested call during it still finds
        // `sharedServices` null and would otherwise start a second construction without end.
        makingSharedServices = true;
        Factories factories = sharedFactories ? std::move(*sharedFactories) : Factories::standard();
        // Moving from an optional's value leaves the optional engaged, holding emptied functions.
        // The reset makes the next container fall back to the standard table instead of calling
        // them.
        sharedFactories.reset();
        sharedServices = new MacAppServices(std::move(factories));
        makingSharedServices = false;
        // Also when nothing releases it: before the application object goes.
        qAddPostRoutine(&MacAppServices::releaseShared);
    }
    return *sharedServices;
}

// Has to come before the first shared(), or between releaseShared() and the next shared(). The
// assertion is checked in debug builds only, and a container that already exists is not changed by
// the new table.
void MacAppServices::setSharedFactories(Factories factories)
{
    Q_ASSERT(!sharedServices);
    sharedFactories = std::move(factories);
}

// The pointer is cleared as it is read, so a second call deletes null, which does nothing. That
// happens when the container is released by hand and the post routine runs afterwards.
void MacAppServices::releaseShared()
{
    delete std::exchange(sharedServices, nullptr);
}

// Makes a new intent at each call, tied to the request centre that the destructor closes and to
// the container's own library and AI access.
CreateAIMixIntent MacAppServices::mixIntent() const
{
    return CreateAIMixIntent(*m_mixRequests, *m_intelligenceLibrary, {*m_defaults, *m_aiConfig, *m_gemini});
}

// The defaults are made in the initialiser list because create() hands them to factories from its
// third step on. The three calls keep their order: wire() dereferences what create() made, and the
// startup work relies on the callbacks and pause conditions set by wire(). `factories` ends with
// the constructor, so no service may keep a reference into it.
MacAppServices::MacAppServices(Factories factories, QObject *parent)
    : QObject(parent), m_defaults(std::make_unique<UserDefaults>(UserDefaults::standardFilePath()))
{
    create(factories);
    wire();
    runStartupSequence();
}

// The body undoes by hand what the order of the members alone does not express; the remaining
// services go afterwards with the members.
MacAppServices::~MacAppServices()
{
    m_shutdown.cancel();
    // A mix being chosen stops before the services it reads go.
    m_mixRequests->close(std::nullopt);
    // The callbacks guard themselves with a QPointer, but that becomes null only in the QObject
    // base destructor, after the members are gone. Until then the guard still passes, so the
    // callbacks are removed here, before a late change could reach a service already destroyed.
    m_online->onChange = nullptr;
    m_library->setOnNewTracksAdded({});
    m_library->setLibraryWidgetPublisher({});
    // What holds the player goes before it, and the player before the
    // services it calls.
    m_remote.reset();
    m_receiver.reset();
    m_mediaControls.reset();
    // The coordinator was given a reference to the radio player, which in turn refers to the main
    // player, so they go in that order. If radio() was never called both are null and the resets
    // do nothing.
    m_radio.reset();
    m_radioPlayer.reset();
    m_player.reset();
}

// The order is the dependency order: a factory gets references to objects made further up, and
// moving a line above one it uses would dereference an empty pointer. The objects live on the
// heap, so their addresses stay valid for the closures and references handed out here.
void MacAppServices::create(Factories &f)
{
    m_mixRequests = f.mixRequests();
    // The library loads its index while it is made.
    m_library = f.library();
    m_playbackPersistence = f.playbackPersistence(*m_defaults);
    // A second view of the music, built on the library above. The AI, news, radio and graph code
    // read this one, while the importer and the enrichment work on `m_library` itself.
    m_intelligenceLibrary = f.intelligenceLibrary(*m_library, *m_defaults);
    m_preferencesStore = f.preferencesStore(*m_defaults);
    m_audioOutput = f.audioOutput();
    m_player = f.player(*m_audioOutput, *m_playbackPersistence, *m_preferencesStore);
    // The media controls come with the player.
    m_widgets = f.widgets();
    m_searchClock = std::make_unique<SystemPlayerClock>();
    m_searchIndex = std::make_unique<DesktopSearchIndex>();
    m_spotlight = std::make_unique<MacSpotlightIndexer>(*m_searchIndex, *m_searchClock);
    m_mediaControls = f.mediaControls(*m_player, *m_widgets);
    m_transfer = f.transfer(f.discovery());
    m_transferImporter = f.transferImporter(*m_library);
    // The announcements of both phone-link servers.
    m_servicePublisher = f.servicePublisher();
    // Waits, stopped, until the user starts it.
    m_receiver = f.receiver(*m_transferImporter, MacTransferReceiver::kPort, f.deviceName(),
        MacTransferReceiver::kMaximumUploadBytes, *m_servicePublisher);
    // Shares the publisher with the receiver. It is only made here; runStartupSequence() starts it
    // when the user's setting says so.
    m_remote = f.remote(*m_player, f.deviceName(), *m_servicePublisher);
    m_theme = f.theme(*m_defaults);
    // The desktop's colour scheme, which the theme's "system" appearance follows.
    m_desktopAppearance = f.desktopAppearance();
    // Comes before the network session, which takes the online switch by reference and so has one
    // place to ask for it.
    m_online = f.online(*m_defaults);
    // The factory returns the endpoints by value; they are kept on the heap because the news fetch
    // below holds a pointer to them.
    m_endpoints = std::make_unique<OnlineEndpoints>(f.endpoints());
    m_networkClock = f.networkClock();
    m_network = std::make_unique<NetworkSession>(*m_online, *m_networkClock);
    // The online clients share one session, its clock and one MusicBrainz gate.
    m_musicBrainzGate = std::make_unique<MusicBrainzRequestGate>(*m_network);
    m_artworkClient = std::make_unique<ArtworkService::Client>(*m_network, *m_endpoints, *m_musicBrainzGate);
    m_acoustID = std::make_unique<AcoustID>(*m_network, f.acoustID(*m_endpoints));
    m_lyrics = f.lyrics(*m_network, *m_endpoints);
    m_notesSources = std::make_unique<ArtistNotesSources>(*m_network, *m_endpoints);
    // Both closures below hold this raw pointer, so the sources have to outlive the notes service.
    ArtistNotesSources *sources = m_notesSources.get();
    m_notes = std::make_unique<ArtistNotesService>(ArtistNotesService::Options {ArtistNotesService::standardDirectory(),
        [sources](QString artist) { return sources->fetchDeezerPhoto(std::move(artist)); },
        [sources](QString artist) { return sources->fetchWikipediaBiography(std::move(artist)); }});
    m_portraits = std::make_unique<ArtistPortraitStore>(m_notes.get(), m_network.get());
    m_gemini = std::make_unique<DirectGeminiTransport>(*m_network, m_endpoints->gemini());
    m_aiConfig = f.aiConfig(*m_defaults);
    m_ai = f.ai(*m_intelligenceLibrary, {*m_defaults, *m_aiConfig, *m_gemini});
    // A news client of the live operations for every brief.
    m_ai->setNewsFetch([network = m_network.get(), endpoints = m_endpoints.get(), defaults = m_defaults.get(),
                           config = m_aiConfig.get(),
                           gemini = m_gemini.get()](QString artist, QDateTime now, CancellationToken cancel) {
        // The feed address and the AI access are read anew at each call. The finished client is
        // moved into the fetch, which therefore does not depend on locals of this closure.
        ArtistNewsClient client(endpoints->news(), ArtistNewsClient::liveRetrieve(*network),
            ArtistNewsClient::liveSummarise({*defaults, *config, *gemini}));
        return ArtistNewsClient::fetch(std::move(client), std::move(artist), std::move(now), std::move(cancel));
    });
    m_graph = f.graph(*m_network, *m_musicBrainzGate, *m_endpoints);
    m_news = f.news(*m_intelligenceLibrary, *m_ai);
    // Never reads the pages of the news feed's own host.
    m_headlineArtwork = std::make_unique<MacNewsHeadlineArtworkLoader>(*m_network, m_endpoints->news().host());
    m_lastFM = f.lastFM(*m_defaults, *m_network, *m_endpoints);
    // The intervals differ by a factor of 30: 30 times 86,400 is 2,592,000. The time they are
    // measured against comes from the network clock, so a replaced clock moves it too.
    m_videos = f.videos({.directory = std::nullopt,
                            .now = [clock = m_networkClock.get()] { return clock->now(); },
                            .refreshInterval = 2'592'000,
                            .missRetryInterval = 86'400,
                            .interRequestDelay = 0.3},
        *m_network, *m_endpoints);
    m_sonic = f.sonic(*m_defaults);
    m_loudness = f.loudness(*m_defaults);
    // Passes the factory `f.audioOutput`, not `m_audioOutput`, which the main player's engine
    // already uses.
    m_appleMusic = f.appleMusic(*m_network, *m_endpoints, f.audioOutput, *m_defaults, *m_player);
    m_artwork = f.artwork(*m_artworkClient);
    // `m_artwork` goes in as a plain pointer and stays owned here. Whether tracks can be
    // identified is settled now, from the AcoustID configuration, and not asked again for each
    // track.
    m_autoEnrich = f.autoEnrich(*m_library, *m_online, m_artwork.get(), *m_acoustID, *m_networkClock);
    m_welcomeAlbum = f.welcomeAlbum();
    m_watchedFolders = f.watchedFolders();
    m_artworkMotionStore = f.artworkMotionStore();
    m_artworkMotionPreparation
        = f.artworkMotionPreparation(*m_artworkMotionStore, {*m_defaults, *m_aiConfig, *m_gemini}, *m_network);
    m_stationCovers = std::make_unique<StationCoverStore>(StationCoverStore::defaultPath());
    // Made directly and not through the table, like the station cover store above, so a replaced
    // table does not change them.
    m_coverGenerator = std::make_unique<CoverImageGenerator>(GeminiAccess {*m_defaults, *m_aiConfig, *m_gemini});
    m_generatedCovers = std::make_unique<GeneratedCovers>(*m_stationCovers, *m_coverGenerator, *m_networkClock);
}

// Runs once, after create(). The setters called on the player take plain pointers, which is why
// the destructor removes the player before the services behind them.
void MacAppServices::wire()
{
    // Copied into the callbacks below, so that one called after the container has gone does
    // nothing instead of using a dangling pointer.
    const QPointer<MacAppServices> self(this);
    m_library->setOnNewTracksAdded([self] {
        if (self)
            self->handleNewTracksAdded();
    });

    m_player->setIntelligenceLibrary(m_intelligenceLibrary.get());
    m_player->setLastFM(m_lastFM.get());
    m_player->setOnline(m_online.get());
    m_player->setSonic(m_sonic.get());
    m_player->setLoudness(m_loudness.get());
    m_player->setGraph(m_graph.get());

    // Background analysis waits while music plays.
    const auto playing = [player = QPointer<DesktopPlayer>(m_player.get())] { return player && player->isPlaying(); };
    m_sonic->setShouldPauseAnalysis(playing);
    m_loudness->setShouldPauseAnalysis(playing);
    // A window in use gets the processor: the measuring goes on one file at a time.
    m_loudness->setShouldNarrowAnalysis([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });

    m_player->refreshOutputSettings();
    // The restored track waits, paused, until the user presses Play; the
    // widgets below show it.
    m_player->restoreSession(m_library->tracks());

    m_library->setLibraryWidgetPublisher([self](const QList<MacAlbum> &albums) {
        if (self && self->m_widgets)
            self->m_widgets->publishLibraryWidgets(albums);
    });
    // The library loaded its index in create(), before it had this publisher, so the albums
    // present now are published once by hand.
    m_widgets->publishLibraryWidgets(m_library->albums());
    // Comes after restoreSession() so that it picks up the restored track; asked earlier, the
    // player would not have it yet.
    m_widgets->publishNowPlayingWidget(m_player->currentTrack(), m_player->isPlaying());

    m_online->onChange = [self](bool enabled) {
        if (self)
            self->onlineFeaturesChanged(enabled);
    };
}

// The last step of construction. It tests the online switch itself, because `onChange` reports
// changes and not the state at launch.
void MacAppServices::runStartupSequence()
{
    seedWelcomeAlbumIfNeeded();
    // The request is recorded before the start, as in handleNewTracksAdded(), so that start()
    // already finds it set.
    m_autoEnrich->setRerunRequested(true);
    m_autoEnrich->start();
    startAutomaticArtworkSearchIfNeeded();
    scheduleLocalAnalysis();
    // A setting that was never written counts as off, so the server stays stopped until the user
    // has turned it on.
    if (m_defaults->boolValue(kRemoteControlEnabledKey).value_or(false))
        m_remote->start();
    if (m_online->enabled())
        startGraphRefresh();
    // Called whether or not online features are on; the switch is passed along for the service to
    // act on.
    m_videos->refresh(m_library->artistNames(), m_online->enabled());
}

// Made and started at the first call, so a run that never asks has no updater. The application
// version must be set by then, since it is read just once. It is parsed as numbers: "2.3.1" gives
// 2, 3 and 1, and text after them is dropped.
MacDirectUpdater &MacAppServices::updater()
{
    if (!m_updater) {
        m_updater = std::make_unique<MacDirectUpdater>(MacDirectUpdater::buildFeedURL(), *m_online,
            QVersionNumber::fromString(QCoreApplication::applicationVersion()));
        m_updater->start();
    }
    return *m_updater;
}

// Makes the player adapter, the loader and the coordinator together at the first call. `m_radio`
// is set last and serves as the mark that all three exist. The coordinator's closures hold plain
// pointers to the library and the loader, so both have to outlive it.
MacRadioCoordinator &MacAppServices::radio()
{
    if (!m_radio) {
        m_radioPlayer = std::make_unique<DesktopRadioPlayer>(*m_player);
        m_radioLoader = std::make_unique<MacRadioStationLoader>(*m_intelligenceLibrary, *m_ai);
        m_radio = std::make_unique<MacRadioCoordinator>(
            *m_radioPlayer, [library = m_library.get()] { return library->tracks(); },
            std::make_unique<MacRadioSessionPersistence>(*m_defaults),
            [loader = m_radioLoader.get()](MacRadioSource source, QSet<QString> heardIDs, QSet<QString> heardKeys,
                int count, CancellationToken cancel) {
                return loader->loadStation(
                    std::move(source), std::move(heardIDs), std::move(heardKeys), count, std::move(cancel));
            });
    }
    return *m_radio;
}

// Null is replaced by a plain AppleMusicArtistPages, so the member is never empty after this call
// and can be used without a check.
void MacAppServices::setAppleMusicArtistPages(std::unique_ptr<AppleMusicArtistPages> pages)
{
    m_appleMusicArtistPages = pages ? std::move(pages) : std::make_unique<AppleMusicArtistPages>();
}

// Called by the library through the callback set in wire(). Repeats the enrichment and analysis
// steps of the startup sequence for the grown library.
void MacAppServices::handleNewTracksAdded()
{
    m_autoEnrich->setRerunRequested(true);
    m_autoEnrich->start();
    scheduleLocalAnalysis();
}

void MacAppServices::onlineFeaturesChanged(bool enabled)
{
    // Scheduled for both directions of the switch: the enrichment service was given the switch
    // itself and can read the new state. The artwork search below is started only when the switch
    // goes on.
    m_autoEnrich->scheduleEnrichment();
    if (enabled)
        startAutomaticArtworkSearchIfNeeded();
}

// The container is the timer's context object, so if it is destroyed before the event loop turns,
// the closure is dropped and does not touch the deleted services.
void MacAppServices::startGraphRefresh()
{
    // Starts on the next turn of the event loop, with the tracks as they are then.
    QTimer::singleShot(0, this, [this] {
        const QList<Track> tracks = m_intelligenceLibrary->tracks();
        // Runs on by itself to its end.
        m_graph->refresh(tracks, true);
    });
}

} // namespace velmo
