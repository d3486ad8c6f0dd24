/*
 * Folds the texts of tracks and albums once, then answers a search by testing which of them
 * contain the folded search text. The constructor adds one entry per track and album in source
 * order, so a result row is also a position in the source lists. Search text has to go through
 * needle() first, since the matching calls compare exactly and fold nothing themselves.
 */
#include "velmo/mainwindow/track_search_index.h"

#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"

#include <numeric>

namespace velmo {

namespace {

// Composing lets a letter written as base plus combining accent match its single-character form;
// case folding alone would leave the two different.
QString folded(const QString &text)
{
    return Text::nfc(text).toCaseFolded();
}

// The texts the index keeps of a track are the same.
bool sameTexts(const MacTrack &a, const MacTrack &b)
{
    // A field that the constructor reads must be compared here too, or a changed text would keep
    // its old folded copy.
    return a.descriptor.title == b.descriptor.title && a.descriptor.artist == b.descriptor.artist
        && a.descriptor.album == b.descriptor.album && a.descriptor.albumArtist == b.descriptor.albumArtist
        && a.metadataOverride == b.metadataOverride && a.automaticAlbumArtist == b.automaticAlbumArtist;
}

} // namespace

TrackSearchIndex::TrackSearchIndex(
    const QList<MacTrack> &tracks, const QList<MacAlbum> &albums, const TrackSearchIndex *previous)
    : m_sourceTracks(tracks), m_sourceAlbums(albums)
{
    m_tracks.reserve(size_t(tracks.size()));
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const MacTrack &track = tracks[i];
        // Reuse goes by position: a track inserted at the front shifts the rest, which are then
        // folded again unless the texts at that position agree. The index comes out the same, only
        // slower to build.
        if (previous && i < previous->m_sourceTracks.size() && sameTexts(previous->m_sourceTracks[i], track)) {
            m_tracks.push_back(previous->m_tracks[size_t(i)]);
            continue;
        }
        const auto &texts = track.metadataOverride;
        // An override replaces all three texts together, even where one of its own is empty.
        const QString &title = texts ? texts->title : track.descriptor.title;
        const QString &artist = texts ? texts->artist : track.descriptor.artist;
        const QString &album = texts ? texts->album : track.descriptor.album;
        QString trimmed;
        m_tracks.push_back({folded(title), folded(artist), folded(album),
            Text::nfc(AlbumDerivation::effectiveAlbumArtist(track, trimmed))});
    }
    m_albums.reserve(size_t(albums.size()));
    for (qsizetype i = 0; i < albums.size(); ++i) {
        const MacAlbum &album = albums[i];
        if (previous && i < previous->m_sourceAlbums.size() && previous->m_sourceAlbums[i].title == album.title
            && previous->m_sourceAlbums[i].artist == album.artist) {
            m_albums.push_back(previous->m_albums[size_t(i)]);
            continue;
        }
        m_albums.push_back({folded(album.title), folded(album.artist)});
    }
}

QString TrackSearchIndex::needle(const QString &search)
{
    return folded(Text::trimmedWhitespace(search));
}

bool TrackSearchIndex::contains(const QString &text, const QString &needle)
{
    return text.contains(needle, Qt::CaseSensitive);
}

std::vector<qsizetype> TrackSearchIndex::matchingTracks(const QString &needle) const
{
    std::vector<qsizetype> rows;
    // A search of nothing but whitespace arrives here empty and yields every row: 0, 1, 2 for
    // three tracks.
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
