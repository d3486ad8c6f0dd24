#pragma once

#include "velmo/library/lenient_json_file.h"
#include "velmo/library/playlist.h"
#include "velmo/library/track_details.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace velmo {

using TrackDetailsMap = QHash<QString, TrackDetails>;

// The shared library model's three small files: the stored playlists, the
// per-track credits and the albums whose credits were looked up. Lenient: a
// missing or damaged file loads as an empty store (all or nothing: one bad
// entry empties it) and a failed write is ignored. A damaged file is renamed
// aside before it is first replaced.
class MusicLibraryStore {
public:
    static inline const QString kPlaylistsFileName = QStringLiteral("mac-ai-playlists.json");
    static inline const QString kDetailsFileName = QStringLiteral("mac-ai-details.json");
    static inline const QString kEnrichedAlbumsFileName = QStringLiteral("mac-ai-enriched-albums.json");

    // The folder is used as given; writes create it when missing.
    explicit MusicLibraryStore(const QString &directoryPath);

    // The library index's own per-user folder, created when missing (a
    // failure is ignored: the first write tries again).
    static QString defaultDirectoryPath();

    const QString &directoryPath() const { return m_directoryPath; }

    // As stored; the caller matches the tracks to the library.
    QList<Playlist> loadPlaylists();
    TrackDetailsMap loadDetails();
    QSet<QString> loadEnrichedAlbumIDs();

    // Each rewrites its whole file, compact and atomic; false when nothing
    // was written.
    bool savePlaylists(const QList<Playlist> &playlists);
    bool saveDetails(const TrackDetailsMap &details);
    bool saveEnrichedAlbumIDs(const QSet<QString> &albumIDs);

private:
    QString m_directoryPath;
    LenientJsonFile m_playlistsFile;
    LenientJsonFile m_detailsFile;
    LenientJsonFile m_enrichedAlbumsFile;
};

} // namespace velmo
