#pragma once

#include "platform/text_folding.h"
#include "velmo/library/mac_track.h"

#include <QList>
#include <QString>

#include <vector>

namespace velmo {

// The library track order: ascending by the file manager's comparison of each
// track's sort text (effective album artist, album, disc as "%03d", track as
// "%04d" and title, joined by U+001F), stable.
//
// Collation of 100,000 long sort texts (or of their sort keys) is too slow
// for a redraw, so the sort compares whole texts only between tracks of
// different album artist and album texts; behind equal ones it compares the
// numbers and then the titles. The library keeps its tracks in this order,
// so the list is first checked as it stands (about one comparison per track)
// and only merged where a few runs are out of place; a list in no useful
// order is first put in a cheap order (album artist and album ranked once per
// distinct pair, then disc and track) that is the exact order except where
// the collation reads across the parts ("Live" and "Live 2"), and merged from
// there.
class LibraryTrackOrder {
public:
    explicit LibraryTrackOrder(const QString &localeName = Text::currentLocaleName());

    static QString sortText(const MacTrack &track);

    // Positions into `tracks` in library track order.
    std::vector<qsizetype> positions(const std::vector<const MacTrack *> &tracks) const;
    QList<MacTrack> sorted(const QList<MacTrack> &tracks) const;

private:
    Text::StandardCollator m_collator;
};

} // namespace velmo
