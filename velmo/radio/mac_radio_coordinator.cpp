/*
 * Keeps one radio station going in the player, from the request for its tracks through playback
 * and refills to the stored session. A build or refill runs as a coroutine that awaits the loader
 * and then hands the answer to a finish method, which drops it if the request generation has
 * changed since. Player changes are gathered into a queued sync that copies queue and current
 * track into the active session, records it and checks whether the queue needs more tracks. Queue
 * title and active session tie the two sides together: without a match, neither sync nor refill
 * touches anything.
 */
#include "velmo/radio/mac_radio_coordinator.h"

#include "velmo/ai/ai_service_catalogue.h"
#include "velmo/library/track.h"
#include "velmo/radio/mac_radio_player.h"
#include "velmo/radio/mac_radio_session_persistence.h"

#include <QHash>
#include <QMetaObject>

namespace velmo {

namespace {

QString songKeyOf(const MacTrack &track)
{
    return AIServiceCatalogue::songKey(Track::fromMacTrack(track));
}

QStringList libraryIDs(const QList<MacTrack> &tracks)
{
    QStringList ids;
    ids.reserve(tracks.size());
    for (const MacTrack &track : tracks)
        ids.append(track.libraryID);
    return ids;
}

} // namespace

// One build or refill: the generation it started under, and its cancel.
struct MacRadioCoordinator::Request {
    // Copied from m_requestGeneration when the request starts; the finish methods compare the two,
    // so an answer from before a cancellation no longer matches.
    QUuid generation;
    CancellationSource cancel;
};

MacRadioCoordinator::MacRadioCoordinator(MacRadioPlayer &player, LibraryTracks tracks,
    std::unique_ptr<MacRadioSessionPersisting> persistence, Loader loader, QObject *parent)
    : QObject(parent),
      m_player(player),
      m_tracks(std::move(tracks)),
      m_persistence(std::move(persistence)),
      m_loader(std::move(loader))
{
    m_recentSession = m_persistence->load();
    connect(&m_player, &MacRadioPlayer::changed, this, &MacRadioCoordinator::playerChanged);
}

MacRadioCoordinator::~MacRadioCoordinator()
{
    // The coroutine shares ownership of the request, so the cancelled token stays valid after the
    // coordinator is gone. Its QPointer is null by then and the answer goes nowhere.
    if (m_request)
        m_request->cancel.cancel();
}

bool MacRadioCoordinator::canResumeRecentSession() const
{
    if (!m_recentSession)
        return false;
    QSet<QString> held;
    for (const MacTrack &track : m_tracks())
        held.insert(track.libraryID);
    for (const QString &id : m_recentSession->trackIDs) {
        if (held.contains(id))
            return true;
    }
    return false;
}

QList<MacTrack> MacRadioCoordinator::stationTracks() const
{
    const std::optional<MacRadioSession> &session = m_activeSession ? m_activeSession : m_recentSession;
    return session ? libraryTracks(session->trackIDs) : QList<MacTrack>();
}

QList<MacTrack> MacRadioCoordinator::libraryTracks(const QStringList &ids) const
{
    QHash<QString, MacTrack> byID;
    for (const MacTrack &track : m_tracks()) {
        // The first track with a given identity wins; later duplicates in the library are ignored.
        if (!byID.contains(track.libraryID))
            byID.insert(track.libraryID, track);
    }
    QList<MacTrack> tracks;
    // The result follows the order of the ids. An id the library no longer holds is skipped, so
    // the list can be shorter than the session's.
    for (const QString &id : ids) {
        const auto found = byID.constFind(id);
        if (found != byID.cend())
            tracks.append(*found);
    }
    return tracks;
}

void MacRadioCoordinator::resumeRecentSession()
{
    // Done before the checks below, so a running request is stopped and the error cleared even
    // when there turns out to be nothing to resume.
    cancelRequest(true);
    if (!m_recentSession)
        return;
    const QList<MacTrack> tracks = libraryTracks(m_recentSession->trackIDs);
    if (tracks.isEmpty())
        return;
    // The first remaining track stands in when the session has no current track or the library has
    // lost it.
    MacTrack start = tracks.first();
    if (const std::optional<QString> &current = m_recentSession->currentTrackID) {
        for (const MacTrack &track : tracks) {
            if (track.libraryID == *current) {
                start = track;
                break;
            }
        }
    }
    const MacRadioSession session = *m_recentSession;
    // Made active before playing, because the sync and the refill check below return at once
    // without an active session.
    if (m_activeSession != session) {
        m_activeSession = session;
        Q_EMIT activeSessionChanged();
    }
    m_player.play(start, tracks, session.title);
    syncFromPlayer(Date::now());
    replenishIfNeeded();
}

void MacRadioCoordinator::start(const MacRadioSource &source, const QString &title)
{
    cancelRequest(true);
    auto request = std::make_shared<Request>(Request {m_requestGeneration, {}});
    setActivity(Activity::building);
    // Set before the coroutine runs: a loader that answers without suspending reaches finishBuild
    // inside the call, and setting it afterwards would leave a finished request looking like a
    // running one and block refills.
    m_request = request;
    // Runs on by itself; the request's generation decides whether its answer counts.
    runBuild(this, m_loader, source, title, std::move(request));
}

void MacRadioCoordinator::cancelRequest(bool clearError)
{
    m_requestGeneration = QUuid::createUuid();
    if (m_request) {
        m_request->cancel.cancel();
        m_request = nullptr;
    }
    setActivity(Activity::idle);
    if (clearError)
        setErrorText(std::nullopt);
}

// Static, with its arguments taken by value, because the coroutine can outlive both the caller's
// references and the coordinator. Only the QPointer tells whether there is still an object to
// report to.
QCoro::Task<> MacRadioCoordinator::runBuild(QPointer<MacRadioCoordinator> self, Loader loader, MacRadioSource source,
    QString title, std::shared_ptr<Request> request)
{
    QCoro::Task<AIResult<MacRadioLoadResult>> loading
        = loader(source, {}, {}, kNewStationSize, request->cancel.token());
    const AIResult<MacRadioLoadResult> result = co_await loading;
    if (self)
        self->finishBuild(result, title, source, *request);
}

void MacRadioCoordinator::finishBuild(const AIResult<MacRadioLoadResult> &result, const QString &title,
    const MacRadioSource &source, const Request &request)
{
    // Returns without endRequest, since m_request and the activity may already belong to a newer
    // request.
    if (request.generation != m_requestGeneration)
        return;
    std::optional<AIFailure> failure;
    QList<MacTrack> tracks;
    if (request.cancel.isCancelled()) {
        failure = AIFailure::cancelled();
    } else if (!result) {
        failure = result.failure();
    } else {
        // Nothing is excluded from a new station but repeats within the answer itself. An empty
        // result becomes a failure, which is what makes tracks.first() valid further down.
        tracks = uniqueTracks(result->tracks, {}, {});
        if (tracks.isEmpty())
            failure = AIFailure(AIError(AIError::Case::noResults));
    }
    if (failure) {
        if (!failure->isCancelled())
            setErrorText(failure->description());
        endRequest();
        return;
    }
    MacRadioSession session;
    session.source = source;
    session.title = result->title.isEmpty() ? title : result->title;
    session.vibe = result->vibe;
    session.trackIDs = libraryIDs(tracks);
    session.currentTrackID = tracks.first().libraryID;
    session.updatedAt = Date::now();
    // Recorded before playing, so that the active session already carries the title by which the
    // sync recognises the player's queue.
    record(session);
    m_player.play(tracks.first(), tracks, session.title);
    syncFromPlayer(Date::now());
    // Must come before the refill check, which does nothing while m_request is set. A build that
    // yields only 5 tracks thus asks for more straight away.
    endRequest();
    replenishIfNeeded();
}

QCoro::Task<> MacRadioCoordinator::runRefill(QPointer<MacRadioCoordinator> self, Loader loader, MacRadioSource source,
    QSet<QString> heardIDs, QSet<QString> heardKeys, std::shared_ptr<Request> request)
{
    QCoro::Task<AIResult<MacRadioLoadResult>> loading
        = loader(source, heardIDs, heardKeys, kRefillSize, request->cancel.token());
    const AIResult<MacRadioLoadResult> result = co_await loading;
    if (self)
        self->finishRefill(result, std::move(heardIDs), std::move(heardKeys), *request);
}

void MacRadioCoordinator::finishRefill(
    const AIResult<MacRadioLoadResult> &result, QSet<QString> heardIDs, QSet<QString> heardKeys, const Request &request)
{
    if (request.generation != m_requestGeneration)
        return;
    // Failures are silent, and an answer for a station the player has left
    // meanwhile is dropped: it would land in another queue.
    if (request.cancel.isCancelled() || !result || !m_activeSession || !playsStation(*m_activeSession)) {
        endRequest();
        return;
    }
    // The sets passed in hold the whole queue as it stood when the refill began, so a track
    // already waiting there is not appended again.
    for (const MacTrack &track : uniqueTracks(result->tracks, std::move(heardIDs), std::move(heardKeys)))
        m_player.appendToQueue(track);
    MacRadioSession session = *m_activeSession;
    // Read back from the player rather than put together here, so the session matches the real
    // queue, appended tracks included.
    session.trackIDs = libraryIDs(m_player.queue());
    session.updatedAt = Date::now();
    record(session);
    // No refill check follows, so an answer without new tracks does not lead straight to another
    // request; the next sync decides again.
    endRequest();
}

void MacRadioCoordinator::endRequest()
{
    m_request = nullptr;
    setActivity(Activity::idle);
}

void MacRadioCoordinator::playerChanged()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    // Queued: what changes meanwhile (a refill's appends among it) is read
    // once, as it stands then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the sync, so that a change raised during it queues another one
            // instead of being lost.
            m_syncPending = false;
            syncFromPlayer(Date::now());
        },
        Qt::QueuedConnection);
}

