#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/playback/desktop_repeat_mode.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The player's decisions, as pure functions over values.
namespace player_rules {

// The equalizer's bands and the range of a band gain or the preamp [dB].
inline constexpr qsizetype kBandCount = 10;
inline constexpr float kGainLimitDb = 12.0f;
// Within this much of its start [s], "previous" goes to the previous entry
// instead of restarting the track.
inline constexpr double kPreviousRestartThreshold = 4.0;
// A session saved closer than this to the end of its track [s] restores at
// the track's start.
inline constexpr double kRestoreNearEndMargin = 2.0;

// Linear volume within 0 … 1; 1 when not finite.
double volumeSetting(double volume);
// A band gain or the preamp within −12 … +12 dB; 0 when not finite.
float gainSetting(float gainDb);
// The gains as stored or applied: ten values, each a gain setting; any other
// count gives ten zeros.
QList<float> equalizerSetting(const QList<float> &gains);
// The gains when there are exactly ten, else ten zeros; the values as they are.
QList<float> tenBands(const QList<float> &gains);

// The gains with band `index` set to `gainDb` (as a gain setting); nothing for
// an index outside the ten bands.
std::optional<QList<float>> withBandGain(const QList<float> &gains, qsizetype index, float gainDb);
// The low end (32 and 64 Hz at the gain, 125 Hz at 0.6 of it) or the high
// end (16 and 8 kHz at the gain, 4 kHz at 0.6 of it) shaped; the other bands
// kept.
QList<float> withBass(const QList<float> &gains, float gainDb);
QList<float> withTreble(const QList<float> &gains, float gainDb);
// The first or the last band; 0 without bands.
float bass(const QList<float> &gains);
float treble(const QList<float> &gains);

// Where a load starts: the time when it is 0 or more, else 0.
double loadStartTime(double seconds);
// Where a seek goes: at most the duration; 0 below 0 or when not a number.
double seekTarget(double seconds, double duration);
// Where a restored session resumes: within 0 … duration, and at 0 when it was
// saved in the last two seconds.
double restoredPosition(double elapsed, double duration);

// The index of the first entry with `libraryID`.
std::optional<qsizetype> indexOf(const QList<MacTrack> &queue, const QString &libraryID);
// The entry after `current` in a queue of `count`: the current one again with
// repeat one, the first one after the last with repeat all; nothing without a
// current entry.
std::optional<qsizetype> nextIndex(qsizetype count, std::optional<qsizetype> current, DesktopRepeatMode repeatMode);

// The first track of each libraryID, in order.
QList<MacTrack> uniqueByLibraryID(const QList<MacTrack> &tracks);
// libraryID → track; the first of a repeated libraryID wins.
QHash<QString, MacTrack> trackLookup(const QList<MacTrack> &tracks);
// The entries still in `lookup`, in order, each replaced by the lookup's track.
QList<MacTrack> currentEntries(const QList<MacTrack> &entries, const QHash<QString, MacTrack> &lookup);
// The ids' tracks, in order; ids without a track are left out.
QList<MacTrack> tracksOf(const QStringList &ids, const QHash<QString, MacTrack> &lookup);
QStringList libraryIDs(const QList<MacTrack> &tracks);
// The entries without those of `libraryID`.
QList<MacTrack> without(const QList<MacTrack> &entries, const QString &libraryID);

// Which track stands in for a current track the library lost: the first
// entry after `position` of the old queue that the library still holds, else
// the entry of the rebuilt queue nearest `position`. The rebuilt queue must not
// be empty.
MacTrack replacementAfterRemoval(const QList<MacTrack> &oldQueue, qsizetype position,
    const QHash<QString, MacTrack> &lookup, const QList<MacTrack> &rebuilt);
// Which track a restored session makes current: its own when the library
// still holds it, else the first held one after it in the saved queue, else
// the nearest held one before it.
std::optional<QString> restoredCurrentID(
    const QStringList &queueIDs, const QString &currentTrackID, const QHash<QString, MacTrack> &lookup);

// `tracks` right after the current entry: earlier entries of theirs go (the
// current entry stays), and they follow wherever the current entry then is.
QList<MacTrack> insertingAfterCurrent(
    const QList<MacTrack> &queue, const QString &currentID, const QList<MacTrack> &tracks);
// The queue without the offsets that lie in it and are not the current
// entry's; nothing when no offset qualifies.
std::optional<QList<MacTrack>> removingOffsets(
    const QList<MacTrack> &queue, const QSet<qsizetype> &offsets, qsizetype current);
// The usual list move of the entries at `offsets` to before `destination` (an
// offset before the move); nothing when the selection is empty, holds the
// current entry, or has an offset outside the queue.
std::optional<QList<MacTrack>> movingOffsets(
    const QList<MacTrack> &queue, const QSet<qsizetype> &offsets, qsizetype destination, qsizetype current);

} // namespace player_rules

} // namespace velmo
