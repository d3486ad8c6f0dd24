#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/playback/desktop_repeat_mode.h"

#include <QString>

#include <optional>

namespace velmo {

// "%d:%02d" of whole minutes and seconds, without an hours field; "0:00" for
// a value that is not finite. Truncates toward zero, counts a negative value
// as 0 and holds a huge one at 2,147,483,647 s.
QString formatPlaybackTime(double seconds);

namespace PlayerViewRules {

// "-" and the time left, never below 0:00.
QString remainingTimeText(double elapsed, double duration);
// The progress slider runs from 0 to this [s]: at least 1.
double progressMaximum(double duration);

// How a control or a text is coloured.
enum class Tone { accent, error, secondary };

// The line under the current track's title.
struct StatusLine {
    QString text;
    Tone tone = Tone::secondary;
    // A symbol before the text; empty for none.
    QString symbol;
    friend bool operator==(const StatusLine &, const StatusLine &) = default;
};
// The download label over the player's error over "artist — album".
StatusLine statusLine(bool isPreparingCloudTrack, const std::optional<QString> &errorMessage, const MacTrack &track);

// A transport control's symbol, colour and tooltip (empty: none).
struct ControlLook {
    QString symbol;
    Tone tone = Tone::secondary;
    QString tooltip;
    friend bool operator==(const ControlLook &, const ControlLook &) = default;
};
ControlLook shuffleLook(bool shuffleEnabled);
ControlLook repeatLook(DesktopRepeatMode mode);
ControlLook playPauseLook(bool isPlaying);
// Muted below 0.05.
QString volumeSymbol(double volume);

// An Up Next row's number: its place in the queue, from 1 (an album's track
// numbers would repeat and jump in a mixed queue).
qint64 queueRowNumber(qsizetype position);
// Whether a row with `rowID` offers "Remove from Up Next": not for the
// current track's rows, on every row without one.
bool queueRowRemovable(const std::optional<QString> &currentID, const QString &rowID);
// Whether a row with `rowID` is lit as the current track.
bool queueRowIsCurrent(const std::optional<QString> &currentID, const QString &rowID);
// The player's destination for a row dragged from `from` to end at `to`:
// an offset before the move, as a list's move reports it.
qsizetype queueMoveDestination(qsizetype from, qsizetype to);

// The equalizer pulse: it moves only when shown, playing and motion is not
// reduced.
bool pulseAnimates(bool shown, bool isPlaying, bool reduceMotion);
// Bar `index`'s height at `time` [s since 2001-01-01 00:00 UTC]; a static
// row's bars stand at 0.24 of the height.
double pulseBarHeight(qsizetype index, double time, double height, bool animating);
// 4 per bar and 3 between two; none for no bars.
double pulseWidth(qsizetype barCount);
// Seconds since 2001-01-01 00:00 UTC of a time in ms since 1970.
double referenceDateSeconds(qint64 msecsSinceEpoch);

} // namespace PlayerViewRules

} // namespace velmo
