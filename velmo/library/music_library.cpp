/*
 * Serves tracks, albums and playlists converted from the records of m_source, and edits the
 * playlists, track details and enriched album ids kept in m_store. Reads are lazy: each cached
 * list remembers the revisions it was made from and is rebuilt when they differ at the next call.
 * playlists() puts the daily mix and Favorites before the stored playlists. A playlist edit asks
 * the source whether it is refused, changes m_userPlaylists, raises its revision, sends the
 * signals and then queues the write. The const readers fill caches without a lock, so calls must
 * stay on one thread.
 */
#include "velmo/library/music_library.h"

#include "platform/text_folding.h"
#include "platform/user_defaults.h"
#include "velmo/library/artwork_normalisation.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/made_for_you_picks.h"
#include "velmo/library/parallel_slices.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmo {

namespace {

const QString kDailyMixName = QStringLiteral("Made for You");
const QString kDailyMixSubtitle = QStringLiteral("Fresh local mix \u00b7 updates daily");
const QString kFavoritesName = QStringLiteral("Favorites");
// Records converted on one thread at a time; a large library's are converted
// side by side.
constexpr qsizetype kConversionSlice = 4096;

// The player's dictionary, when every value passes `convert`.
template<typename T, typename Convert>
std::optional<QHash<QString, T>> playerEntry(const std::optional<QVariantMap> &dictionary, Convert convert)
{
    // All or nothing: one value that fails to convert discards the whole dictionary. With {a: 3,
    // b: "x"} read as play counts, a has no count either.
    if (!dictionary)
        return std::nullopt;
    QHash<QString, T> map;
    map.reserve(dictionary->size());
    for (auto it = dictionary->cbegin(); it != dictionary->cend(); ++it) {
        const std::optional<T> value = convert(it.value());
        if (!value)
            return std::nullopt;
        map.insert(it.key(), *value);
    }
    return map;
}

// Bools, doubles and unsigned 64-bit values are not taken as integers, although QVariant could
// convert them.
bool isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt;
}

} // namespace

MusicLibrary::MusicLibrary(
    MacLibrary &source, const UserDefaults &defaults, const std::optional<QString> &storageDirectory, QObject *parent)
    : QObject(parent),
      m_source(source),
      m_defaults(defaults),
      m_store(std::make_shared<MusicLibraryStore>(
          storageDirectory ? *storageDirectory : MusicLibraryStore::defaultDirectoryPath())),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    // Only the tracks the stored playlists name: the whole map of a large
    // library is made when something needs it.
    const QList<Playlist> stored = m_store->loadPlaylists();
    // Makes the first conversion of the library, through tracks(). The playlists are then filled
    // in directly, with no revision raised and no signal sent, as nothing has been served yet.
    const TrackMap map = trackMap(tracks(), stored);
    for (const Playlist &playlist : stored)
        m_userPlaylists.append(refreshedPlaylist(playlist, map));
    m_details = m_store->loadDetails();
    m_enrichedAlbumIDs = m_store->loadEnrichedAlbumIDs();

    // Nothing is cleared here. The readers compare the source's revisions when next called, so a
    // change that nobody reads costs no conversion.
    connect(&m_source, &MacLibrary::tracksChanged, this, [this] {
        Q_EMIT tracksChanged();
        Q_EMIT albumsChanged();
        Q_EMIT playlistsChanged();
    });
    connect(&m_source, &MacLibrary::favoriteIDsChanged, this, &MusicLibrary::playlistsChanged);
}

// Sends no signal. The next playlists() call asks the new clock for the day and rebuilds if it is
// a different one.
void MusicLibrary::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Returns the cached list, converting the records again only when the source's revision has moved.
// The reference is to the member, so its contents change with a later rebuild.
const QList<Track> &MusicLibrary::tracks() const
{
    if (m_tracksRevision != m_source.tracksRevision()) {
        const QList<MacTrack> &records = m_source.tracks();
        QList<Track> tracks = freshList<Track>(records.size());
        // Taken once before the slices start: data() may detach the list, which must not happen
        // while several threads write. Each slice then fills only its own rows, so no lock is
        // needed.
        Track *made = tracks.data();
        forEachSlice(records.size(), kConversionSlice, [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i)
                made[i] = Track::fromMacTrack(records.at(i));
        });
        m_tracks = std::move(tracks);
        // The map was made from the old list, so it goes with it; tracksByID() makes a new one
        // when asked.
        m_tracksByID.reset();
        m_tracksRevision = m_source.tracksRevision();
        ++m_rebuilds.tracks;
    }
    return m_tracks;
}

