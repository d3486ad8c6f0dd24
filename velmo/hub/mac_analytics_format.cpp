/*
 * Turns analytics values into the text, scale, colour and queue that the views use. The functions
 * keep no state and depend only on their arguments, except that the weekday also follows the
 * default locale.
 */
#include "velmo/hub/mac_analytics_format.h"

#include "velmo/hub/mac_hub_palette.h"
#include "velmo/playback/desktop_player.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace velmo {

QString listenCountText(qint64 count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" listen") : QStringLiteral(" listens"));
}

QString narrowWeekdayText(Date date, const QTimeZone &zone)
{
    // The zone is applied before the weekday is taken: 23:30 on a Monday in UTC is already Tuesday
    // two hours further east.
    return QLocale().standaloneDayName(date.toDateTime().toTimeZone(zone).date().dayOfWeek(), QLocale::NarrowFormat);
}

qint64 dayBarScale(const QList<MacListeningAnalyticsSnapshot::DayActivity> &days)
{
    // Starting at 1 lets a caller divide by the result even with no days or only silent ones.
    qint64 busiest = 1;
    for (const auto &day : days)
        busiest = std::max(busiest, day.listenCount);
    return busiest;
}

double libraryReachProgress(double reach)
{
    // Infinity gives 0 too, not a full ring, and std::clamp alone would let NaN through.
    return std::isfinite(reach) ? std::clamp(reach, 0.0, 1.0) : 0.0;
}

QColor insightTint(MacAnalyticsInsight insight)
{
    switch (insight) {
    case MacAnalyticsInsight::totalListens:
        return MacHubPalette::blue();
    case MacAnalyticsInsight::songsHeard:
        return MacHubPalette::red();
    case MacAnalyticsInsight::artistsHeard:
        return MacHubPalette::green();
    case MacAnalyticsInsight::libraryReach:
        return MacHubPalette::amber();
    }
    return {};
}

void playTopTracks(DesktopPlayer &player, const MacListeningAnalyticsSnapshot &snapshot, qsizetype row)
{
    QList<MacTrack> queue;
    queue.reserve(snapshot.topTracks.size());
    for (const auto &ranked : snapshot.topTracks)
        queue.append(ranked.track);
    // The index is not checked here. The queue keeps the ranking's order, so `row` means the same
    // in both.
    player.play(queue[row], queue, QStringLiteral("Top Tracks"));
}

} // namespace velmo
