/*
 * Maps FFmpeg's metadata keys and picture roles to the bridge's own fields, either from a path or
 * from metadata already read. Both ways end in the same mapping, so they give the same tags.
 */
#include "tagbridge/media_fallback.h"

#include "platform/media/media_metadata.h"

#include <QFile>
#include <QStringList>

namespace velmo {

namespace {

std::optional<std::string> firstTag(const MediaMetadata &metadata, const QStringList &keys)
{
    // The order of the keys is their preference; an empty value counts as absent and the next key
    // is tried.
    for (const QString &key : keys) {
        if (const auto value = metadata.tag(key); value && !value->isEmpty())
            return value->toStdString();
    }
    return std::nullopt;
}

// FFmpeg names picture roles as ID3v2 describes them.
std::optional<std::string> pictureType(const QString &kind)
{
    if (kind.isEmpty())
        return std::nullopt;
    // Renamed to the spelling bestPicture() scores; otherwise a front cover would score 0. Other
    // roles pass unchanged, so "Other" still scores 10.
    if (kind == QLatin1String("Cover (front)"))
        return std::string("Front Cover");
    if (kind == QLatin1String("Cover (back)"))
        return std::string("Back Cover");
    return kind.toStdString();
}

} // namespace

std::optional<MediaFallbackTags> readMediaFallbackTags(const char *path)
{
    const auto metadata = MediaMetadata::read(QFile::decodeName(path));
    if (!metadata)
        return std::nullopt;
    return mediaFallbackTags(*metadata);
}

MediaFallbackTags mediaFallbackTags(const MediaMetadata &metadata)
{
    MediaFallbackTags tags;
    tags.title = firstTag(metadata, {QStringLiteral("title")});
    tags.artist = firstTag(metadata, {QStringLiteral("artist")});
    tags.album = firstTag(metadata, {QStringLiteral("album")});
    tags.albumArtist = firstTag(metadata, {QStringLiteral("album_artist"), QStringLiteral("album artist")});
    // CAF's information chunk names its keys in words.
    tags.track = firstTag(metadata, {QStringLiteral("track"), QStringLiteral("track number")});
    tags.disc = firstTag(metadata, {QStringLiteral("disc")});
    // May hold a full date: the bridge takes the leading integer, so "2004-05-01" becomes 2004.
    tags.year = firstTag(metadata, {QStringLiteral("date"), QStringLiteral("year")});
    tags.compilation = firstTag(metadata, {QStringLiteral("compilation")});
    tags.lyrics = firstTag(metadata, {QStringLiteral("lyrics"), QStringLiteral("unsyncedlyrics")});
    // The bytes are copied, so the tags may outlive `metadata`.
    for (const AttachedPicture &picture : metadata.pictures) {
        tags.pictures.push_back(
            {TagLib::ByteVector(picture.data.constData(), unsigned(picture.data.size())), pictureType(picture.kind)});
    }
    return tags;
}

} // namespace velmo
