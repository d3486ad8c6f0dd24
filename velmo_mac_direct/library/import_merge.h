#pragma once

#include "velmo_mac_direct/library/mac_track.h"

#include <QList>

namespace velmo {

// Folds a batch of freshly read records into the library's records.
class ImportMerge {
public:
    struct Outcome {
        // In library track order.
        QList<MacTrack> tracks;
        // Every incoming record is counted exactly once.
        int added = 0;
        int upgraded = 0;
        int duplicates = 0;

        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    ImportMerge() = delete;

    // A function of its two lists alone. An incoming record whose descriptor
    // identity or library identity the library (or an earlier record of the
    // batch) already holds is a duplicate; the others are appended. The
    // automatic album artists are then inferred again and the list sorted.
    static Outcome mergeImported(const QList<MacTrack> &current, const QList<MacTrack> &incoming);
};

} // namespace velmo