const TrackMap &MusicLibrary::tracksByID() const
{
    // Must come before the test below, because tracks() drops the map when the library has
    // changed.
    const QList<Track> &current = tracks();
    if (!m_tracksByID)
        m_tracksByID = trackMap(current);
    return *m_tracksByID;
}

const QList<Album> &MusicLibrary::albums() const
{
    // Keeps a revision of its own, so reading the albums does not convert the flat track list, nor
    // the other way round.
    if (m_albumsRevision != m_source.tracksRevision()) {
        QList<Album> albums;
        const QList<MacAlbum> &libraryAlbums = m_source.albums();
        albums.reserve(libraryAlbums.size());
        for (const MacAlbum &album : libraryAlbums)
            albums.append(Album::fromMacAlbum(album));
        m_albums = std::move(albums);
        m_albumsRevision = m_source.tracksRevision();
        ++m_rebuilds.albums;
    }
    return m_albums;
}

// Searches album by album and returns a copy of the first that holds the track, so the cost grows
// with the whole library.
std::optional<Album> MusicLibrary::album(const QUuid &containingTrackID) const
{
    for (const Album &album : albums()) {
        const bool holds = std::any_of(album.tracks.cbegin(), album.tracks.cend(),
            [&](const Track &track) { return track.id == containingTrackID; });
        if (holds)
            return album;
    }
    return std::nullopt;
}

// Groups in one pass. A group is named by the spelling of its first album, and its albums keep the
// order they came in.
QList<ArtistGroup> MusicLibrary::artistGroups(const QList<Album> &from)
{
    QList<ArtistGroup> groups;
    // Canonically equal spellings are one artist text.
    QHash<QString, qsizetype> groupOf;
    for (const Album &album : from) {
        const QString key = Text::nfc(album.artist);
        const auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            groupOf.insert(key, groups.size());
            groups.append(ArtistGroup {album.artist, {album}});
        } else {
            groups[*it].albums.append(album);
        }
    }
    // Stable, so names that compare equal stay in the order their first albums appeared.
    std::stable_sort(groups.begin(), groups.end(),
        [](const ArtistGroup &a, const ArtistGroup &b) { return Text::localizedStandardLess(a.name, b.name); });
    return groups;
}

std::optional<TrackDetails> MusicLibrary::details(const Track &track) const
{
    const auto it = m_details.constFind(track.stableID);
    return it == m_details.constEnd() ? std::nullopt : std::optional(*it);
}

// Each call reads the defaults and converts the whole dictionary for one answer, so asking track
// by track over a long list repeats that work.
std::optional<Date> MusicLibrary::lastPlayed(const Track &track) const
{
    const QHash<QString, Date> lastPlayed = listeningEntries().lastPlayedByID();
    const auto it = lastPlayed.constFind(track.stableID);
    return it == lastPlayed.constEnd() ? std::nullopt : std::optional(*it);
}

// Zero covers a track without an entry, a missing dictionary, and one that was discarded for a bad
// value.
qint64 MusicLibrary::playCount(const Track &track) const
{
    return listeningEntries().playCountsByID().value(track.stableID, 0);
}

MusicLibrary::ListeningEntries MusicLibrary::listeningEntries() const
{
    return {m_defaults.dictionaryValue(kPlayCountsKey), m_defaults.dictionaryValue(kLastPlayedKey)};
}

QHash<QString, qint64> MusicLibrary::ListeningEntries::playCountsByID() const
{
    return playerEntry<qint64>(playCounts, [](const QVariant &value) {
        return isInteger(value) ? std::optional(value.toLongLong()) : std::nullopt;
    }).value_or(QHash<QString, qint64>());
}

