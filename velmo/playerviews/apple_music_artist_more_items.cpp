/*
 * Offers a single menu item that hands the track's effective artist, album and title to the
 * opener, or no item when there is no opener.
 */
#include "velmo/playerviews/apple_music_artist_more_items.h"

#include "velmo/artists/artist_link_matching.h"
#include "velmo/browse/context_menu_actions.h"

namespace velmo {

QList<MacNowPlayingMoreItems::Item> AppleMusicArtistMoreItems::items(const MacTrack &track, const Hooks &hooks)
{
    Q_UNUSED(hooks);
    if (!m_open)
        return {};
    const auto shown = track.effectiveDescriptor();
    Item link;
    link.title = kAppleMusicArtistLinkText;
    link.symbol = kAppleMusicArtistLinkSymbol;
    link.enabled = !ArtistLinkMatching::isPlaceholderName(shown.artist);
    // Captured by copy, so the trigger still works after this call has returned.
    link.trigger = [open = m_open, shown] { open(shown.artist, shown.album, shown.title); };
    return {link};
}

} // namespace velmo
