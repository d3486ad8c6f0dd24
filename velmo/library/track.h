#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace velmo {

struct MacTrack;

// A track as the rest of the application sees it: a small copy of a library
// record, made afresh from the record whenever it is needed. Playlists store
// these, so the JSON form is a file format.
struct Track {
    // stableUUID(stableID) for a value made from a library record.
    QUuid id;
    // The libraryID of the record; per-track data is keyed by it.
    QString stableID;
    QString title;
    // The track artist, never the album artist.
    QString artist;
    QString albumTitle;
    qint64 trackNumber = 0;
    qint64 discNumber = 0;
    qint64 year = 0;
    // Whole seconds.
    qint64 durationSeconds = 0;
    // Empty for values made from library records; decoded values keep theirs.
    QStringList moods;
    std::optional<QByteArray> bookmark;

    friend bool operator==(const Track &, const Track &) = default;

    // The same text gives the same identifier on every machine (see
    // identityDigest); the text is used exactly as stored.
    static QUuid stableUUID(const QString &text);
    // Title, artist and album from the user's edit when there is one (all
    // three, even empty ones), else from the tags; the numbers always from
    // the tags.
    static Track fromMacTrack(const MacTrack &macTrack);

    // Every key but "bookmark" is required.
    static Result<Track> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

size_t qHash(const Track &track, size_t seed = 0);

} // namespace velmo
