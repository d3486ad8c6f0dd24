/*
 * Drives a queue of tracks over a playback engine. Transport commands, library changes and engine
 * events work on the same player state, which is saved as a session and reported through signals.
 * Engine events arrive through the event loop, tagged with the load generation they were posted
 * under, so those of an earlier load do nothing. Services such as scrobbling and loudness are
 * optional and are checked for null before use.
 */
#include "velmo/playback/desktop_player.h"

#include "platform/bookmark.h"
#include "velmo/library/track.h"
#include "velmo/playback/engine_rules.h"
#include "velmo/playback/player_rules.h"
#include "velmo/playback/uniform_shuffle.h"

#include <QPointer>

namespace velmo {

namespace rules = player_rules;

// Restores the stored state without loading a file. The session is only parked in
// `m_pendingSession`, because it names its tracks by library id and needs the library before it
// can become a queue. Without a `clock` the system's is used.
DesktopPlayer::DesktopPlayer(std::unique_ptr<PlaybackEngine> audio, MacPlaybackPersisting &persistence,
    MacPlaybackPreferencesPersisting &preferencesStore, Shuffle shuffle, std::shared_ptr<PlayerClock> clock,
    QObject *parent)
    : QObject(parent),
      m_audio(std::move(audio)),
      m_persistence(persistence),
      m_preferencesStore(preferencesStore),
      m_shuffle(std::move(shuffle)),
      m_clock(clock ? std::move(clock) : std::make_shared<SystemPlayerClock>()),
      m_loadGeneration(QUuid::createUuid())
{
    // The fields are written directly instead of through their setters, as nobody can be connected
    // to the signals during construction.
    MacPlaybackStoredState stored = m_persistence.load();
    m_pendingSession = std::move(stored.session);
    m_repeatMode = stored.repeatMode;
    m_playCounts = std::move(stored.playCounts);
    m_lastPlayed = std::move(stored.lastPlayed);
    m_listeningEvents = std::move(stored.listeningEvents);

    const MacPlaybackPreferences preferences = m_preferencesStore.load();
    m_volume = preferences.volume;
    m_autoFollowEnabled = preferences.autoFollowEnabled;
    m_gaplessEnabled = preferences.gaplessEnabled;
    m_crossfadeEnabled = preferences.crossfadeEnabled;
    m_crossfadeDuration = preferences.crossfadeDuration;
    m_equalizerEnabled = preferences.equalizerEnabled;
    m_equalizerGains = preferences.equalizerGains;
    m_equalizerPreamp = preferences.equalizerPreamp;
    m_matchSourceSampleRate = preferences.matchSourceSampleRate;

    // Installed before the engine calls below, so that an event raised by one of them finds its
    // handler.
    installEngineCallbacks();

    // The equalizer waits for refreshOutputSettings.
    m_audio->setCrossfadeEnabled(m_crossfadeEnabled);
    // Only the engine gets the adjusted duration and volume; the fields keep what the preferences
    // held.
    m_audio->setCrossfadeDuration(engine_rules::crossfadeSetting(m_crossfadeDuration));
    m_audio->setMatchSampleRate(m_matchSourceSampleRate);
    m_audio->setVolume(float(rules::volumeSetting(m_volume)));
}

DesktopPlayer::~DesktopPlayer()
{
    // The engine's callbacks must not reach a player being torn down.
    m_audio->onTrackFinished = nullptr;
    // Cleared one by one because the engine is still alive here and is destroyed only with the
    // members.
    m_audio->onOutputRecoveryFailed = nullptr;
    m_audio->onOutgoingReleased = nullptr;
    // Both timers go while the clock that made them still exists, whatever the order the members
    // are declared in.
    m_sleepTimer.reset();
    m_ticker.reset();
}

DesktopPlayer::Shuffle DesktopPlayer::defaultShuffle()
{
    return [](QList<MacTrack> tracks) { return uniformShuffle(std::move(tracks)); };
}

// MARK: - Engine callbacks

void DesktopPlayer::installEngineCallbacks()
{
    // The pointer turns null with the player's destruction, so a late callback does nothing. The
    // queued actions need no second check: Qt discards calls queued for a destroyed object.
    QPointer<DesktopPlayer> player(this);
    m_audio->onTrackFinished = [player](bool handedOver) {
        if (player)
            player->postForCurrentLoad([player, handedOver] { player->trackFinished(handedOver); });
    };
    m_audio->onOutputRecoveryFailed = [player] {
        if (player)
            player->postForCurrentLoad([player] { player->outputRecoveryFailed(); });
    };
    m_audio->onOutgoingReleased = [player](const QString &path) {
        if (player)
            player->postForCurrentLoad([player, path] { player->releaseAccess(path, true); });
    };
}

void DesktopPlayer::postForCurrentLoad(std::function<void()> action)
{
    // The engine reports from inside its own calls: the player reacts once
    // they have returned, and not at all when a newer load came in between.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_loadGeneration, action = std::move(action)] {
            // `generation` was copied when the event was posted. If the member has been replaced
            // since, the action belongs to a superseded load and is dropped.
            if (m_loadGeneration == generation)
                action();
        },
        Qt::QueuedConnection);
}

