#pragma once

#include "platform/cancellation.h"
#include "velmo/artists/apple_music_artist_pages.h"
#include "velmo/artists/mac_artist_video_service.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/sources/acoustid.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace velmo {

class AIConfig;
class ArtworkMotionPreparation;
class ArtworkMotionStore;
class StationCoverStore;
class CoverImageGenerator;
class GeneratedCovers;
class CreateAIMixIntent;
class DirectGeminiTransport;
struct GeminiAccess;
class AIService;
class ArtistNewsService;
class ArtistNotesService;
class ArtistNotesSources;
class ArtistPortraitStore;
namespace ArtworkService {
class Client;
class Lookup;
} // namespace ArtworkService
class AudioOutput;
class DesktopAppearance;
class DesktopPlayer;
class DesktopPlayerMediaControls;
class DesktopSearchIndex;
class DiscoveryServing;
class DnsServicePublisher;
class LastFMScrobbler;
class LoudnessService;
class LyricsService;
class MacSpotlightIndexer;
class MacAppleMusicPlayer;
class MacAutoEnrichService;
class MacDirectUpdater;
class MacLibrary;
class MacNewsHeadlineArtworkLoader;
class MacPlaybackPersistence;
class MacPlaybackPreferencesStore;
class MacRadioCoordinator;
class MacRadioStationLoader;
class MacRadioPlayer;
class MacRemoteControlServer;
class MacTheme;
class MacTransferLibraryImporter;
class MacTransferReceiver;
class MacWatchedFolders;
class MixIntentRequestCenter;
class MusicBrainzRequestGate;
class MusicGraphService;
class MusicLibrary;
class NetworkSession;
class NowPlayingWidgetPublisher;
class OnlineEndpoints;
class OnlineFeatures;
class PlayerClock;
class SonicService;
class TransferModel;
class UserDefaults;
class WelcomeAlbum;
class WidgetPublisher;

// The process's service container: it creates every long-lived service once,
// wires them to one another and starts the background work of a launch.
// Windows, views, intents and menu commands take their services from
// `MacAppServices::shared()` and never make their own. Lives on the main
// thread; nothing in it is observed.
class MacAppServices : public QObject {
    Q_OBJECT

public:
    static inline const QString kWelcomeAlbumSeededKey = QStringLiteral("mac.welcomeAlbumSeeded");
    static inline const QString kInitialArtworkSearchCompletedKey
        = QStringLiteral("artwork.lookupInitialSearchCompleted");
    static inline const QString kRemoteControlEnabledKey = QStringLiteral("mac.remoteControl.enabled");

    // Where each service comes from; `standard()` makes the application's.
    // Tests replace some to record the order or to put in fakes.
    struct Factories {
        static Factories standard();

