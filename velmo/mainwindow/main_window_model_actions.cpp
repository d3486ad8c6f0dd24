/*
 * Turns navigation requests, deep links, menu commands, scene changes and clicks into changes of
 * the model's state or calls on its services. Most paths end in the section, the browse
 * destination or one of the sheet flags. Order matters where a path sets both section and
 * destination: sectionDidChange clears the destination, so the section goes first and the
 * destination second. The coroutines and stored callbacks hold the model through a QPointer,
 * because they may run after it is gone.
 */
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_model_parts.h"

#include "velmo/browse/removal_confirmation.h"
#include "velmo/integration/mac_spotlight_indexer.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_file_operations.h"
#include "velmo/navigation/window_ids.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/mac_player_inspector.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace velmo {

namespace {

// A playlist identifier in the canonical form only: 36 characters, no braces.
std::optional<QUuid> uuidFromText(const QString &text)
{
    // QUuid::fromString also reads the braced form, which is 38 characters long, so the length
    // test is what turns it away.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // Malformed text comes back from QUuid as the null id, so a null result means there is nothing
    // to look up.
    if (id.isNull())
        return std::nullopt;
    return id;
}

} // namespace

using namespace main_window;

// MARK: - Requests

void MainWindowModel::handleNavigationRequest(const MacNavigationRequests::Request &request)
{
    using Kind = MacNavigationDestination::Kind;
    switch (request.destination.kind) {
    case Kind::appleMusicArtist:
        setArtistShortcut(request.destination.artist);
        break;
    case Kind::shelf:
        // Shortcut and destination are cleared by hand, so the plain shelf page shows even when
        // shelf is already the section and setting it changes nothing.
        setArtistShortcut(std::nullopt);
        setBrowseDestination(std::nullopt);
        setSection(MacLibrarySection::shelf);
        break;
    case Kind::search:
        setArtistShortcut(std::nullopt);
        setBrowseDestination(std::nullopt);
        // The scope is set first because activeSearchText follows it: the field that gets the
        // focus then edits the local search text.
        setSearchScope(MacSearchScope::localLibrary);
        setSection(MacLibrarySection::songs);
        focusSearchField();
        break;
    case Kind::addMusic:
        m_services.filePanels->presentMusicImportPanel();
        break;
    case Kind::receiveMusic:
        setShowingReceiver(true);
        break;
    case Kind::nowPlaying:
        openWindow(kNowPlayingWindowID);
        break;
    case Kind::settings:
        setShowingSettings(true);
        break;
    }
    // Each case leaves by break, not by return, so a request is acknowledged whichever kind it
    // was, and only after it has been acted on.
    m_services.navigationRequests->acknowledge(request.id);
}

// Follows a link in two steps: first the section, then the album, artist or playlist it names. A
// link that doesn't parse changes nothing, while one with an unknown identifier still leaves the
// user on the list page of its section.
void MainWindowModel::openDeepLink(const QString &url)
{
    const std::optional<MacDeepLink> link = MacDeepLink::parse(url);
    if (!link)
        return;
    // Cleared for every route, even those that just open a window or a panel. The lookups below
    // set a destination only on a match, so no earlier page can stay behind a failed one.
    setArtistShortcut(std::nullopt);
    setBrowseDestination(std::nullopt);
    using Route = MacDeepLink::Route;
    switch (link->route) {
    case Route::nowPlaying:
        openWindow(kNowPlayingWindowID);
        break;
    case Route::library:
        setSection(MacLibrarySection::albums);
        break;
    case Route::shelf:
        setSection(MacLibrarySection::shelf);
        break;
    case Route::search:
        setSearchScope(MacSearchScope::localLibrary);
        setSection(MacLibrarySection::songs);
        focusSearchField();
        break;
    case Route::addMusic:
        m_services.filePanels->presentMusicImportPanel();
        break;
    case Route::album:
        setSection(MacLibrarySection::albums);
        // The key is checked against the library first, because a destination with an unknown key
        // would leave selectedAlbum empty.
        for (const MacAlbum &album : m_services.library->albums()) {
            if (album.key == link->identifier) {
                setBrowseDestination(MacBrowseDestination::album(album.key));
                break;
            }
        }
        break;
    case Route::artist:
        setSection(MacLibrarySection::artists);
        if (m_services.library->artistSummary(link->identifier))
            setBrowseDestination(MacBrowseDestination::artist(link->identifier));
        break;
    case Route::playlist: {
        setSection(MacLibrarySection::playlists);
        const std::optional<QUuid> id = uuidFromText(link->identifier);
        // This break leaves the switch, with the playlists list showing; the one inside the loop
        // below ends just the search.
        if (!id)
            break;
        for (const Playlist &playlist : m_services.playlistLibrary->playlists()) {
            if (playlist.id == *id) {
                setBrowseDestination(MacBrowseDestination::playlist(*id));
                break;
            }
        }
        break;
    }
    }
}

