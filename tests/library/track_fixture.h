/*
 * Builds library tracks from a few chosen fields: a test names what matters to it in TrackFields,
 * and makeTrack fills in the rest with fixed values.
 */
#pragma once

#include "velmo/library/mac_track.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo::test {

// The fields of a library track that album and artist derivation read.
struct TrackFields {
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

inline MacTrack makeTrack(const TrackFields &fields)
{
    MacTrack track;
    auto &d = track.descriptor;
    d.title = fields.title;
    d.artist = fields.artist;
    d.album = fields.album;
    d.albumArtist = fields.albumArtist;
    d.discNumber = fields.disc;
    d.trackNumber = fields.number;
    d.year = fields.year;
    d.durationSeconds = fields.duration;
    d.fileName = fields.title + QStringLiteral(".flac");
    // Size and bookmark are made up; no file stands behind the track.
    d.byteCount = 1000;
    // The identifier is computed from the descriptor's other fields, so this comes after they are
    // set.
    d.id = d.computedIdentifier();
    // An empty id stands for none given, and the library ID then equals the descriptor's own.
    track.libraryID = fields.id.isEmpty() ? d.id : fields.id;
    track.bookmark = QByteArrayLiteral("bookmark");
    track.artworkData = fields.artwork;
    track.dateAdded = Date::fromReference(fields.added);
    track.metadataOverride = fields.edit;
    track.automaticAlbumArtist = fields.automatic;
    return track;
}

} // namespace velmo::test
