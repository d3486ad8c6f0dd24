#pragma once

#include "velmo/browse/apple_music_artist_link.h"
#include "velmo/playerviews/mac_now_playing_more_items.h"

namespace velmo {

// The now-playing window's "View Artist in Apple Music": the track's artist,
// with its album and title as the hints; disabled for a placeholder name.
class AppleMusicArtistMoreItems : public MacNowPlayingMoreItems {
public:
    explicit AppleMusicArtistMoreItems(AppleMusicArtistOpener open) : m_open(std::move(open)) { }

    QList<Item> items(const MacTrack &track, const Hooks &hooks) override;

private:
    AppleMusicArtistOpener m_open;
};

} // namespace velmo
