/*
 * Converts track records and the user's edits to and from JSON, and derives from a record the
 * descriptor to show, its set of content hashes, merged copies and hash values. Reading and
 * writing share one set of key names, and decoding yields either a whole record or an error. The
 * derived records are new values, made by const methods that leave the original as it was. Alias
 * lists that are rebuilt go through one helper, so they come out filtered and sorted alike.
 */
#include "velmo/library/mac_track.h"

#include "platform/json_coding.h"
#include "platform/text_folding.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/name_keys.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmo {

namespace {

namespace Key {
// These names are the stored format, used for both reading and writing. Renaming one makes
// existing records fail on a required key or lose an optional value.
const QString libraryID = QStringLiteral("libraryID");
const QString descriptor = QStringLiteral("descriptor");
const QString bookmark = QStringLiteral("bookmark");
const QString artworkData = QStringLiteral("artworkData");
const QString dateAdded = QStringLiteral("dateAdded");
const QString contentSHA256Aliases = QStringLiteral("contentSHA256Aliases");
const QString metadataOverride = QStringLiteral("metadataOverride");
const QString automaticAlbumArtist = QStringLiteral("automaticAlbumArtist");
const QString title = QStringLiteral("title");
const QString artist = QStringLiteral("artist");
const QString album = QStringLiteral("album");
const QString albumArtist = QStringLiteral("albumArtist");
const QString recordingID = QStringLiteral("recordingID");
} // namespace Key

template<typename T> size_t hashOptional(size_t seed, const std::optional<T> &value)
{
    // Mixing in the presence keeps neighbouring optionals apart: an absent album artist followed
    // by recording "x" feeds in false, true, "x", while album artist "x" without a recording feeds
    // in true, "x", false.
    seed = qHashMulti(seed, value.has_value());
    return value ? qHash(*value, seed) : seed;
}

// Valid hashes other than `own`, in ascending order.
QStringList aliasList(const QSet<QString> &identities, const std::optional<QString> &own)
{
    QStringList aliases;
    for (const QString &identity : identities) {
        // When there is no own hash, the comparison is unequal for every identity, so no valid one
        // is held back.
        if (isValidContentHash(identity) && identity != own)
            aliases.append(identity);
    }
    // A QSet iterates in no fixed order, while alias lists are compared and stored in order. Left
    // unsorted, the same set could make two records look different.
    std::sort(aliases.begin(), aliases.end());
    return aliases;
}

} // namespace

Result<MacTrack::MetadataOverride> MacTrack::MetadataOverride::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MetadataOverride edit;
    edit.title = reader.string(Key::title);
    edit.artist = reader.string(Key::artist);
    edit.album = reader.string(Key::album);
    edit.albumArtist = reader.optionalString(Key::albumArtist);
    edit.recordingID = reader.optionalString(Key::recordingID);
    if (!reader.ok())
        return Error::failure(QStringLiteral("Metadata override: ") + reader.error());
    return edit;
}

QJsonObject MacTrack::MetadataOverride::toJson() const
{
    QJsonObject object {{Key::title, title}, {Key::artist, artist}, {Key::album, album}};
    Json::insertIfPresent(object, Key::albumArtist, albumArtist);
    Json::insertIfPresent(object, Key::recordingID, recordingID);
    return object;
}

Result<MacTrack> MacTrack::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    if (!reader.ok())
        return Error::failure(QStringLiteral("Track: ") + reader.error());
    if (!reader.has(Key::descriptor))
        return Error::failure(QStringLiteral("Track: missing key \"descriptor\""));
    auto descriptor = VelmoTransferContract::TrackDescriptor::fromJson(reader.object().value(Key::descriptor));
    if (!descriptor)
        return descriptor.error();

    MacTrack track;
    track.descriptor = std::move(descriptor).value();
    // The descriptor has to be decoded before this, as its id stands in when the record has no
    // libraryID.
    track.libraryID = reader.optionalString(Key::libraryID).value_or(track.descriptor.id);
    track.bookmark = reader.data(Key::bookmark);
    track.artworkData = reader.optionalData(Key::artworkData);
    track.dateAdded = reader.date(Key::dateAdded);
    // Taken as stored, valid or not; contentIdentities() drops the invalid ones when the hashes
    // are used.
    track.contentSHA256Aliases = reader.optionalStringList(Key::contentSHA256Aliases).value_or(QStringList());
    if (const auto edit = reader.optionalObject(Key::metadataOverride)) {
        auto decoded = MetadataOverride::fromJson(*edit);
        if (!decoded)
            return decoded.error();
        track.metadataOverride = std::move(decoded).value();
    }
    track.automaticAlbumArtist = reader.optionalString(Key::automaticAlbumArtist);
    // One check after the last read covers the fields above, so a half-filled track is not
    // returned.
    if (!reader.ok())
        return Error::failure(QStringLiteral("Track: ") + reader.error());
    return track;
}

