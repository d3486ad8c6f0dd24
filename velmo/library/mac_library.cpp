/*
 * Holds the library's state and tells listeners when it changes, mostly through one helper that
 * compares, stores and then emits. A new track list goes through setTracks, which raises the
 * revision, drops the derived albums and artists and restarts the timer that prepares the
 * identifier lookup; what was dropped is derived again on the next read. Saving is a separate
 * step: persist and persistSoon hand a snapshot of the list to one queue of index saves, whose
 * failure report protects the library, while favourites go to a second queue. Toggling favourites
 * and both ways of saving first ask whether a backup restore holds the library.
 */
#include "velmo/library/mac_library.h"

#include "platform/coalesced_save.h"
#include "platform/latest_writes.h"
#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/parallel_track_reader.h"
#include "velmo/library/track_reader.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace velmo {

namespace {

// Sets `field` and announces it, unless the value is the same.
template<typename T, typename Signal> void assign(MacLibrary *library, T &field, T value, Signal signal)
{
    if (field == value)
        return;
    // Stored before the signal goes out, so a listener that reads the property back gets the new
    // value.
    field = std::move(value);
    Q_EMIT(library->*signal)();
}

} // namespace

QString MacLibrary::guardText(GuardedOperation operation)
{
    switch (operation) {
    case GuardedOperation::importing:
        return QStringLiteral(
            "Resolve the protected library-index error before importing. Source music is unaffected.");
    case GuardedOperation::changingLibrary:
        return QStringLiteral("Resolve the protected library-index error before changing the library.");
    case GuardedOperation::changingAlbumGrouping:
        return QStringLiteral("Resolve the protected library-index error before changing album grouping.");
    case GuardedOperation::savingArtwork:
        return QStringLiteral("Resolve the protected library-index error before saving artwork.");
    }
    // Reached only by a value outside the enumeration. Without a default label the compiler can
    // warn when a new operation has no text here.
    return {};
}

MacLibrary::MacLibrary(std::shared_ptr<MacLibraryStore> store, QObject *parent)
    : QObject(parent),
      m_writes(std::make_unique<LatestWrites>()),
      // Gathers an enrichment pass's matches and covers into few saves.
      m_indexSaves(std::make_unique<CoalescedSave>(std::chrono::milliseconds(250))),
      m_importPool(std::make_unique<QThreadPool>()),
      m_importMemoryBytes(TrackReader::kBatchMemoryBytes),
      m_store(std::move(store))
{
    m_importPool->setMaxThreadCount(ParallelTrackReader::defaultWorkerCount());
    // A run of changes (an import) prepares the lookup once, after the last.
    m_rowsByIDDelay.setSingleShot(true);
    // setTracks starts this timer again on every real change, so it fires only once the tracks
    // have been still for 300 ms.
    m_rowsByIDDelay.setInterval(300);
    connect(&m_rowsByIDDelay, &QTimer::timeout, this, [this] {
        // Nothing to prepare for an empty library, or when a reader has already had the lookup
        // built for this very revision.
        if (m_tracks.isEmpty() || (m_rowsByID && m_rowsByID->tracksRevision == m_tracksRevision))
            return;
        // Noted beside the future so that rowsByID can tell whether the prepared lookup is of the
        // current tracks without waiting for it. The worker gets its own shared copy of the list,
        // so later changes on the main thread do not reach it.
        m_preparedRowsRevision = m_tracksRevision;
        m_preparedRowsByID = QtConcurrent::run(&RowsByID::make, m_tracksRevision, m_tracks);
    });
    // The outcome of the queued index saves arrives here: a failure protects the library, and a
    // success refreshes the widgets if a publisher is set. The call to albums() may have to derive
    // them first.
    connect(m_indexSaves.get(), &CoalescedSave::saved, this, [this](const Result<void> &saved) {
        if (!saved) {
            protect(QStringLiteral("The library index couldn't be saved and is now protected from overwrite: ")
                + saved.error().message);
        } else if (m_publishLibraryWidgets) {
            m_publishLibraryWidgets(albums());
        }
    });
    // Last, because it already goes through setTracks, which needs the timer set up. The signals
    // it emits reach no outside listener, as nobody can have connected to the object yet.
    load();
}

MacLibrary::~MacLibrary()
{
    // Cancelled before the pool is destroyed: the pool's destructor waits for its running reads,
    // and these should learn first that they may stop.
    m_importCancel.cancel();
    m_importPool.reset();
    // The last save lands before the library goes; its report has no one left to tell.
    m_indexSaves->disconnect(this);
    m_indexSaves->flush();
}

