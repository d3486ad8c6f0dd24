#pragma once

#include "velmo/ai/mix_intent_request_center.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {
class DesktopPlayer;
class MacAppleMusicPlayer;
class MacLibrary;
class MacNavigationRequests;
class MacTransferReceiver;
class MacWatchedFolders;
class MacArtworkImageCache;
class MacAlbumCompanionRegistry;
class AlbumArtworkChooser;
class PlaylistCoverGenerator;
class ContextMenus;
class SharingPickerSlot;
class MainWindowFilePanels;
class MainWindowModel;
class MainWindowPanels;
class OfflineAudioOutput;
class PlayerViewModel;
class MainWindowView;
class MacPlayerInspectorPanes;
class MacPlayerWindowState;
class NowPlayingViewModel;
class MusicLibrary;
class UserDefaults;
class OnlineFeatures;
class ArtistNotesService;
class MacRemoteControlServer;
class MainWindowPhoneLink;
class TransferModel;
class ArtistPortraitStore;
class MacArtistCropAnalyzer;
class AppleMusicArtistPages;
class MacNowPlayingMoreItems;
namespace AppleMusic {
class Service;
}
} // namespace velmo

namespace velmo::test {

class FakeAppleMusicService;
class ManualPlayerClock;
class RecordingProgramLauncher;

// The main window's model and view over a library and settings: the real
// playlists, the real player on an offline output, a receiver that is not
// started and announces nothing, Apple Music over the fake service on a
// clock moved by hand, the real watched folders,
// the window's real file panels and the given mix request center, if any.
// For the view tests, the snapshot program and the benchmark.
struct MainWindowFixtureOptions {
    // The backdrops' covers; none: backdrops without artwork.
    MacArtworkImageCache *artworkCache = nullptr;
    // The file operations; none: the model's own over the window's panels.
    MainWindowFilePanels *filePanels = nullptr;
    // The AI mix requests; none: no request.
    MixIntentRequestCenter *mixRequests = nullptr;
    // The album inspector's companions; none: no companion.
    const MacAlbumCompanionRegistry *albumCompanions = nullptr;
    // The album page's artwork chooser; none: not offered.
    AlbumArtworkChooser *artworkChooser = nullptr;
    // The playlist page's cover button; none: no button.
    PlaylistCoverGenerator *coverGenerator = nullptr;
    // The now-playing inspector's pane (the engine's); none: the fixture's own.
    MacPlayerWindowState *windowState = nullptr;
    // The artist page's online switch; none: the fixture's own, over the defaults.
    OnlineFeatures *online = nullptr;
    // The artist notes; none: no notes.
    ArtistNotesService *artistNotes = nullptr;
    // The Connections page and the send and receive sheets, over a transfer
    // model whose discovery browses the test network, a remote-control
    // server on a free port and a launcher that records; otherwise their
    // placeholders.
    bool phoneLink = false;
    // The remote-control server's port; 0: a free one.
    quint16 remotePort = 0;
    // The artist page's backdrop subjects; none: no backdrop.
    MacArtistCropAnalyzer *cropAnalyzer = nullptr;
    // The artists' portraits (the page's and the Artists grid's); none: none.
    ArtistPortraitStore *portraits = nullptr;
    // The Apple Music artist link's page and the service its lookup asks;
    // with both, the menus and the now-playing window offer the link while
    // the pages are available.
    const AppleMusicArtistPages *artistPages = nullptr;
    AppleMusic::Service *appleMusicService = nullptr;
    // The now-playing window's own "More" items, ahead of the artist link,
    // and its description sheet; none: neither.
    MacNowPlayingMoreItems *moreItems = nullptr;
    std::function<QObject *(const QByteArray &artwork, QObject *parent)> makeArtworkMotionEditor;
    QUrl artworkMotionEditorSheet;
    // The run the mix request sheet starts; none: a request never runs.
    MixIntentRequestCenter::Operation makeMix;
    // Where the file dialogs look for the desktop's portal; none: the
    // session bus.
    std::optional<QDBusConnection> fileDialogBus;
};

class MainWindowFixture : public QObject {
    Q_OBJECT

public:
    MainWindowFixture(
        MacLibrary &library, UserDefaults &defaults, MainWindowFixtureOptions options = {}, QObject *parent = nullptr);
    ~MainWindowFixture() override;

    MainWindowModel &model() { return *m_model; }
    MainWindowView &view() { return *m_view; }
    DesktopPlayer &player() { return *m_player; }
    MusicLibrary &playlists() { return *m_playlists; }
    MacNavigationRequests &navigationRequests() { return *m_navigation; }
    MacWatchedFolders &watchedFolders() { return *m_watched; }
    MainWindowPanels &panels() { return *m_panels; }
    // The album and track menus and the removal confirmations.
    ContextMenus &menus() { return *m_menus; }
    SharingPickerSlot &sharingPickers() { return *m_sharingPickers; }
    // What the player bar shows.
    PlayerViewModel &playerBar() { return *m_playerBar; }
    // What the now-playing window shows, over the player bar's view-model.
    NowPlayingViewModel &nowPlaying() { return *m_nowPlaying; }
    MacPlayerInspectorPanes &inspectorPanes() { return *m_panes; }
    MacPlayerWindowState &windowState() { return *m_windowState; }
    OnlineFeatures &online() { return *m_online; }
    // The player's output, rendered only when asked.
    OfflineAudioOutput &output() { return *m_output; }
    // With the phone link: its views, the transfer model, the remote-control
    // server and the programs "Choose Output…" asked for.
    MainWindowPhoneLink &phoneLink() { return *m_phoneLink; }
    TransferModel &transfer();
    MacRemoteControlServer &remote();
    MacTransferReceiver &receiver();
    RecordingProgramLauncher &launcher();
    MacAppleMusicPlayer &appleMusic();
    FakeAppleMusicService &appleMusicService();
    // The Apple Music monitor's.
    ManualPlayerClock &appleMusicClock();
    // The windows the views asked to open, in order.
    const QStringList &openedWindows() const { return m_openedWindows; }

private:
    struct Services;
    std::unique_ptr<Services> m_services;
    MusicLibrary *m_playlists = nullptr;
    DesktopPlayer *m_player = nullptr;
    MacNavigationRequests *m_navigation = nullptr;
    MacWatchedFolders *m_watched = nullptr;
    MainWindowPanels *m_panels = nullptr;
    SharingPickerSlot *m_sharingPickers = nullptr;
    ContextMenus *m_menus = nullptr;
    OfflineAudioOutput *m_output = nullptr;
    MacPlayerInspectorPanes *m_panes = nullptr;
    MacPlayerWindowState *m_windowState = nullptr;
    OnlineFeatures *m_online = nullptr;
    QStringList m_openedWindows;
    std::unique_ptr<MainWindowModel> m_model;
    std::unique_ptr<PlayerViewModel> m_playerBar;
    std::unique_ptr<NowPlayingViewModel> m_nowPlaying;
    std::unique_ptr<MainWindowPhoneLink> m_phoneLink;
    std::unique_ptr<MainWindowView> m_view;
};

} // namespace velmo::test
