/*
 * Holds the state of the main window and decides what it shows. Setters store a value, signal only
 * a real change and then run the follow-up steps, such as closing an open page when the section
 * changes. Signals from the library, playlists, player and receiver lead to handlers that compare
 * signatures, so that the player and the search index are bothered only when something they use
 * has changed. Search results come from a cache tied to the library's track revision, first built
 * on the thread pool. Navigation requests, deep links and menu commands all end in the same
 * setters.
 */
#include "velmo_mac_direct/mainwindow/main_window_model.h"

#include "platform/audio/audio_output.h"
#include "platform/file_panel_presenter.h"
#include "platform/text_folding.h"
#include "platform/user_defaults.h"
#include "velmo_mac_direct/ai/mix_intent_request_center.h"
#include "velmo_mac_direct/artists/artist_news_service.h"
#include "velmo_mac_direct/browse/removal_confirmation.h"
#include "velmo_mac_direct/integration/mac_spotlight_indexer.h"
#include "velmo_mac_direct/library/mac_library.h"
#include "velmo_mac_direct/library/music_library.h"
#include "velmo_mac_direct/mainwindow/main_window_file_operations.h"
#include "velmo_mac_direct/phonelink/mac_transfer_receiver.h"
#include "velmo_mac_direct/playback/desktop_player.h"
#include "velmo_mac_direct/playerviews/mac_player_inspector.h"

#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <numeric>

namespace velmo {

namespace {

const QString kNowPlayingWindow = QStringLiteral("now-playing");
const QString kMiniPlayerWindow = QStringLiteral("mini-player");

// Stores `value` and tells whether it changed.
template<typename T> bool store(T &member, T value)
{
    // The setters rest on this: an equal value gives false, so no signal is sent and handlers that
    // set each other's values come to rest.
    if (member == value)
        return false;
    member = std::move(value);
    return true;
}

// The title, artist and album the user sees.
const QString &displayedTitle(const MacTrack &track)
{
    // An override replaces title, artist and album together; there is no falling back field by
    // field, so an empty text in it is shown as empty.
    return track.metadataOverride ? track.metadataOverride->title : track.descriptor.title;
}
const QString &displayedArtist(const MacTrack &track)
{
    return track.metadataOverride ? track.metadataOverride->artist : track.descriptor.artist;
}
const QString &displayedAlbum(const MacTrack &track)
{
    return track.metadataOverride ? track.metadataOverride->album : track.descriptor.album;
}

// A playlist identifier in the canonical form only: 36 characters, no braces.
std::optional<QUuid> uuidFromText(const QString &text)
{
    // The length is tested first because QUuid also reads the form with braces, which has 38
    // characters.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // Text that cannot be read gives the null id, so the all-zero id is turned down as well.
    if (id.isNull())
        return std::nullopt;
    return id;
}

// The track ids go in by position, so reordering a playlist changes its signature just as adding
// or removing a track does.
QString playlistSignature(const Playlist &playlist)
{
    QStringList ids;
    ids.reserve(playlist.tracks.size());
    for (const Track &track : playlist.tracks)
        ids << track.stableID;
    // A playlist without artwork counts as 0 here.
    return QStringLiteral("playlist|") + playlist.id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('|')
        + playlist.name + QLatin1Char('|') + playlist.subtitle + QLatin1Char('|') + ids.join(QLatin1Char(','))
        + QLatin1Char('|') + QString::number(playlist.artworkImageData ? qHash(*playlist.artworkImageData) : size_t(0));
}

// One text per track, then one per playlist, that changes when anything the
// player, the analysis or the index use of it changes. Touch nothing but
// their arguments: run on any thread.
QStringList trackSignaturesOf(const QList<MacTrack> &tracks)
{
    // A cover's hash is that of its digest, which a stored cover knows and
    // bytes in memory work out once per buffer.
    QHash<const void *, size_t> covers;
    // Songs of an album often share one cover buffer, so its hash is kept by storage address. That
    // is sound only during this pass, while `tracks` keeps the buffers alive and no address can be
    // used again.
    const auto coverHash = [&](const ArtworkData &cover) {
        const void *storage = cover.storageKey();
        auto known = covers.constFind(storage);
        if (known != covers.cend())
            return known.value();
        const size_t hash = qHash(cover);
        covers.insert(storage, hash);
        return hash;
    };
    QStringList signatures;
    signatures.reserve(tracks.size());
    const QChar bar = QLatin1Char('|');
    for (const MacTrack &track : tracks) {
        // The shown texts go in rather than the descriptor's, so an edit that only sets an
        // override changes the signature too.
        signatures << track.libraryID + bar + track.descriptor.contentSHA256.value_or(QString()) + bar
                + QString::number(qHash(track.bookmark)) + bar + displayedTitle(track) + bar + displayedArtist(track)
                + bar + displayedAlbum(track) + bar
                + QString::number(track.artworkData ? coverHash(*track.artworkData) : size_t(0));
    }
    return signatures;
}

QStringList playlistSignaturesOf(const QList<Playlist> &playlists)
{
    QStringList signatures;
    for (const Playlist &playlist : playlists)
        signatures << playlistSignature(playlist);
    return signatures;
}

} // namespace

// What is derived from one revision of the library's tracks, made on first
// use after a change; the filtered rows also follow the search text. The
// revision the model starts with is made on the thread pool, so that the
// window's first frame does not wait for it.
struct MainWindowModel::Derived {
    // Compared with the library's own revision in `derived()`; a difference means that the rows
    // may point at the wrong tracks.
    quint64 tracksRevision = 0;
    // The album rows of `index` and `ordering` are positions in this list, so they must be read
    // from it and not from a newer one.
    QList<MacAlbum> albums;
    TrackSearchIndex index;
    AlbumOrdering ordering;
    // The artist summaries' names, composed; made when the Artists page is
    // first searched.
    std::optional<std::vector<QString>> summaryNames;
    // The search text that `trackRows` was made for; the two must change together.
    QString needle;
    std::vector<qsizetype> trackRows;

