#pragma once

#include "velmo/artists/mac_artist_video.h"

#include <QString>

namespace velmo {

// The folder of the artist video cache: the thumbnail files and videos.json.
class MacArtistVideoImageStore {
public:
    // Makes the folder and its parents; a failure is ignored.
    explicit MacArtistVideoImageStore(QString directory);

    const QString &directory() const { return m_directory; }
    // The path of a file of the folder; empty for anything but a plain file
    // name, so that a cache entry never points outside the folder.
    QString filePath(const QString &fileName) const;
    // A file exists at the folder plus the video's thumbnail file.
    bool hasThumbnail(const MacArtistVideo &video) const;

private:
    QString m_directory;
};

} // namespace velmo