// Choosing a section while an artist shortcut is open closes the shortcut. If the section is the
// one beneath it, that is all that happens: with albums open under the shortcut, choosing albums
// keeps the open album and the search text. Any other choice goes on to clear the search, the
// destination and the scope.
void MainWindowModel::selectSection(MacLibrarySection section)
{
    if (m_artistShortcut) {
        setArtistShortcut(std::nullopt);
        if (m_section == section)
            return;
    }
    // The search text belongs to the page it was typed on.
    if (m_section != section)
        clearSearch();
    setBrowseDestination(std::nullopt);
    if (section == MacLibrarySection::hub) {
        // Counted up even when hub is already the section, so a second click on it still registers
        // as a request to return to its root.
        ++m_hubRootRequest;
        Q_EMIT hubRootRequestChanged();
    } else {
        setSearchScope(MacSearchScope::localLibrary);
    }
    // Comes last on purpose: applySearchScope moves to songs for the local scope, and the section
    // asked for must have the final word.
    setSection(section);
}

// Builds the set of menu callbacks for the present state. Just exportPlaylist depends on that
// state while it is being built, so the set has to be fetched again after commandActionsChanged;
// the other callbacks read the model when they run.
MacCommandActions MainWindowModel::commandActions()
{
    const QPointer<MainWindowModel> self(this);
    // Each callback acts on the model while it exists.
    const auto on = [self](auto action) {
        return [self, action] {
            if (self)
                action(*self);
        };
    };
    MacCommandActions actions;
    // Takes an argument, so it can't go through the helper above and repeats its check. The
    // destination is cleared after the section, which also closes an open album when the section
    // stays the same.
    actions.navigate = [self](MacLibrarySection section) {
        if (!self)
            return;
        self->setSection(section);
        self->setBrowseDestination(std::nullopt);
    };
    actions.importMusic = on([](MainWindowModel &model) { model.importMusic(); });
    actions.importPlaylist = on([](MainWindowModel &model) { model.m_services.filePanels->importPlaylists(); });
    // Left unset when no playlist is open. The playlist is captured by value, so the command
    // exports the one that was open when the actions were built, even if another page has been
    // opened since.
    if (const std::optional<Playlist> playlist = selectedPlaylist()) {
        actions.exportPlaylist = on(
            [playlist = *playlist](MainWindowModel &model) { model.m_services.filePanels->exportPlaylist(playlist); });
    }
    actions.newPlaylist = on([](MainWindowModel &model) { model.startNewPlaylist(); });
    actions.focusSearch = on([](MainWindowModel &model) { model.requestSearchFocus(); });
    actions.togglePlayback = on([](MainWindowModel &model) { model.m_services.player->togglePlayPause(); });
    actions.previousTrack = on([](MainWindowModel &model) { model.m_services.player->previous(); });
    actions.nextTrack = on([](MainWindowModel &model) { model.m_services.player->next(); });
    actions.showNowPlaying = on([](MainWindowModel &model) { model.openWindow(kNowPlayingWindowID); });
    actions.showMiniPlayer = on([](MainWindowModel &model) { model.openWindow(kMiniPlayerWindowID); });
    actions.showQueue = on([](MainWindowModel &model) {
        // The inspector is switched to the queue before the window is asked for, so the window
        // opens on it.
        model.m_services.inspector->showQueue();
        model.openWindow(kNowPlayingWindowID);
    });
    // The library is checked when the command runs, not when the actions are built, so an import
    // in between is taken into account.
    actions.sendToPhone = on([](MainWindowModel &model) {
        if (!model.m_services.library->tracks().isEmpty())
            model.setShowingTransfer(true);
    });
    actions.showReceiver = on([](MainWindowModel &model) { model.setShowingReceiver(true); });
    actions.showSettings = on([](MainWindowModel &model) { model.setShowingSettings(true); });
    return actions;
}

