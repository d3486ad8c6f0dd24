#pragma once

#include "platform/network_session.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

namespace velmo {

struct Track;

// One counted listen waiting for Last.fm; the element of the queue file.
struct QueuedScrobble {
    QString id; // a UUID in its hyphenated form
    QString artist;
    QString title;
    QString album;
    qint64 timestamp = 0; // start of the listen, seconds since 1970
    qint64 duration = 0; // whole seconds
    qint64 trackNumber = 0;

    friend bool operator==(const QueuedScrobble &, const QueuedScrobble &) = default;

    // All seven keys are required.
    static std::optional<QueuedScrobble> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

// The application's Last.fm signing proxy: every Last.fm operation is one
// JSON request to it.
namespace LastFMService {

// Why a Last.fm operation failed; `description()` is the text shown.
struct ServiceError {
    enum class Case {
        api, // the proxy's failure answer
        notConfigured,
        noPendingAuthorization,
        invalidResponse,
        transport, // not answered: no connection, a time-out, a TLS failure, refused
    };

    Case kind = Case::invalidResponse;
    // api: Last.fm's error code, else the HTTP status.
    int code = 0;
    // api: whether `code` came from the answer's "lastFMCode".
    bool isLastFMCode = false;
    // api: the proxy's message; transport: the network's description.
    QString message;

    static ServiceError api(int code, bool isLastFMCode, QString message)
    {
        return {Case::api, code, isLastFMCode, std::move(message)};
    }
    static ServiceError of(Case kind) { return {kind, 0, false, {}}; }

    QString description() const;
    // Last.fm's invalid-session-key error.
    bool isInvalidSession() const { return kind == Case::api && isLastFMCode && code == 9; }
    // The answer says the scrobbles themselves are wrong (invalid parameters
    // or resource): sending them again can never succeed.
    bool refusesContent() const { return kind == Case::api && isLastFMCode && (code == 6 || code == 7); }
};

using Reply = std::variant<QJsonObject, ServiceError>;

// An event object of a "nowPlaying" (no timestamp) or "scrobble" request.
QJsonObject event(const Track &track, std::optional<qint64> timestamp, double duration);
QJsonObject event(const QueuedScrobble &scrobble);

// Whether the address is Last.fm's authorisation page: https on the host of
// Last.fm's web pages.
bool isAuthorizationPage(const QUrl &url, const QString &webHost);

// Sends the operations to the proxy through the network session.
class Client {
public:
    static constexpr int kTimeoutMs = 20'000;

    // `proxy` is the proxy's base address; empty: this build has none.
    Client(NetworkSession &session, QUrl proxy, QString webHost);

    bool isConfigured() const { return !m_endpoint.isEmpty(); }
    const QString &webHost() const { return m_webHost; }

    // One POST of the body as compact JSON, no retry. Without a proxy it
    // fails with notConfigured and sends nothing.
    QCoro::Task<Reply> request(QJsonObject body, RequestOrigin origin);

private:
    NetworkSession &m_session;
    QUrl m_endpoint;
    QString m_webHost;
};

} // namespace LastFMService
} // namespace velmo
