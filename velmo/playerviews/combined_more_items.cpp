/*
 * Forwards each call to the sources in turn, joining their item lists; the sources are borrowed,
 * never deleted here.
 */
#include "velmo/playerviews/combined_more_items.h"

namespace velmo {

CombinedMoreItems::CombinedMoreItems(QList<MacNowPlayingMoreItems *> sources)
{
    for (MacNowPlayingMoreItems *source : sources) {
        if (source)
            m_sources.append(source);
    }
}

QList<MacNowPlayingMoreItems::Item> CombinedMoreItems::items(const MacTrack &track, const Hooks &hooks)
{
    QList<Item> items;
    for (MacNowPlayingMoreItems *source : std::as_const(m_sources))
        items += source->items(track, hooks);
    return items;
}

void CombinedMoreItems::observe(std::function<void()> changed)
{
    // Copied rather than moved, because a move would leave later sources with an empty callback.
    for (MacNowPlayingMoreItems *source : std::as_const(m_sources))
        source->observe(changed);
}

} // namespace velmo