    // Touches nothing but its arguments: runs on any thread.
    static std::shared_ptr<Derived> make(quint64 tracksRevision, const QList<MacTrack> &tracks,
        const QList<MacAlbum> &albums, const Derived *previous, const QString &localeName)
    {
        // `previous` may be null; when given, it is passed on so that the new index and ordering
        // can draw on the old ones.
        auto made = std::make_shared<Derived>();
        made->tracksRevision = tracksRevision;
        made->albums = albums;
        made->index = TrackSearchIndex(tracks, albums, previous ? &previous->index : nullptr);
        made->ordering = AlbumOrdering(albums, previous ? &previous->ordering : nullptr, localeName);
        // These are the rows for empty search text, which matches the `needle` a new object starts
        // with.
        made->trackRows = made->index.matchingTracks({});
        return made;
    }
};

// Hidden or minimized wins over active: a minimized window is in the background even if it is
// still reported as active.
MainWindowModel::ScenePhase MainWindowModel::scenePhase(bool visible, bool active, Qt::WindowStates states)
{
    if (!visible || states.testFlag(Qt::WindowMinimized))
        return ScenePhase::background;
    return active ? ScenePhase::active : ScenePhase::inactive;
}

// Missing services are replaced by ones the model owns, the slow first computations go to the
// thread pool, the signals are connected, and last come the requests that were already waiting.
// That last step needs everything before it, since a request can open a panel or change the
// section.
MainWindowModel::MainWindowModel(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    // These services have no replacement and are used later without a null test.
    Q_ASSERT(m_services.library && m_services.player && m_services.playlistLibrary && m_services.appleMusic
        && m_services.receiver && m_services.navigationRequests && m_services.defaults);
    // A presenter is made only when neither file panels nor a presenter were given; it has to
    // exist before the file operations that refer to it.
    if (!m_services.filePanels) {
        if (!m_services.panelPresenter) {
            m_ownPanelPresenter = std::make_unique<FilePanelPresenter>();
            m_services.panelPresenter = m_ownPanelPresenter.get();
        }
        m_ownFilePanels = std::make_unique<MainWindowFileOperations>(*m_services.library, *m_services.playlistLibrary,
            *m_services.panelPresenter, [this](const Playlist &playlist) {
                // Section first: changing it closes the open page, which would undo the
                // destination set on the next line.
                setSection(MacLibrarySection::playlists);
                setBrowseDestination(MacBrowseDestination::playlist(playlist.id));
            });
        m_services.filePanels = m_ownFilePanels.get();
    }
    if (!m_services.spotlight) {
        m_ownSpotlight = std::make_unique<MacSpotlightIndexer>();
        m_services.spotlight = m_ownSpotlight.get();
    }
    if (!m_services.removal) {
        m_ownRemoval = std::make_unique<RemovalConfirmation>();
        m_services.removal = m_ownRemoval.get();
    }
    if (!m_services.inspector) {
        m_ownInspector = std::make_unique<MacPlayerInspector>();
        m_services.inspector = m_ownInspector.get();
    }

    MacLibrary &library = *m_services.library;
    // The arguments are copied for the task, so later changes to the library do not reach it.
    // `derived()` picks up the result and checks its revision.
    m_preparedDerived = QtConcurrent::run(&Derived::make, library.tracksRevision(), library.tracks(), library.albums(),
        nullptr, Text::currentLocaleName());
    // Describes the library as it is now, so that the first change signal has something to be
    // compared with. `takeBaselineSignatures()` collects it.
    m_baselineSignatures = QtConcurrent::run(
        [](const QList<MacTrack> &tracks, const QList<Playlist> &playlists) {
            Signatures made;
            made.tracks = trackSignaturesOf(tracks);
            made.library = made.tracks + playlistSignaturesOf(playlists);
            return made;
        },
        library.tracks(), m_services.playlistLibrary->playlists());
    // Starting values for finding transitions: without them a library that was empty from the
    // start would look as if it had just become so.
    m_libraryWasEmpty = library.tracks().isEmpty();
    m_wasPlaying = m_services.player->isPlaying();

    connect(&library, &MacLibrary::tracksChanged, this, &MainWindowModel::libraryTracksDidChange);
    connect(&library, &MacLibrary::favoriteIDsChanged, this, &MainWindowModel::favoritesDidChange);
    connect(&library, &MacLibrary::isImportingChanged, this, &MainWindowModel::contentChanged);
    // The playlists change with the tracks (above), the favourites (the
    // Favorites list) and the stored playlists.
    connect(
        m_services.playlistLibrary, &MusicLibrary::userPlaylistsChanged, this, &MainWindowModel::playlistsDidChange);
    connect(m_services.player, &DesktopPlayer::isPlayingChanged, this, &MainWindowModel::playbackStateDidChange);
    connect(m_services.receiver, &MacTransferReceiver::isRunningChanged, this, &MainWindowModel::contentChanged);
    if (m_services.output)
        connect(m_services.output, &AudioOutput::configurationChanged, this, &MainWindowModel::contentChanged);
    // The two stored settings are announced from here and not by their setters, so that a change
    // made elsewhere reaches the window as well.
    connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == kStartupDestinationKey)
            Q_EMIT startupDestinationChanged();
        else if (key == kShelfArtworkScaleKey)
            Q_EMIT shelfArtworkScaleChanged();
    });
    MacNavigationRequests &requests = *m_services.navigationRequests;
    // The signal may also come when nothing is pending, so the request is looked up and tested
    // first.
    connect(&requests, &MacNavigationRequests::pendingChanged, this, [this] {
        if (const auto &pending = m_services.navigationRequests->pending())
            handleNavigationRequest(*pending);
    });

    // Run once at first: a request or a mix waiting from before the window.
    mixRequestDidChange();
    if (const auto &pending = requests.pending())
        handleNavigationRequest(*pending);
}

// Defined here, where the types of the owned services are complete, as deleting them requires.
MainWindowModel::~MainWindowModel() = default;

// MARK: - State

void MainWindowModel::setArtistShortcut(std::optional<AppleMusicArtistRequest> request)
{
    if (store(m_artistShortcut, std::move(request)))
        Q_EMIT artistShortcutChanged();
}

// Choosing the current section again does nothing here, so an open page stays open; callers that
// want it closed clear the destination themselves.
void MainWindowModel::setSection(std::optional<MacLibrarySection> section)
{
    if (!store(m_section, section))
        return;
    // Listeners hear of the new section before the follow-up step closes the artist shortcut and
    // the open page.
    Q_EMIT sectionChanged();
    sectionDidChange();
}

void MainWindowModel::setSelectedTrackIDs(QSet<QString> ids)
{
    if (store(m_selectedTrackIDs, std::move(ids)))
        Q_EMIT selectedTrackIDsChanged();
}

