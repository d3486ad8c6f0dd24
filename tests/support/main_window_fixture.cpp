/*
 * Assembles a whole main window for tests, with its models, player and view, over a library and
 * defaults the test supplies. A private structure owns the services underneath, among them an
 * offline audio output, a fake Apple Music service on a manual clock, and a publisher that
 * announces nothing. The constructor builds upwards from these to the window model, the player
 * models, the optional phone link and finally the view, and the destructor takes the upper layers
 * down first. Requests to open windows are recorded, not carried out.
 */
#include "tests/support/main_window_fixture.h"

#include "platform/audio/offline_audio_output.h"
#include "platform/dnssd/avahi_service_browser.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/online_features.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/recording_program_launcher.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/artists/apple_music_artist_pages.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/browse/apple_music_artist_link.h"
#include "velmo/browse/context_menus.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_panels.h"
#include "velmo/mainwindow/main_window_phone_link.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/navigation/window_ids.h"
#include "velmo/phonelink/discovery.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/phonelink/transfer_model.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/playerviews/apple_music_artist_more_items.h"
#include "velmo/playerviews/combined_more_items.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/now_playing_view_model.h"
#include "velmo/playerviews/player_view_model.h"
#include "velmo/sources/mac_watched_folders.h"

namespace velmo::test {

namespace {

// Returns no publication, so neither the receiver nor the remote server is announced on the
// network through it.
class SilentPublisher : public DnsServicePublisher {
public:
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

} // namespace

// Owns what the models and the view point to, so it has to outlive them.
struct MainWindowFixture::Services {
    Services(MacLibrary &library, UserDefaults &defaults, const QDBusConnection &fileDialogBus)
        : playlists(library, defaults),
          persistence(defaults),
          preferences(defaults),
          player(std::make_unique<AudioEngine>(output), persistence, preferences),
          importer(library),
          receiver(importer, 0, QStringLiteral("Velmo"), 1 << 20, publisher),
          panels(fileDialogBus),
          menus(library, playlists, player,
              [] {
                  // A fixed accent keeps the menus' colours independent of the desktop's settings.
                  return AppearanceColor {QColor(0x3d, 0x7b, 0xf5), QColor(0x5a, 0x93, 0xff)};
              }),
          appleMusic(std::make_unique<FakeAppleMusicService>(),
              {.defaults = &defaults, .localPlayer = &player, .clock = appleMusicClock}),
          online(defaults)
    { }