        std::function<std::unique_ptr<MixIntentRequestCenter>()> mixRequests;
        // Over a new store in the standard library folder.
        std::function<std::unique_ptr<MacLibrary>()> library;
        std::function<std::unique_ptr<MacPlaybackPersistence>(UserDefaults &)> playbackPersistence;
        std::function<std::unique_ptr<MusicLibrary>(MacLibrary &, UserDefaults &)> intelligenceLibrary;
        std::function<std::unique_ptr<MacPlaybackPreferencesStore>(UserDefaults &)> preferencesStore;
        // The sound output the player's engine plays through.
        std::function<std::unique_ptr<AudioOutput>()> audioOutput;
        std::function<std::unique_ptr<DesktopPlayer>(
            AudioOutput &, MacPlaybackPersistence &, MacPlaybackPreferencesStore &)>
            player;
        std::function<std::unique_ptr<WidgetPublisher>()> widgets;
        // The standard one is registered on the session bus.
        std::function<std::unique_ptr<DesktopPlayerMediaControls>(DesktopPlayer &, NowPlayingWidgetPublisher &)>
            mediaControls;
        std::function<std::unique_ptr<DiscoveryServing>()> discovery;
        std::function<std::unique_ptr<TransferModel>(std::unique_ptr<DiscoveryServing>)> transfer;
        std::function<std::unique_ptr<MacTransferLibraryImporter>(MacLibrary &)> transferImporter;
        // The name the phone-link servers announce; asked once for each.
        std::function<QString()> deviceName;
        // The announcements of both phone-link servers.
        std::function<std::unique_ptr<DnsServicePublisher>()> servicePublisher;
        std::function<std::unique_ptr<MacTransferReceiver>(MacTransferLibraryImporter &, quint16 port,
            QString deviceName, qint64 maximumUploadBytes, DnsServicePublisher &)>
            receiver;
        std::function<std::unique_ptr<MacRemoteControlServer>(
            DesktopPlayer &, QString deviceName, DnsServicePublisher &)>
            remote;
        std::function<std::unique_ptr<MacTheme>(UserDefaults &)> theme;
        std::function<std::unique_ptr<DesktopAppearance>()> desktopAppearance;
        std::function<std::unique_ptr<OnlineFeatures>(UserDefaults &)> online;
        // Where the online services live: this build's addresses.
        std::function<OnlineEndpoints()> endpoints;
        // The clock of the network session's waits, and of the online
        // services' own.
        std::function<std::unique_ptr<PlayerClock>()> networkClock;
        std::function<AcoustID::Configuration(const OnlineEndpoints &)> acoustID;
        std::function<std::unique_ptr<LyricsService>(NetworkSession &, const OnlineEndpoints &)> lyrics;
        // Over the key in the system keyring.
        std::function<std::unique_ptr<AIConfig>(UserDefaults &)> aiConfig;
        std::function<std::unique_ptr<AIService>(MusicLibrary &, GeminiAccess)> ai;
        // Refreshed through the session, MusicBrainz also through the shared gate.
        std::function<std::unique_ptr<MusicGraphService>(
            NetworkSession &, MusicBrainzRequestGate &, const OnlineEndpoints &)>
            graph;
        std::function<std::unique_ptr<ArtistNewsService>(MusicLibrary &, AIService &)> news;
        // Over the credentials in the system keyring.
        std::function<std::unique_ptr<LastFMScrobbler>(UserDefaults &, NetworkSession &, const OnlineEndpoints &)>
            lastFM;
        // The lookups go through the session to the endpoints' video hosts.
        std::function<std::unique_ptr<MacArtistVideoService>(
            MacArtistVideoService::Options, NetworkSession &, const OnlineEndpoints &)>
            videos;
        std::function<std::unique_ptr<SonicService>(UserDefaults &)> sonic;
        std::function<std::unique_ptr<LoudnessService>(UserDefaults &)> loudness;
        // Over the catalogue at the endpoints' iTunes Search address; its
        // previews play on an output of their own from `audioOutput`. It
        // keeps its settings in the defaults and pauses the local player.
        std::function<std::unique_ptr<MacAppleMusicPlayer>(NetworkSession &, const OnlineEndpoints &,
            const std::function<std::unique_ptr<AudioOutput>()> &, UserDefaults &, DesktopPlayer &)>
            appleMusic;
        // The cover lookup over the catalogue clients; without one no
        // artwork search runs.
        std::function<std::unique_ptr<ArtworkService::Lookup>(const ArtworkService::Client &)> artwork;
        std::function<std::unique_ptr<MacAutoEnrichService>(
            MacLibrary &, OnlineFeatures &, ArtworkService::Lookup *, const AcoustID &, PlayerClock &)>
            autoEnrich;
        std::function<std::unique_ptr<WelcomeAlbum>()> welcomeAlbum;
        // Over the standard folder of its two files.
        std::function<std::unique_ptr<MacWatchedFolders>()> watchedFolders;
        // The saved animations of covers, and their preparation, which plans
        // through Gemini with its waits on the session's clock.
        std::function<std::unique_ptr<ArtworkMotionStore>()> artworkMotionStore;
        std::function<std::unique_ptr<ArtworkMotionPreparation>(ArtworkMotionStore &, GeminiAccess, NetworkSession &)>
            artworkMotionPreparation;
    };