QHash<QString, Date> MusicLibrary::ListeningEntries::lastPlayedByID() const
{
    // Seconds since 1970, taken as an integer or a double; any other type discards the whole
    // dictionary.
    return playerEntry<Date>(lastPlayed, [](const QVariant &value) {
        return isInteger(value) || value.typeId() == QMetaType::Double ? std::optional(Date::fromUnix(value.toDouble()))
                                                                       : std::nullopt;
    }).value_or(QHash<QString, Date>());
}

QList<MacTrack> MusicLibrary::macTracks(const QList<Track> &tracks) const
{
    // recordsNamed() returns one entry for each list it is given, even an empty one, so first()
    // has an entry to return.
    return recordsNamed({&tracks}).first();
}

QList<QList<MacTrack>> MusicLibrary::macTracks(const QList<Playlist> &playlists) const
{
    QList<const QList<Track> *> lists;
    // The pointers lead into the caller's playlists and are used only during this call, which
    // spares copying the lists.
    lists.reserve(playlists.size());
    for (const Playlist &playlist : playlists)
        lists.append(&playlist.tracks);
    return recordsNamed(lists);
}

QList<QList<MacTrack>> MusicLibrary::recordsNamed(const QList<const QList<Track> *> &lists) const
{
    // Each list's records in the order it first names them; a list naming
    // an identity twice holds its record once. Looked up, not searched for:
    // a playlist of thousands in a library of a hundred thousand opens at once.
    const QList<MacTrack> &library = m_source.tracks();
    QList<QList<MacTrack>> records(lists.size());
    for (qsizetype list = 0; list < lists.size(); ++list) {
        QSet<QString> named;
        named.reserve(lists[list]->size());
        for (const Track &track : *lists[list]) {
            if (named.contains(track.stableID))
                continue;
            named.insert(track.stableID);
            // An identity may have several rows, and all of them are added; one the library does
            // not hold adds nothing.
            for (const qsizetype row : m_source.rowsOfTrack(track.stableID))
                records[list].append(library[row]);
        }
    }
    return records;
}

QList<Track> MusicLibrary::currentTracks(const QList<Track> &tracks) const
{
    // Qualified because the plain name would find this member function instead of the free one.
    return velmo::currentTracks(tracks, tracksByID());
}

// Replaces the list in memory and announces it, without writing to the store. An equal list
// changes nothing, so no revision is raised and playlists() keeps its cache.
void MusicLibrary::setUserPlaylists(QList<Playlist> playlists)
{
    if (m_userPlaylists == playlists)
        return;
    m_userPlaylists = std::move(playlists);
    ++m_userPlaylistsRevision;
    Q_EMIT userPlaylistsChanged();
    Q_EMIT playlistsChanged();
}

void MusicLibrary::setDetails(TrackDetailsMap details)
{
    // Equal details send no signal. No playlists revision is raised either, as details are no part
    // of what playlists() is keyed on.
    if (m_details == details)
        return;
    m_details = std::move(details);
    Q_EMIT detailsChanged();
}

void MusicLibrary::setEnrichedAlbumIDs(QSet<QString> albumIDs)
{
    if (m_enrichedAlbumIDs == albumIDs)
        return;
    m_enrichedAlbumIDs = std::move(albumIDs);
    Q_EMIT enrichedAlbumIDsChanged();
}

// The caller names tracks by id, but details are kept by stableID, so the current library is used
// to translate. Ids it does not hold are skipped.
void MusicLibrary::updateDetails(const QHash<QUuid, TrackDetails> &details)
{
    if (m_source.refuseWhileRestoreHeld())
        return;
    QHash<QUuid, QString> stableIDs;
    for (const Track &track : tracks())
        stableIDs.insert(track.id, track.stableID);
    bool stored = false;
    for (auto it = details.cbegin(); it != details.cend(); ++it) {
        const auto stableID = stableIDs.constFind(it.key());
        if (stableID == stableIDs.constEnd())
            continue;
        m_details.insert(*stableID, it.value());
        stored = true;
    }
    if (stored)
        Q_EMIT detailsChanged();
    m_store->saveDetails(m_details);
}

