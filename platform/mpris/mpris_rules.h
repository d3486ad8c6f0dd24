#pragma once

#include "platform/mpris/now_playing_info.h"
#include "platform/mpris/now_playing_info_center.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velmo::mpris_rules {

// A smaller difference between where the entry says the item is and where
// its rate has carried it is jitter of the progress updates, not a seek [s].
inline constexpr double kSeekTolerance = 1.0;

// The metadata's name for an item: the identifier's UTF-8 bytes in hex, under
// the application's own path (never /org/mpris).
QDBusObjectPath trackPath(const QString &identifier);

// "Playing", "Paused", or "Stopped" (also before anything was written).
QString playbackStatus(NowPlayingPlaybackState state);

qint64 microseconds(double seconds);

// The entry as MPRIS metadata: track id, title, artist (a list), album,
// length and art URL, each only when known.
QVariantMap metadata(const std::optional<NowPlayingInfo> &info, const std::optional<QString> &artUrl);

// Where the item is `secondsSinceSet` after the entry was written: its
// elapsed time carried on at its rate, within 0 … its length when known [s].
double position(const NowPlayingInfo &info, double secondsSinceSet);

// `current` shows the item of `previous` at a place that `secondsBetween`
// at the previous rate does not explain.
bool positionJumped(const NowPlayingInfo &previous, double secondsBetween, const NowPlayingInfo &current);

// Where a relative seek of `offset` from `position` lands: never before 0;
// none past the end of an item of known length (the next item then) [s].
std::optional<double> relativeSeekTarget(double position, double offset, const std::optional<double> &duration);

// An absolute position a client may set: not negative, not past a known end.
bool acceptsPosition(double position, const std::optional<double> &duration);

} // namespace velmo::mpris_rules
