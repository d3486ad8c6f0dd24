/*
 * Reacts to changes in the library, playback, mix requests and settings, and keeps costly work for
 * changes that matter. Tracks and playlists are boiled down to signatures and those to digests; a
 * digest that differs from the stored one sets off the player sync, local analysis or Spotlight
 * indexing. The stored digests start from a baseline made ahead of time, which has to be taken
 * over before the first comparison. Mix requests have their own path, from the request to the
 * result screen and the signal that it is shown.
 */
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_model_parts.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "velmo/ai/mix_intent_request_center.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/integration/mac_spotlight_indexer.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

#include <QCryptographicHash>
#include <QTimer>

namespace velmo {

namespace {

// Covers everything about a playlist that should count as a change: id, name, subtitle, the track
// ids in their order, and the cover. Moving one track changes the text, as a,b becomes b,a. A
// playlist without a cover has 0 in the last place.
QString playlistSignature(const Playlist &playlist)
{
    QStringList ids;
    ids.reserve(playlist.tracks.size());
    for (const Track &track : playlist.tracks)
        ids << track.stableID;
    return QStringLiteral("playlist|") + playlist.id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('|')
        + playlist.name + QLatin1Char('|') + playlist.subtitle + QLatin1Char('|') + ids.join(QLatin1Char(','))
        + QLatin1Char('|') + QString::number(playlist.artworkImageData ? qHash(*playlist.artworkImageData) : size_t(0));
}

} // namespace

using namespace main_window;

namespace main_window {

namespace {

// Hands each track's signature to `take`, one at a time.
template<typename Take> void forEachTrackSignature(const QList<MacTrack> &tracks, Take take)
{
    // A cover's hash is that of its digest, which a stored cover knows and
    // bytes in memory work out once per buffer.
    QHash<const void *, size_t> covers;
    // Tracks that share one buffer have its hash worked out once: an album of 12 tracks with a
    // common cover needs one hash, not 12. The map lives for a single pass, while the track list
    // keeps the buffers alive, so an address can't come to stand for another cover.
    const auto coverHash = [&](const ArtworkData &cover) {
        const void *storage = cover.storageKey();
        auto known = covers.constFind(storage);
        if (known != covers.cend())
            return known.value();
        const size_t hash = qHash(cover);
        covers.insert(storage, hash);
        return hash;
    };
    const QChar bar = QLatin1Char('|');
    for (const MacTrack &track : tracks) {
        // Uses the effective title, artist and album, so a change in those counts even when the
        // file's content hash stays the same. A missing content hash gives an empty field and a
        // missing cover 0.
        take(track.libraryID + bar + track.descriptor.contentSHA256.value_or(QString()) + bar
            + QString::number(qHash(track.bookmark)) + bar + AlbumDerivation::effectiveTitle(track) + bar
            + AlbumDerivation::effectiveArtist(track) + bar + AlbumDerivation::effectiveAlbum(track) + bar
            + QString::number(track.artworkData ? coverHash(*track.artworkData) : size_t(0)));
    }
}

// Each text with its length, so that no two run into one another.
void addSignature(QCryptographicHash &digest, const QString &signature)
{
    // Without the length, the texts ab, c and a, bc would both feed abc to the digest and look
    // alike.
    const qint64 length = signature.size();
    digest.addData(QByteArrayView(reinterpret_cast<const char *>(&length), sizeof length));
    // The size counts UTF-16 units of two bytes each, so a text of 5 units adds 10 bytes.
    digest.addData(QByteArrayView(reinterpret_cast<const char *>(signature.constData()), length * 2));
}

} // namespace

QStringList trackSignaturesOf(const QList<MacTrack> &tracks)
{
    QStringList signatures;
    signatures.reserve(tracks.size());
    forEachTrackSignature(tracks, [&signatures](QString signature) { signatures << std::move(signature); });
    return signatures;
}

// Feeds the signatures in one by one, so a large library never has its texts in memory together,
// as trackSignaturesOf would.
QByteArray trackSignatureDigestOf(const QList<MacTrack> &tracks)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    forEachTrackSignature(tracks, [&digest](const QString &signature) { addSignature(digest, signature); });
    return digest.result();
}

QByteArray librarySignatureDigestOf(const QByteArray &trackDigest, const QStringList &playlistSignatures)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Needs no length in front of it: a SHA-256 digest from trackSignatureDigestOf has 32 bytes
    // whatever the library holds.
    digest.addData(trackDigest);
    for (const QString &signature : playlistSignatures)
        addSignature(digest, signature);
    return digest.result();
}

