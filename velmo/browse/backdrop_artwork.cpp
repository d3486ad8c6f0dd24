/*
 * Reduces an album or playlist to one artwork key for QML. Both setters meet in setArtwork, which
 * signals only when the key differs.
 */
#include "velmo/browse/backdrop_artwork.h"

#include "velmo/browse/backdrop_style.h"

namespace velmo {

BackdropArtwork::BackdropArtwork(MacArtworkImageCache &cache, QObject *parent) : QObject(parent), m_keys(cache)
{ }

void BackdropArtwork::setAlbum(const MacAlbum &album)
{
    setArtwork(album.artworkData());
}

void BackdropArtwork::setPlaylist(const Playlist &playlist, const QList<MacTrack> &tracks)
{
    setArtwork(playlistBackdropArtwork(playlist, tracks));
}

void BackdropArtwork::setArtwork(const std::optional<ArtworkData> &artwork)
{
    // Absent artwork also enters here, releasing the previous buffer; the same storage keeps its
    // key without a new digest.
    if (!artwork || artwork->storageKey() != m_artwork.storageKey()) {
        m_keys.clear();
        m_artwork = artwork.value_or(ArtworkData());
    }
    const QString key = m_keys.key(artwork);
    if (key == m_artworkKey)
        return;
    m_artworkKey = key;
    Q_EMIT changed();
}

} // namespace velmo
