#pragma once

#include "platform/date.h"
#include "velmo/hub/mac_hub_kinds.h"
#include "velmo/hub/mac_listening_analytics_snapshot.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace velmo {

class DesktopPlayer;

// A count inside a row or a tooltip: plain digits, no grouping ("1 listen",
// "0 listens", "1234 listens").
QString listenCountText(qint64 count);

// The day's weekday as one letter of the locale ("M"), in `zone`.
QString narrowWeekdayText(Date date, const QTimeZone &zone);

// What a daily bar is scaled to: the busiest day's listens, at least 1.
qint64 dayBarScale(const QList<MacListeningAnalyticsSnapshot::DayActivity> &days);

// The library reach as a ring's share: 0 to 1, 0 when not a number.
double libraryReachProgress(double reach);

// The colour of an insight, on its tile and its sheet.
QColor insightTint(MacAnalyticsInsight insight);

// Plays every ranked track of `snapshot`, titled "Top Tracks", from the one
// at `row`, which must be in range.
void playTopTracks(DesktopPlayer &player, const MacListeningAnalyticsSnapshot &snapshot, qsizetype row);

} // namespace velmo
