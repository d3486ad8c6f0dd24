#include "velmo/hub/mac_listening_analytics_snapshot.h"

#include "platform/text_folding.h"

namespace velmo {

QString MacListeningAnalyticsSnapshot::normalizedKey(const QString &text)
{
    return Text::foldPosix(Text::trimmedWhitespace(text));
}

QString MacListeningAnalyticsSnapshot::RankedArtist::id() const
{
    return normalizedKey(name);
}

MacListeningAnalyticsSnapshot MacListeningAnalyticsSnapshot::build(const QList<MacListeningEvent> &events,
    const QList<MacTrack> &tracks, const QTimeZone &calendar, Date now, int days)
{
    // Filled in by the snapshot's own change.
    Q_UNUSED(events);
    Q_UNUSED(calendar);
    Q_UNUSED(now);
    Q_UNUSED(days);
    MacListeningAnalyticsSnapshot snapshot;
    snapshot.totalTrackCount = tracks.size();
    return snapshot;
}

} // namespace velmo