QStringList playlistSignaturesOf(const QList<Playlist> &playlists)
{
    QStringList signatures;
    for (const Playlist &playlist : playlists)
        signatures << playlistSignature(playlist);
    return signatures;
}

} // namespace main_window

// MARK: - Change handlers

void MainWindowModel::sectionDidChange()
{
    setArtistShortcut(std::nullopt);
    setBrowseDestination(std::nullopt);
}

void MainWindowModel::browseDestinationDidChange()
{
    // Runs for a cleared destination too, so going back also closes the shortcut.
    setArtistShortcut(std::nullopt);
}

void MainWindowModel::applySearchScope(MacSearchScope scope)
{
    // Cleared first, so that an open album or playlist doesn't cover the results page of the new
    // scope.
    setBrowseDestination(std::nullopt);
    if (scope == MacSearchScope::appleMusic) {
        setSection(MacLibrarySection::hub);
        // Counted up even if hub was the section already, so the request for the root page is
        // noticed each time.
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

void MainWindowModel::takeBaselineSignatures()
{
    // An invalid future means that the baseline has been taken over before, or that there was
    // none.
    if (!m_baselineSignatures.isValid())
        return;
    // Waits for them, or makes them here when no thread has begun them.
    Signatures baseline = m_baselineSignatures.result();
    // Makes this a one-time step. Otherwise a later call would put the old baseline back over
    // newer digests, and the same change would be found again.
    m_baselineSignatures = {};
    m_trackSignatures = std::move(baseline.tracks);
    m_librarySignatures = std::move(baseline.library);
}

void MainWindowModel::libraryTracksDidChange()
{
    // Has to come before the comparison, which would otherwise measure the tracks against digests
    // that are not filled in yet.
    takeBaselineSignatures();
    MacLibrary &library = *m_services.library;
    QByteArray signatures = trackSignatureDigestOf(library.tracks());
    const bool tracksChanged = signatures != m_trackSignatures;
    if (tracksChanged) {
        // Stored before the call to playlistsDidChange below, because compareLibrarySignatures
        // builds on this digest instead of reading the tracks again.
        m_trackSignatures = std::move(signatures);
        m_services.player->syncLibraryTracks(library.tracks());
        if (m_services.scheduleLocalAnalysis)
            m_services.scheduleLocalAnalysis();
    }
    const bool empty = library.tracks().isEmpty();
    // The store call stands on the left so that the new state is remembered in both directions;
    // onboarding is offered just for the step to an empty library.
    if (store(m_libraryWasEmpty, empty) && empty)
        presentImportOnboardingIfNeeded();
    // Playlists resolve their songs through the library, so a change of tracks is passed on as a
    // change of playlists, with its signals.
    playlistsDidChange();
}

void MainWindowModel::playlistsDidChange()
{
    compareLibrarySignatures();
    Q_EMIT contentChanged();
    Q_EMIT commandActionsChanged();
}

void MainWindowModel::favoritesDidChange()
{
    Q_EMIT favoritesChanged();
    // The Favorites list is one of the indexed playlists; a run of toggles
    // is compared once.
    compareLibrarySignaturesSoon();
}

void MainWindowModel::compareLibrarySignaturesSoon()
{
    // A comparison already waiting will see this change too. Three toggles in a row start one
    // timer and lead to one comparison.
    if (std::exchange(m_signatureComparisonPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Reset before the comparison, so a toggle that arrives during it can ask for another.
        m_signatureComparisonPending = false;
        compareLibrarySignatures();
    });
}

void MainWindowModel::compareLibrarySignatures()
{
    // Only the search index follows them.
    if (!m_services.spotlight->keepsIndex())
        return;
    // Needed here as well, since a change of playlists or favorites can arrive before any change
    // of tracks.
    takeBaselineSignatures();
    if (store(m_librarySignatures, librarySignatureDigestOf(m_trackSignatures, playlistSignatures())))
        scheduleSpotlightIndexing();
}

void MainWindowModel::playbackStateDidChange()
{
    const bool playing = m_services.player->isPlaying();
    // When local playback starts, a current Apple Music song is stopped so that the two don't
    // sound together. The state is stored first, so a pause is remembered and the next start is
    // noticed.
    if (store(m_wasPlaying, playing) && playing && m_services.appleMusic->hasCurrentSong())
        m_services.appleMusic->stop();
}

void MainWindowModel::appleMusicAccessDidChange(MacAppleMusicPlayer::Access access)
{
    // Losing access would leave the search on a source that can't answer, so it falls back to the
    // local library.
    if (access != MacAppleMusicPlayer::Access::ready && m_searchScope == MacSearchScope::appleMusic)
        setSearchScope(MacSearchScope::localLibrary);
    Q_EMIT contentChanged();
}

// Brings the presented id, the result screen and the shown flag into line with the request center.
// The order counts: updateMixResultScreen reads the id set here, and Settings is closed before the
// announcement, because isShowingMixRequest is false while it is open.
void MainWindowModel::mixRequestDidChange()
{
    const auto request = m_services.mixRequests ? m_services.mixRequests->request() : std::nullopt;
    m_presentedMixRequestID = request ? std::optional(request->id) : std::nullopt;
    if (m_mixRequestPresentation)
        m_mixRequestPresentation->present(m_presentedMixRequestID);
    if (request)
        setShowingSettings(false);
    updateMixResultScreen();
    announceMixRequestShown();
}

void MainWindowModel::updateMixResultScreen()
{
    const auto &result = m_services.mixRequests ? m_services.mixRequests->result() : std::nullopt;
    const bool wanted = result && m_presentedMixRequestID && m_services.makeMixesScreen;
    // The screen already belongs to this request; replacing it would cancel its work.
    if (wanted && m_mixResultScreen && m_mixResultRequestID == m_presentedMixRequestID)
        return;
    if (!wanted && !m_mixResultScreen)
        return;
    // A new screen for each finished request; going away cancels its work.
    std::unique_ptr<MacAIMixesViewModel> gone = std::move(m_mixResultScreen);
    m_mixResultRequestID = wanted ? m_presentedMixRequestID : std::nullopt;
    // Made without a parent, so the unique_ptr is its sole owner.
    if (wanted)
        m_mixResultScreen.reset(m_services.makeMixesScreen(*result, nullptr));
    // Sent while the old screen still exists, so listeners can let go of it. It is then deleted
    // from the event loop and not under a caller that may still be using it.
    Q_EMIT mixResultScreenChanged();
    if (gone)
        gone.release()->deleteLater();
}

bool MainWindowModel::isShowingMixRequest() const
{
    return m_services.mixRequests && m_services.mixRequests->request() && !m_showingSettings;
}

void MainWindowModel::setShowingMixRequest(bool showing)
{
    // The setter can only close: a request is opened by the request center, so true is ignored, as
    // is closing when nothing is presented.
    if (showing || !m_presentedMixRequestID || !m_services.mixRequests)
        return;
    m_services.mixRequests->close(m_presentedMixRequestID);
    // Called directly, so the id, screen and flag are up to date when this method returns.
    mixRequestDidChange();
}

void MainWindowModel::announceMixRequestShown()
{
    if (store(m_showingMixRequest, isShowingMixRequest()))
        Q_EMIT isShowingMixRequestChanged();
}

// Offers the settings page to a user without songs, at most once for each model. Both the startup
// work and a library that has just become empty lead here.
void MainWindowModel::presentImportOnboardingIfNeeded()
{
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
    // One copy of the list is used throughout, because held answers to it by position: held[i] has
    // the tracks of all[i].
    const QList<Playlist> all = playlists.playlists();
    const QList<QList<MacTrack>> held = playlists.macTracks(all);
    QHash<QUuid, QList<MacTrack>> playlistTracks;
    for (qsizetype i = 0; i < held.size(); ++i)
        playlistTracks.insert(all[i].id, held[i]);
    m_services.spotlight->schedule(library.albums(), library.artistSummaries(), all, playlistTracks);
}

void MainWindowModel::refreshNews()
{
    // The library's artist names leave the computer only while online
    // features are on.
    if (!m_services.news || m_services.defaults->boolValue(OnlineFeatures::kEnabledKey) == false)
        return;
    // Runs on by itself to its end.
    QCoro::Task<> running = m_services.news->refresh();
    Q_UNUSED(running);
}

QCoro::Task<> MainWindowModel::scanWatchedFoldersIfDue()
{
    if (!m_services.scanWatchedFoldersIfDue)
        co_return;
    // The current time and the interval go along with the call, so it can be made at each
    // activation and leave the decision to the receiver.
    QCoro::Task<> scan = m_services.scanWatchedFoldersIfDue(Date::now(), kWatchedFolderScanInterval);
    co_await scan;
}

void MainWindowModel::openWindow(const QString &id)
{
    if (m_services.openWindow)
        m_services.openWindow(id);
}

} // namespace velmo
