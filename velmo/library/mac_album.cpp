/*
 * Works out an album's year, date, cover and summary line by walking its tracks anew on each call,
 * so no answer can go stale when the tracks are replaced. The summary and count texts are free
 * functions, which lets an album and a plain list of songs share one wording.
 */
#include "velmo/library/mac_album.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmo {

qint64 MacAlbum::year() const
{
    for (const MacTrack &track : tracks) {
        if (track.descriptor.year > 0)
            return track.descriptor.year;
    }
    return 0;
}

Date MacAlbum::dateAdded() const
{
    // The lowest starting value for the maximum, and the answer for an album without tracks.
    Date latest = Date::distantPast();
    for (const MacTrack &track : tracks)
        latest = std::max(latest, track.dateAdded);
    return latest;
}

std::optional<ArtworkData> MacAlbum::artworkData() const
{
    for (const MacTrack &track : tracks) {
        if (track.artworkData)
            return track.artworkData;
    }
    return std::nullopt;
}

QString MacAlbum::summaryText() const
{
    return songListSummaryText(tracks);
}

QString songListSummaryText(const QList<MacTrack> &tracks)
{
    // Added up in seconds and divided once: two songs of 90 seconds give 180 and so 3 min, where
    // rounding each song down first would give 2.
    qint64 seconds = 0;
    for (const MacTrack &track : tracks)
        seconds += track.descriptor.durationSeconds;
    // Songs shorter than a minute together still last "1 min", not "0 min".
    const qint64 minutes = seconds > 0 ? std::max<qint64>(1, seconds / 60) : 0;
    return songCountText(tracks) + QStringLiteral(" \u00b7 ") + QString::number(minutes) + QStringLiteral(" min");
}

size_t qHash(const MacAlbum &album, size_t seed)
{
    seed = qHashMulti(seed, album.key, album.title, album.artist, album.tracks.size());
    return qHashRange(album.tracks.cbegin(), album.tracks.cend(), seed);
}

QString songCountText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" song") : QStringLiteral(" songs"));
}

std::optional<ArtworkData> albumArtworks(const QList<MacAlbum> &albums)
{
    for (const MacAlbum &album : albums) {
        if (auto artwork = album.artworkData())
            return artwork;
    }
    return std::nullopt;
}

} // namespace velmo
