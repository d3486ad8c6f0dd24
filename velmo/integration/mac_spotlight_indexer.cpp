/*
 * Turns the library into search records and swaps them into the index as one domain. schedule
 * builds the records at once, then leaves them with a timer that a newer call replaces. When it
 * fires, replace deletes the domain and adds the new items from the deletion's completion.
 * m_replacing and m_waiting keep two replacements from overlapping; they have no lock, so
 * completions must arrive on the thread that calls schedule.
 */
#include "velmo/integration/mac_spotlight_indexer.h"

#include "platform/json_coding.h"
#include "platform/player_clock.h"
#include "shared/mac_deep_link.h"
#include "velmo/integration/searchable_index.h"

namespace velmo {

namespace {

const QString kSeparator = QStringLiteral(" \u00b7 ");

// A count of 1 gives "1 song", while 0 and 2 give "0 songs" and "2 songs".
QString counted(qsizetype count, const char *noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}

std::optional<ArtworkData> firstArtwork(const QList<MacTrack> &tracks)
{
    for (const MacTrack &track : tracks) {
        if (track.artworkData)
            return track.artworkData;
    }
    return std::nullopt;
}

} // namespace

MacSpotlightIndexer::MacSpotlightIndexer() = default;

MacSpotlightIndexer::MacSpotlightIndexer(SearchableIndex &index, PlayerClock &clock) : m_index(&index), m_clock(&clock)
{ }

MacSpotlightIndexer::~MacSpotlightIndexer() = default;

QList<MacSpotlightIndexer::Record> MacSpotlightIndexer::records(const QList<MacAlbum> &albums,
    const QList<MacArtistSummary> &artists, const QList<Playlist> &playlists,
    const QHash<QUuid, QList<MacTrack>> &playlistTracks)
{
    QList<Record> records;
    records.reserve(albums.size() + artists.size() + playlists.size());
    for (const MacAlbum &album : albums) {
        // The prefix keeps an album, an artist and a playlist apart even when their key and name
        // are the same text; DesktopSearchIndex replaces items of equal domain and identifier.
        records.append({QStringLiteral("album:") + album.key, album.title,
            album.artist + kSeparator + album.summaryText(), {QStringLiteral("album"), album.artist, album.title},
            albumDeepLinkURL(album.key), album.artworkData()});
    }
    for (const MacArtistSummary &artist : artists) {
        records.append({QStringLiteral("artist:") + artist.name, artist.name,
            counted(artist.albums.size(), "album") + kSeparator + counted(artist.tracks.size(), "song"),
            {QStringLiteral("artist"), artist.name}, deepLinkURL(QStringLiteral("artist"), artist.name),
            albumArtworks(artist.albums)});
    }
    for (const Playlist &playlist : playlists) {
        const QString id = Json::uuidText(playlist.id);
        // A playlist absent from the hash gets an empty list, so without a subtitle it reads "0
        // songs".
        const QList<MacTrack> tracks = playlistTracks.value(playlist.id);
        std::optional<ArtworkData> artwork
            = playlist.artworkImageData ? std::optional<ArtworkData>(*playlist.artworkImageData) : firstArtwork(tracks);
        records.append({QStringLiteral("playlist:") + id, playlist.name,
            playlist.subtitle.isEmpty() ? counted(tracks.size(), "song") : playlist.subtitle,
            {QStringLiteral("playlist"), playlist.name}, deepLinkURL(QStringLiteral("playlist"), id),
            std::move(artwork)});
    }
    return records;
}

void MacSpotlightIndexer::schedule(const QList<MacAlbum> &albums, const QList<MacArtistSummary> &artists,
    const QList<Playlist> &playlists, const QHash<QUuid, QList<MacTrack>> &playlistTracks)
{
    if (!m_index)
        return;
    // A call still waiting is cancelled: it never touches the index.
    m_pendingTask.reset();
    // Built now, so the timer's callback owns its records and needs none of the caller's lists
    // later.
    QList<Record> built = records(albums, artists, playlists, playlistTracks);
    m_pendingTask = m_clock->schedule(kQuietSeconds, [this, built = std::move(built)] { replace(built); });
}

void MacSpotlightIndexer::replace(QList<Record> records)
{
    // If B and C come while A is running, C overwrites B, and B never reaches the index.
    if (m_replacing) {
        m_waiting = std::move(records);
        return;
    }
    m_replacing = true;
    QList<SearchableItem> items;
    items.reserve(records.size());
    for (Record &record : records) {
        items.append({std::move(record.identifier), kDomain, std::move(record.title), std::move(record.subtitle),
            std::move(record.keywords), std::move(record.destination), std::move(record.artworkData)});
    }
    // Errors of the deletion are not told: the new items go in anyway.
    m_index->deleteItems(kDomain, [this, alive = std::weak_ptr<bool>(m_alive), items = std::move(items)] {
        // The index may call back after the indexer is gone; m_alive dies with it, so the lock
        // fails before any member is touched.
        if (!alive.lock())
            return;
        m_index->indexItems(items);
        // Cleared before the next replace, which would otherwise put its records back into
        // m_waiting with nothing left to start them.
        m_replacing = false;
        if (std::optional<QList<Record>> next = std::exchange(m_waiting, std::nullopt))
            replace(std::move(*next));
    });
}

} // namespace velmo
