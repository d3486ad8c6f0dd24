// The progress ticker: the position, the periodic session save, play
// counting and the listening history, the scrobbler's feed, and the
// hand-over to the next track near the end of the current one.
#include "velmo/playback/desktop_player.h"

#include "velmo/library/track.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/ticker_rules.h"

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace rules = player_rules;

void DesktopPlayer::startTicker()
{
    invalidateTicker();
    QPointer<DesktopPlayer> player(this);
    m_ticker = m_clock->schedule(
        kTickInterval,
        [player] {
            if (!player)
                return;
            // The player's state is the main thread's alone.
            if (QThread::currentThread() != player->thread())
                qFatal("The playback ticker fired off the player's thread");
            player->tick();
        },
        kTickInterval);
    Q_EMIT tickerChanged();
}

void DesktopPlayer::invalidateTicker()
{
    if (!m_ticker)
        return;
    m_ticker.reset();
    Q_EMIT tickerChanged();
}

void DesktopPlayer::tick()
{
    if (!m_isPlaying)
        return;
    updateProgress(m_clock->now(), m_audio->currentTime(), m_audio->currentFileDuration());
    if (m_currentTrack)
        scrobblerTick(*m_currentTrack);
    refreshNowPlayingState();
    prepareTransition(m_duration - m_elapsed);
}

bool DesktopPlayer::updateProgress(const Date &now, double time, double fileDuration)
{
    if (!std::isfinite(time))
        return false;
    setElapsed(std::max(0.0, time));
    if (std::isfinite(fileDuration) && fileDuration > 0)
        setDuration(fileDuration);

    const qint64 bucket = rules::sessionPersistBucket(m_elapsed);
    if (bucket != m_lastSessionPersistBucket) {
        setLastSessionPersistBucket(bucket);
        persistSession();
    }

    if (m_playCounted || !m_currentTrack)
        return false;
    const std::optional<double> threshold = rules::playCountThreshold(m_duration);
    if (!threshold || m_elapsed < *threshold)
        return false;
    setPlayCounted(true);
    recordPlay(*m_currentTrack, now);
    persistSession();
    return true;
}

void DesktopPlayer::recordPlay(const MacTrack &track, const Date &date)
{
    PlayCountMap counts = m_playCounts;
    counts[track.libraryID] = counts.value(track.libraryID, 0) + 1;
    assign(m_playCounts, std::move(counts), &DesktopPlayer::playCountsChanged);

    LastPlayedMap lastPlayed = m_lastPlayed;
    lastPlayed[track.libraryID] = date;
    assign(m_lastPlayed, std::move(lastPlayed), &DesktopPlayer::lastPlayedChanged);

    // The texts as the user sees them now, kept as they are.
    const Track shown = Track::fromMacTrack(track);
    MacListeningEvent event;
    event.id = QUuid::createUuid();
    event.trackID = track.libraryID;
    event.title = shown.title;
    event.artist = shown.artist;
    event.albumTitle = shown.albumTitle;
    event.durationSeconds = track.descriptor.durationSeconds;
    event.playedAt = date;
    QList<MacListeningEvent> events = m_listeningEvents;
    events.append(event);
    const qsizetype excess = events.size() - MacPlaybackPersistence::kListeningEventLimit;
    if (excess > 0)
        events.remove(0, excess);
    assign(m_listeningEvents, std::move(events), &DesktopPlayer::listeningEventsChanged);

    m_persistence.saveListening(m_playCounts, m_lastPlayed, m_listeningEvents);
}

void DesktopPlayer::scrobblerTick(const MacTrack &track)
{
    if (!m_isPlaying || !m_lastFM)
        return;
    const double duration = std::max(m_duration, double(track.descriptor.durationSeconds));
    m_lastFM->tick(Track::fromMacTrack(track), onlineEnabled(), duration);
}

void DesktopPlayer::prepareTransition(double remaining)
{
    rules::TransitionState state;
    state.isPlaying = m_isPlaying;
    state.attempted = m_pendingTransitionAttempted;
    state.sleepAtEndOfTrack = m_sleepAtEndOfTrack;
    state.crossfadeEnabled = m_crossfadeEnabled;
    state.crossfadeDuration = m_crossfadeDuration;
    state.engineCrossfading = m_audio->isCrossfading();
    state.gaplessEnabled = m_gaplessEnabled;
    const std::optional<MacTrack> next = nextTrack();
    state.hasNextTrack = next.has_value();

    const rules::Transition transition = rules::transitionFor(remaining, state);
    if (transition == rules::Transition::none)
        return;
    setPendingTransitionAttempted(true);
    // A next file that cannot be reached or played gets no hand-over: the
    // track ends as usual and the next one reports its own failure.
    const std::optional<QString> nextURL = resolveSourceURL(*next);
    if (!nextURL || (transition == rules::Transition::crossfade && !m_currentURL))
        return;
    // Opened on a worker: a slow disk holds neither the window nor the
    // playing track, which simply plays on while the next file opens.
    QPointer<DesktopPlayer> player(this);
    const quint64 attempt = m_transitionAttempt;
    const QString nextID = next->libraryID;
    const bool crossfade = transition == rules::Transition::crossfade;
    m_audio->openAhead(*nextURL, [player, attempt, nextID, nextURL, crossfade] {
        if (!player)
            return;
        if (attempt != player->m_transitionAttempt) {
            player->releaseAccess(nextURL, true);
            return;
        }
        const std::optional<MacTrack> stillNext = player->nextTrack();
        if (!player->m_isPlaying || !stillNext || stillNext->libraryID != nextID) {
            // Paused or the queue moved on meanwhile: a later tick tries again.
            player->releaseAccess(nextURL, true);
            player->setPendingTransitionAttempted(false);
            return;
        }
        player->handOver(crossfade, *stillNext, *nextURL);
    });
}

void DesktopPlayer::handOver(bool crossfade, const MacTrack &next, const QString &nextURL)
{
    if (crossfade) {
        if (!m_currentURL || !m_audio->crossfade(nextURL, *m_currentURL, gainFor(next))) {
            releaseAccess(nextURL, true);
            return;
        }
        setPendingURL(nextURL);
        commitCrossfade(next);
        return;
    }
    setPendingURL(nextURL);
    if (!m_audio->prepareGapless(nextURL, gainFor(next))) {
        setPendingURL(std::nullopt);
        releaseAccess(nextURL, true);
    }
}

void DesktopPlayer::commitCrossfade(const MacTrack &next)
{
    // The outgoing file keeps its access until the engine lets it go.
    setCurrentURL(m_pendingURL);
    setPendingURL(std::nullopt);
    setCurrentTrack(next);
    setElapsed(0);
    setDuration(m_audio->currentFileDuration());
    setPlayCounted(false);
    setPendingTransitionAttempted(false);
    announceTrackToScrobbler(next);
    persistSession();
    updateNowPlayingInfo();
}

} // namespace velmo
