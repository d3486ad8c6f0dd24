#pragma once

#include "platform/date.h"
#include "velmo/library/lenient_json_file.h"
#include "velmo/online/last_fm_feed.h"
#include "velmo/online/last_fm_service.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

namespace velmo {

class CredentialStore;
class PlayerClock;
class UserDefaults;

// Turns what the user plays into Last.fm listens: counts each listen on the
// player's clock, keeps counted listens in a queue file and sends them through
// the proxy in batches, waiting longer after each failure; sends a
// now-playing notice at each track start. Owns the account connection: the
// two-step authorisation, the credentials in the system keyring and the
// user's scrobbling switch. Lives on the main thread.
class LastFMScrobbler final : public QObject, public LastFMFeed {
    Q_OBJECT
    Q_PROPERTY(QString username READ usernameText NOTIFY usernameChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString statusMessage READ statusText WRITE setStatusText NOTIFY statusMessageChanged)
    Q_PROPERTY(int queuedCount READ queuedCount NOTIFY queuedCountChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(bool hasPendingToken READ hasPendingToken NOTIFY pendingTokenChanged)

public:
    using ServiceError = LastFMService::ServiceError;

    static inline const QString kEnabledKey = QStringLiteral("lastfm.scrobblingEnabled");
    static inline const QString kQueueFileName = QStringLiteral("lastfm-scrobbles.json");
    // The keyring's service and accounts.
    static inline const QString kCredentialService = QStringLiteral("app.velmo.lastfm");
    static inline const QString kSessionAccount = QStringLiteral("session");
    static inline const QString kUsernameAccount = QStringLiteral("username");
    static inline const QString kPendingTokenAccount = QStringLiteral("pending-token");
    static inline const QString kPendingURLAccount = QStringLiteral("pending-authorization-url");

    static constexpr int kMaxQueued = 1000;
    static constexpr int kBatchSize = 50;
    static constexpr double kMinimumDuration = 30; // seconds; a listen needs more
    static constexpr double kMaximumThreshold = 240; // seconds heard always suffice
    static constexpr double kMaximumTickGap = 2; // seconds; longer gaps are not heard
    static constexpr double kFirstRetryDelay = 15;
    static constexpr double kLongestRetryDelay = 900;

    // The listen in progress.
    struct ListeningSession {
        QUuid trackID;
        qint64 startedAt = 0; // seconds since 1970
        double heard = 0; // seconds
        Date lastTick;
        bool submitted = false;
    };

    // The queue file in the user's application data folder; empty when that
    // folder cannot be made (the queue then lives in memory only).
    static QString defaultQueueFilePath();

    // Reads the queue file and the switch at once; the credentials arrive from
    // the store later, and until then the scrobbler is not connected.
    LastFMScrobbler(LastFMService::Client client, std::shared_ptr<CredentialStore> credentials, UserDefaults &defaults,
        PlayerClock &clock, QString queueFilePath = defaultQueueFilePath(), QObject *parent = nullptr);
    ~LastFMScrobbler() override;

    // LastFMFeed
    void trackStarted(const Track &track, bool online) override;
    void tick(const Track &track, bool online, double duration) override;

    // The connection steps of the settings card, made whenever the user asks.
    // Starts a connection: the address of Last.fm's authorisation page.
    QCoro::Task<std::variant<QUrl, ServiceError>> beginAuthorization();
    // Completes it once the user has granted access; nothing on success.
    QCoro::Task<std::optional<ServiceError>> finishAuthorization();
    void cancelAuthorization();
    void disconnect();
    // Whether this build has a signing proxy; without one every connection
    // step fails at once.
    bool isConfigured() const { return m_client.isConfigured(); }
    // The page of a begun connection, for reopening it.
    std::optional<QUrl> pendingAuthorizationURL() const;

    const std::optional<QString> &username() const { return m_username; }
    QString usernameText() const { return m_username.value_or(QString()); }
    bool isWorking() const { return m_isWorking; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    QString statusText() const { return m_statusMessage.value_or(QString()); }
    void setStatusMessage(std::optional<QString> message);
    void setStatusText(const QString &text);
    int queuedCount() const { return m_queuedCount; }
    bool isEnabled() const { return m_isEnabled; }
    // Stored under the switch's key on every assignment; off ends the listen.
    void setEnabled(bool enabled);
    // Never shown or logged; the settings card only asks whether there is one.
    const std::optional<QString> &sessionKey() const { return m_sessionKey; }
    bool isConnected() const { return m_sessionKey.has_value() && m_username.has_value(); }
    const std::optional<QString> &pendingToken() const { return m_pendingToken; }
    bool hasPendingToken() const { return m_pendingToken.has_value(); }
    // Stored in the keyring on every assignment; none or empty deletes it.
    void setPendingToken(std::optional<QString> token);

    const std::optional<ListeningSession> &listening() const { return m_listening; }
    const QList<QueuedScrobble> &queue() const { return m_queue; }
    bool isFlushing() const { return m_isFlushing; }
    Date nextRetryAt() const { return m_nextRetryAt; }
    double retryDelay() const { return m_retryDelay; }
    // Whether the credentials have arrived from the store.
    bool hasLoadedCredentials() const { return m_loadingCredentials == 0; }

    // Sends the queue, batch by batch, unless a flush runs, scrobbling is off
    // or disconnected, the queue is empty or the retry time has not come.
    QCoro::Task<> flush();

Q_SIGNALS:
    void usernameChanged();
    void isWorkingChanged();
    void statusMessageChanged();
    void queuedCountChanged();
    void isEnabledChanged();
    void sessionKeyChanged();
    void pendingTokenChanged();
    void isConnectedChanged();
    // Every credential read at start-up has come back.
    void credentialsLoaded();

private:
    void loadCredentials();
    void loadQueue();
    QCoro::Task<> sendNowPlayingThenFlush(Track track);
    QCoro::Task<> sendNowPlaying(const Track &track);
    void enqueue(const Track &track, qint64 timestamp, double duration);
    void saveQueue();
    void handleFailure(const ServiceError &error);

    void setUsername(std::optional<QString> username);
    void setSessionKey(std::optional<QString> key);
    void setWorking(bool working);
    void announceConnection();
    void storeCredential(const QString &account, const QString &value);
    void removeCredential(const QString &account);
    void removeBatch(const QSet<QString> &ids);

    LastFMService::Client m_client;
    std::shared_ptr<CredentialStore> m_credentials;
    UserDefaults &m_defaults;
    PlayerClock &m_clock;
    // None: the queue lives in memory only.
    std::optional<LenientJsonFile> m_queueFile;

    std::optional<QString> m_username;
    bool m_isWorking = false;
    std::optional<QString> m_statusMessage;
    int m_queuedCount = 0;
    bool m_isEnabled = true;
    std::optional<QString> m_sessionKey;
    std::optional<QString> m_pendingToken;
    std::optional<ListeningSession> m_listening;
    QList<QueuedScrobble> m_queue;
    bool m_isFlushing = false;
    Date m_nextRetryAt = Date::distantPast();
    double m_retryDelay = kFirstRetryDelay;

    // The keyring's page address, kept in step with every store and delete.
    std::optional<QString> m_pendingURLText;
    // Reads of the start-up still on their way.
    int m_loadingCredentials = 0;
    // Accounts written since the start: their start-up reads come too late.
    QSet<QString> m_writtenAccounts;
    bool m_wasConnected = false;
};

} // namespace velmo
