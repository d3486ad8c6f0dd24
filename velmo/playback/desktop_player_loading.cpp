// Getting a library track from its bookmark to sound, the session restored
// at launch, and seeking.
#include "velmo/playback/desktop_player.h"

#include "platform/bookmark.h"
#include "velmo/library/album_derivation.h"
#include "velmo/playback/player_rules.h"
#include "velmo/playback/ticker_rules.h"

#include <QPointer>

#include <cmath>

namespace velmo {

namespace rules = player_rules;

// The track, its queue and its position are set before the bookmark is resolved, so a load that
// fails still shows which track it was about. The engine work is left to prepareFile, and its
// outcome to finishPreparing.
void DesktopPlayer::loadTrack(
    const MacTrack &track, const QList<MacTrack> &queue, bool resetPlayCount, double startTime)
{
    // This has to come first: it clears the current URL and ends the file accesses that the lines
    // below set up again.
    stopCurrentFile();
    setQueue(queue);
    setCurrentTrack(track);
    const double start = rules::loadStartTime(startTime);
    setElapsed(start);
    // Held until finishPreparing clears it after a successful load, so a failed load keeps the
    // position.
    setDeferredStartTime(start);
    setDuration(double(track.descriptor.durationSeconds));
    setErrorMessage(std::nullopt);
    if (resetPlayCount)
        setPlayCounted(false);

    const std::optional<QString> url = resolveSourceURL(track);
    if (!url) {
        setErrorMessage(kSourceMissingText);
        setIsPlaying(false);
        persistSession();
        updateNowPlayingInfo();
        return;
    }
    setCurrentURL(url);
    // The new id marks this load; the steps queued by prepareFile carry it and compare it through
    // isCurrent.
    const QUuid generation = QUuid::createUuid();
    setLoadGeneration(generation);
    // Every file is local: nothing to download before it plays.
    prepareFile(track, *url, generation, m_deferredStartTime);
}

// Works in two deferred steps, a queued call and then the callback of openAhead. Each one asks
// isCurrent again, because a stop or another load may have happened in between. The gain is worked
// out now and carried along by value.
void DesktopPlayer::prepareFile(const MacTrack &track, const QString &url, const QUuid &generation, double startTime)
{
    m_isPreparingCloudTrack = false;
    const float gain = gainFor(track);
    QPointer<DesktopPlayer> player(this);
    QMetaObject::invokeMethod(
        this,
        [player, track, url, generation, gain, startTime] {
            if (!player)
                return;
            // A newer load, a stop or another current track came first: the
            // engine is not touched, so a superseded load never sounds.
            if (!player->isCurrent(track, generation))
                return;
            // Opened on a worker: a slow or stuck disk never holds the window.
            player->audio().openAhead(url, [player, track, url, generation, gain, startTime] {
                if (!player || !player->isCurrent(track, generation))
                    return;
                PlaybackEngine &audio = player->audio();
                const qint64 token = audio.beginLoad();
                const bool loaded = audio.load(url, true, token, gain, startTime);
                // If this load was superseded while the engine was loading, its result must not
                // overwrite the state of the newer one.
                if (!player->isCurrent(track, generation))
                    return;
                player->finishPreparing(track, loaded, startTime);
            });
        },
        Qt::QueuedConnection);
}

void DesktopPlayer::finishPreparing(const MacTrack &track, bool loaded, double startTime)
{
    if (loaded) {
        setIsPlaying(true);
        setDeferredStartTime(0);
        // The length read from the file replaces the one from the library descriptor; zero or less
        // leaves the descriptor's in place.
        const double fileDuration = m_audio->currentFileDuration();
        if (fileDuration > 0)
            setDuration(fileDuration);
        setLastSessionPersistBucket(rules::sessionPersistBucket(startTime));
        startTicker();
        announceTrackToScrobbler(track);
        persistSession();
        updateNowPlayingInfo();
        return;
    }
    // An output that would not start is no fault of the file: say so, but
    // only when it is what made this load fail.
    const QString outputError = m_audio->loadFailedOnOutput() ? m_audio->outputStartupError() : QString();
    setErrorMessage(outputError.isEmpty() ? AlbumDerivation::effectiveTitle(track) + kCannotDecodeText : outputError);
    setIsPlaying(false);
    persistSession();
    updateNowPlayingInfo();
}

// The track alone is not enough: when the same track is loaded twice in a row, its libraryID
// matches both times, and only the generation tells the first load from the second.
bool DesktopPlayer::isCurrent(const MacTrack &track, const QUuid &generation) const
{
    return m_loadGeneration == generation && m_currentTrack && m_currentTrack->libraryID == track.libraryID;
}

void DesktopPlayer::stopCurrentFile()
{
    // No load carries this id, so steps still waiting from an earlier one fail isCurrent and end
    // there.
    setLoadGeneration(QUuid::createUuid());
    m_isPreparingCloudTrack = false;
    invalidateTicker();
    m_audio->stop();
    // Access is given up only after the engine has been told to stop, as the current file lies
    // behind one of these URLs.
    for (const QString &url : std::as_const(m_accessedURLs))
        Bookmark::stopAccessing(url);
    setAccessedURLs({});
    setCurrentURL(std::nullopt);
    setPendingURL(std::nullopt);
    setPendingTransitionAttempted(false);
}

// Gives nothing when the bookmark cannot be resolved. Access is started once per URL and noted in
// the set, so that stopCurrentFile can end it.
std::optional<QString> DesktopPlayer::resolveSourceURL(const MacTrack &track)
{
    const Result<QString> resolved = Bookmark::resolve(track.bookmark);
    if (!resolved)
        return std::nullopt;
    const QString url = *resolved;
    if (!m_accessedURLs.contains(url)) {
        (void)Bookmark::startAccessing(url);
        QSet<QString> urls = m_accessedURLs;
        urls.insert(url);
        setAccessedURLs(urls);
    }
    return url;
}

// The known tracks are replaced on every call, but the saved session is applied at most once, and
// only into an empty queue. Nothing is loaded or played here.
void DesktopPlayer::restoreSession(const QList<MacTrack> &tracks)
{
    setKnownLibraryTracks(tracks);
    if (!m_queue.isEmpty() || !m_pendingSession)
        return;
    const MacPlaybackSession session = *m_pendingSession;
    // Taken out before it is used, so a later call returns at the check above even if this one
    // finds nothing to restore.
    setPendingSession(std::nullopt);

    const QHash<QString, MacTrack> lookup = rules::trackLookup(tracks);
    const QList<MacTrack> restored = rules::tracksOf(session.queueIDs, lookup);
    // None of the saved queue is in the library now, so the stored session is erased too.
    if (restored.isEmpty()) {
        m_persistence.saveSession(std::nullopt);
        return;
    }
    const std::optional<QString> currentID = rules::restoredCurrentID(session.queueIDs, session.currentTrackID, lookup);
    if (!currentID) {
        m_persistence.saveSession(std::nullopt);
        return;
    }
    const MacTrack current = lookup.value(*currentID);
    setQueue(restored);
    setCurrentTrack(current);
    setQueueTitle(session.queueTitle);
    setShuffleEnabled(session.shuffleEnabled);
    if (session.unshuffledQueueIDs) {
        const QList<MacTrack> unshuffled = rules::tracksOf(*session.unshuffledQueueIDs, lookup);
        // Going back to an incomplete order would drop tracks: if 5 were saved and 4 are found,
        // shuffle is switched off and the restored order stays as the plain one.
        if (unshuffled.size() == session.unshuffledQueueIDs->size()) {
            setUnshuffledQueue(unshuffled);
        } else {
            setUnshuffledQueue(std::nullopt);
            setShuffleEnabled(false);
        }
    }
    // The longer length wins, so a session saved with 0 for a 200 second track still gets 200 as
    // the bound for its position.
    const double duration = std::max(session.duration, double(current.descriptor.durationSeconds));
    setDuration(duration);
    const double position = rules::restoredPosition(session.elapsed, duration);
    setElapsed(position);
    setDeferredStartTime(position);
    setPlayCounted(session.playCounted);
    persistSession();
    updateNowPlayingInfo();
}

// Sends the stored settings to the engine without saving the preferences again.
void DesktopPlayer::refreshOutputSettings()
{
    applyEqualizer();
    m_audio->setMatchSampleRate(m_matchSourceSampleRate);
}

void DesktopPlayer::seek(double seconds)
{
    const double target = rules::seekTarget(seconds, m_duration);
    clearPendingTransition();
    // Without an open file the target waits as the deferred start time; either way the shown
    // position moves at once.
    if (m_audio->hasCurrentFile())
        m_audio->seek(target);
    else
        setDeferredStartTime(target);
    setElapsed(target);
    persistSession();
    refreshNowPlayingState();
}

} // namespace velmo