bool MacRadioCoordinator::playsStation(const MacRadioSession &session) const
{
    // The title alone identifies the station; a queue with no title or a different one counts as
    // not playing it.
    const std::optional<QString> title = m_player.queueTitle();
    return title && *title == session.title;
}

void MacRadioCoordinator::syncFromPlayer(Date at)
{
    if (!m_activeSession || !playsStation(*m_activeSession))
        return;
    const std::optional<MacTrack> current = m_player.currentTrack();
    if (!current)
        return;
    MacRadioSession session = *m_activeSession;
    session.trackIDs = libraryIDs(m_player.queue());
    session.currentTrackID = current->libraryID;
    // A track counts as heard as soon as a sync sees it as current, not when it ends. Both sets
    // only grow during a station.
    session.heardTrackIDs.insert(current->libraryID);
    session.heardSongKeys.insert(songKeyOf(*current));
    session.updatedAt = at;
    record(session);
    replenishIfNeeded();
}

void MacRadioCoordinator::replenishIfNeeded()
{
    // One request at a time: a running build or refill blocks another.
    if (m_request || !m_activeSession || !playsStation(*m_activeSession))
        return;
    const std::optional<MacTrack> current = m_player.currentTrack();
    if (!current)
        return;
    const QList<MacTrack> queue = m_player.queue();
    qsizetype index = -1;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue[i].libraryID == current->libraryID) {
            index = i;
            break;
        }
    }
    // The difference counts the current track and all after it. With 25 tracks, index 18 leaves 7
    // and waits, while index 19 leaves 6 and starts a refill. A current track that is not in the
    // queue starts none.
    if (index < 0 || queue.size() - index > kRefillThreshold)
        return;
    // Copies, because the queued tracks added below must be excluded from the answer without being
    // marked as heard in the session.
    QSet<QString> heardIDs = m_activeSession->heardTrackIDs;
    QSet<QString> heardKeys = m_activeSession->heardSongKeys;
    for (const MacTrack &track : queue) {
        heardIDs.insert(track.libraryID);
        heardKeys.insert(songKeyOf(track));
    }
    auto request = std::make_shared<Request>(Request {m_requestGeneration, {}});
    setActivity(Activity::replenishing);
    m_request = request;
    runRefill(this, m_loader, m_activeSession->source, std::move(heardIDs), std::move(heardKeys), std::move(request));
}

