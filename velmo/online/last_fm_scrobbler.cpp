/*
 * Playback reaches this code through trackStarted() and tick(), which add up the time heard and
 * pass a finished listen to enqueue(). From there flush() sends the queue from the front and takes
 * entries out only once a reply has accepted or refused them. Failed replies pass through
 * handleFailure(), which also ends a connection whose session is no longer valid. Account values
 * live both in members and in the credential store, and the setters emit their signals only when a
 * value changes. Each coroutine checks a QPointer after awaiting, because the scrobbler may be
 * destroyed meanwhile.
 */
#include "velmo/online/last_fm_scrobbler.h"

#include "platform/app_paths.h"
#include "platform/keyring/credential_store.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <cmath>

namespace velmo {

namespace {

QString droppedText(int count)
{
    if (count == 1)
        return QStringLiteral("Last.fm refused 1 listen, which was removed from the queue.");
    return QStringLiteral("Last.fm refused %1 listens, which were removed from the queue.").arg(count);
}

// Drops the fraction, so 215.9 gives 215. Anything below 1, NaN and infinity give 0; the test
// comes before the cast because casting a value that is not finite to an integer is undefined.
qint64 wholeSeconds(double seconds)
{
    return seconds >= 1 && std::isfinite(seconds) ? static_cast<qint64>(std::trunc(seconds)) : 0;
}

} // namespace

QString LastFMScrobbler::defaultQueueFilePath()
{
    const QString folder = AppPaths::applicationSupportDirectory();
    if (!QDir().mkpath(folder))
        return {};
    return QDir(folder).filePath(kQueueFileName);
}

LastFMScrobbler::LastFMScrobbler(LastFMService::Client client, std::shared_ptr<CredentialStore> credentials,
    UserDefaults &defaults, PlayerClock &clock, QString queueFilePath, QObject *parent)
    : QObject(parent),
      m_client(std::move(client)),
      m_credentials(std::move(credentials)),
      m_defaults(defaults),
      m_clock(clock)
{
    if (!queueFilePath.isEmpty())
        m_queueFile.emplace(std::move(queueFilePath));
    loadCredentials();
    loadQueue();
    m_isEnabled = m_defaults.boolValue(kEnabledKey).value_or(true);
    // loadQueue() does not set the count, and saveQueue() later compares against it to decide
    // whether to emit queuedCountChanged().
    m_queuedCount = int(m_queue.size());
}

LastFMScrobbler::~LastFMScrobbler() = default;

void LastFMScrobbler::loadCredentials()
{
    // A read may be answered after the scrobbler is gone, so the callback goes through this
    // pointer rather than `this`.
    const QPointer<LastFMScrobbler> self(this);
    // Each value is taken unless an operation set the account meanwhile.
    const auto load = [this, self](const QString &account, auto apply) {
        ++m_loadingCredentials;
        m_credentials->read(account, [self, account, apply](std::optional<QString> value) {
            if (!self)
                return;
            // A value stored or removed since the read began is newer than the one arriving. The
            // counter below still falls, so credentialsLoaded() is emitted either way.
            if (!self->m_writtenAccounts.contains(account))
                apply(*self, std::move(value));
            if (--self->m_loadingCredentials == 0)
                Q_EMIT self->credentialsLoaded();
        });
    };
    load(kSessionAccount, [](LastFMScrobbler &s, std::optional<QString> v) { s.setSessionKey(std::move(v)); });
    load(kUsernameAccount, [](LastFMScrobbler &s, std::optional<QString> v) { s.setUsername(std::move(v)); });
    // Sets the member directly, because setPendingToken() would write the value straight back to
    // the store.
    load(kPendingTokenAccount, [](LastFMScrobbler &s, std::optional<QString> v) {
        if (s.m_pendingToken != v) {
            s.m_pendingToken = std::move(v);
            Q_EMIT s.pendingTokenChanged();
        }
    });
    load(kPendingURLAccount, [](LastFMScrobbler &s, std::optional<QString> v) { s.m_pendingURLText = std::move(v); });
}

// The entries are gathered in a local list and assigned at the end, so a damaged file leaves
// m_queue empty rather than half filled.
void LastFMScrobbler::loadQueue()
{
    if (!m_queueFile)
        return;
    const std::optional<QJsonDocument> document = m_queueFile->read();
    if (!document)
        return;
    if (!document->isArray()) {
        m_queueFile->markDamaged();
        return;
    }
    QList<QueuedScrobble> queue;
    for (const QJsonValue &value : document->array()) {
        std::optional<QueuedScrobble> scrobble = QueuedScrobble::fromJson(value);
        // One bad entry makes the whole file unreadable; it is kept aside.
        if (!scrobble) {
            m_queueFile->markDamaged();
            return;
        }
        queue.append(std::move(*scrobble));
    }
    // The oldest entries are at the front and go first: a file of 1030 loses its first 30.
    if (queue.size() > kMaxQueued)
        queue.remove(0, queue.size() - kMaxQueued);
    m_queue = std::move(queue);
}

// Replaces the listen in progress, so time heard does not carry over from one start to the next,
// even for the same track. While scrobbling is off or disconnected there is no listen, and tick()
// has nothing to count.
void LastFMScrobbler::trackStarted(const Track &track, bool online)
{
    if (!m_isEnabled || !m_sessionKey || !m_username) {
        m_listening.reset();
        return;
    }
    const Date now = m_clock.now();
    // The start time is fixed here and later becomes the listen's timestamp, however long the
    // threshold takes to reach.
    m_listening = ListeningSession {track.id, static_cast<qint64>(std::trunc(now.sinceUnix())), 0, now, false};
    if (online)
        sendNowPlayingThenFlush(track);
}

void LastFMScrobbler::tick(const Track &track, bool online, double duration)
{
    if (!m_isEnabled || !m_sessionKey || !m_username || !m_listening || m_listening->trackID != track.id)
        return;
    ListeningSession &listen = *m_listening;
    const Date now = m_clock.now();
    const double delta = now.secondsSince(listen.lastTick);
    // Moves on even when the gap is not counted. After a pause of 10 seconds that gap is ignored
    // once, and the next tick measures from here. A clock that steps back gives a negative delta,
    // which is ignored too.
    listen.lastTick = now;
    if (delta > 0 && delta < kMaximumTickGap)
        listen.heard += delta;
    // Half the track or 240 seconds, whichever is less: a 200-second track needs 100 seconds, a
    // 600-second one needs 240. A track of exactly 30 seconds does not count. The submitted flag
    // limits each start to one listen.
    if (duration > kMinimumDuration && !listen.submitted && listen.heard >= std::min(duration / 2, kMaximumThreshold)) {
        listen.submitted = true;
        enqueue(track, listen.startedAt, duration);
        if (online)
            flush();
    } else if (online && !m_queue.isEmpty() && !m_isFlushing) {
        // Ticks also drive the retries: flush() returns at once until the retry time has come.
        flush();
    }
}

void LastFMScrobbler::enqueue(const Track &track, qint64 timestamp, double duration)
{
    // The fresh id is what removeBatch() later matches, so two plays of the same track stay
    // separate entries. A negative track number is stored as 0.
    m_queue.append(QueuedScrobble {QUuid::createUuid().toString(QUuid::WithoutBraces), track.artist, track.title,
        track.albumTitle, timestamp, wholeSeconds(duration), std::max<qint64>(track.trackNumber, 0)});
    if (m_queue.size() > kMaxQueued)
        m_queue.remove(0, m_queue.size() - kMaxQueued);
    saveQueue();
}

// Announces the new count first, then rewrites the whole file. Without a file only the count is
// updated.
void LastFMScrobbler::saveQueue()
{
    if (m_queuedCount != m_queue.size()) {
        m_queuedCount = int(m_queue.size());
        Q_EMIT queuedCountChanged();
    }
    if (!m_queueFile)
        return;
    QJsonArray array;
    for (const QueuedScrobble &scrobble : std::as_const(m_queue))
        array.append(scrobble.toJson());
    // A failed write leaves the queue in memory as it is.
    m_queueFile->write(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The track is taken by value because the caller's reference may not outlive the first await. The
// copy in this coroutine's frame also backs the reference given to sendNowPlaying().
QCoro::Task<> LastFMScrobbler::sendNowPlayingThenFlush(Track track)
{
    const QPointer<LastFMScrobbler> self(this);
    QCoro::Task<> notice = sendNowPlaying(track);
    co_await notice;
    if (!self)
        co_return;
    QCoro::Task<> flushing = flush();
    co_await flushing;
}

QCoro::Task<> LastFMScrobbler::sendNowPlaying(const Track &track)
{
    if (!m_sessionKey)
        co_return;
    const QPointer<LastFMScrobbler> self(this);
    const QJsonObject body {{"operation", QStringLiteral("nowPlaying")}, {"sessionKey", *m_sessionKey},
        {"event", LastFMService::event(track, std::nullopt, double(track.durationSeconds))}};
    QCoro::Task<LastFMService::Reply> sending = m_client.request(body, RequestOrigin::automatic);
    const LastFMService::Reply reply = co_await sending;
    if (!self)
        co_return;
    // A failed notice is not sent again and leaves the retry delay alone; only flush() changes
    // that.
    if (const auto *error = std::get_if<ServiceError>(&reply))
        handleFailure(*error);
}

QCoro::Task<> LastFMScrobbler::flush()
{
    // The first test keeps two flushes from sending the same batch twice, since ticks and track
    // starts can both call this while a reply is awaited.
    if (m_isFlushing || !m_isEnabled || !m_sessionKey || m_queue.isEmpty() || m_clock.now() < m_nextRetryAt)
        co_return;
    const QPointer<LastFMScrobbler> self(this);
    m_isFlushing = true;
    // A copy, because m_sessionKey can be cleared or replaced while a reply is awaited.
    const QString sessionKey = *m_sessionKey;
    int dropped = 0;
    // The queue is looked at afresh each round, so listens added during an await are sent as well.
    // With 120 entries the batches are 50, 50 and 20.
    while (!m_queue.isEmpty()) {
        QJsonArray events;
        QSet<QString> ids;
        for (const QueuedScrobble &scrobble : m_queue.mid(0, kBatchSize)) {
            events.append(LastFMService::event(scrobble));
            ids.insert(scrobble.id);
        }
        const QJsonObject body {
            {"operation", QStringLiteral("scrobble")}, {"sessionKey", sessionKey}, {"events", events}};
        QCoro::Task<LastFMService::Reply> sending = m_client.request(body, RequestOrigin::automatic);
        const LastFMService::Reply reply = co_await sending;
        if (!self)
            co_return;
        const auto *error = std::get_if<ServiceError>(&reply);
        if (error && error->refusesContent()) {
            // Last.fm will never take these listens: they go, and the rest
            // of the queue follows.
            dropped += int(ids.size());
            // Taking the refused batch out lets the next round move on to the entries behind it.
            removeBatch(ids);
            // The count runs over the whole flush: refused batches of 50 and 20 are reported as 70
            // listens.
            setStatusMessage(droppedText(dropped));
            continue;
        }
        if (error) {
            handleFailure(*error);
            // The current delay is used before it is doubled, so failures in a row wait 15, 30,
            // 60, 120, 240, 480 and then 900 seconds.
            m_nextRetryAt = m_clock.now().addingSeconds(m_retryDelay);
            m_retryDelay = std::min(2 * m_retryDelay, kLongestRetryDelay);
            // Must be cleared on this way out too, or no later flush would start.
            m_isFlushing = false;
            co_return;
        }
        removeBatch(ids);
        // A delivered batch clears an older message, but not the notice of listens refused earlier
        // in this flush.
        setStatusMessage(dropped > 0 ? std::optional<QString>(droppedText(dropped)) : std::nullopt);
        m_nextRetryAt = Date::distantPast();
        m_retryDelay = kFirstRetryDelay;
    }
    m_isFlushing = false;
}

// Matches by id rather than by position: during the await enqueue() may have added entries or
// pushed the oldest ones out of a full queue.
void LastFMScrobbler::removeBatch(const QSet<QString> &ids)
{
    m_queue.removeIf([&ids](const QueuedScrobble &scrobble) { return ids.contains(scrobble.id); });
    saveQueue();
}

// An invalid session removes the key from store and memory and switches scrobbling off. The
// username and the queue stay, so waiting listens can go out after a new authorisation.
void LastFMScrobbler::handleFailure(const ServiceError &error)
{
    if (error.isInvalidSession()) {
        removeCredential(kSessionAccount);
        setSessionKey(std::nullopt);
        setEnabled(false);
    }
    setStatusMessage(error.description());
}

// On success the token and page address are kept in the credential store, so the second step can
// still follow after a restart.
QCoro::Task<std::variant<QUrl, LastFMScrobbler::ServiceError>> LastFMScrobbler::beginAuthorization()
{
    const QPointer<LastFMScrobbler> self(this);
    setWorking(true);
    setStatusMessage(std::nullopt);
    const QJsonObject body {{"operation", QStringLiteral("beginAuthorization")}};
    QCoro::Task<LastFMService::Reply> sending = m_client.request(body, RequestOrigin::userStarted);
    const LastFMService::Reply reply = co_await sending;
    // The object is gone, so no member may be touched; the error only gives the awaiting caller a
    // result.
    if (!self)
        co_return ServiceError::of(ServiceError::Case::invalidResponse);
    setWorking(false);
    if (const auto *error = std::get_if<ServiceError>(&reply))
        co_return *error;
    const QJsonObject &object = std::get<QJsonObject>(reply);
    const QString token = object.value(QStringLiteral("token")).toString();
    const QJsonValue address = object.value(QStringLiteral("authorizationURL"));
    const QUrl page(address.toString(), QUrl::StrictMode);
    // Nothing is stored until both values pass: a reply with a token but an address that
    // isAuthorizationPage() rejects leaves the earlier pending state as it was.
    if (token.isEmpty() || !address.isString() || !LastFMService::isAuthorizationPage(page, m_client.webHost()))
        co_return ServiceError::of(ServiceError::Case::invalidResponse);
    setPendingToken(token);
    storeCredential(kPendingURLAccount, page.toString(QUrl::FullyEncoded));
    co_return page;
}

// Trades the pending token for a session key and username. A failed attempt leaves the token in
// place, so the user can try again once access is granted.
QCoro::Task<std::optional<LastFMScrobbler::ServiceError>> LastFMScrobbler::finishAuthorization()
{
    if (!m_pendingToken)
        co_return ServiceError::of(ServiceError::Case::noPendingAuthorization);
    const QPointer<LastFMScrobbler> self(this);
    setWorking(true);
    setStatusMessage(std::nullopt);
    const QJsonObject body {{"operation", QStringLiteral("finishAuthorization")}, {"token", *m_pendingToken}};
    QCoro::Task<LastFMService::Reply> sending = m_client.request(body, RequestOrigin::userStarted);
    const LastFMService::Reply reply = co_await sending;
    if (!self)
        co_return ServiceError::of(ServiceError::Case::invalidResponse);
    if (const auto *error = std::get_if<ServiceError>(&reply)) {
        setWorking(false);
        co_return *error;
    }
    const QJsonObject &object = std::get<QJsonObject>(reply);
    const QString sessionKey = object.value(QStringLiteral("sessionKey")).toString();
    const QString username = object.value(QStringLiteral("username")).toString();
    if (sessionKey.isEmpty() || username.isEmpty()) {
        setWorking(false);
        co_return ServiceError::of(ServiceError::Case::invalidResponse);
    }
    storeCredential(kSessionAccount, sessionKey);
    storeCredential(kUsernameAccount, username);
    setSessionKey(sessionKey);
    // The connection counts as made only when both values are set, so on a first connection
    // isConnectedChanged() is emitted here and not after the key.
    setUsername(username);
    setPendingToken(std::nullopt);
    removeCredential(kPendingURLAccount);
    // Connecting turns scrobbling on, even if it was off before.
    setEnabled(true);
    setStatusMessage(QStringLiteral("Connected as %1.").arg(username));
    setWorking(false);
    co_return std::nullopt;
}

void LastFMScrobbler::cancelAuthorization()
{
    setPendingToken(std::nullopt);
    removeCredential(kPendingURLAccount);
    setStatusMessage(std::nullopt);
}

// Hides QObject::disconnect() for this class, so a call on a scrobbler ends the account
// connection, not a signal's. Listens already queued are kept.
void LastFMScrobbler::disconnect()
{
    removeCredential(kSessionAccount);
    removeCredential(kUsernameAccount);
    setSessionKey(std::nullopt);
    setUsername(std::nullopt);
    setPendingToken(std::nullopt);
    removeCredential(kPendingURLAccount);
    m_listening.reset();
    setEnabled(false);
    setStatusMessage(std::nullopt);
}

std::optional<QUrl> LastFMScrobbler::pendingAuthorizationURL() const
{
    if (!m_pendingURLText)
        return std::nullopt;
    const QUrl page(*m_pendingURLText, QUrl::StrictMode);
    // Checked again because the text may have come from the credential store rather than from
    // beginAuthorization().
    if (!LastFMService::isAuthorizationPage(page, m_client.webHost()))
        return std::nullopt;
    return page;
}

void LastFMScrobbler::setStatusMessage(std::optional<QString> message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = std::move(message);
    Q_EMIT statusMessageChanged();
}

void LastFMScrobbler::setStatusText(const QString &text)
{
    setStatusMessage(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

void LastFMScrobbler::setEnabled(bool enabled)
{
    // Written before the equality test, so the choice is stored even when it matches the default
    // in use.
    m_defaults.set(kEnabledKey, enabled);
    if (!enabled)
        m_listening.reset();
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged();
}

void LastFMScrobbler::setPendingToken(std::optional<QString> token)
{
    if (token && !token->isEmpty())
        storeCredential(kPendingTokenAccount, *token);
    else
        removeCredential(kPendingTokenAccount);
    if (m_pendingToken == token)
        return;
    m_pendingToken = std::move(token);
    Q_EMIT pendingTokenChanged();
}

void LastFMScrobbler::setUsername(std::optional<QString> username)
{
    if (m_username == username)
        return;
    m_username = std::move(username);
    Q_EMIT usernameChanged();
    announceConnection();
}

// Changes memory only, like setUsername(), which is why loadCredentials() can use both without
// writing back. Callers that change the account update the store themselves.
void LastFMScrobbler::setSessionKey(std::optional<QString> key)
{
    if (m_sessionKey == key)
        return;
    m_sessionKey = std::move(key);
    Q_EMIT sessionKeyChanged();
    announceConnection();
}

// The key and username change one at a time, so the last announced state is remembered: replacing
// the key while the username stays emits nothing.
void LastFMScrobbler::announceConnection()
{
    if (m_wasConnected == isConnected())
        return;
    m_wasConnected = isConnected();
    Q_EMIT isConnectedChanged();
}

void LastFMScrobbler::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    Q_EMIT isWorkingChanged();
}

void LastFMScrobbler::storeCredential(const QString &account, const QString &value)
{
    // Marked so that a start-up read still on its way cannot overwrite the new value.
    m_writtenAccounts.insert(account);
    if (account == kPendingURLAccount)
        m_pendingURLText = value;
    m_credentials->store(account, value);
}

void LastFMScrobbler::removeCredential(const QString &account)
{
    // Removal is marked as well, or a late read would bring the deleted value back.
    m_writtenAccounts.insert(account);
    if (account == kPendingURLAccount)
        m_pendingURLText.reset();
    m_credentials->remove(account);
}

} // namespace velmo
