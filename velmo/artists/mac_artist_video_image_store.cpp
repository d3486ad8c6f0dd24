/*
 * Ties the artist videos to their thumbnail folder, which the constructor creates; filePath()
 * turns a name into a path there, and hasThumbnail() builds on it.
 */
#include "velmo/artists/mac_artist_video_image_store.h"

#include <QDir>
#include <QFileInfo>

namespace velmo {

MacArtistVideoImageStore::MacArtistVideoImageStore(QString directory) : m_directory(std::move(directory))
{
    QDir().mkpath(m_directory);
}

QString MacArtistVideoImageStore::filePath(const QString &fileName) const
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0)))
        return {};
    return m_directory + QLatin1Char('/') + fileName;
}

bool MacArtistVideoImageStore::hasThumbnail(const MacArtistVideo &video) const
{
    const QString path = filePath(video.thumbnailFile);
    // An empty path means a refused name, so the disk is not consulted.
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace velmo
