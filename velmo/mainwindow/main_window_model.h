#pragma once

#include "platform/date.h"
#include "shared/mac_deep_link.h"
#include "velmo/ai/mix_intent_presentation.h"
#include "velmo/ai/mix_intent_request_center.h"
#include "velmo/aihub/mac_ai_mixes_view_model.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_source.h"
#include "velmo/artists/apple_music_artist_request.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_artist_summary.h"
#include "velmo/library/playlist.h"
#include "velmo/mainwindow/mac_album_sort.h"
#include "velmo/mainwindow/mac_browse_destination.h"
#include "velmo/mainwindow/mac_search_scope.h"
#include "velmo/mainwindow/main_window_rules.h"
#include "velmo/mainwindow/track_search_index.h"
#include "velmo/navigation/mac_command_actions.h"
#include "velmo/navigation/mac_library_section.h"
#include "velmo/navigation/mac_navigation_requests.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmo {

class ArtistNewsService;
class AudioOutput;
class DesktopPlayer;
class FilePanelPresenter;
class MacLibrary;
class MacPlayerInspector;
class MacSpotlightIndexer;
class MacTransferReceiver;
class MainWindowFilePanels;
class MusicLibrary;
class RemovalConfirmation;
class UserDefaults;

// The main window's state: the section and the page shown, the search and its
// scope, the album order, the selection, the open sheets and overlays; the
// lists and texts derived from it; and every request that reaches the window
// (navigation requests, links, menu commands, window events). Lives on the
// main thread as long as the main window; no view is needed to drive it.
//
// Each setter stores the value and then, only when it changed, announces it
// and runs the value's change handler right away: a handler that sets
// another value runs that one's handler inside it.
//
// Its source is split by concern: construction (main_window_model.cpp), the
// state and its setters (_state), the change handlers (_handlers), the derived
// lists, search and decisions (_derived), and the requests and actions
// (_actions); main_window_model_parts.h holds what they share.
class MainWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the main window's model.")
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString appleMusicSearch READ appleMusicSearch WRITE setAppleMusicSearch NOTIFY appleMusicSearchChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)
    Q_PROPERTY(int hubRootRequest READ hubRootRequest NOTIFY hubRootRequestChanged)
    Q_PROPERTY(int appleMusicRootRequest READ appleMusicRootRequest NOTIFY appleMusicRootRequestChanged)
    Q_PROPERTY(bool showingCoverSizeControl READ showingCoverSizeControl WRITE setShowingCoverSizeControl NOTIFY
            showingCoverSizeControlChanged)
    Q_PROPERTY(bool showingTransfer READ showingTransfer WRITE setShowingTransfer NOTIFY showingTransferChanged)
    Q_PROPERTY(bool showingReceiver READ showingReceiver WRITE setShowingReceiver NOTIFY showingReceiverChanged)
    Q_PROPERTY(bool showingSettings READ showingSettings WRITE setShowingSettings NOTIFY showingSettingsChanged)
    Q_PROPERTY(
        bool showingNewPlaylist READ showingNewPlaylist WRITE setShowingNewPlaylist NOTIFY showingNewPlaylistChanged)
    Q_PROPERTY(QString newPlaylistName READ newPlaylistName WRITE setNewPlaylistName NOTIFY newPlaylistNameChanged)
    Q_PROPERTY(bool isDropTargeted READ isDropTargeted WRITE setDropTargeted NOTIFY isDropTargetedChanged)
    Q_PROPERTY(
        bool isShowingMixRequest READ isShowingMixRequest WRITE setShowingMixRequest NOTIFY isShowingMixRequestChanged)
    Q_PROPERTY(MixIntentPresentation *mixRequestPresentation READ mixRequestPresentation CONSTANT)
    Q_PROPERTY(velmo::MacAIMixesViewModel *mixResultScreen READ mixResultScreen NOTIFY mixResultScreenChanged)
    Q_PROPERTY(
        QString startupDestination READ startupDestination WRITE setStartupDestination NOTIFY startupDestinationChanged)
    Q_PROPERTY(
        double shelfArtworkScale READ shelfArtworkScale WRITE setShelfArtworkScale NOTIFY shelfArtworkScaleChanged)
    Q_PROPERTY(QString searchPrompt READ searchPrompt NOTIFY searchScopeChanged)

