/*
 * Turns the library model's three stores into JSON files and back. The load methods build a whole
 * value from one parsed document and give it out only when every entry decodes, otherwise they
 * mark the file damaged and return an empty store. The save methods rebuild the entire document
 * from the value passed in, so nothing from an earlier file is merged. Each store has its own file
 * object, which carries the damaged mark from a load to later writes of that same file.
 */
#include "velmo/library/music_library_store.h"

#include "platform/json_coding.h"
#include "velmo/library/mac_library_store.h"

#include <QDir>

#include <algorithm>

namespace velmo {

MusicLibraryStore::MusicLibraryStore(const QString &directoryPath)
    : m_directoryPath(directoryPath),
      m_playlistsFile(QDir(directoryPath).filePath(kPlaylistsFileName)),
      m_detailsFile(QDir(directoryPath).filePath(kDetailsFileName)),
      m_enrichedAlbumsFile(QDir(directoryPath).filePath(kEnrichedAlbumsFileName))
{ }

QString MusicLibraryStore::defaultDirectoryPath()
{
    const QString path = MacLibraryStore::defaultDirectoryPath();
    QDir().mkpath(path);
    return path;
}

QList<Playlist> MusicLibraryStore::loadPlaylists()
{
    const auto document = m_playlistsFile.read();
    if (!document)
        return {};
    QList<Playlist> playlists;
    // For a document that is not an array, array() is empty and the loop does nothing, so this
    // flag alone tells a wrong document from a valid empty list.
    bool decoded = document->isArray();
    for (const QJsonValue &item : document->array()) {
        auto playlist = Playlist::fromJson(item);
        if (!playlist) {
            decoded = false;
            break;
        }
        playlists.append(std::move(playlist).value());
    }
    if (!decoded) {
        // Entries decoded before the bad one are dropped with it: if the third of five playlists
        // fails, the result is empty, not the first two.
        m_playlistsFile.markDamaged();
        return {};
    }
    return playlists;
}

TrackDetailsMap MusicLibraryStore::loadDetails()
{
    const auto document = m_detailsFile.read();
    if (!document)
        return {};
    TrackDetailsMap details;
    bool decoded = document->isObject();
    const QJsonObject object = document->object();
    // The flag is part of the loop condition, so a document of the wrong kind is not walked and
    // the first bad entry ends the walk.
    for (auto it = object.begin(); decoded && it != object.end(); ++it) {
        auto entry = TrackDetails::fromJson(it.value());
        if (entry)
            details.insert(it.key(), std::move(entry).value());
        else
            decoded = false;
    }
    if (!decoded) {
        m_detailsFile.markDamaged();
        return {};
    }
    return details;
}

QSet<QString> MusicLibraryStore::loadEnrichedAlbumIDs()
{
    const auto document = m_enrichedAlbumsFile.read();
    if (!document)
        return {};
    QSet<QString> albumIDs;
    bool decoded = document->isArray();
    for (const QJsonValue &item : document->array()) {
        if (!item.isString()) {
            decoded = false;
            break;
        }
        albumIDs.insert(item.toString());
    }
    if (!decoded) {
        m_enrichedAlbumsFile.markDamaged();
        return {};
    }
    return albumIDs;
}

bool MusicLibraryStore::savePlaylists(const QList<Playlist> &playlists)
{
    QJsonArray array;
    for (const Playlist &playlist : playlists)
        array.append(playlist.toJson());
    return m_playlistsFile.write(Json::compact(array));
}

bool MusicLibraryStore::saveDetails(const TrackDetailsMap &details)
{
    QJsonObject object;
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    return m_detailsFile.write(Json::compact(object));
}

bool MusicLibraryStore::saveEnrichedAlbumIDs(const QSet<QString> &albumIDs)
{
    // Sorted, so that one set always makes the same file.
    QStringList sorted(albumIDs.begin(), albumIDs.end());
    // QString's own order compares code units and not by locale, so the order does not change with
    // the user's language.
    std::sort(sorted.begin(), sorted.end());
    return m_enrichedAlbumsFile.write(Json::compact(QJsonArray::fromStringList(sorted)));
}

} // namespace velmo
