/*
 * Turns Now Playing entries into MPRIS values and decides where seeks land, without keeping any
 * state. Times are doubles in seconds until microseconds() converts them for the bus. Metadata,
 * position and both seek checks take an item's end from knownLength(), so they agree on when it is
 * unknown.
 */
#include "platform/mpris/mpris_rules.h"

#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace velmo::mpris_rules {

namespace {

// A length worth telling: known and above 0.
std::optional<double> knownLength(const std::optional<double> &duration)
{
    // An infinite duration counts as unknown; microseconds() would otherwise report it as a length
    // of 0.
    if (duration && std::isfinite(*duration) && *duration > 0)
        return duration;
    return std::nullopt;
}

} // namespace

// Hex digits are valid in a D-Bus path element whatever the identifier holds: "a1" becomes
// "/app/velmo/mac/track/t6131".
QDBusObjectPath trackPath(const QString &identifier)
{
    // The "t" keeps the last element non-empty for an empty identifier.
    return QDBusObjectPath(QStringLiteral("/app/velmo/mac/track/t") + QString::fromLatin1(identifier.toUtf8().toHex()));
}

QString playbackStatus(NowPlayingPlaybackState state)
{
    switch (state) {
    case NowPlayingPlaybackState::playing:
        return QStringLiteral("Playing");
    case NowPlayingPlaybackState::paused:
        return QStringLiteral("Paused");
    case NowPlayingPlaybackState::stopped:
    case NowPlayingPlaybackState::unknown:
        break;
    }
    return QStringLiteral("Stopped");
}

qint64 microseconds(double seconds)
{
    // llround has no defined result for NaN or infinity.
    if (!std::isfinite(seconds))
        return 0;
    return qint64(std::llround(seconds * 1e6));
}

QVariantMap metadata(const std::optional<NowPlayingInfo> &info, const std::optional<QString> &artUrl)
{
    QVariantMap map;
    if (!info)
        return map;
    if (info->trackIdentifier)
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(*info->trackIdentifier)));
    if (info->title)
        map.insert(QStringLiteral("xesam:title"), *info->title);
    if (info->artist)
        map.insert(QStringLiteral("xesam:artist"), QStringList {*info->artist});
    if (info->albumTitle)
        map.insert(QStringLiteral("xesam:album"), *info->albumTitle);
    if (const std::optional<double> length = knownLength(info->playbackDuration))
        map.insert(QStringLiteral("mpris:length"), microseconds(*length));
    if (artUrl)
        map.insert(QStringLiteral("mpris:artUrl"), *artUrl);
    return map;
}

double position(const NowPlayingInfo &info, double secondsSinceSet)
{
    const double elapsed = info.elapsedPlaybackTime.value_or(0);
    const double rate = info.playbackRate.value_or(0);
    // A missing rate leaves the item standing still. With 175 s elapsed at rate 1, 10 s later
    // gives 185 s, which a known length of 180 s cuts to 180.
    double position = elapsed + rate * std::max(0.0, secondsSinceSet);
    if (!std::isfinite(position))
        return 0;
    if (const std::optional<double> length = knownLength(info.playbackDuration))
        position = std::min(position, *length);
    return std::max(0.0, position);
}

bool positionJumped(const NowPlayingInfo &previous, double secondsBetween, const NowPlayingInfo &current)
{
    // Another item starting elsewhere is not a seek. Two entries that both lack an identifier
    // count as the same item.
    if (previous.trackIdentifier != current.trackIdentifier)
        return false;
    if (!previous.elapsedPlaybackTime || !current.elapsedPlaybackTime)
        return false;
    // The expectation stops at the previous length: 178 s of 180 s gives 180 after 5 s, not 183. A
    // difference of exactly kSeekTolerance is no jump.
    const double expected = position(previous, secondsBetween);
    return std::abs(*current.elapsedPlaybackTime - expected) > kSeekTolerance;
}

std::optional<double> relativeSeekTarget(double position, double offset, const std::optional<double> &duration)
{
    const double target = std::max(0.0, position + offset);
    // Landing exactly on the end is still a target.
    if (const std::optional<double> length = knownLength(duration); length && target > *length)
        return std::nullopt;
    return target;
}

bool acceptsPosition(double position, const std::optional<double> &duration)
{
    // NaN is not below 0, so the finite check is what rejects it.
    if (!std::isfinite(position) || position < 0)
        return false;
    const std::optional<double> length = knownLength(duration);
    return !length || position <= *length;
}

} // namespace velmo::mpris_rules
