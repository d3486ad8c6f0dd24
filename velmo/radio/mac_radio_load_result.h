#pragma once

#include "velmo/library/mac_track.h"

#include <QList>
#include <QString>

namespace velmo {

// What a station loader answers: a title (may be empty), a one-line vibe
// and the tracks to queue, in order.
struct MacRadioLoadResult {
    QString title;
    QString vibe;
    QList<MacTrack> tracks;
};

} // namespace velmo