    // Members are built in the order declared here, not in that of the initializer list. The
    // player needs `persistence`, `preferences` and `output`; the receiver needs `importer` and
    // `publisher`; the menus need `playlists` and `player`. Moving one above what it uses would
    // hand over an object not yet built.
    MusicLibrary playlists;
    MacPlaybackPersistence persistence;
    MacPlaybackPreferencesStore preferences;
    OfflineAudioOutput output;
    DesktopPlayer player;
    // Shared between the Apple Music player and the test. It stands before `appleMusic`, whose
    // constructor takes it.
    std::shared_ptr<ManualPlayerClock> appleMusicClock = std::make_shared<ManualPlayerClock>();
    MacAppleMusicPlayer appleMusic;
    MacTransferLibraryImporter importer;
    SilentPublisher publisher;
    MacTransferReceiver receiver;
    MacNavigationRequests navigation;
    MacWatchedFolders watched;
    MainWindowPanels panels;
    ContextMenus menus;
    SharingPickerSlot sharingPickers;
    MacPlayerInspectorPanes inspectorPanes;
    MacPlayerWindowState windowState;
    OnlineFeatures online;
    RecordingProgramLauncher launcher;
    // Null, like `remote`, unless the options ask for a phone link.
    std::unique_ptr<TransferModel> transfer;
    std::unique_ptr<MacRemoteControlServer> remote;
    // Used for the artist shortcuts when the options bring no portrait store.
    ArtistPortraitStore portraits;
    // Null unless the options give artist pages that are available as well as an Apple Music
    // service.
    std::unique_ptr<AppleMusicArtistMoreItems> artistLink;
    std::unique_ptr<CombinedMoreItems> moreItems;
};

// Options left unset fall back to the fixture's own parts or are passed on as null. The file
// dialog bus falls back to the session bus.
MainWindowFixture::MainWindowFixture(
    MacLibrary &library, UserDefaults &defaults, MainWindowFixtureOptions options, QObject *parent)
    : QObject(parent),
      m_services(
          std::make_unique<Services>(library, defaults, options.fileDialogBus.value_or(QDBusConnection::sessionBus())))
{
    Services &s = *m_services;
    m_playlists = &s.playlists;
    m_player = &s.player;
    m_navigation = &s.navigation;
    m_watched = &s.watched;
    m_panels = &s.panels;
    m_menus = &s.menus;
    m_sharingPickers = &s.sharingPickers;
    m_output = &s.output;
    m_panes = &s.inspectorPanes;
    // The main window's inspector and Now Playing both get this one state, so a pane opened in one
    // is known to the other. A test may bring its own to watch or preset it.
    m_windowState = options.windowState ? options.windowState : &s.windowState;
    MainWindowModel::Services services;
    services.library = &library;
    services.player = &s.player;
    services.playlistLibrary = &s.playlists;
    services.appleMusic = &s.appleMusic;
    services.receiver = &s.receiver;
    services.navigationRequests = &s.navigation;
    services.defaults = &defaults;
    services.output = &s.output;
    services.mixRequests = options.mixRequests;
    services.makeMix = options.makeMix;
    services.panelPresenter = &s.panels;
    services.filePanels = options.filePanels;
    // The same removal object goes to the player bar below, so both act through the menus' one
    // instance.
    services.removal = &s.menus.removal();
    services.inspector = m_windowState;
    // Notes the id in place of opening a window. It is kept in a local because the player bar
    // takes a copy after `services` has been moved away.
    const auto openWindow = [this](const QString &id) { m_openedWindows.append(id); };
    services.openWindow = openWindow;
    m_model = std::make_unique<MainWindowModel>(std::move(services));
    // Set once the model exists, because the menus are built earlier, with the services.
    s.menus.actions().newPlaylistWith
        = [this](const QList<MacTrack> &tracks) { m_model->startNewPlaylistWith(tracks); };
    m_playerBar = std::make_unique<PlayerViewModel>(PlayerViewModel::Services {
        &s.player, &library, &defaults, options.artworkCache, &s.menus.removal(), openWindow});
    NowPlayingViewModel::Services nowPlaying;
    nowPlaying.playerModel = m_playerBar.get();
    nowPlaying.player = &s.player;
    nowPlaying.library = &library;
    nowPlaying.windowState = m_windowState;
    nowPlaying.panes = &s.inspectorPanes;
    nowPlaying.accent = [] { return AppearanceColor {QColor(0x3d, 0x7b, 0xf5), QColor(0x5a, 0x92, 0xff)}; };
    nowPlaying.sharingPickers = &s.sharingPickers;
    // The menu link is offered whenever both parts are given, but the Now Playing item only if the
    // pages are available at this moment; a later change does not add it.
    if (options.artistPages && options.appleMusicService) {
        // Opening an artist goes through the navigation requests, and the main window's id is
        // recorded as opened.
        const AppleMusicArtistOpener open
            = appleMusicArtistOpener(s.navigation, [this] { m_openedWindows.append(kMainWindowID); });
        offerAppleMusicArtistLink(s.menus.actions(), *options.artistPages, open);
        if (options.artistPages->available()) {
            s.artistLink = std::make_unique<AppleMusicArtistMoreItems>(open);
            nowPlaying.moreItems = s.artistLink.get();
        }
    }
    // Replaces the artist item set above by a combination that lists the test's items first, then
    // the artist link.
    if (options.moreItems) {
        s.moreItems = std::make_unique<CombinedMoreItems>(
            QList<MacNowPlayingMoreItems *> {options.moreItems, s.artistLink.get()});
        nowPlaying.moreItems = s.moreItems.get();
    }
    nowPlaying.makeArtworkMotionEditor = options.makeArtworkMotionEditor;
    nowPlaying.artworkMotionEditorSheet = options.artworkMotionEditorSheet;
    // `nowPlaying` is moved from here, so fields set after this line would not reach the model.
    m_nowPlaying = std::make_unique<NowPlayingViewModel>(std::move(nowPlaying));
    // Built only on request, as it brings an Avahi browser and a remote control server into the
    // test. The server uses the port from the options and the silent publisher.
    if (options.phoneLink) {
        s.transfer
            = std::make_unique<TransferModel>(std::make_unique<Discovery>(std::make_unique<AvahiServiceBrowser>()));
        MacRemoteControlServer::Options remote;
        remote.port = options.remotePort;
        s.remote = std::make_unique<MacRemoteControlServer>(s.player, QStringLiteral("Velmo"), s.publisher, remote);
        m_phoneLink = std::make_unique<MainWindowPhoneLink>(*m_model,
            MainWindowPhoneLink::Services {s.transfer.get(), s.remote.get(), &s.launcher, options.artworkCache});
    }
    // The view takes the model by reference, so it is made after it. The setters that follow hand
    // over the rest, and some pass null where an option was left out, as with the phone link.
    m_view = std::make_unique<MainWindowView>(*m_model, &s.watched, &s.panels, options.artworkCache);
    m_view->setPhoneLink(m_phoneLink.get());
    m_view->setMenus(&s.menus);
    m_view->setSharingPickers(&s.sharingPickers);
    m_view->setAlbumCompanions(options.albumCompanions);
    m_view->setArtworkChooser(options.artworkChooser);
    m_view->setCoverGenerator(options.coverGenerator);
    m_view->setPlayerBar(m_playerBar.get());
    // The hub gets an empty set of services; a test that needs the librarian supplies them through
    // the view later, as LibrarianWorld does.
    m_view->setHubServices({});
    // A test's own switch replaces the fixture's, so both sides see the same online state.
    m_online = options.online ? options.online : &s.online;
    m_view->setArtistPageServices({m_online, &defaults, options.artistNotes, options.cropAnalyzer, options.portraits});
    m_view->setArtistShortcutServices({options.appleMusicService, &defaults, options.artistPages,
        options.portraits ? options.portraits : &s.portraits,
        [appleMusic = &s.appleMusic] { return appleMusic->refreshAccess(); }});
}

MainWindowFixture::~MainWindowFixture()
{
    // The views go before the model, the model before its services.
    m_view.reset();
    // Goes before the player bar's model, to which it holds a pointer.
    m_nowPlaying.reset();
    m_playerBar.reset();
    // Refers to the main window model, so it goes before that one. The transfer model and server
    // it points to stay in `m_services`.
    m_phoneLink.reset();
    m_model.reset();
}

TransferModel &MainWindowFixture::transfer()
{
    // Valid only when the fixture was made with `phoneLink`; otherwise the pointer is null.
    return *m_services->transfer;
}

MacRemoteControlServer &MainWindowFixture::remote()
{
    // Needs the `phoneLink` option too, for the same reason.
    return *m_services->remote;
}

MacTransferReceiver &MainWindowFixture::receiver()
{
    return m_services->receiver;
}

RecordingProgramLauncher &MainWindowFixture::launcher()
{
    return m_services->launcher;
}

MacAppleMusicPlayer &MainWindowFixture::appleMusic()
{
    return m_services->appleMusic;
}

FakeAppleMusicService &MainWindowFixture::appleMusicService()
{
    // The cast holds because `Services` gives the player a FakeAppleMusicService; giving it
    // another type means changing this as well.
    return static_cast<FakeAppleMusicService &>(*m_services->appleMusic.service());
}

ManualPlayerClock &MainWindowFixture::appleMusicClock()
{
    // The very clock the Apple Music player runs on, so moving it here moves the player's time.
    return *m_services->appleMusicClock;
}

} // namespace velmo::test