void MainWindowModel::setBrowseDestination(std::optional<MacBrowseDestination> destination)
{
    if (!store(m_browseDestination, std::move(destination)))
        return;
    Q_EMIT browseDestinationChanged();
    // The commands depend on the destination: playlist export is offered only while a playlist is
    // open.
    Q_EMIT commandActionsChanged();
    browseDestinationDidChange();
}

void MainWindowModel::setSearch(const QString &search)
{
    if (store(m_search, search))
        Q_EMIT searchChanged();
}

void MainWindowModel::setAppleMusicSearch(const QString &search)
{
    if (store(m_appleMusicSearch, search))
        Q_EMIT appleMusicSearchChanged();
}

// Only a change of scope moves the window to another section. Callers that need the Songs page in
// any case set the section themselves afterwards.
void MainWindowModel::setSearchScope(MacSearchScope scope)
{
    if (!store(m_searchScope, scope))
        return;
    Q_EMIT searchScopeChanged();
    applySearchScope(scope);
}

void MainWindowModel::setAppleMusicSource(MacAppleMusicSource source)
{
    if (store(m_appleMusicSource, source)) {
        Q_EMIT appleMusicSourceChanged();
        // The search prompt is made from both the scope and the source, so a new source has to
        // refresh what hangs on the scope.
        Q_EMIT searchScopeChanged();
    }
}

void MainWindowModel::setAlbumSort(MacAlbumSort sort)
{
    if (store(m_albumSort, sort))
        Q_EMIT albumSortChanged();
}

void MainWindowModel::setShowingCoverSizeControl(bool showing)
{
    if (store(m_showingCoverSizeControl, showing))
        Q_EMIT showingCoverSizeControlChanged();
}

void MainWindowModel::setShowingTransfer(bool showing)
{
    if (store(m_showingTransfer, showing))
        Q_EMIT showingTransferChanged();
}

void MainWindowModel::setShowingReceiver(bool showing)
{
    if (store(m_showingReceiver, showing))
        Q_EMIT showingReceiverChanged();
}

void MainWindowModel::setShowingSettings(bool showing)
{
    if (!store(m_showingSettings, showing))
        return;
    Q_EMIT showingSettingsChanged();
    // An open settings overlay hides a mix request, so opening or closing it can change whether
    // one is showing.
    announceMixRequestShown();
}

void MainWindowModel::setShowingNewPlaylist(bool showing)
{
    if (store(m_showingNewPlaylist, showing))
        Q_EMIT showingNewPlaylistChanged();
}

void MainWindowModel::setNewPlaylistName(const QString &name)
{
    if (store(m_newPlaylistName, name))
        Q_EMIT newPlaylistNameChanged();
}

void MainWindowModel::setDropTargeted(bool targeted)
{
    if (store(m_isDropTargeted, targeted))
        Q_EMIT isDropTargetedChanged();
}

void MainWindowModel::setSearchFocused(bool focused)
{
    if (store(m_searchFocused, focused))
        Q_EMIT searchFocusedChanged();
}

QString MainWindowModel::startupDestination() const
{
    // Without a stored value the window starts on the shelf.
    return m_services.defaults->stringValue(kStartupDestinationKey).value_or(QStringLiteral("Shelf"));
}

void MainWindowModel::setStartupDestination(const QString &rawValue)
{
    // No signal is sent here: the defaults report the change, and the connection made in the
    // constructor passes it on.
    m_services.defaults->set(kStartupDestinationKey, rawValue);
}

double MainWindowModel::shelfArtworkScale() const
{
    // 1.0 is the size used until a scale has been stored.
    return m_services.defaults->doubleValue(kShelfArtworkScaleKey).value_or(1.0);
}

void MainWindowModel::setShelfArtworkScale(double scale)
{
    m_services.defaults->set(kShelfArtworkScaleKey, scale);
}

// MARK: - Change handlers

void MainWindowModel::sectionDidChange()
{
    // Cleared separately: with no page open, clearing the destination changes nothing and so would
    // not reach the handler that closes the shortcut.
    setArtistShortcut(std::nullopt);
    setBrowseDestination(std::nullopt);
}

void MainWindowModel::browseDestinationDidChange()
{
    setArtistShortcut(std::nullopt);
}

void MainWindowModel::applySearchScope(MacSearchScope scope)
{
    // Done by hand because the section may already be the right one, and then `setSection` would
    // close nothing.
    setBrowseDestination(std::nullopt);
    if (scope == MacSearchScope::appleMusic) {
        setSection(MacLibrarySection::hub);
        // A counter rather than a flag, so that each request is a change of its own, even when the
        // hub is already showing.
        ++m_appleMusicRootRequest;
        Q_EMIT appleMusicRootRequestChanged();
    } else {
        setSection(MacLibrarySection::songs);
    }
    focusSearchField();
}

void MainWindowModel::focusSearchField()
{
    // After the current change has been drawn.
    QTimer::singleShot(0, this, [this] { setSearchFocused(true); });
}

// Collects the result of the constructor's background task once. It has to run before either
// signature list is compared or replaced, since both are empty until then.
void MainWindowModel::takeBaselineSignatures()
{
    if (!m_baselineSignatures.isValid())
        return;
    // Waits for them, or makes them here when no thread has begun them.
    Signatures baseline = m_baselineSignatures.result();
    // Makes the future invalid, so that later calls return at once and cannot put the old
    // signatures back.
    m_baselineSignatures = {};
    m_trackSignatures = std::move(baseline.tracks);
    m_librarySignatures = std::move(baseline.library);
}

void MainWindowModel::libraryTracksDidChange()
{
    // Without this the first change would be compared with an empty list, and every track would
    // count as new.
    takeBaselineSignatures();
    MacLibrary &library = *m_services.library;
    QStringList signatures = trackSignatures();
    // Changes that do not touch the signatures, such as to a field left out of them, stop here and
    // leave the player's queue and the analysis alone.
    const bool tracksChanged = signatures != m_trackSignatures;
    if (tracksChanged) {
        // Has to be stored before `playlistsDidChange()` below, which builds the library
        // signatures from this list.
        m_trackSignatures = std::move(signatures);
        m_services.player->syncLibraryTracks(library.tracks());
        if (m_services.scheduleLocalAnalysis)
            m_services.scheduleLocalAnalysis();
    }
    const bool empty = library.tracks().isEmpty();
    // `store` stands first so that the new state is always remembered; the onboarding is asked for
    // only when a library with songs has become empty.
    if (store(m_libraryWasEmpty, empty) && empty)
        presentImportOnboardingIfNeeded();
    // Playlists hold library tracks, so they are checked again even when the track signatures
    // stayed the same.
    playlistsDidChange();
}