void MainWindowModel::removeSelectedSongs()
{
    if (m_selectedTrackIDs.isEmpty())
        return;
    // Copied before the question is asked, so the answer applies to the songs selected now,
    // whatever is selected by the time it arrives.
    const QList<MacTrack> tracks = selectedTracks();
    // The selection goes only with the songs it named.
    m_services.removal->confirmRemoveTracksFromLibrary(
        tracks, *m_services.library, *m_services.player, [model = QPointer<MainWindowModel>(this)](bool removed) {
            if (removed && model)
                model->setSelectedTrackIDs({});
        });
}

void MainWindowModel::handleScenePhaseChange(ScenePhase phase)
{
    if (phase == ScenePhase::active) {
        refreshNews();
        // Runs on by itself; the folders decide whether a scan is due.
        QCoro::Task<> scan = scanWatchedFoldersIfDue();
        Q_UNUSED(scan);
    } else {
        // Reached for each phase other than active, so merely losing the focus already saves the
        // session.
        m_services.player->persistSession();
        // Hidden or minimised, not merely unfocused: a mix being chosen stops.
        if (phase == ScenePhase::background && m_mixRequestPresentation)
            m_mixRequestPresentation->sceneEnteredBackground();
    }
}

QCoro::Task<> MainWindowModel::startupTask()
{
    const QPointer<MainWindowModel> self(this);
    // Keeps a later run from pulling the user back to the startup section. The flag is set only
    // once a value has been recognised, so an unreadable setting is tried again on the next run.
    if (!m_hasAppliedStartupDestination) {
        if (const auto section = macLibrarySectionFromRawValue(startupDestination())) {
            setSection(*section);
            m_hasAppliedStartupDestination = true;
        }
    }
    QCoro::Task<> access = m_services.appleMusic->refreshAccess();
    co_await access;
    // The model may have been destroyed during the wait; no member may be touched after a co_await
    // before this check.
    if (!self)
        co_return;
    // The application's icon follows the theme by itself (ThemedAppIcon).
    refreshNews();
}

QCoro::Task<> MainWindowModel::runStartupWork()
{
    const QPointer<MainWindowModel> self(this);
    // The window's first frame comes first.
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    // A zero sleep still goes through the event loop, which lets pending events, painting among
    // them, run first.
    co_await turn;
    if (!self)
        co_return;
    // Comes before the scan so that an empty library gets its onboarding at once instead of after
    // a wait for the folders.
    presentImportOnboardingIfNeeded();
    QCoro::Task<> scan = scanWatchedFoldersIfDue();
    co_await scan;
    if (!self)
        co_return;
    // Scheduled after the scan's task has ended, so the index is made from the library as it
    // stands then.
    scheduleSpotlightIndexing();
}

// MARK: - Actions

void MainWindowModel::openAlbum(const MacAlbum &album)
{
    setBrowseDestination(MacBrowseDestination::album(album.key));
}

// Remembers the artist page the album was opened from; goBackFromAlbum and albumBackLabel both
// read it.
void MainWindowModel::openAlbumFromArtist(const MacAlbum &album, const QString &artistName)
{
    setBrowseDestination(MacBrowseDestination::album(album.key, artistName));
}

// Moves from one album to another without losing the way back. If album 1 was opened from an
// artist's page and album 2 from album 1, going back from album 2 leads to the artist, not to
// album 1. From any page but an album there is no origin to keep.
void MainWindowModel::openAlbumKeepingOrigin(const MacAlbum &album)
{
    std::optional<QString> origin;
    if (m_browseDestination && m_browseDestination->kind == MacBrowseDestination::Kind::album)
        origin = m_browseDestination->artistOrigin;
    setBrowseDestination(MacBrowseDestination::album(album.key, origin));
}

// Without an origin the destination is cleared, which uncovers the page of the current section.
void MainWindowModel::goBackFromAlbum()
{
    if (m_browseDestination && m_browseDestination->kind == MacBrowseDestination::Kind::album
        && m_browseDestination->artistOrigin)
        setBrowseDestination(MacBrowseDestination::artist(*m_browseDestination->artistOrigin));
    else
        setBrowseDestination(std::nullopt);
}

void MainWindowModel::openArtist(const MacArtistSummary &artist)
{
    setBrowseDestination(MacBrowseDestination::artist(artist.name));
}

