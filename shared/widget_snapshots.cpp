/*
 * Converts the widgets' snapshots to and from JSON and finds the folder they are shared through.
 * Writing and reading use the same key constants, and reading is all or nothing: a record that
 * fails gives no snapshot rather than a half-filled one. The folder's path comes from one helper,
 * so the reader's and the creating form agree on the place. Reading and writing the files
 * themselves is left to the callers.
 */
#include "shared/widget_snapshots.h"

#include "platform/app_paths.h"
#include "platform/json_coding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace velmo {

namespace {

// Part of the stored format: renaming a required key makes files already written unreadable.
const QString kTitle = QStringLiteral("title");
const QString kArtist = QStringLiteral("artist");
const QString kIsPlaying = QStringLiteral("isPlaying");
const QString kArtworkFile = QStringLiteral("artworkFile");
const QString kUpdated = QStringLiteral("updated");
const QString kID = QStringLiteral("id");

QJsonObject toObject(const RecentAlbumSnapshot &album)
{
    QJsonObject object {{kID, album.id}, {kTitle, album.title}, {kArtist, album.artist}};
    Json::insertIfPresent(object, kArtworkFile, album.artworkFile);
    return object;
}

std::optional<RecentAlbumSnapshot> recentAlbum(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    // The values follow the order in which the struct declares its fields. The id, title and
    // artist are all strings, so swapping two would still compile. ok() is asked once, after all
    // the reads.
    RecentAlbumSnapshot album {
        reader.string(kID), reader.string(kTitle), reader.string(kArtist), reader.optionalString(kArtworkFile)};
    if (!reader.ok())
        return std::nullopt;
    return album;
}

// The configured folder, whether or not it exists.
std::optional<QString> configuredContainer()
{
    // Asked separately because qEnvironmentVariable() returns an empty string for an unset
    // variable too, and the two differ here: empty means no container, unset falls back to the
    // application's own.
    if (qEnvironmentVariableIsSet("VELMO_APP_GROUP_DIR")) {
        const QString path = qEnvironmentVariable("VELMO_APP_GROUP_DIR");
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
    return AppPaths::appGroupContainer();
}

} // namespace

NowPlayingSnapshot NowPlayingSnapshot::empty()
{
    return {QString(), QString(), false, std::nullopt, Date::distantPast()};
}

QByteArray NowPlayingSnapshot::toJson() const
{
    QJsonObject object {{kTitle, title}, {kArtist, artist}, {kIsPlaying, isPlaying}};
    Json::insertIfPresent(object, kArtworkFile, artworkFile);
    object.insert(kUpdated, Json::fromDate(updated));
    return Json::compact(object);
}

std::optional<NowPlayingSnapshot> NowPlayingSnapshot::fromJson(const QByteArray &json)
{
    const std::optional<QJsonDocument> document = Json::parse(json);
    if (!document || !document->isObject())
        return std::nullopt;
    Json::ObjectReader reader(document->object());
    NowPlayingSnapshot snapshot {reader.string(kTitle), reader.string(kArtist), reader.boolean(kIsPlaying),
        reader.optionalString(kArtworkFile), reader.date(kUpdated)};
    if (!reader.ok())
        return std::nullopt;
    return snapshot;
}

QByteArray RecentAlbumSnapshot::listToJson(const QList<RecentAlbumSnapshot> &albums)
{
    QJsonArray array;
    for (const RecentAlbumSnapshot &album : albums)
        array.append(toObject(album));
    return Json::compact(array);
}

std::optional<QList<RecentAlbumSnapshot>> RecentAlbumSnapshot::listFromJson(const QByteArray &json)
{
    const std::optional<QJsonDocument> document = Json::parse(json);
    if (!document || !document->isArray())
        return std::nullopt;
    QList<RecentAlbumSnapshot> albums;
    // One bad record discards the list: of three albums with the second lacking its title, none is
    // returned. An empty array is valid and gives an empty list, which is not the same as nothing.
    for (const QJsonValue &value : document->array()) {
        std::optional<RecentAlbumSnapshot> album = recentAlbum(value);
        if (!album)
            return std::nullopt;
        albums.append(std::move(*album));
    }
    return albums;
}

std::optional<QString> appGroupContainerPath()
{
    const std::optional<QString> path = configuredContainer();
    if (!path)
        return std::nullopt;
    const QFileInfo info(*path);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    // Makes a relative path from the environment absolute, against the current folder.
    return info.absoluteFilePath();
}

std::optional<QString> makeAppGroupContainer()
{
    // The results of both creating calls are ignored: the check in appGroupContainerPath()
    // decides, and it also accepts a folder another process made in the meantime. A folder that
    // exists keeps its mode.
    if (const std::optional<QString> path = configuredContainer(); path && !QFileInfo::exists(*path)) {
        // The parents as the user's own folders are; the container private.
        QDir().mkpath(QFileInfo(*path).absolutePath());
        ::mkdir(QFile::encodeName(*path).constData(), 0700);
    }
    return appGroupContainerPath();
}

} // namespace velmo
