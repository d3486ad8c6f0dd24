#pragma once

#include "shared/widget_snapshots.h"
#include "widgets/widget_kind.h"
#include "widgets/widget_timeline.h"

#include <QVariantMap>

namespace velmo {

struct RecentEntry {
    Date date;
    QList<RecentAlbumSnapshot> albums; // in file order
};

// Reads "recent.json" on every request; the placeholder reads nothing.
struct RecentProvider {
    // s0…s3, "Album 1"…"Album 4" by "Artist", no covers.
    static QList<RecentAlbumSnapshot> sampleAlbums();
    static RecentEntry placeholder(Date now);
    // The file's albums, the samples when it gives none.
    static RecentEntry snapshot(Date now);
    // One entry dated now with the file's albums (none kept as none), policy
    // never.
    static Timeline<RecentEntry> timeline(Date now);
};

struct RecentDisplay {
    static constexpr int kMaximumAlbums = 4;

    struct Cell {
        QString id;
        QString link;
        std::optional<QString> artworkFile;
    };
    QList<Cell> cells; // at most four; none: the empty state
    int columns;
    QString link;

    static RecentDisplay of(const RecentEntry &entry, WidgetFamily family);
    QVariantMap toVariantMap() const;
};

} // namespace velmo