void MainWindowModel::playlistsDidChange()
{
    // The signals below are sent whatever the comparison finds; it decides only about the search
    // index.
    compareLibrarySignatures();
    Q_EMIT contentChanged();
    Q_EMIT commandActionsChanged();
}

void MainWindowModel::favoritesDidChange()
{
    // The page hears of the toggle at once; only the costlier comparison waits.
    Q_EMIT favoritesChanged();
    // The Favorites list is one of the indexed playlists; a run of toggles
    // is compared once.
    compareLibrarySignaturesSoon();
}

void MainWindowModel::compareLibrarySignaturesSoon()
{
    // `exchange` gives the old flag: the first call of a run sets it and starts the timer, and the
    // others return here. Five quick toggles lead to one comparison.
    if (std::exchange(m_signatureComparisonPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the comparison, so that a change made during it can ask for another one.
        m_signatureComparisonPending = false;
        compareLibrarySignatures();
    });
}

void MainWindowModel::compareLibrarySignatures()
{
    // Only the search index follows them.
    if (!m_services.spotlight->keepsIndex())
        return;
    takeBaselineSignatures();
    // Uses the stored track signatures and makes only the playlists' anew, so a favourite toggle
    // does not walk the whole library's covers again.
    if (store(m_librarySignatures, m_trackSignatures + playlistSignatures()))
        scheduleSpotlightIndexing();
}

void MainWindowModel::playbackStateDidChange()
{
    const bool playing = m_services.player->isPlaying();
    // Acts only when local playback starts, not on each signal while it runs, so that the two
    // players do not sound together.
    if (store(m_wasPlaying, playing) && playing && m_services.appleMusic->hasCurrentSong())
        m_services.appleMusic->stop();
}

void MainWindowModel::appleMusicAccessDidChange(MacAppleMusicPlayer::Access access)
{
    // Without access the Apple Music scope cannot stay selected; going back to the local one also
    // leads to the Songs page.
    if (access != MacAppleMusicPlayer::Access::ready && m_searchScope == MacSearchScope::appleMusic)
        setSearchScope(MacSearchScope::localLibrary);
    Q_EMIT contentChanged();
}

// Must be called whenever the pending mix request may have changed; the constructor and the
// closing of a request do so themselves.
void MainWindowModel::mixRequestDidChange()
{
    const auto request = m_services.mixRequests ? m_services.mixRequests->request() : std::nullopt;
    // Remembered so that closing later names the request that was presented here.
    m_presentedMixRequestID = request ? std::optional(request->id) : std::nullopt;
    // Settings would cover the request, so they give way to it.
    if (request)
        setShowingSettings(false);
    // Closing the settings may have announced this already; a second call then finds no difference
    // and sends nothing.
    announceMixRequestShown();
}

bool MainWindowModel::isShowingMixRequest() const
{
    return m_services.mixRequests && m_services.mixRequests->request() && !m_showingSettings;
}

void MainWindowModel::setShowingMixRequest(bool showing)
{
    // Only hiding is handled: a request appears by being made, so `true` has no effect.
    if (showing || !m_presentedMixRequestID || !m_services.mixRequests)
        return;
    m_services.mixRequests->close(m_presentedMixRequestID);
    mixRequestDidChange();
}

// The value is worked out from the request and the settings overlay, so it is compared with the
// last announced one to signal real changes only.
void MainWindowModel::announceMixRequestShown()
{
    if (store(m_showingMixRequest, isShowingMixRequest()))
        Q_EMIT isShowingMixRequestChanged();
}

void MainWindowModel::presentImportOnboardingIfNeeded()
{
    // Shown at most once in the life of the model, even if the library is emptied again later.
    if (!m_services.library->tracks().isEmpty() || m_hasPresentedImportOnboarding)
        return;
    m_hasPresentedImportOnboarding = true;
    setShowingSettings(true);
}

void MainWindowModel::scheduleSpotlightIndexing()
{
    if (!m_services.spotlight->keepsIndex())
        return;
    MacLibrary &library = *m_services.library;
    const MusicLibrary &playlists = *m_services.playlistLibrary;
    // One copy serves both the lookup and the schedule, so that the positions in `held` keep
    // matching it.
    const QList<Playlist> all = playlists.playlists();
    const QList<QList<MacTrack>> held = playlists.macTracks(all);
    QHash<QUuid, QList<MacTrack>> playlistTracks;
    // `held[i]` has the tracks of `all[i]`; the id carries that link on to the indexer.
    for (qsizetype i = 0; i < held.size(); ++i)
        playlistTracks.insert(all[i].id, held[i]);
    m_services.spotlight->schedule(library.albums(), library.artistSummaries(), all, playlistTracks);
}

void MainWindowModel::refreshNews()
{
    if (!m_services.news)
        return;
    // Runs on by itself to its end.
    QCoro::Task<> running = m_services.news->refresh();
    // Letting go of the task does not cancel it; the macro only quiets the warning about the
    // unused variable.
    Q_UNUSED(running);
}

QCoro::Task<> MainWindowModel::scanWatchedFoldersIfDue()
{
    if (!m_services.scanWatchedFoldersIfDue)
        co_return;
    // The task has a name for the same reason as in the library import: g++ 12 destroys a
    // temporary in a co_await expression twice. Nothing of the model is used after the wait, so no
    // lifetime test is needed here.
    QCoro::Task<> scan = m_services.scanWatchedFoldersIfDue(Date::now(), kWatchedFolderScanInterval);
    co_await scan;
}

void MainWindowModel::openWindow(const QString &id)
{
    // Without a callback the request is quietly ignored.
    if (m_services.openWindow)
        m_services.openWindow(id);
}

// MARK: - Derived values

