#pragma once

#include "velmo/playerviews/mac_now_playing_more_items.h"

#include <QMetaObject>

namespace velmo {

class ArtworkMotionMenu;

// The animation items of the current track's cover in the now-playing
// window's "More" menu.
class ArtworkMotionMoreItems : public MacNowPlayingMoreItems {
public:
    // `menu` must outlive the items.
    explicit ArtworkMotionMoreItems(ArtworkMotionMenu &menu) : m_menu(menu) { }
    ~ArtworkMotionMoreItems() override;

    QList<Item> items(const MacTrack &track, const Hooks &hooks) override;
    void observe(std::function<void()> changed) override;

private:
    ArtworkMotionMenu &m_menu;
    QMetaObject::Connection m_observing;
};

} // namespace velmo