    // The one container, made with `setSharedFactories`' factories (else the
    // standard ones) by the first call, which must come from the main thread.
    static MacAppServices &shared();
    // For tests and benchmarks: the factories of the shared container, given
    // before its first use.
    static void setSharedFactories(Factories factories);
    // Ends the shared container's services before the application object
    // goes; the process ends after it.
    static void releaseShared();

    // Creates and wires every service and runs the start-up sequence. The
    // application makes one through `shared()`; tests make their own.
    explicit MacAppServices(Factories factories, QObject *parent = nullptr);
    ~MacAppServices() override;

    UserDefaults &defaults() const { return *m_defaults; }
    MixIntentRequestCenter &mixRequests() const { return *m_mixRequests; }
    // "Create AI Mix" over the center, the shared library model and Gemini.
    CreateAIMixIntent mixIntent() const;
    MacLibrary &library() const { return *m_library; }
    MusicLibrary &intelligenceLibrary() const { return *m_intelligenceLibrary; }
    DesktopPlayer &player() const { return *m_player; }
    // The sound output the player plays through.
    AudioOutput &audioOutput() const { return *m_audioOutput; }
    DesktopPlayerMediaControls &mediaControls() const { return *m_mediaControls; }
    TransferModel &transfer() const { return *m_transfer; }
    MacTransferReceiver &receiver() const { return *m_receiver; }
    MacRemoteControlServer &remote() const { return *m_remote; }
    MacTheme &theme() const { return *m_theme; }
    DesktopAppearance &desktopAppearance() const { return *m_desktopAppearance; }
    OnlineFeatures &online() const { return *m_online; }
    // The one HTTP client of the online services.
    NetworkSession &network() const { return *m_network; }
    const OnlineEndpoints &endpoints() const { return *m_endpoints; }
    // The cover catalogues' clients over the session, for the searches a
    // user starts.
    const ArtworkService::Client &artworkClient() const { return *m_artworkClient; }
    // The session's clock, which the online services' own waits share.
    PlayerClock &clock() const { return *m_networkClock; }
    LyricsService &lyrics() const { return *m_lyrics; }
    DirectGeminiTransport &gemini() const { return *m_gemini; }
    // The artist notes over their public sources, and the one store of
    // artist pictures over them.
    ArtistNotesService &notes() const { return *m_notes; }
    ArtistPortraitStore &portraits() const { return *m_portraits; }
    const AcoustID &acoustID() const { return *m_acoustID; }
    AIConfig &aiConfig() const { return *m_aiConfig; }
    AIService &ai() const { return *m_ai; }
    MusicGraphService &graph() const { return *m_graph; }
    ArtistNewsService &news() const { return *m_news; }
    // The news items' pictures from their article pages, kept for the process.
    MacNewsHeadlineArtworkLoader &headlineArtwork() const { return *m_headlineArtwork; }
    LastFMScrobbler &lastFM() const { return *m_lastFM; }
    MacArtistVideoService &videos() const { return *m_videos; }
    SonicService &sonic() const { return *m_sonic; }
    LoudnessService &loudness() const { return *m_loudness; }
    MacAppleMusicPlayer &appleMusic() const { return *m_appleMusic; }
    // The page of one Apple Music artist that the artist link leads to;
    // while none can be made, nothing offers the link.
    const AppleMusicArtistPages &appleMusicArtistPages() const { return *m_appleMusicArtistPages; }
    // The one place the application hands in the real pages.
    void setAppleMusicArtistPages(std::unique_ptr<AppleMusicArtistPages> pages);
    MacAutoEnrichService &autoEnrich() const { return *m_autoEnrich; }
    WidgetPublisher &widgets() const { return *m_widgets; }
    // The desktop search's index of the library and what keeps it.
    DesktopSearchIndex &searchIndex() const { return *m_searchIndex; }
    MacSpotlightIndexer &spotlight() const { return *m_spotlight; }
    // The one watched-folders service; the main window asks it for its
    // automatic rescans and shows its scan.
    MacWatchedFolders &watchedFolders() const { return *m_watchedFolders; }
    ArtworkService::Lookup *artwork() const { return m_artwork.get(); }
    // Where intents and other views ask the main window to go.
    MacNavigationRequests &navigationRequests() const { return *m_navigationRequests; }
    // The now-playing window's inspector pane, one for every window.
    MacPlayerWindowState &playerWindowState() const { return *m_playerWindowState; }
    // The panes that inspector offers, by mode: Up Next, and what other
    // subsystems register.
    MacPlayerInspectorPanes &playerInspectorPanes() const { return *m_playerInspectorPanes; }
    // The update check, made and started on first use.
    MacDirectUpdater &updater();
    // The one store of cover animations and the one preparation that fills it.
    ArtworkMotionStore &artworkMotionStore() const { return *m_artworkMotionStore; }
    ArtworkMotionPreparation &artworkMotionPreparation() const { return *m_artworkMotionPreparation; }
    // The one store of the covers generated for radio stations.
    StationCoverStore *stationCovers() const { return m_stationCovers.get(); }
    // Generated covers' pictures through Gemini, and what the cover
    // controls in QML work with (the store, the generator, the clock).
    CoverImageGenerator &coverGenerator() const { return *m_coverGenerator; }
    GeneratedCovers &generatedCovers() const { return *m_generatedCovers; }
    // The one radio coordinator, made on first use: it reads the recent
    // station and follows the player from then on.
    MacRadioCoordinator &radio();

