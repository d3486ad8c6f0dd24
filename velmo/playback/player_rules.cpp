/*
 * Works out volume and gain limits, start and seek positions, and queue changes from the arguments
 * alone, with no state kept between calls. Queue functions leave their input as it is and return a
 * new list; where the result is optional, nothing means that there is no entry to go to or no
 * change to make. Entries are matched by libraryID, and a lookup built by trackLookup() stands for
 * what the library holds now. Gains are brought to ten bands before one is changed, so the fixed
 * band indexes are valid.
 */
#include "velmo/playback/player_rules.h"

#include <algorithm>
#include <cmath>

namespace velmo::player_rules {

namespace {

// The band beside a shaped pair follows at 0.6 of its gain, rounded once
// (10 dB gives 6 dB, not 6.0000002).
float shoulder(float gainDb)
{
    return float(0.6 * double(gainDb));
}

} // namespace

double volumeSetting(double volume)
{
    // Finiteness is tested first because clamp would let NaN through. Either infinity also gives
    // 1, not the nearer limit.
    return std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
}

float gainSetting(float gainDb)
{
    return std::isfinite(gainDb) ? std::clamp(gainDb, -kGainLimitDb, kGainLimitDb) : 0.0f;
}

QList<float> equalizerSetting(const QList<float> &gains)
{
    QList<float> result = tenBands(gains);
    // A bad value costs only its own band: NaN in one of ten gains zeroes that band, while a list
    // of nine has already become all zeros.
    for (float &gain : result)
        gain = gainSetting(gain);
    return result;
}

QList<float> tenBands(const QList<float> &gains)
{
    return gains.size() == kBandCount ? gains : QList<float>(kBandCount, 0.0f);
}

std::optional<QList<float>> withBandGain(const QList<float> &gains, qsizetype index, float gainDb)
{
    if (index < 0 || index >= kBandCount)
        return std::nullopt;
    QList<float> result = tenBands(gains);
    result[index] = gainSetting(gainDb);
    return result;
}

QList<float> withBass(const QList<float> &gains, float gainDb)
{
    QList<float> result = tenBands(gains);
    // The gain is limited before the shoulder is derived from it: a request for 20 dB gives 12, 12
    // and 7.2 dB.
    const float gain = gainSetting(gainDb);
    result[0] = gain;
    result[1] = gain;
    result[2] = shoulder(gain);
    return result;
}

QList<float> withTreble(const QList<float> &gains, float gainDb)
{
    QList<float> result = tenBands(gains);
    const float gain = gainSetting(gainDb);
    result[9] = gain;
    result[8] = gain;
    result[7] = shoulder(gain);
    return result;
}

float bass(const QList<float> &gains)
{
    return gains.isEmpty() ? 0.0f : gains.first();
}

float treble(const QList<float> &gains)
{
    return gains.isEmpty() ? 0.0f : gains.last();
}

double loadStartTime(double seconds)
{
    // An endless or undefined position is no place to start.
    return std::isfinite(seconds) && seconds >= 0 ? seconds : 0.0;
}

double seekTarget(double seconds, double duration)
{
    // This must come before the min: std::min(duration, NaN) returns the duration, so an undefined
    // time would seek to the end of the track.
    if (std::isnan(seconds))
        return 0.0;
    const double target = std::min(duration, seconds);
    return std::isnan(target) || target < 0 ? 0.0 : target;
}

double restoredPosition(double elapsed, double duration)
{
    // The inner max keeps the upper bound from falling below 0, as clamp requires its bounds in
    // order.
    double position = std::isfinite(elapsed) ? std::clamp(elapsed, 0.0, std::max(duration, 0.0)) : 0.0;
    if (std::isnan(position))
        position = 0;
    // The margin is exclusive: in a track of 200 s, 198 s is kept and 199 s goes back to 0.
    if (duration > 0 && duration - position < kRestoreNearEndMargin)
        position = 0;
    return position;
}

std::optional<qsizetype> indexOf(const QList<MacTrack> &queue, const QString &libraryID)
{
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue[i].libraryID == libraryID)
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> nextIndex(qsizetype count, std::optional<qsizetype> current, DesktopRepeatMode repeatMode)
{
    if (!current)
        return std::nullopt;
    // Repeat one is decided before the bounds. With three entries and the last one current (index
    // 2), it gives 2, repeat all gives 0, and off gives nothing.
    if (repeatMode == DesktopRepeatMode::one)
        return current;
    if (*current + 1 < count)
        return *current + 1;
    if (repeatMode == DesktopRepeatMode::all && count > 0)
        return 0;
    return std::nullopt;
}

QList<MacTrack> uniqueByLibraryID(const QList<MacTrack> &tracks)
{
    QSet<QString> seen;
    QList<MacTrack> result;
    for (const MacTrack &track : tracks) {
        if (!seen.contains(track.libraryID)) {
            seen.insert(track.libraryID);
            result.append(track);
        }
    }
    return result;
}

QHash<QString, MacTrack> trackLookup(const QList<MacTrack> &tracks)
{
    QHash<QString, MacTrack> lookup;
    lookup.reserve(tracks.size());
    for (const MacTrack &track : tracks) {
        // QHash::insert replaces an existing value, so without this test the last track of a
        // repeated libraryID would win.
        if (!lookup.contains(track.libraryID))
            lookup.insert(track.libraryID, track);
    }
    return lookup;
}

QList<MacTrack> currentEntries(const QList<MacTrack> &entries, const QHash<QString, MacTrack> &lookup)
{
    QList<MacTrack> result;
    for (const MacTrack &entry : entries) {
        const auto found = lookup.constFind(entry.libraryID);
        if (found != lookup.cend())
            result.append(*found);
    }
    return result;
}

QList<MacTrack> tracksOf(const QStringList &ids, const QHash<QString, MacTrack> &lookup)
{
    QList<MacTrack> result;
    for (const QString &id : ids) {
        const auto found = lookup.constFind(id);
        if (found != lookup.cend())
            result.append(*found);
    }
    return result;
}

QStringList libraryIDs(const QList<MacTrack> &tracks)
{
    QStringList ids;
    ids.reserve(tracks.size());
    for (const MacTrack &track : tracks)
        ids.append(track.libraryID);
    return ids;
}

QList<MacTrack> without(const QList<MacTrack> &entries, const QString &libraryID)
{
    QList<MacTrack> result;
    for (const MacTrack &entry : entries) {
        if (entry.libraryID != libraryID)
            result.append(entry);
    }
    return result;
}

MacTrack replacementAfterRemoval(const QList<MacTrack> &oldQueue, qsizetype position,
    const QHash<QString, MacTrack> &lookup, const QList<MacTrack> &rebuilt)
{
    // The search uses the old queue, where the order after the lost track is still known. With A B
    // C D, position 1, and both B and C gone from the library, it returns D.
    for (qsizetype i = position + 1; i < oldQueue.size(); ++i) {
        const auto found = lookup.constFind(oldQueue[i].libraryID);
        if (found != lookup.cend())
            return *found;
    }
    // Nothing after the position survived. If only A is left of A B C and the position was 1,
    // min(1, 0) picks A. An empty rebuilt queue would give index -1.
    return rebuilt[std::min(position, rebuilt.size() - 1)];
}

std::optional<QString> restoredCurrentID(
    const QStringList &queueIDs, const QString &currentTrackID, const QHash<QString, MacTrack> &lookup)
{
    if (lookup.contains(currentTrackID))
        return currentTrackID;
    const qsizetype anchor = std::max<qsizetype>(queueIDs.indexOf(currentTrackID), 0);
    for (qsizetype i = anchor + 1; i < queueIDs.size(); ++i) {
        if (lookup.contains(queueIDs[i]))
            return queueIDs[i];
    }
    // Runs backwards so that the nearest earlier entry wins: with A B C saved and C current but
    // gone, B is tried before A.
    for (qsizetype i = anchor - 1; i >= 0; --i) {
        if (lookup.contains(queueIDs[i]))
            return queueIDs[i];
    }
    return std::nullopt;
}

QList<MacTrack> insertingAfterCurrent(
    const QList<MacTrack> &queue, const QString &currentID, const QList<MacTrack> &tracks)
{
    const QStringList ids = libraryIDs(tracks);
    const QSet<QString> moving(ids.cbegin(), ids.cend());
    QList<MacTrack> result;
    for (const MacTrack &entry : queue) {
        if (entry.libraryID == currentID || !moving.contains(entry.libraryID))
            result.append(entry);
    }
    // The current entry is looked up after the filtering, which may have shifted it. With A B C, C
    // current and A to be inserted, the filtered queue is B C, C is now at 1, and the result is B
    // C A. If the current entry is not in the queue, the tracks go to the end.
    const qsizetype current = indexOf(result, currentID).value_or(result.size() - 1);
    const qsizetype at = std::min(current + 1, result.size());
    for (qsizetype i = 0; i < tracks.size(); ++i)
        result.insert(at + i, tracks[i]);
    return result;
}

std::optional<QList<MacTrack>> removingOffsets(
    const QList<MacTrack> &queue, const QSet<qsizetype> &offsets, qsizetype current)
{
    QList<qsizetype> valid;
    for (qsizetype offset : offsets) {
        // An offset that does not qualify is skipped and the rest are still removed, whereas
        // movingOffsets refuses the whole request.
        if (offset >= 0 && offset < queue.size() && offset != current)
            valid.append(offset);
    }
    if (valid.isEmpty())
        return std::nullopt;
    // Removing from the highest offset down keeps the remaining offsets valid: for 1 and 3 in A B
    // C D E, D goes first, then B, leaving A C E.
    std::sort(valid.begin(), valid.end(), std::greater<>());
    QList<MacTrack> result = queue;
    for (qsizetype offset : valid)
        result.removeAt(offset);
    return result;
}

std::optional<QList<MacTrack>> movingOffsets(
    const QList<MacTrack> &queue, const QSet<qsizetype> &offsets, qsizetype destination, qsizetype current)
{
    if (offsets.isEmpty() || offsets.contains(current))
        return std::nullopt;
    // A QSet has no order. Sorting keeps the moved entries in queue order and lets the first and
    // last offsets stand for the range check of them all.
    QList<qsizetype> sorted(offsets.cbegin(), offsets.cend());
    std::sort(sorted.begin(), sorted.end());
    if (sorted.first() < 0 || sorted.last() >= queue.size())
        return std::nullopt;

    QList<MacTrack> moved;
    for (qsizetype offset : sorted)
        moved.append(queue[offset]);
    QList<MacTrack> result = queue;
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        result.removeAt(*it);
    // The destination counts entries that have just been taken out, so those below it are
    // subtracted. Moving offsets 0 and 2 of A B C D E to 4 leaves B D E, inserts at 4 - 2 = 2, and
    // gives B D A C E. The clamp turns a destination past the end into an append.
    const auto below = std::count_if(sorted.cbegin(), sorted.cend(), [&](qsizetype o) { return o < destination; });
    const qsizetype at = std::clamp<qsizetype>(destination - below, 0, result.size());
    for (qsizetype i = 0; i < moved.size(); ++i)
        result.insert(at + i, moved[i]);
    return result;
}

} // namespace velmo::player_rules