MainWindowModel::Derived &MainWindowModel::derived() const
{
    // Everything that depends on the tracks is renewed when the library's revision has moved on,
    // while new search text only renews the matching rows. The reference is good until the next
    // rebuild, so do not keep it across a library change.
    MacLibrary &library = *m_services.library;
    if (!m_derived || m_derived->tracksRevision != library.tracksRevision()) {
        std::shared_ptr<Derived> made;
        if (m_preparedDerived.isValid()) {
            // Waits for it, or makes it here when no thread has begun it.
            made = m_preparedDerived.result();
            // Used once only: from then on `m_derived` takes over as the source of reusable parts.
            m_preparedDerived = {};
        }
        // The background result can be out of date: made for revision 5 while the library is at 7,
        // it serves as `previous` for a new one and is then dropped.
        if (!made || made->tracksRevision != library.tracksRevision()) {
            // An older revision still lends the texts and keys that stayed.
            const Derived *previous = made ? made.get() : m_derived.get();
            made = Derived::make(
                library.tracksRevision(), library.tracks(), library.albums(), previous, Text::currentLocaleName());
        }
        // Replaced only after the new object is complete, because `previous` may point into the
        // old one while it is being made.
        m_derived = std::move(made);
    }
    Derived &cache = *m_derived;
    const QString needle = TrackSearchIndex::needle(m_search);
    // Compares the prepared text, so typing that leaves the needle the same does not search again.
    if (needle != cache.needle) {
        cache.needle = needle;
        cache.trackRows = cache.index.matchingTracks(needle);
    }
    return cache;
}

QList<MacTrack> MainWindowModel::transferTracks() const
{
    QList<MacTrack> selected = selectedTracks();
    // Nothing selected means the whole library. The same goes for a selection whose songs have all
    // left the library, since the test is on the tracks found and not on the ids.
    return selected.isEmpty() ? m_services.library->tracks() : selected;
}

bool MainWindowModel::hasSelectedTrack() const
{
    if (m_selectedTrackIDs.isEmpty())
        return false;
    // Asked twice for every click: looked up in the library's index, since a
    // walk over a large library each time would keep the click from its frame.
    const MacLibrary &library = *m_services.library;
    // Ids can stay selected after their songs are gone, so at least one must still have a row in
    // the library.
    return std::any_of(m_selectedTrackIDs.cbegin(), m_selectedTrackIDs.cend(),
        [&library](const QString &id) { return !library.rowsOfTrack(id).isEmpty(); });
}

QList<MacTrack> MainWindowModel::selectedTracks() const
{
    QList<MacTrack> selected;
    if (m_selectedTrackIDs.isEmpty())
        return selected;
    // Walks the library rather than the set, which gives the tracks in library order instead of
    // the set's arbitrary one.
    for (const MacTrack &track : m_services.library->tracks()) {
        if (m_selectedTrackIDs.contains(track.libraryID))
            selected.append(track);
    }
    return selected;
}

std::optional<MacAlbum> MainWindowModel::selectedAlbum() const
{
    // The kind has to be tested first, since artist destinations carry their name in the same `id`
    // field.
    if (!m_browseDestination || m_browseDestination->kind != MacBrowseDestination::Kind::album)
        return std::nullopt;
    for (const MacAlbum &album : m_services.library->albums()) {
        if (album.key == m_browseDestination->id)
            return album;
    }
    // The destination can outlive its album, for example after a removal or an edit that changes
    // the key; callers then see no album selected.
    return std::nullopt;
}

std::optional<MacArtistSummary> MainWindowModel::selectedArtist() const
{
    if (!m_browseDestination || m_browseDestination->kind != MacBrowseDestination::Kind::artist)
        return std::nullopt;
    return m_services.library->artistSummary(m_browseDestination->id);
}

std::optional<Playlist> MainWindowModel::selectedPlaylist() const
{
    if (!m_browseDestination || m_browseDestination->kind != MacBrowseDestination::Kind::playlist)
        return std::nullopt;
    for (const Playlist &playlist : m_services.playlistLibrary->playlists()) {
        if (playlist.id == m_browseDestination->playlistID)
            return playlist;
    }
    // A playlist deleted while its page was open ends up here.
    return std::nullopt;
}

QList<MacTrack> MainWindowModel::selectedPlaylistTracks() const
{
    const std::optional<Playlist> playlist = selectedPlaylist();
    return playlist ? m_services.playlistLibrary->macTracks(playlist->tracks) : QList<MacTrack> {};
}

// Gives positions in the library's track list, in a cache owned by the model. The reference must
// not be held across a change of library or search text.
const std::vector<qsizetype> &MainWindowModel::filteredTrackRows() const
{
    // Without search text every track: no need of the index.
    if (TrackSearchIndex::needle(m_search).isEmpty()) {
        const size_t count = size_t(m_services.library->tracks().size());
        // The rows are simply 0, 1, 2 and so on, so they depend on the number of tracks alone and
        // stay valid when tracks are only changed or reordered.
        if (m_allTrackRows.size() != count) {
            m_allTrackRows.resize(count);
            std::iota(m_allTrackRows.begin(), m_allTrackRows.end(), qsizetype(0));
        }
        return m_allTrackRows;
    }
    return derived().trackRows;
}

QList<MacTrack> MainWindowModel::filteredTracks() const
{
    const QList<MacTrack> &tracks = m_services.library->tracks();
    const std::vector<qsizetype> &rows = filteredTrackRows();
    // As many rows as tracks means that nothing was filtered out, so the library's list is
    // returned without copying record by record.
    if (rows.size() == size_t(tracks.size()))
        return tracks;
    QList<MacTrack> result;
    result.reserve(qsizetype(rows.size()));
    for (qsizetype row : rows)
        result.append(tracks[row]);
    return result;
}

QList<MacAlbum> MainWindowModel::filteredAlbums() const
{
    const Derived &cache = derived();
    // `derived()` has just brought `needle` up to date with the search text, so it need not be
    // prepared again.
    std::vector<qsizetype> rows = cache.index.matchingAlbums(cache.needle);
    cache.ordering.sort(rows, m_albumSort);
    QList<MacAlbum> result;
    result.reserve(qsizetype(rows.size()));
    // Reads the cache's own albums, the list that these rows were counted in.
    for (qsizetype row : rows)
        result.append(cache.albums[row]);
    return result;
}

QList<MacTrack> MainWindowModel::favoriteTracks() const
{
    const QList<MacTrack> &tracks = m_services.library->tracks();
    const QSet<QString> &favorites = m_services.library->favoriteIDs();
    QList<MacTrack> result;
    // Saves the filtering, and with it perhaps building the index, when there are no favourites.
    if (favorites.isEmpty())
        return result;
    // The search text applies here as well: a favourite that does not match it is left out.
    for (qsizetype row : filteredTrackRows()) {
        if (favorites.contains(tracks[row].libraryID))
            result.append(tracks[row]);
    }
    return result;
}