    // The library added tracks: enrichment and local analysis run again.
    void handleNewTracksAdded();
    // The online switch was set (also to its old value).
    void onlineFeaturesChanged(bool enabled);

    // Runs the sonic analysis, the tempo backfill and the loudness
    // measurement over the library's tracks on the next turn of the event
    // loop; while a pass runs, asks it to go once more over the tracks as they
    // are when it ends.
    void scheduleLocalAnalysis();
    bool isRunningLocalAnalysis() const { return m_localAnalysisRunning; }
    bool localAnalysisNeedsRerun() const { return m_localAnalysisNeedsRerun; }

    // The one-time search for missing covers, while it is due and allowed.
    void startAutomaticArtworkSearchIfNeeded();
    bool isRunningAutomaticArtworkSearch() const { return m_isRunningAutomaticArtworkSearch; }
    // The search the settings start when the user turns artwork lookup on.
    void startArtworkSearchAfterOptIn();
    // Looks up a cover for every named album of `library` that has none,
    // reporting in its artwork status and progress, and saves what it found.
    // Does nothing without an artwork service.
    QCoro::Task<> findMissingAlbumArtwork(MacLibrary &library, CancellationToken cancel = {});

    // Copies the welcome album into the library folder and imports it, until
    // an import of it has completed once.
    void seedWelcomeAlbumIfNeeded();

private:
    void create(Factories &factories);
    void wire();
    void runStartupSequence();
    QCoro::Task<> runLocalAnalysis();
    QCoro::Task<> runAutomaticArtworkSearch();
    QCoro::Task<> runArtworkSearchAfterOptIn();
    void startGraphRefresh();

    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MixIntentRequestCenter> m_mixRequests;
    std::unique_ptr<MacLibrary> m_library;
    std::unique_ptr<MacPlaybackPersistence> m_playbackPersistence;
    std::unique_ptr<MusicLibrary> m_intelligenceLibrary;
    std::unique_ptr<MacPlaybackPreferencesStore> m_preferencesStore;
    std::unique_ptr<AudioOutput> m_audioOutput;
    std::unique_ptr<DesktopPlayer> m_player;
    std::unique_ptr<WidgetPublisher> m_widgets;
    std::unique_ptr<PlayerClock> m_searchClock;
    std::unique_ptr<DesktopSearchIndex> m_searchIndex;
    std::unique_ptr<MacSpotlightIndexer> m_spotlight;
    std::unique_ptr<DesktopPlayerMediaControls> m_mediaControls;
    std::unique_ptr<TransferModel> m_transfer;
    std::unique_ptr<MacTransferLibraryImporter> m_transferImporter;
    std::unique_ptr<DnsServicePublisher> m_servicePublisher;
    std::unique_ptr<MacTransferReceiver> m_receiver;
    std::unique_ptr<MacRemoteControlServer> m_remote;
    std::unique_ptr<MacTheme> m_theme;
    std::unique_ptr<DesktopAppearance> m_desktopAppearance;
    std::unique_ptr<OnlineFeatures> m_online;
    std::unique_ptr<OnlineEndpoints> m_endpoints;
    std::unique_ptr<PlayerClock> m_networkClock;
    std::unique_ptr<NetworkSession> m_network;
    // The online clients share the session and one MusicBrainz gate.
    std::unique_ptr<MusicBrainzRequestGate> m_musicBrainzGate;
    std::unique_ptr<ArtworkService::Client> m_artworkClient;
    std::unique_ptr<AcoustID> m_acoustID;
    std::unique_ptr<LyricsService> m_lyrics;
    std::unique_ptr<DirectGeminiTransport> m_gemini;
    std::unique_ptr<ArtistNotesSources> m_notesSources;
    std::unique_ptr<ArtistNotesService> m_notes;
    std::unique_ptr<ArtistPortraitStore> m_portraits;
    std::unique_ptr<AIConfig> m_aiConfig;
    std::unique_ptr<AIService> m_ai;
    std::unique_ptr<MusicGraphService> m_graph;
    std::unique_ptr<ArtistNewsService> m_news;
    std::unique_ptr<MacNewsHeadlineArtworkLoader> m_headlineArtwork;
    std::unique_ptr<LastFMScrobbler> m_lastFM;
    std::unique_ptr<MacArtistVideoService> m_videos;
    std::unique_ptr<SonicService> m_sonic;
    std::unique_ptr<LoudnessService> m_loudness;
    std::unique_ptr<MacAppleMusicPlayer> m_appleMusic;
    std::unique_ptr<ArtworkService::Lookup> m_artwork;
    std::unique_ptr<MacAutoEnrichService> m_autoEnrich;
    std::unique_ptr<WelcomeAlbum> m_welcomeAlbum;
    std::unique_ptr<MacWatchedFolders> m_watchedFolders;
    std::unique_ptr<MacDirectUpdater> m_updater;
    std::unique_ptr<ArtworkMotionStore> m_artworkMotionStore;
    std::unique_ptr<ArtworkMotionPreparation> m_artworkMotionPreparation;
    std::unique_ptr<StationCoverStore> m_stationCovers;
    std::unique_ptr<CoverImageGenerator> m_coverGenerator;
    std::unique_ptr<GeneratedCovers> m_generatedCovers;
    std::unique_ptr<MacRadioPlayer> m_radioPlayer;
    std::unique_ptr<MacRadioStationLoader> m_radioLoader;
    std::unique_ptr<MacRadioCoordinator> m_radio;
    std::unique_ptr<MacNavigationRequests> m_navigationRequests = std::make_unique<MacNavigationRequests>();
    std::unique_ptr<MacPlayerWindowState> m_playerWindowState = std::make_unique<MacPlayerWindowState>();
    std::unique_ptr<MacPlayerInspectorPanes> m_playerInspectorPanes = std::make_unique<MacPlayerInspectorPanes>();
    std::unique_ptr<AppleMusicArtistPages> m_appleMusicArtistPages = std::make_unique<AppleMusicArtistPages>();

    // A local-analysis pass is running (or about to start).
    bool m_localAnalysisRunning = false;
    bool m_localAnalysisNeedsRerun = false;
    bool m_isRunningAutomaticArtworkSearch = false;
    // Cancelled when the container goes, so that no pass outlives it.
    CancellationSource m_shutdown;
};

} // namespace velmo
