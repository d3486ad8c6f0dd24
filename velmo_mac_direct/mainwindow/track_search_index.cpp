/*
 * Builds a folded copy of track and album texts once, then answers substring searches by scanning
 * it. Searches return positions in the lists given to the constructor, in ascending order, so
 * results hold only while those lists keep their order. Callers pass raw input through needle()
 * first, then hand the result to the matching methods.
 */
#include "velmo_mac_direct/mainwindow/track_search_index.h"

#include "platform/text_folding.h"
#include "velmo_mac_direct/library/album_derivation.h"

#include <numeric>

namespace velmo {

namespace {

QString folded(const QString &text)
{
    return Text::nfc(text).toCaseFolded();
}

} // namespace

TrackSearchIndex::TrackSearchIndex(const QList<MacTrack> &tracks, const QList<MacAlbum> &albums)
{
    m_tracks.reserve(size_t(tracks.size()));
    for (const MacTrack &track : tracks) {
        // An override replaces all three texts together: an empty title in it stays empty and does
        // not fall back to the descriptor.
        const auto &texts = track.metadataOverride;
        const QString &title = texts ? texts->title : track.descriptor.title;
        const QString &artist = texts ? texts->artist : track.descriptor.artist;
        const QString &album = texts ? texts->album : track.descriptor.album;
        QString trimmed;
        // The fourth value is normalised but keeps its case, so a folded needle cannot be compared
        // with it directly.
        m_tracks.push_back({folded(title), folded(artist), folded(album),
            Text::nfc(AlbumDerivation::effectiveAlbumArtist(track, trimmed))});
    }
    m_albums.reserve(size_t(albums.size()));
    for (const MacAlbum &album : albums)
        m_albums.push_back({folded(album.title), folded(album.artist)});
}

QString TrackSearchIndex::needle(const QString &search)
{
    return folded(Text::trimmedWhitespace(search));
}

bool TrackSearchIndex::contains(const QString &text, const QString &needle)
{
    // Case-sensitive comparison suffices because both sides are already folded: " ABBA " becomes
    // "abba" and matches a stored "abba gold".
    return text.contains(needle, Qt::CaseSensitive);
}

std::vector<qsizetype> TrackSearchIndex::matchingTracks(const QString &needle) const
{
    std::vector<qsizetype> rows;
    // An empty needle selects every row: three tracks give 0, 1, 2.
    if (needle.isEmpty()) {
        rows.resize(m_tracks.size());
        std::iota(rows.begin(), rows.end(), qsizetype(0));
        return rows;
    }
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        const TrackFields &fields = m_tracks[i];
        if (contains(fields.title, needle) || contains(fields.artist, needle) || contains(fields.album, needle))
            rows.push_back(qsizetype(i));
    }
    return rows;
}

std::vector<qsizetype> TrackSearchIndex::matchingAlbums(const QString &needle) const
{
    std::vector<qsizetype> rows;
    for (size_t i = 0; i < m_albums.size(); ++i) {
        if (needle.isEmpty() || contains(m_albums[i].title, needle) || contains(m_albums[i].artist, needle))
            rows.push_back(qsizetype(i));
    }
    return rows;
}

} // namespace velmo