void MainWindowModel::openPlaylist(const Playlist &playlist)
{
    setBrowseDestination(MacBrowseDestination::playlist(playlist.id));
}

void MainWindowModel::closeBrowseDestination()
{
    setBrowseDestination(std::nullopt);
}

void MainWindowModel::deletePlaylist(const QUuid &id)
{
    m_services.playlistLibrary->deletePlaylist(id);
    // Cleared whatever was open, so no page is left pointing at the deleted id.
    setBrowseDestination(std::nullopt);
}

void MainWindowModel::playAlbum(const MacAlbum &album)
{
    // QList::first must not be called on an empty list, so an album without tracks is ignored.
    if (!album.tracks.isEmpty())
        m_services.player->play(album.tracks.first(), album.tracks, std::nullopt);
}

void MainWindowModel::sendTracksToPhone(const QList<MacTrack> &tracks)
{
    QSet<QString> ids;
    for (const MacTrack &track : tracks)
        ids.insert(track.libraryID);
    // The selection is replaced before the sheet opens, because transferTracks works out what to
    // send from it.
    setSelectedTrackIDs(std::move(ids));
    setShowingTransfer(true);
}

void MainWindowModel::showTransferSheet()
{
    setShowingTransfer(true);
}

void MainWindowModel::showConnections()
{
    setBrowseDestination(MacBrowseDestination::connections());
}

void MainWindowModel::showReceiverSheet()
{
    setShowingReceiver(true);
}

void MainWindowModel::showSettingsOverlay()
{
    setShowingSettings(true);
}

void MainWindowModel::closeSettings()
{
    setShowingSettings(false);
}

void MainWindowModel::startNewPlaylist()
{
    // The empty list also drops tracks left over from an earlier sheet that was closed without
    // creating its playlist.
    startNewPlaylistWith({});
}

// Parks the tracks until createPlaylistFromSheet collects them; nothing is created until then.
void MainWindowModel::startNewPlaylistWith(const QList<MacTrack> &tracks)
{
    m_tracksForNewPlaylist = tracks;
    setNewPlaylistName(QString());
    setShowingNewPlaylist(true);
}

void MainWindowModel::closeArtistShortcut()
{
    setArtistShortcut(std::nullopt);
}

void MainWindowModel::importMusic()
{
    m_services.filePanels->presentMusicImportPanel();
}

// The signal goes out on each call, even when the field is already marked as focused.
void MainWindowModel::requestSearchFocus()
{
    setSearchFocused(true);
    Q_EMIT searchFocusRequested();
}

// Empties just the text of the active scope; the other scope keeps its own.
void MainWindowModel::clearSearch()
{
    setActiveSearchText(QString());
}

void MainWindowModel::openLibrarian()
{
    if (!m_services.library->tracks().isEmpty())
        setBrowseDestination(MacBrowseDestination::librarian());
}

void MainWindowModel::toggleCoverSizeControl()
{
    setShowingCoverSizeControl(!m_showingCoverSizeControl);
}

// Shuffles what the search leaves, so with search text present it plays the matches and not the
// whole library.
void MainWindowModel::shuffleLibrary()
{
    const QList<MacTrack> tracks = filteredTracks();
    if (!tracks.isEmpty())
        m_services.player->shufflePlay(tracks);
}

void MainWindowModel::createPlaylistFromSheet()
{
    const Playlist playlist = m_services.playlistLibrary->createPlaylist(m_newPlaylistName);
    if (!m_tracksForNewPlaylist.isEmpty()) {
        QList<Track> waiting;
        // The exchange empties the field while the loop walks its old contents, so the next sheet
        // can't add the same tracks again.
        for (const MacTrack &track : std::exchange(m_tracksForNewPlaylist, {}))
            waiting << Track::fromMacTrack(track);
        m_services.playlistLibrary->addTracks(waiting, playlist.id);
    }
    setNewPlaylistName(QString());
    setSection(MacLibrarySection::playlists);
    // Set after the section, which would otherwise clear it. Only the id is used, since the local
    // copy was made before the tracks were added.
    setBrowseDestination(MacBrowseDestination::playlist(playlist.id));
}

// Reports the drop as taken whatever the paths hold; the outcome of the import doesn't reach the
// caller.
bool MainWindowModel::importDroppedItems(const QStringList &paths)
{
    m_services.library->importFiles(paths, false, {});
    return true;
}

} // namespace velmo