void MusicLibrary::markAlbumEnriched(const Album &album)
{
    if (m_source.refuseWhileRestoreHeld())
        return;
    const bool isNew = !m_enrichedAlbumIDs.contains(album.stableID);
    m_enrichedAlbumIDs.insert(album.stableID);
    // Announced even when it was marked already; written only when new.
    Q_EMIT enrichedAlbumIDsChanged();
    if (isNew)
        m_store->saveEnrichedAlbumIDs(m_enrichedAlbumIDs);
}

// Holds everything the served playlists depend on. The day's start stands in for the time, so
// calls at 09:00 and 17:00 give equal keys and the first call after midnight does not. The time
// zone is the one the clock reports.
MusicLibrary::PlaylistsKey MusicLibrary::playlistsKey(const QDateTime &now) const
{
    const Date dayStart = startOfDay(Date::fromDateTime(now), now.timeZone());
    return {m_source.tracksRevision(), m_source.favoritesRevision(), m_userPlaylistsRevision, dayStart};
}

// Rebuilds only the parts whose key fields changed: a new library or day remakes everything, a
// stored edit remakes the stored playlists, and a favourite remakes Favorites alone, which is made
// afresh on each rebuild.
const QList<Playlist> &MusicLibrary::playlists() const
{
    const QDateTime now = m_clock();
    const PlaylistsKey key = playlistsKey(now);
    const Date dayStart = key.dayStart;
    if (m_playlistsKey == key)
        return m_playlists;

    // A favourite toggled changes the Favorites list alone: the daily mix and
    // the stored playlists served already are kept, not picked and matched
    // again over the whole library. An edit of a stored playlist keeps the
    // daily mix.
    const bool sameLibraryAndDay
        = m_playlistsKey && m_playlistsKey->tracks == key.tracks && m_playlistsKey->dayStart == key.dayStart;
    const bool onlyFavoritesChanged = sameLibraryAndDay && m_playlistsKey->userPlaylists == key.userPlaylists;
    std::optional<Playlist> dailyMix;
    QList<Playlist> stored;
    if (sameLibraryAndDay) {
        // Entries are moved out, so m_playlists is hollow until it is assigned below, and nothing
        // in between may read it. If no daily mix was served for this library and day, none is
        // looked for again.
        for (Playlist &playlist : m_playlists) {
            if (playlist.id == dailyMixPlaylistID)
                dailyMix = std::move(playlist);
            else if (onlyFavoritesChanged && playlist.id != favoritesPlaylistID)
                stored.append(std::move(playlist));
        }
    } else {
        dailyMix = dailyMixPlaylist(now);
    }
    if (!onlyFavoritesChanged) {
        // A large library's whole map is made only where something else needs it.
        const QList<Track> &current = tracks();
        const TrackMap map = m_tracksByID ? *m_tracksByID : trackMap(current, m_userPlaylists);
        stored.reserve(m_userPlaylists.size());
        for (const Playlist &playlist : m_userPlaylists)
            stored.append(refreshedPlaylist(playlist, map));
    }

    QList<Playlist> playlists;
    playlists.reserve(stored.size() + 2);
    if (dailyMix)
        playlists.append(std::move(*dailyMix));
    if (auto favorites = favoritesPlaylist())
        playlists.append(std::move(*favorites));
    playlists.append(std::move(stored));
    m_playlists = std::move(playlists);
    // Set together with the list, and from the key read at the start, so a later call compares
    // against the state this list was begun from.
    m_playlistsKey = key;
    ++m_rebuilds.playlists;
    return m_playlists;
}

// Without favourites there is no entry at all, rather than an empty playlist.
std::optional<Playlist> MusicLibrary::favoritesPlaylist() const
{
    QList<Track> favorites;
    for (const MacTrack &record : m_source.favoriteTracks())
        favorites.append(Track::fromMacTrack(record));
    if (favorites.isEmpty())
        return std::nullopt;
    Playlist playlist;
    playlist.id = favoritesPlaylistID;
    playlist.name = kFavoritesName;
    playlist.subtitle = songCountText(favorites);
    playlist.tracks = std::move(favorites);
    return playlist;
}

