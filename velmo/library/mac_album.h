#pragma once

#include "platform/date.h"
#include "velmo/library/mac_track.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// An album: the tracks that share one album key. Derived from the track list,
// never stored (AlbumDerivation builds them).
struct MacAlbum {
    QString key;
    // The effective album and album artist of the album's first track in
    // library order.
    QString title;
    QString artist;
    // In album track order; never empty.
    QList<MacTrack> tracks;

    const QString &id() const { return key; }

    friend bool operator==(const MacAlbum &, const MacAlbum &) = default;

    // The first positive year in album track order; 0 when there is none.
    // Edits do not touch the year.
    qint64 year() const;
    // The latest date any of its tracks was added.
    Date dateAdded() const;
    // The first track's cover, in album track order, of those that have one.
    std::optional<ArtworkData> artworkData() const;
    // "12 songs · 48 min": the count and the whole minutes of playing time.
    QString summaryText() const;
};

size_t qHash(const MacAlbum &album, size_t seed = 0);

// "1 song", "2 songs": the count line of a list of songs.
QString songCountText(qsizetype count);
template<typename List>
requires requires(const List &list)
{
    list.size();
}
QString songCountText(const List &list)
{
    return songCountText(qsizetype(list.size()));
}

// "12 songs · 48 min" of a list of songs: the count and the whole minutes of
// their playing time (the rest dropped).
QString songListSummaryText(const QList<MacTrack> &tracks);

// The cover that stands for a list of albums: the first album's that has one.
std::optional<ArtworkData> albumArtworks(const QList<MacAlbum> &albums);

} // namespace velmo
