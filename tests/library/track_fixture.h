#pragma once

#include "velmo_mac_direct/library/mac_track.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo::test {

// The fields of a library track that album and artist derivation read.
struct TrackSpec {
    QString id {};
    QString title = QStringLiteral("Song");
    QString artist = QStringLiteral("Artist");
    QString album = QStringLiteral("Album");
    QString albumArtist = QStringLiteral("Artist");
    qint64 disc = 1;
    qint64 number = 1;
    qint64 year = 0;
    qint64 duration = 200;
    std::optional<QByteArray> artwork {};
    double added = 0;
    std::optional<MacTrack::MetadataOverride> edit {};
    std::optional<QString> automatic {};
};

inline MacTrack makeTrack(const TrackSpec &spec)
{
    MacTrack track;
    auto &d = track.descriptor;
    d.title = spec.title;
    d.artist = spec.artist;
    d.album = spec.album;
    d.albumArtist = spec.albumArtist;
    d.discNumber = spec.disc;
    d.trackNumber = spec.number;
    d.year = spec.year;
    d.durationSeconds = spec.duration;
    d.fileName = spec.title + QStringLiteral(".flac");
    d.byteCount = 1000;
    d.id = d.computedIdentifier();
    track.libraryID = spec.id.isEmpty() ? d.id : spec.id;
    track.bookmark = QByteArrayLiteral("bookmark");
    track.artworkData = spec.artwork;
    track.dateAdded = Date::fromReference(spec.added);
    track.metadataOverride = spec.edit;
    track.automaticAlbumArtist = spec.automatic;
    return track;
}

} // namespace velmo::test
