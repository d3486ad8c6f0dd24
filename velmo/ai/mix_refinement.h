#pragma once

#include "velmo/library/mix_adventure.h"
#include "velmo/library/track.h"

#include <QString>

#include <variant>

namespace velmo {

// One edit the user asks of an existing mix.
struct MixRefinement {
    // Swap this track for another.
    struct Replace {
        Track track;
    };
    // Fewer tracks by this artist.
    struct LessArtist {
        QString artist;
    };
    // More tracks like this one.
    struct MoreLike {
        Track track;
    };
    // Change the familiarity setting.
    struct Adventure {
        MixAdventure adventure;
    };
    // Change the number of tracks.
    struct TargetCount {
        qint64 count;
    };

    std::variant<Replace, LessArtist, MoreLike, Adventure, TargetCount> edit;
};

} // namespace velmo