void DesktopPlayer::outputRecoveryFailed()
{
    // Keeps the place where the sound broke off, so that `togglePlayPause` can load the track from
    // there when the engine no longer holds a file.
    setDeferredStartTime(m_elapsed);
    setIsPlaying(false);
    invalidateTicker();
    setErrorMessage(kOutputChangedText);
    persistSession();
    refreshNowPlayingState();
}

// MARK: - Transport

void DesktopPlayer::play(const MacTrack &startTrack, const QList<MacTrack> &tracks, const std::optional<QString> &title)
{
    if (tracks.isEmpty())
        return;
    // The shuffle state is reset before the load, because an unshuffled order left from an earlier
    // queue would not match the new one.
    setQueueTitle(title);
    setShuffleEnabled(false);
    setUnshuffledQueue(std::nullopt);
    loadTrack(startTrack, tracks, true, 0);
}

void DesktopPlayer::shufflePlay(const QList<MacTrack> &tracks)
{
    if (tracks.isEmpty())
        return;
    // Drawing an index needs at least one track, which the check above ensures.
    const MacTrack start = tracks[qsizetype(uniformBelow(quint64(tracks.size()), systemRandomWords()))];
    setUnshuffledQueue(tracks);
    setQueueTitle(kShuffleTitle);
    setShuffleEnabled(true);
    // The drawn track leads and is left out of the part being shuffled, so it does not come up
    // again: from A, B, C with B drawn, the queue is B, then A and C in either order.
    QList<MacTrack> queue {start};
    queue.append(m_shuffle(rules::without(tracks, start.libraryID)));
    loadTrack(start, queue, true, 0);
}

void DesktopPlayer::togglePlayPause()
{
    if (!m_currentTrack)
        return;
    if (m_audio->hasCurrentFile()) {
        if (m_isPlaying) {
            m_audio->pause();
            setIsPlaying(false);
            invalidateTicker();
        } else {
            // Resuming can fail when the output has to be rebuilt, so the playing state follows
            // the result and the ticker starts only on success.
            const bool resumed = m_audio->resume();
            setIsPlaying(resumed);
            if (resumed) {
                startTicker();
            } else {
                // The engine's own text is the more precise one; the general text stands in when
                // it has none.
                const QString outputError = m_audio->outputStartupError();
                setErrorMessage(outputError.isEmpty() ? kResumeFailedText : outputError);
            }
        }
        persistSession();
        refreshNowPlayingState();
        return;
    }
    // Nothing loaded: the same play goes on where it was cued, counted or not.
    loadTrack(*m_currentTrack, m_queue, false, m_deferredStartTime > 0 ? m_deferredStartTime : m_elapsed);
}

void DesktopPlayer::previous()
{
    // Past the threshold the current track restarts; up to it, the entry before is loaded. The
    // first entry has none before it, so it restarts too, as does a track that is not found in the
    // queue.
    if (m_elapsed > rules::kPreviousRestartThreshold) {
        seek(0);
        return;
    }
    if (m_currentTrack) {
        const std::optional<qsizetype> index = queueIndex(*m_currentTrack);
        if (index && *index > 0) {
            loadTrack(m_queue[*index - 1], m_queue, true, 0);
            return;
        }
    }
    seek(0);
}

void DesktopPlayer::next()
{
    if (const std::optional<MacTrack> track = nextTrack()) {
        loadTrack(*track, m_queue, true, 0);
        return;
    }
    // With nothing to go on to, the track pauses where it stands. Unlike the natural end in
    // `trackFinished`, this neither rewinds nor tries auto-follow.
    pauseForStop();
}

void DesktopPlayer::pauseForStop()
{
    m_audio->pause();
    setIsPlaying(false);
    invalidateTicker();
    persistSession();
    refreshNowPlayingState();
}

// MARK: - Library changes

