#pragma once

#include "velmo/library/mac_track.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace velmo {

// The now-playing window's "More" menu items that other subsystems bring:
// the artwork-motion items and the artist link. Without them the menu is
// empty and hidden.
class MacNowPlayingMoreItems {
public:
    struct Item {
        enum class Kind { action, divider, inactiveText };
        QString title;
        QString symbol;
        bool enabled = true;
        std::function<void()> trigger;
        Kind kind = Kind::action;
        // The item's object name and accessible id; empty for none.
        QString identifier;
    };
    // What an item may ask of the window.
    struct Hooks {
        // Opens the prompt editor for these artwork bytes.
        std::function<void(const QByteArray &artwork)> customize;
        // Shows the message in the "Artwork Animation" alert.
        std::function<void(const QString &message)> showError;
    };

    virtual ~MacNowPlayingMoreItems() = default;

    // The items for the track, in menu order.
    virtual QList<Item> items(const MacTrack &track, const Hooks &hooks) = 0;
    // `changed` runs whenever the items may read otherwise, so the window
    // asks again; one observer at a time.
    virtual void observe(std::function<void()> changed) { Q_UNUSED(changed); }
};

} // namespace velmo
