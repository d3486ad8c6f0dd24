/*
 * Turns the artwork motion menu's entries for a track's cover into items of the "More" menu. Each
 * call to items() asks the menu again, so nothing is cached here. The one link made by observe()
 * is the only state besides the menu reference.
 */
#include "velmo/app/artwork_motion_more_items.h"

#include "velmo/artworkmotion/artwork_motion_menu.h"

namespace velmo {

namespace {

MacNowPlayingMoreItems::Item::Kind kindOf(ArtworkMotionMenu::Item::Kind kind)
{
    switch (kind) {
    case ArtworkMotionMenu::Item::Kind::divider:
        return MacNowPlayingMoreItems::Item::Kind::divider;
    case ArtworkMotionMenu::Item::Kind::inactiveText:
        return MacNowPlayingMoreItems::Item::Kind::inactiveText;
    case ArtworkMotionMenu::Item::Kind::action:
        break;
    }
    return MacNowPlayingMoreItems::Item::Kind::action;
}

} // namespace

ArtworkMotionMoreItems::~ArtworkMotionMoreItems()
{
    // The menu is the connection's context and outlives this object, so without this the callback
    // could still fire afterwards.
    QObject::disconnect(m_observing);
}

QList<MacNowPlayingMoreItems::Item> ArtworkMotionMoreItems::items(const MacTrack &track, const Hooks &hooks)
{
    if (!track.artworkData)
        return {};
    const QList<ArtworkMotionMenu::Item> menu = m_menu.items(*track.artworkData, {hooks.customize, hooks.showError});
    QList<Item> items;
    for (const ArtworkMotionMenu::Item &item : menu)
        items.append({item.title, item.symbol, item.enabled, item.trigger, kindOf(item.kind), item.identifier});
    return items;
}

void ArtworkMotionMoreItems::observe(std::function<void()> changed)
{
    // Dropping the old link first keeps at most one callback; an empty function just stops
    // observing.
    QObject::disconnect(m_observing);
    if (changed)
        m_observing = QObject::connect(&m_menu, &ArtworkMotionMenu::changed, &m_menu, std::move(changed));
}

} // namespace velmo
