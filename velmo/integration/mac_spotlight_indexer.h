#pragma once

#include "velmo/library/mac_album.h"
#include "velmo/library/mac_artist_summary.h"
#include "velmo/library/playlist.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace velmo {

// Makes the library's albums, artists and playlists findable by the desktop's
// search. Until that index exists nothing is written.
class MacSpotlightIndexer {
public:
    virtual ~MacSpotlightIndexer() = default;

    // Whether there is an index to keep: gathering what `schedule` takes
    // walks the whole library, wasted on an index that does not exist.
    virtual bool keepsIndex() const { return false; }

    virtual void schedule(const QList<MacAlbum> &albums, const QList<MacArtistSummary> &artists,
        const QList<Playlist> &playlists, const QHash<QUuid, QList<MacTrack>> &playlistTracks)
    {
        Q_UNUSED(albums);
        Q_UNUSED(artists);
        Q_UNUSED(playlists);
        Q_UNUSED(playlistTracks);
    }
};

} // namespace velmo