void MacLibrary::load()
{
    // Only a failed load protects the library. A folder without an index is an ordinary empty
    // library and stays writable.
    MacLibraryStore::LoadOutcome outcome = m_store->load();
    switch (outcome.kind) {
    case MacLibraryStore::LoadOutcome::Kind::failed:
        // The files stay as they are; an empty library must never replace them.
        setTracks({});
        protect(outcome.message);
        break;
    case MacLibraryStore::LoadOutcome::Kind::noIndex:
        setTracks({});
        break;
    case MacLibraryStore::LoadOutcome::Kind::loaded:
        setTracks(std::move(outcome.records));
        if (outcome.recoveredFromBackup) {
            // Nothing is written until the user's next change.
            setStatus(QStringLiteral("Recovered the library index from its last known-good backup."));
        } else if (outcome.needsRewrite) {
            // Saved directly through the store, on this thread, as loading is not finished until
            // the outcome is known. A failed rewrite keeps the loaded tracks readable but protects
            // the library.
            if (const auto saved = m_store->save(m_tracks))
                setStatus(QStringLiteral("Updated the local library index safely."));
            else
                protect(saved.error().message);
        }
        break;
    }

    // Favourites and pins are read whatever became of the index.
    const QStringList favorites = favoritesFile().read().value_or(QStringList());
    setFavoriteIDs(QSet<QString>(favorites.begin(), favorites.end()));
    // A repeated key keeps its first place: A, B, A becomes A, B. togglePin removes a single
    // occurrence, so a second one would leave the album pinned after it was unpinned.
    QStringList pins;
    for (const QString &key : pinnedAlbumsFile().read().value_or(QStringList())) {
        if (!pins.contains(key))
            pins.append(key);
    }
    setPinnedAlbumKeys(std::move(pins));
}

void MacLibrary::protect(const QString &reason)
{
    // The flag goes before the reason, so that a listener of the status line already finds the
    // library read-only.
    assign(this, m_libraryIsWritable, false, &MacLibrary::libraryIsWritableChanged);
    setStatus(reason);
}

StringListFile MacLibrary::favoritesFile() const
{
    return StringListFile(QDir(m_store->directoryPath()).filePath(kFavoritesFileName));
}

StringListFile MacLibrary::pinnedAlbumsFile() const
{
    return StringListFile(QDir(m_store->directoryPath()).filePath(kPinnedAlbumsFileName));
}

void MacLibrary::setTracks(QList<MacTrack> tracks)
{
    // Compared before the move, and remembered, because tracksChanged may only go out at the end,
    // when the derived caches have been dropped.
    const bool changed = m_tracks != tracks;
    if (changed) {
        m_tracks = std::move(tracks);
        // Raised before any signal, since caches elsewhere compare this number to learn whether
        // they are out of date.
        ++m_tracksRevision;
        m_rowsByIDDelay.start();
    }
    // Forgotten even when the list is the same, and before the change is
    // announced: a listener reading the albums must not get the old ones.
    assign(this, m_cachedAlbums, std::optional<QList<MacAlbum>>(), &MacLibrary::cachedAlbumsChanged);
    assign(this, m_cachedArtistSummaries, std::optional<QList<MacArtistSummary>>(),
        &MacLibrary::cachedArtistSummariesChanged);
    m_artistSummaryByName.clear();
    if (changed)
        Q_EMIT tracksChanged();
}

const QList<MacAlbum> &MacLibrary::albums()
{
    // A read may therefore emit cachedAlbumsChanged. The cache is filled by then, so a listener
    // that calls albums() again does not derive them twice. The returned reference holds only
    // until the next setTracks, which empties the cache.
    if (!m_cachedAlbums)
        assign(
            this, m_cachedAlbums, std::optional(AlbumDerivation::albums(m_tracks)), &MacLibrary::cachedAlbumsChanged);
    return *m_cachedAlbums;
}

const QList<MacArtistSummary> &MacLibrary::artistSummaries()
{
    if (!m_cachedArtistSummaries) {
        // The nested albums() call fills the album cache first, so both lists come from the same
        // tracks and the albums are derived once.
        assign(this, m_cachedArtistSummaries, std::optional(AlbumDerivation::artistSummaries(m_tracks, albums())),
            &MacLibrary::cachedArtistSummariesChanged);
    }
    return *m_cachedArtistSummaries;
}

