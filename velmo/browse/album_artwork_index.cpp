/*
 * Answers from the track itself when it can, and otherwise from a hash of album covers that is
 * rebuilt lazily, on the first lookup after the library's revision has moved.
 */
#include "velmo/browse/album_artwork_index.h"

#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"

namespace velmo {

std::optional<ArtworkData> AlbumArtworkIndex::artwork(const MacTrack &track)
{
    if (track.artworkData)
        return track.artworkData;
    // m_revision starts empty, which equals no revision, so the first lookup that gets here builds
    // the index.
    if (m_revision != m_library.tracksRevision()) {
        m_revision = m_library.tracksRevision();
        m_byAlbumKey.clear();
        for (const MacAlbum &album : m_library.albums()) {
            if (std::optional<ArtworkData> cover = album.artworkData())
                m_byAlbumKey.insert(album.key, std::move(*cover));
        }
        ++m_builds;
    }
    const auto found = m_byAlbumKey.constFind(AlbumDerivation::albumKey(track));
    return found != m_byAlbumKey.cend() ? std::optional(*found) : std::nullopt;
}

} // namespace velmo