void DesktopPlayer::syncLibraryTracks(const QList<MacTrack> &tracks)
{
    // Stored even when the queue is empty and the rest of the method has nothing to do.
    setKnownLibraryTracks(tracks);
    if (m_queue.isEmpty())
        return;
    // A prepared next file may belong to an entry that is about to disappear or move, so it is
    // dropped before the queue changes.
    clearPendingTransition();

    const QHash<QString, MacTrack> lookup = rules::trackLookup(tracks);
    const QList<MacTrack> oldQueue = m_queue;
    // Taken from the old queue, because a removed track can no longer be located in the rebuilt
    // one. A current track that is not in the queue counts as position 0.
    const qsizetype position = m_currentTrack ? queueIndex(*m_currentTrack).value_or(0) : 0;

    const QList<MacTrack> rebuilt = rules::currentEntries(oldQueue, lookup);
    setQueue(rebuilt);
    if (m_unshuffledQueue)
        setUnshuffledQueue(rules::currentEntries(*m_unshuffledQueue, lookup));

    if (!rebuilt.isEmpty()) {
        // Having no current track is treated like a removed one: both end at `cend()` and get a
        // replacement.
        const auto kept = m_currentTrack ? lookup.constFind(m_currentTrack->libraryID) : lookup.cend();
        if (kept != lookup.cend()) {
            // An edit of the playing track: new texts, same playback.
            setCurrentTrack(*kept);
        } else {
            // The old file stops before the replacement becomes current. The new track is only
            // cued, paused at 0, and its duration comes from its descriptor because no file has
            // been opened for it.
            stopCurrentFile();
            const MacTrack replacement = rules::replacementAfterRemoval(oldQueue, position, lookup, rebuilt);
            setCurrentTrack(replacement);
            setElapsed(0);
            setDeferredStartTime(0);
            setDuration(double(replacement.descriptor.durationSeconds));
            setPlayCounted(false);
            setIsPlaying(false);
        }
        // With none of the original order left there is nothing to go back to, so shuffle ends as
        // well.
        if (m_unshuffledQueue && m_unshuffledQueue->isEmpty()) {
            setUnshuffledQueue(std::nullopt);
            setShuffleEnabled(false);
        }
    } else {
        // No entry survived: the player returns to having no track, no queue title and no shuffle.
        stopCurrentFile();
        setCurrentTrack(std::nullopt);
        setQueueTitle(std::nullopt);
        setElapsed(0);
        setDuration(0);
        setDeferredStartTime(0);
        setIsPlaying(false);
        setUnshuffledQueue(std::nullopt);
        setShuffleEnabled(false);
    }
    persistSession();
    updateNowPlayingInfo();
}

// MARK: - Session

void DesktopPlayer::persistSession()
{
    if (!m_currentTrack || m_queue.isEmpty()) {
        // An empty state is saved as no session instead of being skipped, so that an older session
        // is not left standing.
        m_persistence.saveSession(std::nullopt);
        return;
    }
    MacPlaybackSession session;
    session.queueIDs = rules::libraryIDs(m_queue);
    session.currentTrackID = m_currentTrack->libraryID;
    session.elapsed = m_elapsed;
    session.duration = m_duration;
    session.queueTitle = m_queueTitle;
    session.shuffleEnabled = m_shuffleEnabled;
    if (m_unshuffledQueue)
        session.unshuffledQueueIDs = rules::libraryIDs(*m_unshuffledQueue);
    session.playCounted = m_playCounted;
    // Comes from the player's clock, so a player on an audio clock stamps sessions in that clock's
    // time.
    session.savedAt = m_clock->now();
    m_persistence.saveSession(session);
}

// MARK: - End of track

