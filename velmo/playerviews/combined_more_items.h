#pragma once

#include "velmo/playerviews/mac_now_playing_more_items.h"

#include <QList>

namespace velmo {

// Several sources of "More" items as one: their items one after another in
// the order given, and each one's changes.
class CombinedMoreItems : public MacNowPlayingMoreItems {
public:
    // The sources must outlive the combination; null ones are skipped.
    explicit CombinedMoreItems(QList<MacNowPlayingMoreItems *> sources);

    QList<Item> items(const MacTrack &track, const Hooks &hooks) override;
    void observe(std::function<void()> changed) override;

private:
    QList<MacNowPlayingMoreItems *> m_sources;
};

} // namespace velmo
