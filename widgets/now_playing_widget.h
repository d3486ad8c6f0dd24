#pragma once

#include "shared/widget_snapshots.h"
#include "widgets/widget_kind.h"
#include "widgets/widget_timeline.h"

#include <QVariantMap>

namespace velmo {

struct NowPlayingEntry {
    Date date;
    NowPlayingSnapshot snapshot;
};

// Reads "nowplaying.json" on every request; the placeholder reads nothing.
struct NowPlayingProvider {
    static NowPlayingSnapshot sampleSnapshot(Date now);
    static NowPlayingEntry placeholder(Date now);
    static NowPlayingEntry snapshot(Date now);
    // One entry dated now, policy never.
    static Timeline<NowPlayingEntry> timeline(Date now);
};

// What the Now Playing layouts show of an entry in a family.
struct NowPlayingDisplay {
    WidgetFamily layout; // small or medium
    QString statusText;
    QString statusSymbol;
    QString title;
    QString artist;
    std::optional<QString> artworkFile;
    QString link;

    static NowPlayingDisplay of(const NowPlayingEntry &entry, WidgetFamily family);
    QVariantMap toVariantMap() const;
};

} // namespace velmo
