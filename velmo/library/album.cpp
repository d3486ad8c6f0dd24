/*
 * Makes an Album from a library album, converts it to and from JSON and hashes it. Tracks are
 * handed to Track's own conversions, so an album nests complete track records. toJson() and
 * fromJson() share one set of keys and treat the same two fields as optional, so a change to one
 * needs the matching change in the other.
 */
#include "velmo/library/album.h"

#include "platform/json_coding.h"
#include "velmo/library/mac_album.h"

#include <QHashFunctions>

namespace velmo {

namespace {

namespace Key {
const QString id = QStringLiteral("id");
const QString stableID = QStringLiteral("stableID");
const QString title = QStringLiteral("title");
const QString artist = QStringLiteral("artist");
const QString year = QStringLiteral("year");
const QString tracks = QStringLiteral("tracks");
const QString artworkImageData = QStringLiteral("artworkImageData");
const QString dateAdded = QStringLiteral("dateAdded");
} // namespace Key

} // namespace

Album Album::fromMacAlbum(const MacAlbum &macAlbum)
{
    Album album;
    // The id is computed from the key alone, so a rebuilt album keeps its id. Changing the prefix
    // or the key's format would change the album ids.
    album.id = Track::stableUUID(QStringLiteral("album|") + macAlbum.key);
    album.stableID = macAlbum.key;
    album.title = macAlbum.title;
    album.artist = macAlbum.artist;
    album.year = macAlbum.year();
    album.tracks.reserve(macAlbum.tracks.size());
    for (const MacTrack &track : macAlbum.tracks)
        album.tracks.append(Track::fromMacTrack(track));
    album.artworkImageData = macAlbum.artworkData();
    album.dateAdded = macAlbum.dateAdded();
    return album;
}

Result<Album> Album::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    Album album;
    album.id = reader.uuid(Key::id);
    album.stableID = reader.string(Key::stableID);
    album.title = reader.string(Key::title);
    album.artist = reader.string(Key::artist);
    album.year = reader.integer(Key::year);
    for (const QJsonValue &item : reader.array(Key::tracks)) {
        // One unreadable track fails the whole album at once, before the reader's own errors are
        // looked at.
        auto track = Track::fromJson(item);
        if (!track)
            return Error::failure(QStringLiteral("Album: ") + track.error().message);
        album.tracks.append(std::move(track).value());
    }
    album.artworkImageData = reader.optionalData(Key::artworkImageData);
    album.dateAdded = reader.optionalDate(Key::dateAdded);
    // Errors of the reads above are asked for once, here; until then the fields may hold values of
    // a failed read.
    if (!reader.ok())
        return Error::failure(QStringLiteral("Album: ") + reader.error());
    return album;
}

QJsonObject Album::toJson() const
{
    QJsonArray trackObjects;
    for (const Track &track : tracks)
        trackObjects.append(track.toJson());
    QJsonObject object {
        {Key::id, Json::uuidText(id)},
        {Key::stableID, stableID},
        {Key::title, title},
        {Key::artist, artist},
        {Key::year, year},
        {Key::tracks, trackObjects},
    };
    // Without a cover the key is left out, which fromJson() accepts.
    if (artworkImageData)
        object.insert(Key::artworkImageData, Json::fromData(artworkImageData->bytes()));
    Json::insertIfPresent(object, Key::dateAdded, dateAdded);
    return object;
}

size_t qHash(const Album &album, size_t seed)
{
    // Covers the fields that operator== compares, so a field added to Album should be considered
    // here too.
    seed = qHashMulti(seed, album.id, album.stableID, album.title, album.artist, album.year);
    // The presence flag sets an album without a cover apart from one whose cover is present,
    // whatever that cover hashes to.
    seed = qHashMulti(seed, album.tracks.size(), album.tracks, album.artworkImageData.has_value());
    if (album.artworkImageData)
        seed = qHash(*album.artworkImageData, seed);
    seed = qHashMulti(seed, album.dateAdded.has_value());
    return album.dateAdded ? qHashMulti(seed, album.dateAdded->sinceReference()) : seed;
}

} // namespace velmo
