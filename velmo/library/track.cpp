/*
 * Builds Track values from library records and converts them to and from JSON. fromMacTrack copies
 * a record's fields and derives the UUID from its libraryID; fromJson instead takes the UUID as
 * stored and does not compare it with stableID. Both JSON directions share the key names below, so
 * a renamed key would make tracks already stored fail to read, except for the optional bookmark,
 * which would be lost silently. The hash covers the same fields as the defaulted comparison.
 */
#include "velmo/library/track.h"

#include "platform/json_coding.h"
#include "velmo/library/identity_digest.h"
#include "velmo/library/mac_track.h"

#include <QHashFunctions>

namespace velmo {

namespace {

namespace Key {
const QString id = QStringLiteral("id");
const QString stableID = QStringLiteral("stableID");
const QString title = QStringLiteral("title");
const QString artist = QStringLiteral("artist");
const QString albumTitle = QStringLiteral("albumTitle");
const QString trackNumber = QStringLiteral("trackNumber");
const QString discNumber = QStringLiteral("discNumber");
const QString year = QStringLiteral("year");
const QString durationSeconds = QStringLiteral("durationSeconds");
const QString moods = QStringLiteral("moods");
const QString bookmark = QStringLiteral("bookmark");
} // namespace Key

} // namespace

QUuid Track::stableUUID(const QString &text)
{
    return identityDigest(text);
}

Track Track::fromMacTrack(const MacTrack &macTrack)
{
    const auto &descriptor = macTrack.descriptor;
    const auto &edit = macTrack.metadataOverride;
    Track track;
    // Both identifiers come from libraryID, so they do not depend on the texts a user's edit
    // replaces below.
    track.id = stableUUID(macTrack.libraryID);
    track.stableID = macTrack.libraryID;
    track.title = edit ? edit->title : descriptor.title;
    track.artist = edit ? edit->artist : descriptor.artist;
    track.albumTitle = edit ? edit->album : descriptor.album;
    track.trackNumber = descriptor.trackNumber;
    track.discNumber = descriptor.discNumber;
    track.year = descriptor.year;
    track.durationSeconds = descriptor.durationSeconds;
    track.bookmark = macTrack.bookmark;
    return track;
}

Result<Track> Track::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    Track track;
    track.id = reader.uuid(Key::id);
    track.stableID = reader.string(Key::stableID);
    track.title = reader.string(Key::title);
    track.artist = reader.string(Key::artist);
    track.albumTitle = reader.string(Key::albumTitle);
    track.trackNumber = reader.integer(Key::trackNumber);
    track.discNumber = reader.integer(Key::discNumber);
    track.year = reader.integer(Key::year);
    track.durationSeconds = reader.integer(Key::durationSeconds);
    track.moods = reader.stringList(Key::moods);
    track.bookmark = reader.optionalData(Key::bookmark);
    if (!reader.ok())
        return Error::failure(QStringLiteral("Track: ") + reader.error());
    return track;
}

QJsonObject Track::toJson() const
{
    QJsonObject object {
        {Key::id, Json::uuidText(id)},
        {Key::stableID, stableID},
        {Key::title, title},
        {Key::artist, artist},
        {Key::albumTitle, albumTitle},
        {Key::trackNumber, trackNumber},
        {Key::discNumber, discNumber},
        {Key::year, year},
        {Key::durationSeconds, durationSeconds},
        {Key::moods, QJsonArray::fromStringList(moods)},
    };
    Json::insertIfPresent(object, Key::bookmark, bookmark);
    return object;
}

// Equal tracks must hash alike, so only fields that operator== compares may go in here. The seed
// is carried from step to step, which makes the result depend on all of them.
size_t qHash(const Track &track, size_t seed)
{
    seed = qHashMulti(seed, track.id, track.stableID, track.title, track.artist, track.albumTitle);
    seed = qHashMulti(seed, track.trackNumber, track.discNumber, track.year, track.durationSeconds);
    // Whether there is a bookmark is hashed apart from its bytes, so a missing bookmark and an
    // empty one feed different input.
    seed = qHashMulti(seed, track.moods.size(), track.moods, track.bookmark.has_value());
    return track.bookmark ? qHash(*track.bookmark, seed) : seed;
}

} // namespace velmo