QList<Playlist> MainWindowModel::filteredPlaylists() const
{
    const QList<Playlist> &playlists = m_services.playlistLibrary->playlists();
    const QString needle = TrackSearchIndex::needle(m_search);
    if (needle.isEmpty())
        return playlists;
    // Composed and case-folded before the search, so that the text is compared in a prepared form
    // like the needle.
    const auto holds
        = [&needle](const QString &text) { return TrackSearchIndex::contains(Text::nfc(text).toCaseFolded(), needle); };
    QList<Playlist> result;
    for (const Playlist &playlist : playlists) {
        bool found = holds(playlist.name) || holds(playlist.subtitle);
        // Tracks are looked at only while nothing has been found, so a hit in the name or subtitle
        // ends the search early. Album titles are not searched.
        for (qsizetype i = 0; !found && i < playlist.tracks.size(); ++i)
            found = holds(playlist.tracks[i].title) || holds(playlist.tracks[i].artist);
        if (found)
            result.append(playlist);
    }
    return result;
}

QList<MacArtistSummary> MainWindowModel::artistList() const
{
    const QList<MacArtistSummary> &summaries = m_services.library->artistSummaries();
    if (TrackSearchIndex::needle(m_search).isEmpty())
        return summaries;
    // Not const, because the composed names are added to the cache below on the first search.
    Derived &cache = derived();
    // Made once for each revision and kept by position, so entry i belongs to summary i.
    if (!cache.summaryNames) {
        std::vector<QString> composed;
        composed.reserve(size_t(summaries.size()));
        for (const MacArtistSummary &summary : summaries)
            composed.push_back(Text::nfc(summary.name));
        cache.summaryNames = std::move(composed);
    }
    // An artist is listed when one of their tracks matches, not only when the name does: searching
    // for a song title brings up its album artist.
    QSet<QString> names;
    for (qsizetype row : cache.trackRows)
        names.insert(cache.index.albumArtist(row));
    QList<MacArtistSummary> result;
    for (qsizetype i = 0; i < summaries.size(); ++i) {
        if (names.contains((*cache.summaryNames)[size_t(i)]))
            result.append(summaries[i]);
    }
    return result;
}

QString MainWindowModel::albumBackLabel() const
{
    // An album opened from an artist's page leads back there, so the label is that artist's name.
    if (m_browseDestination && m_browseDestination->kind == MacBrowseDestination::Kind::album
        && m_browseDestination->artistOrigin)
        return *m_browseDestination->artistOrigin;
    return m_section == MacLibrarySection::shelf ? QStringLiteral("Shelf") : QStringLiteral("Albums");
}

QStringList MainWindowModel::trackSignatures() const
{
    return trackSignaturesOf(m_services.library->tracks());
}

QStringList MainWindowModel::librarySignatures() const
{
    return trackSignatures() + playlistSignatures();
}

QStringList MainWindowModel::playlistSignatures() const
{
    // Made anew on each call; the stored copies are what changes are measured against.
    return playlistSignaturesOf(m_services.playlistLibrary->playlists());
}

// MARK: - Decisions

DetailPage MainWindowModel::detailPage() const
{
    DetailPageInputs inputs;
    // Without an open page the input keeps its default value.
    if (m_browseDestination)
        inputs.destination = m_browseDestination->kind;
    inputs.section = m_section;
    inputs.libraryIsEmpty = m_services.library->tracks().isEmpty();
    // Looked up rather than taken from the destination, so that a page whose album, artist or
    // playlist no longer exists counts as not selected.
    inputs.hasSelectedAlbum = selectedAlbum().has_value();
    inputs.hasSelectedArtist = selectedArtist().has_value();
    inputs.hasSelectedPlaylist = selectedPlaylist().has_value();
    return chooseDetailPage(inputs);
}

bool MainWindowModel::showsControlsInPageHeader() const
{
    // Holds for every page of a library with songs except an album, artist or playlist that still
    // exists; `windowToolbarControls()` then leaves the window's toolbar empty, so that the
    // controls do not appear twice.
    return !m_services.library->tracks().isEmpty() && !selectedAlbum() && !selectedArtist() && !selectedPlaylist();
}

QList<ToolbarControl> MainWindowModel::windowToolbarControls() const
{
    if (showsControlsInPageHeader() || m_artistShortcut)
        return {};
    return toolbarControls();
}

QList<ToolbarControl> MainWindowModel::toolbarControls() const
{
    ToolbarInputs inputs;
    inputs.appleMusicReady = m_services.appleMusic->access() == MacAppleMusicPlayer::Access::ready;
    inputs.hasBrowseDestination = m_browseDestination.has_value();
    inputs.section = m_section;
    inputs.searchScope = m_searchScope;
    inputs.filteredTracksEmpty = filteredTrackRows().empty();
    inputs.libraryIsEmpty = m_services.library->tracks().isEmpty();
    inputs.isImporting = m_services.library->isImporting();
    // Goes by songs that still exist, so ids left over from removed ones do not enable the
    // selection's controls.
    inputs.selectionIsEmpty = !hasSelectedTrack();
    // The qualification is needed: inside the class the plain name means this member, which takes
    // no arguments.
    return velmo::toolbarControls(inputs);
}

QString MainWindowModel::artistShortcutReturnTitle() const
{
    return QStringLiteral("Back to ") + sectionTitle(m_section);
}

SongsPageTexts MainWindowModel::songsPageTexts() const
{
    // Texts for the Songs page are used when no section is selected.
    return velmo::songsPageTexts(m_section.value_or(MacLibrarySection::songs));
}

QString MainWindowModel::searchPrompt() const
{
    return velmo::searchPrompt(m_searchScope, m_appleMusicSource);
}

const QString &MainWindowModel::activeSearchText() const
{
    // Each scope keeps its own text, so switching back and forth loses neither.
    return m_searchScope == MacSearchScope::localLibrary ? m_search : m_appleMusicSearch;
}

void MainWindowModel::setActiveSearchText(const QString &text)
{
    if (m_searchScope == MacSearchScope::localLibrary)
        setSearch(text);
    else
        setAppleMusicSearch(text);
}