public:
    static inline const QString kStartupDestinationKey = QStringLiteral("mac.app.startDestination");
    static inline const QString kShelfArtworkScaleKey = QStringLiteral("mac.shelf.coverFlowArtworkScale");
    // The least time between two automatic rescans of the watched folders [s].
    static constexpr double kWatchedFolderScanInterval = 30;

    enum class ScenePhase { active, inactive, background };
    // The main window active: active; shown but not active: inactive; hidden
    // or minimised: background.
    static ScenePhase scenePhase(bool visible, bool active, Qt::WindowStates states);

    // What the model talks to. The first seven are required; a missing seam
    // is one that does nothing.
    struct Services {
        MacLibrary *library = nullptr;
        DesktopPlayer *player = nullptr;
        MusicLibrary *playlistLibrary = nullptr;
        MacAppleMusicPlayer *appleMusic = nullptr;
        MacTransferReceiver *receiver = nullptr;
        MacNavigationRequests *navigationRequests = nullptr;
        UserDefaults *defaults = nullptr;
        MixIntentRequestCenter *mixRequests = nullptr;
        // The run of a mix request that the sheet starts.
        MixIntentRequestCenter::Operation makeMix;
        // The AI mixes screen that shows a finished request; none: the sheet
        // tells the mix's title, vibe and length instead.
        std::function<MacAIMixesViewModel *(AIService::Curation curation, QObject *parent)> makeMixesScreen;
        ArtistNewsService *news = nullptr;
        // Announces output device changes, for the Connections row.
        AudioOutput *output = nullptr;
        // The container's local analysis.
        std::function<void()> scheduleLocalAnalysis;
        // Opens the application's window with that id ("now-playing", …).
        std::function<void(const QString &windowID)> openWindow;
        // Rescans the watched folders into the library when the last automatic
        // scan is at least `minimumInterval` [s] old; none until watched
        // folders exist.
        std::function<QCoro::Task<>(Date now, double minimumInterval)> scanWatchedFoldersIfDue;
        // The file operations; without them the model carries them out itself
        // through `panelPresenter`'s panels.
        MainWindowFilePanels *filePanels = nullptr;
        FilePanelPresenter *panelPresenter = nullptr;
        MacSpotlightIndexer *spotlight = nullptr;
        RemovalConfirmation *removal = nullptr;
        MacPlayerInspector *inspector = nullptr;
    };

    // Carries out a navigation request already pending.
    explicit MainWindowModel(Services services, QObject *parent = nullptr);
    ~MainWindowModel() override;

    // The services the pages show and act on.
    MacLibrary &library() const { return *m_services.library; }
    DesktopPlayer &player() const { return *m_services.player; }
    MusicLibrary &playlistLibrary() const { return *m_services.playlistLibrary; }
    MacAppleMusicPlayer &appleMusic() const { return *m_services.appleMusic; }
    MacTransferReceiver &receiver() const { return *m_services.receiver; }
    UserDefaults &defaults() const { return *m_services.defaults; }

    // State.

    const std::optional<AppleMusicArtistRequest> &artistShortcut() const { return m_artistShortcut; }
    void setArtistShortcut(std::optional<AppleMusicArtistRequest> request);
    const std::optional<MacLibrarySection> &section() const { return m_section; }
    void setSection(std::optional<MacLibrarySection> section);
    bool hasAppliedStartupDestination() const { return m_hasAppliedStartupDestination; }
    const QSet<QString> &selectedTrackIDs() const { return m_selectedTrackIDs; }
    void setSelectedTrackIDs(QSet<QString> ids);
    const std::optional<MacBrowseDestination> &browseDestination() const { return m_browseDestination; }
    void setBrowseDestination(std::optional<MacBrowseDestination> destination);
    int hubRootRequest() const { return m_hubRootRequest; }
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    const QString &appleMusicSearch() const { return m_appleMusicSearch; }
    void setAppleMusicSearch(const QString &search);
    MacSearchScope searchScope() const { return m_searchScope; }
    void setSearchScope(MacSearchScope scope);
    MacAppleMusicSource appleMusicSource() const { return m_appleMusicSource; }
    void setAppleMusicSource(MacAppleMusicSource source);
    int appleMusicRootRequest() const { return m_appleMusicRootRequest; }
    MacAlbumSort albumSort() const { return m_albumSort; }
    void setAlbumSort(MacAlbumSort sort);
    bool showingCoverSizeControl() const { return m_showingCoverSizeControl; }
    void setShowingCoverSizeControl(bool showing);
    bool showingTransfer() const { return m_showingTransfer; }
    void setShowingTransfer(bool showing);
    bool showingReceiver() const { return m_showingReceiver; }
    void setShowingReceiver(bool showing);
    bool showingSettings() const { return m_showingSettings; }
    void setShowingSettings(bool showing);
    bool hasPresentedImportOnboarding() const { return m_hasPresentedImportOnboarding; }
    bool showingNewPlaylist() const { return m_showingNewPlaylist; }
    void setShowingNewPlaylist(bool showing);
    const QString &newPlaylistName() const { return m_newPlaylistName; }
    void setNewPlaylistName(const QString &name);
    bool isDropTargeted() const { return m_isDropTargeted; }
    void setDropTargeted(bool targeted);
    bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool focused);
    // The mix request sheet: shown while the center holds a request and
    // Settings is closed. Closing it closes the request it was shown for.
    bool isShowingMixRequest() const;
    void setShowingMixRequest(bool showing);
    const std::optional<QUuid> &presentedMixRequestID() const { return m_presentedMixRequestID; }
    // The mix request sheet's model, over the presented request; none
    // without a center.
    MixIntentPresentation *mixRequestPresentation() const { return m_mixRequestPresentation.get(); }
    // The AI mixes screen over the presented request's finished mix; made
    // when the mix is there, gone with the request.
    MacAIMixesViewModel *mixResultScreen() const { return m_mixResultScreen.get(); }

    // Stored settings: the start section's raw value ("Shelf" by default) and
    // the Shelf's cover size factor (1.0).
    QString startupDestination() const;
    void setStartupDestination(const QString &rawValue);
    double shelfArtworkScale() const;
    void setShelfArtworkScale(double scale);

    // Derived values.

    // In library order.
    QList<MacTrack> selectedTracks() const;
    // Some library track is selected; stops at the first.
    bool hasSelectedTrack() const;
    // What the send sheet offers: the selected songs, else every song.
    QList<MacTrack> transferTracks() const;
    std::optional<MacAlbum> selectedAlbum() const;
    std::optional<MacArtistSummary> selectedArtist() const;
    std::optional<Playlist> selectedPlaylist() const;
    // The selected playlist's library tracks in its order, unknown ones
    // dropped; none without a selected playlist.
    QList<MacTrack> selectedPlaylistTracks() const;
    // Positions in the library's tracks of the songs under the search text,
    // in library order.
    const std::vector<qsizetype> &filteredTrackRows() const;
    QList<MacTrack> filteredTracks() const;
    // The Shelf's and the Albums page's albums: searched, then in `albumSort`.
    QList<MacAlbum> filteredAlbums() const;
    // The Favorites page's songs: the favourites of `filteredTracks`.
    QList<MacTrack> favoriteTracks() const;
    QList<Playlist> filteredPlaylists() const;
    // The Artists page's artists, in the file manager's order of their names.
    QList<MacArtistSummary> artistList() const;
    // The text of the album page's back control.
    QString albumBackLabel() const;
    // One text per library track, then one per playlist, that changes when
    // anything the player, the analysis or the index use of it changes.
    QStringList trackSignatures() const;
    QStringList librarySignatures() const;

    // Decisions.

    DetailPage detailPage() const;
    bool showsControlsInPageHeader() const;
    // The controls in the window toolbar: none while they sit in the page
    // header or the Apple Music artist page is shown.
    QList<ToolbarControl> windowToolbarControls() const;
    QList<ToolbarControl> toolbarControls() const;
    // The back control of the Apple Music artist page: "Back to Shelf", …
    QString artistShortcutReturnTitle() const;
    SongsPageTexts songsPageTexts() const;
    QString searchPrompt() const;
    const QString &activeSearchText() const;
    void setActiveSearchText(const QString &text);
    bool showsClearSearch() const { return !activeSearchText().isEmpty(); }
    QString searchSourceHelp() const;
    QList<SidebarSectionRow> sidebarSectionRows() const;
    QList<SidebarCountRow> sidebarCountRows() const;
    QList<SidebarDeviceRow> sidebarDeviceRows() const;

    // Requests from outside the window.

    void handleNavigationRequest(const MacNavigationRequests::Request &request);
    void openDeepLink(const QString &url);
    void selectSection(MacLibrarySection section);
    MacCommandActions commandActions();
    void removeSelectedSongs();
    void handleScenePhaseChange(ScenePhase phase);
    // The window came on screen: the stored start section (once), the Apple
    // Music access, the news.
    QCoro::Task<> startupTask();
    // The window came on screen: onboarding for an empty library, a rescan of
    // the watched folders, then the search index.
    QCoro::Task<> runStartupWork();
    // The Apple Music player's access changed.
    void appleMusicAccessDidChange(MacAppleMusicPlayer::Access access);
    // The AI mix request center's open request changed.
    void mixRequestDidChange();

    // Actions of the sidebar, the pages and the toolbar.

    void openAlbum(const MacAlbum &album);
    void openAlbumFromArtist(const MacAlbum &album, const QString &artistName);
    void openAlbumKeepingOrigin(const MacAlbum &album);
    void goBackFromAlbum();
    void openArtist(const MacArtistSummary &artist);
    void openPlaylist(const Playlist &playlist);
    void closeBrowseDestination();
    void deletePlaylist(const QUuid &id);
    void playAlbum(const MacAlbum &album);
    void sendTracksToPhone(const QList<MacTrack> &tracks);
    void showTransferSheet();
    void showConnections();
    void showReceiverSheet();
    void showSettingsOverlay();
    void closeSettings();
    void startNewPlaylist();
    // The New Playlist sheet, the playlist it makes to receive `tracks`.
    void startNewPlaylistWith(const QList<MacTrack> &tracks);
    void closeArtistShortcut();
    void importMusic();
    void applySearchScope(MacSearchScope scope);
    void clearSearch();
    // Ctrl+F: the field takes the focus and selects its text.
    void requestSearchFocus();
    void openLibrarian();
    void toggleCoverSizeControl();
    void shuffleLibrary();
    Q_INVOKABLE void createPlaylistFromSheet();
    // Files dropped on the window: one import; the drop is always accepted.
    bool importDroppedItems(const QStringList &paths);

