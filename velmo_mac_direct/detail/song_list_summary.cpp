/*
 * Joins the song count and the total playing time into one line of text.
 */
#include "velmo_mac_direct/detail/song_list_summary.h"

#include "velmo_mac_direct/library/mac_album.h"

namespace velmo {

QString songListSummaryText(const QList<MacTrack> &tracks)
{
    qint64 seconds = 0;
    for (const MacTrack &track : tracks)
        seconds += track.descriptor.durationSeconds;
    // Divided once after summing: two songs of 90 seconds give 3 min, not 2.
    return songCountText(tracks) + QStringLiteral(" \u00b7 ") + QString::number(seconds / 60) + QStringLiteral(" min");
}

} // namespace velmo