QString MainWindowModel::searchSourceHelp() const
{
    return QStringLiteral("Search %1. Choose another source from this menu.").arg(rawValue(m_searchScope));
}

QList<SidebarSectionRow> MainWindowModel::sidebarSectionRows() const
{
    return velmo::sidebarSectionRows(m_section, m_browseDestination.has_value(), m_artistShortcut.has_value());
}

QList<SidebarCountRow> MainWindowModel::sidebarCountRows() const
{
    MacLibrary &library = *m_services.library;
    // The counts go in by position: tracks, albums, playlists, favourites.
    return velmo::sidebarCountRows({library.tracks().size(), library.albums().size(),
        m_services.playlistLibrary->playlists().size(), library.favoriteTracks().size()});
}

QList<SidebarDeviceRow> MainWindowModel::sidebarDeviceRows() const
{
    SidebarDeviceInputs inputs;
    inputs.outputDeviceName = m_services.player->audio().outputDeviceName();
    inputs.trackCount = m_services.library->tracks().size();
    inputs.receiverIsRunning = m_services.receiver->isRunning();
    // With no page open the comparison is simply false.
    inputs.showsConnections = m_browseDestination == MacBrowseDestination::connections();
    inputs.showingSettings = m_showingSettings;
    return velmo::sidebarDeviceRows(inputs);
}

// MARK: - Requests

void MainWindowModel::handleNavigationRequest(const MacNavigationRequests::Request &request)
{
    using Kind = MacNavigationDestination::Kind;
    // Each case brings the window to the requested state through the ordinary setters, and all of
    // them then reach the acknowledgement at the end.
    switch (request.destination.kind) {
    case Kind::appleMusicArtist:
        setArtistShortcut(request.destination.artist);
        break;
    case Kind::shelf:
        setArtistShortcut(std::nullopt);
        // Cleared explicitly because `setSection` does nothing when the shelf is already selected,
        // and an open page would then stay in front.
        setBrowseDestination(std::nullopt);
        setSection(MacLibrarySection::shelf);
        break;
    case Kind::search:
        setArtistShortcut(std::nullopt);
        setBrowseDestination(std::nullopt);
        // Moves to Songs and focuses the field only if the scope changes. With the local scope
        // already set it does nothing, which is why the next two lines repeat both steps.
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
        openWindow(kNowPlayingWindow);
        break;
    case Kind::settings:
        setShowingSettings(true);
        break;
    }
    // Acknowledged by the id it came with, whichever kind it was.
    m_services.navigationRequests->acknowledge(request.id);
}