// The picks, the cover and the day all come from the one `now` passed in, so a midnight passing
// during the work cannot mix two days. An empty library gives no playlist.
std::optional<Playlist> MusicLibrary::dailyMixPlaylist(const QDateTime &now) const
{
    const QTimeZone calendar = now.timeZone();
    const Date date = Date::fromDateTime(now);
    ++m_rebuilds.dailyMixes;
    QList<Track> picks = madeForYouPicks(tracks(), kDailyMixLimit, date, calendar);
    if (picks.isEmpty())
        return std::nullopt;
    Playlist playlist;
    playlist.id = dailyMixPlaylistID;
    playlist.name = kDailyMixName;
    playlist.subtitle = kDailyMixSubtitle;
    playlist.artworkImageData = dailyMixCover(picks, startOfDay(date, calendar));
    playlist.tracks = std::move(picks);
    return playlist;
}

std::optional<QByteArray> MusicLibrary::dailyMixCover(const QList<Track> &picks, Date dayStart) const
{
    // The first record of each picked identity, for its artwork.
    QHash<QString, const MacTrack *> records;
    // Entering the picked identities with null first lets a single pass over the library fill just
    // those, and the null test below keeps the first record of each. The pointers lead into the
    // source's list and do not outlive this call.
    for (const Track &track : picks)
        records.insert(track.stableID, nullptr);
    for (const MacTrack &record : m_source.tracks()) {
        const auto it = records.find(record.libraryID);
        if (it != records.end() && !*it)
            *it = &record;
    }
    const auto artworkOf = [&](const Track &track) -> const std::optional<ArtworkData> * {
        const MacTrack *record = records.value(track.stableID);
        return record && record->artworkData ? &record->artworkData : nullptr;
    };

    // The cache key is the day followed by each pick and its artwork's hash, in pick order, as in
    // "<day>|a:123|b:0" where b has no artwork. Artwork that arrives or changes later gives
    // another key, so the collage is made again.
    QStringList parts {QString::number(dayStart.sinceReference(), 'f', 1)};
    for (const Track &track : picks) {
        const auto *artwork = artworkOf(track);
        parts.append(track.stableID + QLatin1Char(':') + QString::number(artwork ? qHash(**artwork) : 0));
    }
    const QString key = parts.join(QLatin1Char('|'));
    if (m_dailyMixArtworkCache && m_dailyMixArtworkCache->key == key)
        return m_dailyMixArtworkCache->artwork;

    QList<QByteArray> covers;
    for (const Track &track : picks) {
        if (const auto *artwork = artworkOf(track))
            covers.append((*artwork)->bytes());
    }
    const std::optional<QByteArray> cover = artworkCollageData(covers);
    ++m_rebuilds.dailyMixCovers;
    // The result is kept even when no cover could be made, so that the attempt is not repeated
    // until the key changes.
    m_dailyMixArtworkCache = DailyMixArtwork {key, cover};
    return cover;
}

// The position holds only until m_userPlaylists next changes, so each edit looks it up anew.
std::optional<qsizetype> MusicLibrary::storedIndex(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_userPlaylists.size(); ++i) {
        if (m_userPlaylists[i].id == id)
            return i;
    }
    return std::nullopt;
}

void MusicLibrary::userPlaylistsEdited()
{
    // Raised before the signals go out: a listener that calls playlists() straight away must find
    // the cached key outdated.
    ++m_userPlaylistsRevision;
    announceAndWriteUserPlaylists();
}

void MusicLibrary::announceAndWriteUserPlaylists()
{
    Q_EMIT userPlaylistsChanged();
    Q_EMIT playlistsChanged();
    // A long playlist takes a while to encode: off the main thread.
    m_source.writeInBackground(m_store->directoryPath() + QLatin1Char('/') + MusicLibraryStore::kPlaylistsFileName,
        [store = m_store, playlists = m_userPlaylists] { store->savePlaylists(playlists); });
}