Q_SIGNALS:
    void artistShortcutChanged();
    void sectionChanged();
    void selectedTrackIDsChanged();
    void browseDestinationChanged();
    void hubRootRequestChanged();
    void searchChanged();
    void appleMusicSearchChanged();
    void searchScopeChanged();
    void appleMusicSourceChanged();
    void appleMusicRootRequestChanged();
    void albumSortChanged();
    void showingCoverSizeControlChanged();
    void showingTransferChanged();
    void showingReceiverChanged();
    void showingSettingsChanged();
    void showingNewPlaylistChanged();
    void newPlaylistNameChanged();
    void isDropTargetedChanged();
    void searchFocusedChanged();
    void searchFocusRequested();
    void isShowingMixRequestChanged();
    void mixResultScreenChanged();
    void startupDestinationChanged();
    void shelfArtworkScaleChanged();
    // The library, its playlists, the receiver or the output changed: the
    // derived lists and rows are read again.
    void contentChanged();
    // The favourites alone changed: what they feed (the counts, the Favorites
    // and Playlists pages) is read again, nothing else.
    void favoritesChanged();
    // What `commandActions()` offers changed.
    void commandActionsChanged();

private:
    struct Derived;

    void sectionDidChange();
    void browseDestinationDidChange();
    void libraryTracksDidChange();
    void playlistsDidChange();
    void favoritesDidChange();
    // The library's signatures compared once the current change is done.
    void compareLibrarySignaturesSoon();
    // Indexing is scheduled when the library's signatures changed.
    void compareLibrarySignatures();
    void playbackStateDidChange();
    void presentImportOnboardingIfNeeded();
    void announceMixRequestShown();
    void updateMixResultScreen();
    void scheduleSpotlightIndexing();
    void focusSearchField();
    void refreshNews();
    void openWindow(const QString &id);
    QCoro::Task<> scanWatchedFoldersIfDue();
    QStringList playlistSignatures() const;
    void takeBaselineSignatures();
    // The caches of the current library revision.
    Derived &derived() const;

    Services m_services;
    // Seams standing in for what is not given.
    std::unique_ptr<FilePanelPresenter> m_ownPanelPresenter;
    std::unique_ptr<MainWindowFilePanels> m_ownFilePanels;
    std::unique_ptr<MacSpotlightIndexer> m_ownSpotlight;
    std::unique_ptr<RemovalConfirmation> m_ownRemoval;
    std::unique_ptr<MacPlayerInspector> m_ownInspector;

    std::optional<AppleMusicArtistRequest> m_artistShortcut;
    std::optional<MacLibrarySection> m_section = MacLibrarySection::shelf;
    bool m_hasAppliedStartupDestination = false;
    QSet<QString> m_selectedTrackIDs;
    std::optional<MacBrowseDestination> m_browseDestination;
    int m_hubRootRequest = 0;
    QString m_search;
    QString m_appleMusicSearch;
    MacSearchScope m_searchScope = MacSearchScope::localLibrary;
    MacAppleMusicSource m_appleMusicSource = MacAppleMusicSource::library;
    int m_appleMusicRootRequest = 0;
    MacAlbumSort m_albumSort = MacAlbumSort::recentlyAdded;
    bool m_showingCoverSizeControl = false;
    bool m_showingTransfer = false;
    bool m_showingReceiver = false;
    bool m_showingSettings = false;
    bool m_hasPresentedImportOnboarding = false;
    bool m_showingNewPlaylist = false;
    QString m_newPlaylistName;
    QList<MacTrack> m_tracksForNewPlaylist;
    bool m_isDropTargeted = false;
    bool m_searchFocused = false;
    // The open request when the window last read the center.
    std::optional<QUuid> m_presentedMixRequestID;
    bool m_showingMixRequest = false;
    std::unique_ptr<MixIntentPresentation> m_mixRequestPresentation;
    std::unique_ptr<MacAIMixesViewModel> m_mixResultScreen;
    std::optional<QUuid> m_mixResultRequestID;

    // What the change handlers compare with: digests of `trackSignatures()`
    // and `librarySignatures()` as the model found them, made on the thread
    // pool from shared copies of the tracks and playlists of then, and taken
    // at the first change.
    struct Signatures {
        QByteArray tracks;
        QByteArray library;
    };
    QFuture<Signatures> m_baselineSignatures;
    QByteArray m_trackSignatures;
    QByteArray m_librarySignatures;
    bool m_signatureComparisonPending = false;
    bool m_libraryWasEmpty = false;
    bool m_wasPlaying = false;

    mutable std::shared_ptr<Derived> m_derived;
    // The caches of the first revision, while the thread pool makes them.
    mutable QFuture<std::shared_ptr<Derived>> m_preparedDerived;
    // Every track's position, for the lists without search text.
    mutable std::vector<qsizetype> m_allTrackRows;
};

} // namespace velmo