QJsonObject MacTrack::toJson() const
{
    QJsonArray aliases;
    for (const QString &alias : contentSHA256Aliases)
        aliases.append(alias);
    QJsonObject object {
        {Key::libraryID, libraryID},
        {Key::descriptor, descriptor.toJson()},
        {Key::bookmark, Json::fromData(bookmark)},
        {Key::dateAdded, Json::fromDate(dateAdded)},
        {Key::contentSHA256Aliases, aliases},
    };
    if (artworkData)
        object.insert(Key::artworkData, Json::fromData(artworkData->bytes()));
    if (metadataOverride)
        object.insert(Key::metadataOverride, metadataOverride->toJson());
    Json::insertIfPresent(object, Key::automaticAlbumArtist, automaticAlbumArtist);
    return object;
}

QString MacTrack::artworkSeed() const
{
    using VelmoTransferContract::identityComponent;
    return identityComponent(descriptor.albumArtist) + QLatin1Char('|') + identityComponent(descriptor.album);
}

VelmoTransferContract::TrackDescriptor MacTrack::effectiveDescriptor() const
{
    VelmoTransferContract::TrackDescriptor effective = descriptor;
    if (metadataOverride) {
        // These three replace the tag's values outright, even when the edit is blank; only the
        // album artist has a fallback.
        effective.title = metadataOverride->title;
        effective.artist = metadataOverride->artist;
        effective.album = metadataOverride->album;
        // A blank edited album artist falls back to the tag's, never to the inferred one.
        const QString edited = metadataOverride->albumArtist.value_or(QString());
        effective.albumArtist = trimmedNonEmpty(edited).value_or(descriptor.albumArtist);
    } else if (automaticAlbumArtist) {
        // Reached only without an override, so an edit of just the title also switches the
        // inferred album artist off.
        effective.albumArtist = *automaticAlbumArtist;
    }
    return effective;
}

QSet<QString> MacTrack::contentIdentities() const
{
    QSet<QString> identities;
    for (const QString &alias : contentSHA256Aliases) {
        if (isValidContentHash(alias))
            identities.insert(alias);
    }
    // The set absorbs a descriptor hash that is also listed as an alias. A record without a valid
    // hash gives an empty set.
    if (descriptor.contentSHA256 && isValidContentHash(*descriptor.contentSHA256))
        identities.insert(*descriptor.contentSHA256);
    return identities;
}

MacTrack MacTrack::withContentAliases(const QSet<QString> &identities) const
{
    MacTrack copy = *this;
    // Replaces the old aliases instead of adding to them, so a caller that wants to keep them must
    // include them in `identities`. With own hash B, the valid identities {C, A, B} become the
    // list A, C.
    copy.contentSHA256Aliases = aliasList(identities, descriptor.contentSHA256);
    return copy;
}

MacTrack MacTrack::upgraded(const MacTrack &newer, const QSet<QString> &identities) const
{
    MacTrack result = *this;
    result.descriptor = newer.descriptor;
    result.bookmark = newer.bookmark;
    // A newer copy without a cover must not wipe the one already held.
    if (newer.artworkData)
        result.artworkData = newer.artworkData;
    // The own hash left out here is the newer one, matching the descriptor just taken over. The
    // replaced file's hash survives as an alias only when `identities` contains it.
    result.contentSHA256Aliases = aliasList(identities, newer.descriptor.contentSHA256);
    return result;
}

size_t qHash(const MacTrack::MetadataOverride &edit, size_t seed)
{
    seed = qHashMulti(seed, edit.title, edit.artist, edit.album);
    seed = hashOptional(seed, edit.albumArtist);
    return hashOptional(seed, edit.recordingID);
}

size_t qHash(const MacTrack &track, size_t seed)
{
    // Equal records must hash equally, so only fields that operator== compares may be mixed in.
    // The aliases are hashed in list order, as their comparison depends on order too.
    seed = qHashMulti(seed, track.libraryID, track.descriptor, track.bookmark);
    seed = hashOptional(seed, track.artworkData);
    seed = qHashMulti(seed, track.dateAdded.sinceReference(), track.contentSHA256Aliases.size());
    seed = qHashRange(track.contentSHA256Aliases.cbegin(), track.contentSHA256Aliases.cend(), seed);
    seed = hashOptional(seed, track.metadataOverride);
    return hashOptional(seed, track.automaticAlbumArtist);
}

} // namespace velmo