// The shared last step of edits to an existing playlist: stores the new value at index, which must
// be valid, and works out the subtitle again. A refusal leaves everything as it was, as the
// callers change only a copy.
void MusicLibrary::replaceStored(qsizetype index, Playlist playlist, StoredEdit edit)
{
    if (m_source.refuseWhileRestoreHeld())
        return;
    playlist.subtitle = playlistSubtitle(playlist.mixRecipe, playlist.tracks.size());
    // A list served as it is stored holds only current tracks, each once, and
    // a reorder keeps it so: served as stored again without matching it to
    // the whole library.
    std::optional<qsizetype> served;
    // Compared before the revision is raised below, since afterwards the key could not match. A
    // change of library, favourites or day rules the shortcut out.
    if (edit == StoredEdit::reorder && m_playlistsKey == playlistsKey(m_clock())) {
        const Playlist &stored = m_userPlaylists[index];
        for (qsizetype i = 0; i < m_playlists.size() && !served; ++i) {
            const Playlist &entry = std::as_const(m_playlists)[i];
            // Sharing one buffer shows that the served list is the stored one without comparing
            // tracks. The const access matters, because a plain index could detach m_playlists.
            if (entry.id == stored.id && entry.tracks.isSharedWith(stored.tracks))
                served = i;
        }
    }
    m_userPlaylists[index] = std::move(playlist);
    ++m_userPlaylistsRevision;
    if (served) {
        Playlist &entry = m_playlists[*served];
        // Assigning the stored list makes the two share a buffer again, so the next reorder can
        // take this path too.
        entry.tracks = m_userPlaylists[index].tracks;
        entry.subtitle = m_userPlaylists[index].subtitle;
        // Brings the cached key up to the raised revision, so playlists() returns the patched
        // list. Without a served entry the key stays behind and the next call rebuilds.
        m_playlistsKey->userPlaylists = m_userPlaylistsRevision;
    }
    announceAndWriteUserPlaylists();
}

// Gives the playlist a new id, whatever it had, and puts it first. When refused, it comes back
// unstored with its id unchanged, so a returned playlist is no proof that it was saved.
Playlist MusicLibrary::insertNew(Playlist playlist)
{
    if (m_source.refuseWhileRestoreHeld())
        return playlist;
    playlist.id = QUuid::createUuid();
    m_userPlaylists.prepend(playlist);
    userPlaylistsEdited();
    return playlist;
}

Playlist MusicLibrary::createPlaylist(const QString &named)
{
    return createPlaylist(named, {});
}

Playlist MusicLibrary::createPlaylist(const QString &named, const QList<Track> &tracks)
{
    Playlist playlist;
    playlist.name = normalizedPlaylistName(named);
    playlist.tracks = currentTracks(tracks);
    playlist.subtitle = songCountText(playlist.tracks);
    return insertNew(std::move(playlist));
}

// Differs from createPlaylist in keeping the recipe, the cover and the aiMix origin, and in taking
// the subtitle from the recipe.
Playlist MusicLibrary::saveMix(const QString &named, const QList<Track> &tracks, const MixRecipe &recipe,
    const std::optional<QByteArray> &artworkImageData)
{
    Playlist playlist;
    playlist.name = normalizedPlaylistName(named);
    playlist.tracks = currentTracks(tracks);
    playlist.subtitle = playlistSubtitle(recipe, playlist.tracks.size());
    playlist.artworkImageData = artworkImageData;
    playlist.origin = Playlist::Origin::aiMix;
    playlist.mixRecipe = recipe;
    return insertNew(std::move(playlist));
}

// Keeps the given id: a stored playlist with that id is replaced where it stands, and otherwise
// this one goes first. Its tracks are matched to the current library before it is stored.
void MusicLibrary::upsertPlaylist(const Playlist &playlist)
{
    if (m_source.refuseWhileRestoreHeld())
        return;
    Playlist refreshed = refreshedPlaylist(playlist, tracksByID());
    if (const auto index = storedIndex(playlist.id))
        m_userPlaylists[*index] = std::move(refreshed);
    else
        m_userPlaylists.prepend(std::move(refreshed));
    userPlaylistsEdited();
}

void MusicLibrary::deletePlaylist(const QUuid &id)
{
    if (m_source.refuseWhileRestoreHeld())
        return;
    m_userPlaylists.removeIf([&](const Playlist &playlist) { return playlist.id == id; });
    userPlaylistsEdited();
}

void MusicLibrary::addTracks(const Track &track, const QUuid &toPlaylist)
{
    addTracks(QList<Track> {track}, toPlaylist);
}