std::optional<MacArtistSummary> MacLibrary::artistSummary(const QString &name)
{
    // A name without tracks is remembered too, as an empty optional, so asking for it again costs
    // no second search.
    if (const auto known = m_artistSummaryByName.constFind(name); known != m_artistSummaryByName.cend())
        return *known;
    return *m_artistSummaryByName.insert(name, AlbumDerivation::artistSummary(m_tracks, name, albums()));
}

QList<MacTrack> MacLibrary::tracksForAlbumArtist(const QString &name) const
{
    return AlbumDerivation::tracksForAlbumArtist(m_tracks, name);
}

QStringList MacLibrary::artistNames() const
{
    return AlbumDerivation::artistNames(m_tracks);
}

MacLibrary::RowsByID MacLibrary::RowsByID::make(quint64 tracksRevision, const QList<MacTrack> &tracks)
{
    // Keys are in composed form: an é written as one character or as e plus an accent lands under
    // the same key. It is a multi-hash because several rows can share a key, and none may push out
    // another.
    RowsByID made {tracksRevision, {}};
    made.rows.reserve(tracks.size());
    for (qsizetype row = 0; row < tracks.size(); ++row)
        made.rows.insert(Text::nfc(tracks[row].libraryID), row);
    return made;
}

const MacLibrary::RowsByID &MacLibrary::rowsByID() const
{
    // The revision decides, not the mere presence of a lookup: rows made for older tracks could
    // point at the wrong track or past the end of the list.
    if (!m_rowsByID || m_rowsByID->tracksRevision != m_tracksRevision) {
        // The prepared one when it is of these tracks (waiting for it, if
        // need be); one of older tracks is let go.
        if (m_preparedRowsByID.isValid() && m_preparedRowsRevision == m_tracksRevision)
            m_rowsByID = m_preparedRowsByID.result();
        else
            m_rowsByID = RowsByID::make(m_tracksRevision, m_tracks);
        // Let go in both cases: it has either been taken over or belongs to tracks that are gone.
        m_preparedRowsByID = {};
    }
    return *m_rowsByID;
}