void MainWindowModel::openDeepLink(const QString &url)
{
    const std::optional<MacDeepLink> link = MacDeepLink::parse(url);
    // A link that cannot be parsed leaves the window as it is; one that can closes the shortcut
    // and the open page, whatever its route.
    if (!link)
        return;
    setArtistShortcut(std::nullopt);
    setBrowseDestination(std::nullopt);
    using Route = MacDeepLink::Route;
    switch (link->route) {
    case Route::nowPlaying:
        openWindow(kNowPlayingWindow);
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
        // The section is set before the destination, since changing it would close the album
        // again. If no album has the key, the window stays on the Albums page.
        setSection(MacLibrarySection::albums);
        for (const MacAlbum &album : m_services.library->albums()) {
            if (album.key == link->identifier) {
                setBrowseDestination(MacBrowseDestination::album(album.key));
                break;
            }
        }
        break;
    case Route::artist:
        setSection(MacLibrarySection::artists);
        // An unknown artist leaves the plain Artists page showing instead of an empty detail page.
        if (m_services.library->artistSummary(link->identifier))
            setBrowseDestination(MacBrowseDestination::artist(link->identifier));
        break;
    case Route::playlist: {
        setSection(MacLibrarySection::playlists);
        const std::optional<QUuid> id = uuidFromText(link->identifier);
        // Leaves the switch with the Playlists page showing.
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

void MainWindowModel::selectSection(MacLibrarySection section)
{
    // The shortcut lies over the current section. Choosing that same section only uncovers it,
    // with the page that was open before; choosing another one goes on below.
    if (m_artistShortcut) {
        setArtistShortcut(std::nullopt);
        if (m_section == section)
            return;
    }
    setBrowseDestination(std::nullopt);
    if (section == MacLibrarySection::hub) {
        // Counted on each click, so that clicking the hub while it is showing still takes it back
        // to its first page.
        ++m_hubRootRequest;
        Q_EMIT hubRootRequestChanged();
    } else {
        // Has to come before `setSection`: leaving the Apple Music scope moves the window to
        // Songs, and the line below then sets the section really chosen. Going from there to
        // Albums thus passes through Songs.
        setSearchScope(MacSearchScope::localLibrary);
    }
    setSection(section);
}

MacCommandActions MainWindowModel::commandActions()
{
    // The actions can be kept by a menu beyond the life of the window, so they hold a guarded
    // pointer and do nothing once the model is gone.
    const QPointer<MainWindowModel> self(this);
    // Each callback acts on the model while it exists.
    const auto on = [self](auto action) {
        return [self, action] {
            if (self)
                action(*self);
        };
    };
    MacCommandActions actions;
    // Written out because it takes an argument, which `on` does not pass along.
    actions.navigate = [self](MacLibrarySection section) {
        if (!self)
            return;
        self->setSection(section);
        // Cleared after the section, so that choosing the section already showing still closes its
        // open page.
        self->setBrowseDestination(std::nullopt);
    };
    actions.importMusic = on([](MainWindowModel &model) { model.importMusic(); });
    actions.importPlaylist = on([](MainWindowModel &model) { model.m_services.filePanels->importPlaylists(); });
    // Left unset when no playlist is open. The playlist is copied into the action, so the actions
    // must be fetched again after `commandActionsChanged`.
    if (const std::optional<Playlist> playlist = selectedPlaylist()) {
        actions.exportPlaylist = on(
            [playlist = *playlist](MainWindowModel &model) { model.m_services.filePanels->exportPlaylist(playlist); });
    }
    actions.newPlaylist = on([](MainWindowModel &model) { model.startNewPlaylist(); });
    actions.focusSearch = on([](MainWindowModel &model) { model.setSearchFocused(true); });
    actions.togglePlayback = on([](MainWindowModel &model) { model.m_services.player->togglePlayPause(); });
    actions.previousTrack = on([](MainWindowModel &model) { model.m_services.player->previous(); });
    actions.nextTrack = on([](MainWindowModel &model) { model.m_services.player->next(); });
    actions.showNowPlaying = on([](MainWindowModel &model) { model.openWindow(kNowPlayingWindow); });
    actions.showMiniPlayer = on([](MainWindowModel &model) { model.openWindow(kMiniPlayerWindow); });
    actions.showQueue = on([](MainWindowModel &model) {
        // The inspector is switched to the queue before the window opens, so that the window comes
        // up showing it.
        model.m_services.inspector->showQueue();
        model.openWindow(kNowPlayingWindow);
    });
    actions.sendToPhone = on([](MainWindowModel &model) {
        // Tested when the action runs, not when it is made, as the library may have been filled or
        // emptied in between.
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
    // Taken before the question is put, so the songs removed are the ones that were selected when
    // it was asked.
    const QList<MacTrack> tracks = selectedTracks();
    // The selection goes only with the songs it named.
    m_services.removal->confirmRemoveTracksFromLibrary(
        tracks, *m_services.library, *m_services.player, [model = QPointer<MainWindowModel>(this)](bool removed) {
            // The answer can come after the window has closed, and a refusal keeps the selection
            // for another try.
            if (removed && model)
                model->setSelectedTrackIDs({});
        });
}

void MainWindowModel::handleScenePhaseChange(ScenePhase phase)
{
    // Coming to the front refreshes the news and the watched folders; leaving it, whether to
    // inactive or to background, saves the player's session.
    if (phase == ScenePhase::active) {
        refreshNews();
        // Runs on by itself; the folders decide whether a scan is due.
        QCoro::Task<> scan = scanWatchedFoldersIfDue();
        Q_UNUSED(scan);
    } else {
        m_services.player->persistSession();
    }
}

QCoro::Task<> MainWindowModel::startupTask()
{
    // The model may be gone when the access check returns, so nothing of it is touched before the
    // test below.
    const QPointer<MainWindowModel> self(this);
    if (!m_hasAppliedStartupDestination) {
        // A stored text that names no section leaves the flag down, so the next run of this task
        // tries again; a valid one is applied once only.
        if (const auto section = macLibrarySectionFromRawValue(startupDestination())) {
            setSection(*section);
            m_hasAppliedStartupDestination = true;
        }
    }
    QCoro::Task<> access = m_services.appleMusic->refreshAccess();
    co_await access;
    if (!self)
        co_return;
    // The application icon follows the theme in the application shell.
    refreshNews();
}

QCoro::Task<> MainWindowModel::runStartupWork()
{
    const QPointer<MainWindowModel> self(this);
    // The window's first frame comes first.
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    if (!self)
        co_return;
    // Asked before the folder scan, which can take long, so that an empty library brings up the
    // settings straight away.
    presentImportOnboardingIfNeeded();
    QCoro::Task<> scan = scanWatchedFoldersIfDue();
    co_await scan;
    if (!self)
        co_return;
    // Comes after the scan has finished, so that the first index already covers what the scan
    // brought in.
    scheduleSpotlightIndexing();
}

// MARK: - Actions

void MainWindowModel::openAlbum(const MacAlbum &album)
{
    setBrowseDestination(MacBrowseDestination::album(album.key));
}

void MainWindowModel::openAlbumFromArtist(const MacAlbum &album, const QString &artistName)
{
    // The artist's name goes along as the origin, which gives the back button its label and its
    // target.
    setBrowseDestination(MacBrowseDestination::album(album.key, artistName));
}

void MainWindowModel::openAlbumKeepingOrigin(const MacAlbum &album)
{
    // Used when one album leads to another: opened from artist A's page, the second album still
    // leads back to A. From any other page there is no origin.
    std::optional<QString> origin;
    if (m_browseDestination && m_browseDestination->kind == MacBrowseDestination::Kind::album)
        origin = m_browseDestination->artistOrigin;
    setBrowseDestination(MacBrowseDestination::album(album.key, origin));
}

void MainWindowModel::goBackFromAlbum()
{
    // Goes back to the artist only if the album was opened from there; otherwise closing the page
    // uncovers the section below.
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
    // Closes the page so that the window does not stay on a playlist that is gone.
    setBrowseDestination(std::nullopt);
}

void MainWindowModel::playAlbum(const MacAlbum &album)
{
    // `first()` needs at least one track.
    if (!album.tracks.isEmpty())
        m_services.player->play(album.tracks.first(), album.tracks, std::nullopt);
}

void MainWindowModel::sendTracksToPhone(const QList<MacTrack> &tracks)
{
    QSet<QString> ids;
    for (const MacTrack &track : tracks)
        ids.insert(track.libraryID);
    // The selection carries the tracks over to the sheet: `transferTracks()` reads it back, in
    // library order.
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
    // Emptied first, so that the sheet does not open with a name left from an earlier, cancelled
    // try.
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

void MainWindowModel::clearSearch()
{
    // Clears only the text of the current scope; the other one's stays.
    setActiveSearchText(QString());
}

void MainWindowModel::openLibrarian()
{
    // With no songs the command does nothing.
    if (!m_services.library->tracks().isEmpty())
        setBrowseDestination(MacBrowseDestination::librarian());
}

void MainWindowModel::toggleCoverSizeControl()
{
    setShowingCoverSizeControl(!m_showingCoverSizeControl);
}

void MainWindowModel::shuffleLibrary()
{
    // Takes only what the search text leaves, so a search narrows the shuffle.
    const QList<MacTrack> tracks = filteredTracks();
    if (!tracks.isEmpty())
        m_services.player->shufflePlay(tracks);
}

void MainWindowModel::createPlaylistFromSheet()
{
    // The name has to be used before the next line empties it.
    const Playlist playlist = m_services.playlistLibrary->createPlaylist(m_newPlaylistName);
    setNewPlaylistName(QString());
    // Section before destination, because changing the section closes the page that is open.
    setSection(MacLibrarySection::playlists);
    setBrowseDestination(MacBrowseDestination::playlist(playlist.id));
}

bool MainWindowModel::importDroppedItems(const QStringList &paths)
{
    // Dropped files are imported without content hashes, and nothing is called at the end; the
    // library drops the request itself when an import is already running.
    m_services.library->importFiles(paths, false, {});
    return true;
}

} // namespace velmo
