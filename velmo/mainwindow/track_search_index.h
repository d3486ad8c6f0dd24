#pragma once

#include "velmo/library/mac_album.h"
#include "velmo/library/mac_track.h"

#include <QList>
#include <QString>

#include <vector>

namespace velmo {

// The displayed texts of every track and album of one library revision,
// canonically composed and case-folded once, so that each keystroke of a
// search only tests containment. Containment ignores case, not accents.
class TrackSearchIndex {
public:
    TrackSearchIndex() = default;
    // Texts that `previous` folded for the same position are taken over
    // when they did not change, so that an edit costs a comparison per track.
    TrackSearchIndex(
        const QList<MacTrack> &tracks, const QList<MacAlbum> &albums, const TrackSearchIndex *previous = nullptr);

    // The search text as the fields are kept: trimmed, composed, folded.
    static QString needle(const QString &search);

    // Positions of the tracks whose displayed title, artist or album holds
    // `needle`, in library order; every position for an empty needle.
    std::vector<qsizetype> matchingTracks(const QString &needle) const;
    // Positions of the albums whose title or artist holds `needle`.
    std::vector<qsizetype> matchingAlbums(const QString &needle) const;
    // The track's album artist as the Artists page groups it, composed.
    const QString &albumArtist(qsizetype track) const { return m_tracks[size_t(track)].albumArtist; }

    static bool contains(const QString &text, const QString &needle);

private:
    struct TrackFields {
        QString title;
        QString artist;
        QString album;
        QString albumArtist;
    };
    struct AlbumFields {
        QString title;
        QString artist;
    };
    // What the texts were folded from.
    QList<MacTrack> m_sourceTracks;
    QList<MacAlbum> m_sourceAlbums;
    std::vector<TrackFields> m_tracks;
    std::vector<AlbumFields> m_albums;
};

} // namespace velmo
