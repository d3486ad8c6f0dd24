#pragma once

#include "platform/cancellation.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <memory>

#include <qcoro/qcorofwd.h>

class QNetworkAccessManager;

namespace velmo {

class OnlineFeatures;
class PlayerClock;

// Whether the address is one the session sends to: a valid http or https
// address with a host.
bool isWebAddress(const QUrl &url);

// A service's base address as the application may use it: https, or plain
// http on a loopback host (a test's fake); empty for anything else.
QUrl serviceAddress(const QString &text);

// Who started a request: the application on its own (held back while online
// features are off) or a person by hand (sent whatever the switch says).
enum class RequestOrigin { automatic, userStarted };

// How a call's exchanges went, for a caller that must tell "nothing found"
// from "nobody answered".
struct NetworkCallTally {
    int answered = 0;
    // Broke off: no connection, a reset, a time-out.
    int failed = 0;

    bool nobodyAnswered() const { return answered == 0 && failed > 0; }
};

// What every call of an online client carries down to the network.
struct NetworkCall {
    RequestOrigin origin = RequestOrigin::automatic;
    // Cancelling aborts the call's reply and ends its waits; nothing more is sent.
    CancellationToken cancel;
    // Counts the call's exchanges when set; shared by its copies.
    std::shared_ptr<NetworkCallTally> tally = nullptr;
};

struct NetworkRequest {
    // The limit of a reply's body unless a client sets another [bytes].
    static constexpr qint64 kBodyLimit = 8 * 1024 * 1024;
    // Without progress for this long, the exchange fails [ms].
    static constexpr int kTransferTimeoutMs = 60'000;

    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    QByteArray body;
    // Sent as given; a "User-Agent" here replaces the session's.
    QList<QPair<QByteArray, QByteArray>> headers;
    int transferTimeoutMs = kTransferTimeoutMs;
    qint64 bodyLimit = kBodyLimit;
    // false: a redirect answer comes back as it is, never followed.
    bool followRedirects = true;
    // No cookie goes out or is kept, nothing is read from or put in a cache.
    bool keepsNothing = false;
    NetworkCall call;
};

struct NetworkResponse {
    enum class Outcome {
        // An HTTP status came back, with its whole body.
        answered,
        // The exchange broke: no connection, a reset, a time-out, a TLS
        // failure. Worth another attempt.
        failed,
        // Not sent, or abandoned on purpose: online features off, cancelled,
        // an address or a redirect the policy does not follow, a body over
        // its limit. Never worth another attempt.
        refused,
    };

    Outcome outcome = Outcome::refused;
    int status = 0;
    // answered: the address that gave this answer, after any redirects.
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // failed: the network's description of the failure.
    QString errorText;
    // refused: the body passed its limit (`status` is the answer's, when one came).
    bool bodyTooLarge = false;

    bool isSuccess() const { return outcome == Outcome::answered && status >= 200 && status <= 299; }
    // The first value of a header, by its name in any case; empty without one.
    QByteArray header(const QByteArray &name) const;
    // The media type of "Content-Type" without its parameters; empty without one.
    QByteArray mimeType() const;
};

// The one HTTP client of the application, standing for the platform's shared
// session: one network access manager on the main thread and the whole
// network policy in one place.
// - http and https only, for the address and every redirect; at most 8
//   redirects, never from https to http; a request may refuse them all;
// - TLS errors are never ignored; each request has an idle time-out and a
//   body limit (a larger declared length fails at once, a growing body is
//   aborted at the limit);
// - a User-Agent on every request ("Velmo/" and the version by default);
// - while online features are off, only user-started requests go out, and
//   turning them off aborts automatic replies in flight;
// - every wait runs on the injected clock, so that tests never sleep.
// Used from the main thread only.
class NetworkSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 8;

    // `online` and `clock` must outlive the session.
    NetworkSession(OnlineFeatures &online, PlayerClock &clock, QObject *parent = nullptr);
    ~NetworkSession() override;

    // "Velmo/" and this build's version.
    static QByteArray defaultUserAgent();

    PlayerClock &clock() const { return m_clock; }
    // Whether a call of this origin may reach the network now.
    bool allows(RequestOrigin origin) const;

    // One exchange, redirects followed under the policy. Never throws; a
    // refused call returns at once, without any I/O.
    QCoro::Task<NetworkResponse> send(NetworkRequest request);
    // Waits on the clock: true once `seconds` have passed; false at once, or
    // as soon as the call is cancelled or, for an automatic call, online
    // features go off.
    QCoro::Task<bool> wait(double seconds, NetworkCall call);

private:
    class Interruption;

    // One request and its reply, redirects not followed.
    QCoro::Task<NetworkResponse> exchange(NetworkRequest request, CancellationToken interrupted);

    OnlineFeatures &m_online;
    PlayerClock &m_clock;
    QNetworkAccessManager *m_network;
    // Cancelled as the session goes: every exchange and wait ends.
    CancellationSource m_closing;
};

} // namespace velmo
