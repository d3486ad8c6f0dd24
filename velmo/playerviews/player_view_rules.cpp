/*
 * Holds the player views' display decisions as functions of their arguments, without stored state,
 * so equal input gives an equal look. The time texts share formatPlaybackTime(), which makes any
 * double fit for conversion to an integer. The looks pair a symbol with a tone and leave the
 * actual colour to the caller. The rest covers the queue's rows and moves and the equalizer pulse.
 */
#include "velmo/playerviews/player_view_rules.h"

#include "platform/date.h"

#include "velmo/browse/library_page_rules.h"
#include "velmo/design/symbol_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo {

QString formatPlaybackTime(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("0:00");
    // Converting a value past the integer range would be undefined.
    constexpr double kLargest = std::numeric_limits<qint32>::max();
    // 83.9 becomes 83 and shows as 1:23; -5 becomes 0.
    const double clamped = std::clamp(std::trunc(seconds), 0.0, kLargest);
    return LibraryPageRules::durationText(static_cast<qint64>(clamped));
}

namespace PlayerViewRules {

namespace {

// 2001-01-01 00:00 UTC in ms since 1970.
constexpr qint64 kReferenceDateMsecs = qint64(Date::kReferenceSince1970) * 1000;

} // namespace

QString remainingTimeText(double elapsed, double duration)
{
    const double left = duration - elapsed;
    // A difference that is not a number shows as 0:00 too.
    return QLatin1Char('-') + formatPlaybackTime(left > 0 ? left : 0);
}

double progressMaximum(double duration)
{
    // A duration that is not a number fails the comparison too and gives 1, so the slider's range
    // is never empty.
    return duration > 1 ? duration : 1;
}

StatusLine statusLine(bool isPreparingCloudTrack, const std::optional<QString> &errorMessage, const MacTrack &track)
{
    // The order sets the priority: while a cloud track is being prepared, an error message stays
    // hidden.
    if (isPreparingCloudTrack)
        return {QStringLiteral("Downloading…"), Tone::accent, symbolName("icloud.and.arrow.down")};
    if (errorMessage)
        return {*errorMessage, Tone::error, {}};
    const VelmoTransferContract::TrackDescriptor shown = track.effectiveDescriptor();
    return {shown.artist + QStringLiteral(" — ") + shown.album, Tone::secondary, {}};
}

ControlLook shuffleLook(bool shuffleEnabled)
{
    if (shuffleEnabled)
        return {symbolName("shuffle"), Tone::accent, QStringLiteral("Turn Shuffle Off")};
    return {symbolName("shuffle"), Tone::secondary, QStringLiteral("Turn Shuffle On")};
}

ControlLook repeatLook(DesktopRepeatMode mode)
{
    const QString tooltip = QStringLiteral("Change Repeat Mode");
    switch (mode) {
    case DesktopRepeatMode::one:
        return {symbolName("repeat.1"), Tone::accent, tooltip};
    case DesktopRepeatMode::all:
        return {symbolName("repeat"), Tone::accent, tooltip};
    case DesktopRepeatMode::off:
        break;
    }
    return {symbolName("repeat"), Tone::secondary, tooltip};
}

ControlLook playPauseLook(bool isPlaying)
{
    return {isPlaying ? symbolName("pause.fill") : symbolName("play.fill"), Tone::accent, {}};
}

QString volumeSymbol(double volume)
{
    return volume < 0.05 ? symbolName("speaker.slash.fill") : symbolName("speaker.wave.2.fill");
}

qint64 queueRowNumber(qsizetype position)
{
    return qint64(position) + 1;
}

bool queueRowRemovable(const std::optional<QString> &currentID, const QString &rowID)
{
    return !queueRowIsCurrent(currentID, rowID);
}

bool queueRowIsCurrent(const std::optional<QString> &currentID, const QString &rowID)
{
    // Without a current track no row matches, which in turn makes every row removable.
    return currentID && *currentID == rowID;
}

qsizetype queueMoveDestination(qsizetype from, qsizetype to)
{
    // A row dragged from 1 to end at 3 gives 4, because the row itself still counts among those
    // before the gap. Moving up, from 3 to 1, stays 1.
    return to > from ? to + 1 : to;
}

bool pulseAnimates(bool shown, bool isPlaying, bool reduceMotion)
{
    return shown && isPlaying && !reduceMotion;
}

double pulseBarHeight(qsizetype index, double time, double height, bool animating)
{
    if (!animating)
        return height * 0.24;
    // The sine's -1 … 1 is mapped to 0 … 1 and then to 0.24 … 1 of the height, so a moving bar
    // never drops below the static one. The 0.9 per index shifts the phase, so neighbouring bars
    // move out of step.
    return height * ((std::sin(7 * time + 0.9 * double(index)) + 1) * 0.5 * 0.76 + 0.24);
}

double pulseWidth(qsizetype barCount)
{
    // Three bars take 3 * 4 + 2 * 3 = 18. Without the check, no bars would give -3.
    return barCount > 0 ? double(barCount) * 4 + double(barCount - 1) * 3 : 0;
}

double referenceDateSeconds(qint64 msecsSinceEpoch)
{
    // Subtracting as integers first keeps the milliseconds exact; times before the reference date
    // come out negative.
    return double(msecsSinceEpoch - kReferenceDateMsecs) / 1000.0;
}

} // namespace PlayerViewRules

} // namespace velmo
