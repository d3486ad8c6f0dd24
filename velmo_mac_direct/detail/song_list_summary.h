#pragma once

#include "velmo_mac_direct/library/mac_track.h"

#include <QList>
#include <QString>

namespace velmo {

// "12 songs · 48 min" of a list of songs: the count and the whole minutes of
// their playing time (the rest dropped).
QString songListSummaryText(const QList<MacTrack> &tracks);

} // namespace velmo
