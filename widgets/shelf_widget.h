#pragma once

#include "shared/widget_snapshots.h"
#include "widgets/widget_kind.h"
#include "widgets/widget_timeline.h"

#include <QVariantMap>

namespace velmo {

struct ShelfEntry {
    Date date;
    std::optional<RecentAlbumSnapshot> album; // none: the empty state
};

// Reads "shelf.json" on every request; the placeholder reads nothing.
struct ShelfProvider {
    // Two hours per album.
    static constexpr double kEntryInterval = 7200;

    static RecentAlbumSnapshot sampleAlbum();
    static ShelfEntry placeholder(Date now);
    // The file's first album, the sample when it gives none.
    static ShelfEntry snapshot(Date now);
    // Every album at now + i × two hours, policy atEnd; no album: one empty
    // entry, policy never.
    static Timeline<ShelfEntry> timeline(Date now);
};

struct ShelfDisplay {
    enum class Layout { empty, small, medium, large };

    Layout layout;
    double coverSize; // 0 in the empty state
    QString title;
    QString artist;
    std::optional<QString> artworkFile;
    QString link;

    static ShelfDisplay of(const ShelfEntry &entry, WidgetFamily family);
    QVariantMap toVariantMap() const;
};

} // namespace velmo