// Appends the library's own version of each track, not the caller's, and skips those already held
// or unknown to the library. Adding a, b, b, x to a list holding a, with x not in the library,
// appends b once. If nothing is left to add, nothing is announced or written.
void MusicLibrary::addTracks(const QList<Track> &tracks, const QUuid &toPlaylist)
{
    const auto index = storedIndex(toPlaylist);
    if (!index)
        return;
    Playlist playlist = m_userPlaylists[*index];
    QSet<QString> held;
    for (const Track &stored : std::as_const(playlist.tracks))
        held.insert(stored.stableID);
    const TrackMap &current = tracksByID();
    bool added = false;
    for (const Track &track : tracks) {
        const auto found = current.constFind(track.stableID);
        if (found == current.constEnd() || held.contains(track.stableID))
            continue;
        held.insert(track.stableID);
        playlist.tracks.append(*found);
        added = true;
    }
    if (added)
        replaceStored(*index, std::move(playlist));
}

// Moves the tracks at the given offsets, in list order, to stand before toOffset, which counts
// positions in the list as it was before the move.
void MusicLibrary::moveTracks(const QUuid &inPlaylist, const QSet<qsizetype> &fromOffsets, qsizetype toOffset)
{
    const auto index = storedIndex(inPlaylist);
    if (!index)
        return;
    Playlist playlist = m_userPlaylists[*index];
    QList<qsizetype> offsets;
    for (const qsizetype offset : fromOffsets) {
        if (offset >= 0 && offset < playlist.tracks.size())
            offsets.append(offset);
    }
    if (offsets.isEmpty())
        return;
    // A set has no order, while the steps below need the offsets ascending.
    std::sort(offsets.begin(), offsets.end());

    QList<Track> moved;
    for (const qsizetype offset : offsets)
        moved.append(playlist.tracks[offset]);
    // Removed from the highest offset down, so the lower ones still point at the right tracks.
    for (auto it = offsets.crbegin(); it != offsets.crend(); ++it)
        playlist.tracks.removeAt(*it);
    // Each moved track that stood before the target shifts it down by one. Moving offsets 1 and 3
    // of A B C D E to 4 leaves A C E, and 4 - 2 = 2 gives A C B D E. A target outside the list
    // lands at the nearer end.
    const qsizetype before = std::count_if(offsets.cbegin(), offsets.cend(), [&](qsizetype o) { return o < toOffset; });
    const qsizetype insertion = std::clamp<qsizetype>(toOffset - before, 0, playlist.tracks.size());
    for (qsizetype i = 0; i < moved.size(); ++i)
        playlist.tracks.insert(insertion + i, moved[i]);
    replaceStored(*index, std::move(playlist), StoredEdit::reorder);
}

void MusicLibrary::removeTracks(const QSet<qsizetype> &atOffsets, const QUuid &fromPlaylist)
{
    const auto index = storedIndex(fromPlaylist);
    if (!index)
        return;
    Playlist playlist = m_userPlaylists[*index];
    QList<qsizetype> offsets(atOffsets.cbegin(), atOffsets.cend());
    // Highest first, so a removal does not shift the offsets still to come; those outside the list
    // are skipped.
    std::sort(offsets.begin(), offsets.end(), std::greater<>());
    for (const qsizetype offset : offsets) {
        if (offset >= 0 && offset < playlist.tracks.size())
            playlist.tracks.removeAt(offset);
    }
    replaceStored(*index, std::move(playlist));
}

void MusicLibrary::setArtwork(const QByteArray &data, const QUuid &forPlaylist)
{
    const auto index = storedIndex(forPlaylist);
    if (!index)
        return;
    Playlist playlist = m_userPlaylists[*index];
    playlist.artworkImageData = data;
    replaceStored(*index, std::move(playlist));
}

void MusicLibrary::removeArtwork(const QUuid &fromPlaylist)
{
    const auto index = storedIndex(fromPlaylist);
    if (!index)
        return;
    Playlist playlist = m_userPlaylists[*index];
    // Having no image is an empty optional, not an empty byte array.
    playlist.artworkImageData.reset();
    replaceStored(*index, std::move(playlist));
}

} // namespace velmo