void DesktopPlayer::trackFinished(bool handedOver)
{
    // Checked ahead of every way of going on, so neither the next track nor auto-follow is asked.
    if (m_sleepAtEndOfTrack) {
        cancelSleepTimer();
        setIsPlaying(false);
        invalidateTicker();
        refreshNowPlayingState();
        return;
    }

    if (handedOver) {
        if (const std::optional<MacTrack> track = nextTrack()) {
            // The engine already plays the prepared file.
            const std::optional<QString> oldURL = m_currentURL;
            // `oldURL` has to be read before this line overwrites it, and the pending path has to
            // move here before it is cleared.
            setCurrentURL(m_pendingURL);
            setPendingURL(std::nullopt);
            // No `loadTrack` runs on this path, so track, position, duration and play count are
            // brought up to date here.
            setCurrentTrack(*track);
            setElapsed(0);
            setDuration(m_audio->currentFileDuration());
            setPlayCounted(false);
            setPendingTransitionAttempted(false);
            // Released only after `m_currentURL` has changed, since the call compares with it:
            // when a track hands over to the same file, access stays open.
            releaseAccess(oldURL, true);
            announceTrackToScrobbler(*track);
            persistSession();
            updateNowPlayingInfo();
            return;
        }
    }

    // The prepared file's access stays open until the next stopCurrentFile.
    setPendingURL(std::nullopt);
    setPendingTransitionAttempted(false);
    // Reached without a hand-over, or when a hand-over finds no next track; the file then has to
    // be loaded in the ordinary way.
    if (const std::optional<MacTrack> track = nextTrack()) {
        loadTrack(*track, m_queue, true, 0);
        return;
    }
    if (m_currentTrack && autoFollow(*m_currentTrack)) {
        // The queue is asked a second time, because auto-follow may have given it a successor.
        if (const std::optional<MacTrack> track = nextTrack()) {
            loadTrack(*track, m_queue, true, 0);
            return;
        }
    }
    // The queue has ended: the last track stays current, at its start.
    setIsPlaying(false);
    invalidateTicker();
    // Both values have to be 0: `togglePlayPause` falls back on the elapsed time when the deferred
    // one is 0, and would otherwise start near the end.
    setElapsed(0);
    setDeferredStartTime(0);
    persistSession();
    refreshNowPlayingState();
}

void DesktopPlayer::releaseAccess(const std::optional<QString> &url, bool spareCurrent)
{
    if (!url)
        return;
    if (spareCurrent && url == m_currentURL)
        return;
    // Only a path recorded as open is released, so a second release of the same path does nothing.
    if (!m_accessedURLs.contains(*url))
        return;
    // The set is edited as a copy and stored through its setter, which pairs the change with its
    // signal.
    QSet<QString> urls = m_accessedURLs;
    urls.remove(*url);
    setAccessedURLs(urls);
    Bookmark::stopAccessing(*url);
}

// MARK: - Neighbours

void DesktopPlayer::updateNowPlayingInfo()
{
    Q_EMIT nowPlayingInfoUpdated();
}

void DesktopPlayer::refreshNowPlayingState()
{
    Q_EMIT nowPlayingStateRefreshed();
}

bool DesktopPlayer::onlineEnabled() const
{
    return m_online && m_online->enabled();
}

void DesktopPlayer::announceTrackToScrobbler(const MacTrack &track)
{
    // The online state travels along as an argument; being offline does not suppress the call.
    if (m_lastFM)
        m_lastFM->trackStarted(Track::fromMacTrack(track), onlineEnabled());
}

float DesktopPlayer::gainFor(const MacTrack &track) const
{
    // Without a loudness service the gain is 0 dB, a factor of 1, which leaves the level as it is.
    return m_loudness ? m_loudness->gain(Track::stableUUID(track.libraryID)) : 0.0f;
}

// MARK: - Properties

void DesktopPlayer::setCurrentTrack(const std::optional<MacTrack> &track)
{
    // This setter and those below tie a field to the signal that reports it. Writing such a field
    // directly would leave listeners with the old value.
    assign(m_currentTrack, track, &DesktopPlayer::currentTrackChanged);
}

void DesktopPlayer::setIsPlaying(bool isPlaying)
{
    assign(m_isPlaying, isPlaying, &DesktopPlayer::isPlayingChanged);
}

void DesktopPlayer::setElapsed(double elapsed)
{
    assign(m_elapsed, elapsed, &DesktopPlayer::elapsedChanged);
}

void DesktopPlayer::setDuration(double duration)
{
    assign(m_duration, duration, &DesktopPlayer::durationChanged);
}

void DesktopPlayer::setErrorMessage(const std::optional<QString> &message)
{
    assign(m_errorMessage, message, &DesktopPlayer::errorMessageChanged);
}

void DesktopPlayer::setQueue(const QList<MacTrack> &queue)
{
    assign(m_queue, queue, &DesktopPlayer::queueChanged);
}

void DesktopPlayer::setQueueTitle(const std::optional<QString> &title)
{
    assign(m_queueTitle, title, &DesktopPlayer::queueTitleChanged);
}

void DesktopPlayer::setShuffleEnabled(bool enabled)
{
    assign(m_shuffleEnabled, enabled, &DesktopPlayer::shuffleEnabledChanged);
}

void DesktopPlayer::setRepeatMode(DesktopRepeatMode mode)
{
    assign(m_repeatMode, mode, &DesktopPlayer::repeatModeChanged);
}