QList<qsizetype> MacLibrary::rowsOfTrack(const QString &libraryID) const
{
    // The lookup is by composed form; the caller asked for this exact one.
    const auto [first, last] = rowsByID().rows.equal_range(Text::nfc(libraryID));
    QList<qsizetype> rows;
    for (auto it = first; it != last; ++it)
        if (m_tracks[*it].libraryID == libraryID)
            rows.append(*it);
    // The hash does not promise equal keys in row order, while callers rely on ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<MacTrack> MacLibrary::favoriteTracks() const
{
    // Looked up through the identifier index, without a walk over the
    // library for each change of the favourites; identifiers match in any
    // Unicode composition.
    if (m_favoriteIDs.isEmpty())
        return {};
    const RowsByID &byID = rowsByID();
    QList<qsizetype> rows;
    for (const QString &id : m_favoriteIDs) {
        const auto [first, last] = byID.rows.equal_range(Text::nfc(id));
        for (auto it = first; it != last; ++it)
            rows.append(*it);
    }
    // Sorted for library order, and because std::unique only finds neighbours. Two favourite
    // identifiers that differ only in composition find the same rows, and the track would
    // otherwise be listed twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<MacTrack> favorites;
    favorites.reserve(rows.size());
    for (const qsizetype row : std::as_const(rows))
        favorites.append(m_tracks[row]);
    return favorites;
}

void MacLibrary::setFavoriteIDs(QSet<QString> favoriteIDs)
{
    // Written out instead of using assign, because the revision has to rise between storing the
    // set and announcing it.
    if (m_favoriteIDs == favoriteIDs)
        return;
    m_favoriteIDs = std::move(favoriteIDs);
    ++m_favoritesRevision;
    Q_EMIT favoriteIDsChanged();
}

void MacLibrary::writeFavorites() const
{
    if (m_backupRestoreHold != BackupRestoreHold::none)
        return;
    // A set has no fixed order; sorting makes the same favourites always give the same file.
    QStringList sorted(m_favoriteIDs.begin(), m_favoriteIDs.end());
    std::sort(sorted.begin(), sorted.end());
    // The closure owns its file object and list and does not use the library, so it can run on
    // another thread while the set changes again.
    m_writes->post(kFavoritesFileName, [file = favoritesFile(), sorted] { file.write(sorted); });
}

void MacLibrary::writeInBackground(const QString &key, std::function<void()> write) const
{
    m_writes->post(key, std::move(write));
}

void MacLibrary::waitForFileWrites() const
{
    m_indexSaves->flush();
    m_writes->flush();
}

void MacLibrary::setBackupRestoreHold(BackupRestoreHold hold)
{
    if (hold != BackupRestoreHold::none)
        waitForFileWrites();
    m_backupRestoreHold = hold;
}

void MacLibrary::setPinnedAlbumKeys(QStringList pinnedAlbumKeys)
{
    // The comparison includes the order, so moving a pin counts as a change even when the keys
    // stay the same.
    assign(this, m_pinnedAlbumKeys, std::move(pinnedAlbumKeys), &MacLibrary::pinnedAlbumKeysChanged);
}

void MacLibrary::writePinnedAlbumKeys() const
{
    // Written on the calling thread at once, unlike the favourites, and also during a hold.
    pinnedAlbumsFile().write(m_pinnedAlbumKeys);
}

void MacLibrary::setIsImporting(bool isImporting)
{
    assign(this, m_isImporting, isImporting, &MacLibrary::isImportingChanged);
}

void MacLibrary::setStatus(const QString &status)
{
    assign(this, m_status, status, &MacLibrary::statusChanged);
}

void MacLibrary::setOnNewTracksAdded(std::function<void()> callback)
{
    // Functions cannot be compared, so assign cannot serve here and each assignment is announced.
    m_onNewTracksAdded = std::move(callback);
    Q_EMIT onNewTracksAddedChanged();
}

void MacLibrary::setImportCompleted(int importCompleted)
{
    assign(this, m_importCompleted, importCompleted, &MacLibrary::importCompletedChanged);
}

void MacLibrary::setImportTotal(int importTotal)
{
    assign(this, m_importTotal, importTotal, &MacLibrary::importTotalChanged);
}

void MacLibrary::setCurrentImportName(const std::optional<QString> &currentImportName)
{
    assign(this, m_currentImportName, currentImportName, &MacLibrary::currentImportNameChanged);
}

void MacLibrary::setCurrentImportIsCloud(bool currentImportIsCloud)
{
    assign(this, m_currentImportIsCloud, currentImportIsCloud, &MacLibrary::currentImportIsCloudChanged);
}

void MacLibrary::setImportStartedAt(const std::optional<Date> &importStartedAt)
{
    assign(this, m_importStartedAt, importStartedAt, &MacLibrary::importStartedAtChanged);
}

void MacLibrary::setNotImportedFiles(const QStringList &notImportedFiles)
{
    assign(this, m_notImportedFiles, notImportedFiles, &MacLibrary::notImportedFilesChanged);
}

void MacLibrary::setIsFindingArtwork(bool isFindingArtwork)
{
    assign(this, m_isFindingArtwork, isFindingArtwork, &MacLibrary::isFindingArtworkChanged);
}

void MacLibrary::setArtworkCompleted(int artworkCompleted)
{
    assign(this, m_artworkCompleted, artworkCompleted, &MacLibrary::artworkCompletedChanged);
}

void MacLibrary::setArtworkTotal(int artworkTotal)
{
    assign(this, m_artworkTotal, artworkTotal, &MacLibrary::artworkTotalChanged);
}

void MacLibrary::setArtworkStatus(const QString &artworkStatus)
{
    assign(this, m_artworkStatus, artworkStatus, &MacLibrary::artworkStatusChanged);
}

bool MacLibrary::refuseWhileRestoreHeld()
{
    if (m_backupRestoreHold == BackupRestoreHold::none)
        return false;
    setStatus(backupRestoreHoldText(m_backupRestoreHold));
    return true;
}

bool MacLibrary::refuseWhileProtected(GuardedOperation operation)
{
    // Asked first, so when the library is both held and protected the status line names the hold.
    if (refuseWhileRestoreHeld())
        return true;
    if (m_libraryIsWritable)
        return false;
    setStatus(guardText(operation));
    return true;
}

// Looks at the hold but not at the protection: operations ask refuseWhileProtected themselves,
// before they change the tracks.
bool MacLibrary::persist()
{
    // Also for work that started before the hold.
    if (refuseWhileRestoreHeld())
        return false;
    // After any save still waiting or running, so that none lands over this one.
    // The store itself refuses to overwrite an index it cannot read.
    return m_indexSaves->runNow(indexWrite()).ok();
}

QFuture<Result<void>> MacLibrary::persistSoon()
{
    // A refusal comes back as an already finished future with an error, so callers handle it like
    // a save that failed.
    if (refuseWhileRestoreHeld())
        return QtFuture::makeReadyFuture(Result<void>(Error::failure(backupRestoreHoldText(m_backupRestoreHold))));
    return m_indexSaves->post(indexWrite());
}

// Takes the tracks as they are at this call, not as they are when the save runs. The shared
// pointer keeps the store alive for a save still waiting.
std::function<Result<void>()> MacLibrary::indexWrite() const
{
    // The list is shared, not copied: later changes detach from it.
    return [store = m_store, tracks = m_tracks] { return store->save(tracks); };
}

void MacLibrary::toggleFavorite(const MacTrack &track)
{
    if (refuseWhileRestoreHeld())
        return;
    // Changed in a copy: setFavoriteIDs compares with the member, and an edit in place would look
    // like no change and go unannounced.
    QSet<QString> favorites = m_favoriteIDs;
    // remove gives false when the identifier was not in the set, which is the case where it has to
    // be added.
    if (!favorites.remove(track.libraryID))
        favorites.insert(track.libraryID);
    setFavoriteIDs(std::move(favorites));
    writeFavorites();
}

bool MacLibrary::isFavorite(const MacAlbum &album) const
{
    // std::all_of is true for an empty range, so without this check an album without tracks would
    // count as a favourite.
    return !album.tracks.isEmpty()
        && std::all_of(album.tracks.begin(), album.tracks.end(),
            [this](const MacTrack &track) { return m_favoriteIDs.contains(track.libraryID); });
}

void MacLibrary::toggleFavorite(const MacAlbum &album)
{
    if (refuseWhileRestoreHeld())
        return;
    QSet<QString> favorites = m_favoriteIDs;
    // Decided once for the whole album. With two of three tracks marked it is false, so the third
    // is added and all three are favourites; the next toggle removes all three.
    const bool wasFavorite = isFavorite(album);
    for (const MacTrack &track : album.tracks) {
        if (wasFavorite)
            favorites.remove(track.libraryID);
        else
            favorites.insert(track.libraryID);
    }
    // Set once after the loop, so a whole album causes one signal and one write.
    setFavoriteIDs(std::move(favorites));
    writeFavorites();
}

bool MacLibrary::togglePin(const MacAlbum &album)
{
    QStringList pins = m_pinnedAlbumKeys;
    // With B, C pinned, toggling A gives A, B, C, and toggling it again gives B, C.
    if (!pins.removeOne(album.key))
        pins.prepend(album.key);
    setPinnedAlbumKeys(std::move(pins));
    writePinnedAlbumKeys();
    return true;
}

QList<MacAlbum> MacLibrary::pinnedAlbums()
{
    // The pointers lead into the cached album list, so they must not outlive this call: the next
    // setTracks drops that list.
    QHash<QString, const MacAlbum *> byKey;
    for (const MacAlbum &album : albums())
        byKey.insert(album.key, &album);
    QList<MacAlbum> pinned;
    for (const QString &key : std::as_const(m_pinnedAlbumKeys)) {
        // value gives a null pointer for a key without an album. Such a key is passed over here
        // but stays in the stored pins.
        if (const MacAlbum *album = byKey.value(key))
            pinned.append(*album);
    }
    return pinned;
}

double MacLibrary::importProgress() const
{
    if (m_importTotal < 1)
        return 0;
    // Divided as doubles: 3 of 12 gives 0.25, where whole numbers would give 0 until the last
    // item.
    return double(m_importCompleted) / double(m_importTotal);
}

std::optional<double> MacLibrary::estimatedImportTimeRemaining(Date now) const
{
    // Without a finished item there is no pace to go by, and the division below would be by zero.
    if (m_importCompleted <= 0 || m_importCompleted >= m_importTotal || !m_importStartedAt)
        return std::nullopt;
    const double elapsed = now.secondsSince(*m_importStartedAt);
    // Zero or negative when the clock was set back since the start; no pace can be drawn from
    // that.
    if (elapsed <= 0)
        return std::nullopt;
    // With 20 of 100 items done in 10 seconds, each took 0.5 seconds, so the other 80 need about
    // 40.
    return std::max(0.0, double(m_importTotal - m_importCompleted) * (elapsed / double(m_importCompleted)));
}

} // namespace velmo