// Both sets are private copies that grow as the list is walked. Given tracks with identity and key
// a/k1, b/k1, a/k1 and c/k2, and no exclusions, it keeps a and c: b falls to its key, the second a
// to its identity.
QList<MacTrack> MacRadioCoordinator::uniqueTracks(
    const QList<MacTrack> &tracks, QSet<QString> excludingIDs, QSet<QString> excludingSongKeys)
{
    QList<MacTrack> kept;
    for (const MacTrack &track : tracks) {
        if (excludingIDs.contains(track.libraryID))
            continue;
        excludingIDs.insert(track.libraryID);
        const QString key = songKeyOf(track);
        if (excludingSongKeys.contains(key))
            continue;
        excludingSongKeys.insert(key);
        kept.append(track);
    }
    return kept;
}

void MacRadioCoordinator::record(const MacRadioSession &session)
{
    // The comparison includes updatedAt, so a session that differs only in its time is still
    // announced. Saving happens in either case.
    if (m_activeSession != session) {
        m_activeSession = session;
        Q_EMIT activeSessionChanged();
    }
    if (m_recentSession != session) {
        m_recentSession = session;
        Q_EMIT recentSessionChanged();
    }
    m_persistence->save(session);
}

void MacRadioCoordinator::setActivity(Activity activity)
{
    if (activity == m_activity)
        return;
    m_activity = activity;
    Q_EMIT activityChanged();
}

void MacRadioCoordinator::setErrorText(std::optional<QString> text)
{
    if (text == m_errorText)
        return;
    m_errorText = std::move(text);
    Q_EMIT errorTextChanged();
}

} // namespace velmo