void DesktopPlayer::announceSleepTimerChange(bool hadSleepTimer)
{
    // The answer can stay the same although a field changed, for instance when the other sleep
    // setting already made it true; then no signal follows.
    if (hadSleepTimer != hasSleepTimer())
        Q_EMIT hasSleepTimerChanged();
}

void DesktopPlayer::setSleepTimerEnd(const std::optional<Date> &end)
{
    // Has to be read before the assignment, after which the old answer is gone.
    const bool had = hasSleepTimer();
    if (assign(m_sleepTimerEnd, end, &DesktopPlayer::sleepTimerEndChanged))
        announceSleepTimerChange(had);
}

void DesktopPlayer::setSleepAtEndOfTrack(bool sleepAtEndOfTrack)
{
    const bool had = hasSleepTimer();
    if (assign(m_sleepAtEndOfTrack, sleepAtEndOfTrack, &DesktopPlayer::sleepAtEndOfTrackChanged))
        announceSleepTimerChange(had);
}

void DesktopPlayer::setPendingSession(const std::optional<MacPlaybackSession> &session)
{
    assign(m_pendingSession, session, &DesktopPlayer::pendingSessionChanged);
}

void DesktopPlayer::setUnshuffledQueue(const std::optional<QList<MacTrack>> &queue)
{
    assign(m_unshuffledQueue, queue, &DesktopPlayer::unshuffledQueueChanged);
}

void DesktopPlayer::setDeferredStartTime(double seconds)
{
    assign(m_deferredStartTime, seconds, &DesktopPlayer::deferredStartTimeChanged);
}

void DesktopPlayer::setPlayCounted(bool counted)
{
    assign(m_playCounted, counted, &DesktopPlayer::playCountedChanged);
}

void DesktopPlayer::setLastSessionPersistBucket(qint64 bucket)
{
    assign(m_lastSessionPersistBucket, bucket, &DesktopPlayer::lastSessionPersistBucketChanged);
}

void DesktopPlayer::setLoadGeneration(const QUuid &generation)
{
    // A new value disarms the actions that `postForCurrentLoad` queued under the old one.
    assign(m_loadGeneration, generation, &DesktopPlayer::loadGenerationChanged);
}

void DesktopPlayer::setCurrentURL(const std::optional<QString> &url)
{
    assign(m_currentURL, url, &DesktopPlayer::currentURLChanged);
}

void DesktopPlayer::setPendingURL(const std::optional<QString> &url)
{
    assign(m_pendingURL, url, &DesktopPlayer::pendingURLChanged);
}

void DesktopPlayer::setPendingTransitionAttempted(bool attempted)
{
    // Whatever ends an attempt also strands the next file still opening for it.
    if (!attempted)
        ++m_transitionAttempt;
    // The attempt counter above moves even if the flag was already false: two calls with false
    // take it from 4 to 6, so an opening started under 4 no longer matches.
    assign(m_pendingTransitionAttempted, attempted, &DesktopPlayer::pendingTransitionAttemptedChanged);
}

void DesktopPlayer::setAccessedURLs(const QSet<QString> &urls)
{
    assign(m_accessedURLs, urls, &DesktopPlayer::accessedURLsChanged);
}

void DesktopPlayer::setKnownLibraryTracks(const QList<MacTrack> &tracks)
{
    assign(m_knownLibraryTracks, tracks, &DesktopPlayer::knownLibraryTracksChanged);
}

void DesktopPlayer::setIntelligenceLibrary(MusicLibrary *library)
{
    assign(m_intelligenceLibrary, library, &DesktopPlayer::intelligenceLibraryChanged);
}

void DesktopPlayer::setLastFM(LastFMFeed *scrobbler)
{
    // With null, `announceTrackToScrobbler` does nothing.
    assign(m_lastFM, scrobbler, &DesktopPlayer::lastFMChanged);
}

void DesktopPlayer::setOnline(OnlineFeatures *online)
{
    // Null counts as offline in `onlineEnabled`.
    assign(m_online, online, &DesktopPlayer::onlineChanged);
}

void DesktopPlayer::setSonic(SonicService *sonic)
{
    assign(m_sonic, sonic, &DesktopPlayer::sonicChanged);
}

void DesktopPlayer::setLoudness(LoudnessService *loudness)
{
    // Null makes `gainFor` return 0 dB for every track.
    assign(m_loudness, loudness, &DesktopPlayer::loudnessChanged);
}

void DesktopPlayer::setGraph(MusicGraphService *graph)
{
    assign(m_graph, graph, &DesktopPlayer::graphChanged);
}

} // namespace velmo
