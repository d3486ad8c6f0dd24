#pragma once

#include "velmo/library/mix_track_requirement.h"
#include "velmo/library/track.h"

#include <QSet>
#include <QString>

namespace velmo {

// What a request insists on, and whether a track gives it: live recordings,
// acoustic versions and deep cuts, read from titles and album titles.
class MixTrackRequirements {
public:
    // The requirements whose phrases the request contains anywhere, after
    // Unicode lower-casing; the word "live" alone asks for nothing.
    static QSet<MixTrackRequirement> requirements(const QString &in);
    // A playable track (a bookmark and a duration above 0) that meets every
    // requirement; an unplayable one meets no set, not even the empty one.
    static bool track(const Track &track, const QSet<MixTrackRequirement> &meets);
    // The live test alone: a live note in the title, or a live album title.
    static bool isLiveRecording(const Track &track);
    // Whether the text carries an acoustic, unplugged or stripped note.
    static bool looksAcoustic(const QString &text);
};

} // namespace velmo
