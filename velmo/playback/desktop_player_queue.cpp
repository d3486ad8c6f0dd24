// The queue edits, what follows the current track, shuffle, repeat and the
// sleep timer.
#include "velmo/playback/desktop_player.h"

#include "velmo/playback/player_rules.h"

#include <QPointer>

#include <algorithm>

namespace velmo {

namespace rules = player_rules;

// Only looks ahead and changes nothing. It is empty without a current track or when nextIndex
// finds no successor under the repeat mode.
std::optional<MacTrack> DesktopPlayer::nextTrack() const
{
    if (!m_currentTrack)
        return std::nullopt;
    const std::optional<qsizetype> next = rules::nextIndex(m_queue.size(), queueIndex(*m_currentTrack), m_repeatMode);
    if (!next)
        return std::nullopt;
    // Repeating one track answers with the current track itself, whatever index was found.
    if (m_repeatMode == DesktopRepeatMode::one)
        return m_currentTrack;
    return m_queue[*next];
}

std::optional<qsizetype> DesktopPlayer::queueIndex(const MacTrack &track) const
{
    return rules::indexOf(m_queue, track.libraryID);
}

QList<MacTrack> DesktopPlayer::uniqueByLibraryID(const QList<MacTrack> &tracks)
{
    return rules::uniqueByLibraryID(tracks);
}

// The current track is put first so that all the others still follow it. With A B C D and C
// current, the queue becomes C and then A, B, D in shuffled order; toggling again brings back A B
// C D, with C still current.
void DesktopPlayer::toggleShuffle()
{
    if (!m_currentTrack || !queueIndex(*m_currentTrack))
        return;
    clearPendingTransition();
    if (m_shuffleEnabled) {
        if (m_unshuffledQueue)
            setQueue(*m_unshuffledQueue);
        setUnshuffledQueue(std::nullopt);
        setShuffleEnabled(false);
    } else {
        const QList<MacTrack> before = m_queue;
        QList<MacTrack> shuffled {*m_currentTrack};
        shuffled.append(m_shuffle(rules::without(before, m_currentTrack->libraryID)));
        setUnshuffledQueue(before);
        setQueue(shuffled);
        setShuffleEnabled(true);
    }
    persistSession();
}

void DesktopPlayer::cycleRepeatMode()
{
    // What comes next depends on the mode, so a file prepared under the old one is dropped.
    clearPendingTransition();
    setRepeatMode(nextRepeatMode(m_repeatMode));
    m_persistence.saveRepeatMode(m_repeatMode);
    persistSession();
}

// Ends each queue edit, after setQueue. The edited order becomes the plain one, because the saved
// unshuffled order would bring back removed tracks or lose added ones when shuffle is turned off.
void DesktopPlayer::commitQueueEdit()
{
    setUnshuffledQueue(std::nullopt);
    setShuffleEnabled(false);
    persistSession();
}

void DesktopPlayer::insertNext(const MacTrack &track)
{
    // Without a current track in the queue there is no place to insert after, so the track is
    // played at once as a queue of its own.
    if (!m_currentTrack || !queueIndex(*m_currentTrack)) {
        play(track, {track}, std::nullopt);
        return;
    }
    clearPendingTransition();
    setQueue(rules::insertingAfterCurrent(m_queue, m_currentTrack->libraryID, {track}));
    commitQueueEdit();
}

void DesktopPlayer::playNext(const QList<MacTrack> &tracks)
{
    const QList<MacTrack> unique = uniqueByLibraryID(tracks);
    if (unique.isEmpty())
        return;
    if (!m_currentTrack || !queueIndex(*m_currentTrack)) {
        play(unique.first(), unique, std::nullopt);
        return;
    }
    clearPendingTransition();
    const QString currentID = m_currentTrack->libraryID;
    // The current track is taken out of the insertion, as it cannot follow itself: with A playing
    // in A B, asking for A and C inserts only C.
    setQueue(rules::insertingAfterCurrent(m_queue, currentID, rules::without(unique, currentID)));
    commitQueueEdit();
}

void DesktopPlayer::appendToQueue(const MacTrack &track)
{
    if (m_queue.isEmpty()) {
        play(track, {track}, std::nullopt);
        return;
    }
    // A track already queued keeps its place and is not added twice.
    if (queueIndex(track))
        return;
    // What follows a track other than the last stays the same: a prepared
    // hand-over remains valid.
    setQueue(m_queue + QList<MacTrack> {track});
    commitQueueEdit();
}

void DesktopPlayer::addToQueue(const QList<MacTrack> &tracks)
{
    const QList<MacTrack> unique = uniqueByLibraryID(tracks);
    if (unique.isEmpty())
        return;
    if (m_queue.isEmpty()) {
        play(unique.first(), unique, std::nullopt);
        return;
    }
    // Tracks already queued are skipped, and repeats within the request are gone by now: adding B
    // C C to A B gives A B C.
    QList<MacTrack> added;
    for (const MacTrack &track : unique) {
        if (!queueIndex(track))
            added.append(track);
    }
    if (added.isEmpty())
        return;
    setQueue(m_queue + added);
    commitQueueEdit();
}

// Needs the current track to be in the queue, since its index goes to the rule along with the
// offsets. When the rule gives no list, nothing is changed and a prepared hand-over is kept.
void DesktopPlayer::removeFromQueue(const QSet<qsizetype> &offsets)
{
    if (!m_currentTrack)
        return;
    const std::optional<qsizetype> current = queueIndex(*m_currentTrack);
    if (!current)
        return;
    const std::optional<QList<MacTrack>> remaining = rules::removingOffsets(m_queue, offsets, *current);
    if (!remaining)
        return;
    clearPendingTransition();
    setQueue(*remaining);
    commitQueueEdit();
}

void DesktopPlayer::moveInQueue(const QSet<qsizetype> &offsets, qsizetype destination)
{
    if (!m_currentTrack)
        return;
    const std::optional<qsizetype> current = queueIndex(*m_currentTrack);
    if (!current)
        return;
    const std::optional<QList<MacTrack>> moved = rules::movingOffsets(m_queue, offsets, destination, *current);
    // A refused move returns before the prepared hand-over is touched.
    if (!moved)
        return;
    clearPendingTransition();
    setQueue(*moved);
    commitQueueEdit();
}

// MARK: - Sleep timer

void DesktopPlayer::startSleepTimer(const Date &date)
{
    // Must run before the new end is set, because it clears the end time and the end-of-track
    // choice along with any earlier timer.
    cancelSleepTimer();
    setSleepTimerEnd(date);
    // A date already past gives 0 rather than a negative delay.
    const double seconds = std::max(0.0, date.secondsSince(m_clock->now()));
    QPointer<DesktopPlayer> player(this);
    m_sleepTimer = m_clock->schedule(seconds, [player] {
        if (player)
            player->sleepTimerFired();
    });
    Q_EMIT sleepTimerChanged();
}

void DesktopPlayer::cancelSleepTimer()
{
    // The signal is sent only when a timer was running; the end time and the end-of-track choice
    // are reset in either case.
    if (m_sleepTimer) {
        m_sleepTimer.reset();
        Q_EMIT sleepTimerChanged();
    }
    setSleepTimerEnd(std::nullopt);
    setSleepAtEndOfTrack(false);
}

void DesktopPlayer::sleepTimerFired()
{
    // The timer state is cleared even when nothing is playing and there is nothing to pause.
    cancelSleepTimer();
    if (m_isPlaying)
        pauseForStop();
}

} // namespace velmo
