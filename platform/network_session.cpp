/*
 * Sends HTTP requests one hop at a time and runs waits on the player clock. A request passes the
 * entry checks in send, which then loops over exchange: that issues one request and sorts its end
 * into answered, failed or refused, and send judges any redirect before the next hop. Interruption
 * merges the caller's cancellation, the session's closing and the online switch into one token for
 * exchanges and waits. The token is checked again after each suspension, as an interruption
 * outranks whatever came back.
 */
#include "platform/network_session.h"

#include "platform/online_features.h"
#include "platform/player_clock.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace velmo {

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// No error, or one that only reports the HTTP status that came back.
// Errors that only stand for the HTTP status of a whole answer (400 comes as
// a protocol error).
bool reportsStatusOnly(QNetworkReply::NetworkError error)
{
    // Qt numbers content errors 201 to 299 and server errors 401 to 499: a 404 arrives as 203 and
    // passes, a refused connection is 1 and does not.
    return error == QNetworkReply::NoError || (error >= 201 && error <= 299) || (error >= 401 && error <= 499)
        || error == QNetworkReply::ProtocolInvalidOperationError;
}

// A coroutine may resume from within the reply's own signal, where deleting the reply directly
// would be unsafe; the event loop deletes it later.
struct LaterDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

bool isLoopback(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QUrl serviceAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    // The scheme as written: QUrl lower-cases it.
    if (text.startsWith(QLatin1String("https://")))
        return url;
    if (text.startsWith(QLatin1String("http://")) && isLoopback(url.host()))
        return url;
    return {};
}

QByteArray NetworkResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray NetworkResponse::mimeType() const
{
    const QByteArray type = header(QByteArrayLiteral("Content-Type"));
    const qsizetype parameters = type.indexOf(';');
    // "text/html; charset=utf-8" gives "text/html".
    return (parameters < 0 ? type : type.left(parameters)).trimmed();
}

// Ends an exchange or a wait when its caller cancels, when an automatic call
// loses the online switch, or when the session goes.
class NetworkSession::Interruption {
public:
    Interruption(NetworkSession &session, const NetworkCall &call)
    {
        auto interrupt = [source = m_source]() mutable { source.cancel(); };
        m_registrations[0] = call.cancel.onCancel(interrupt);
        m_registrations[1] = session.m_closing.token().onCancel(interrupt);
        if (call.origin == RequestOrigin::automatic) {
            m_connection = QObject::connect(
                &session.m_online, &OnlineFeatures::enabledChanged, &session, [interrupt](bool enabled) mutable {
                    if (!enabled)
                        interrupt();
                });
        }
    }
    // The connection's context is the session, not this object, so it would stay behind after the
    // call. For a user-started call it is empty and this does nothing.
    ~Interruption() { QObject::disconnect(m_connection); }
    // A copy's destructor would cut the connection the original still relies on.
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    CancellationToken token() const { return m_source.token(); }
    bool happened() const { return m_source.isCancelled(); }

private:
    CancellationSource m_source;
    std::shared_ptr<void> m_registrations[2];
    QMetaObject::Connection m_connection;
};

NetworkSession::NetworkSession(OnlineFeatures &online, PlayerClock &clock, QObject *parent)
    : QObject(parent), m_online(online), m_clock(clock), m_network(new QNetworkAccessManager(this))
{ }

NetworkSession::~NetworkSession()
{
    // Comes before the aborts, so that callers resumed by them find the session closed and can
    // start nothing new.
    m_closing.cancel();
    // Ended here, while the session is whole, so that their callers return.
    const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
    for (const QPointer<QNetworkReply> reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

QByteArray NetworkSession::defaultUserAgent()
{
    return QByteArrayLiteral("Velmo/" VELMO_VERSION);
}

bool NetworkSession::allows(RequestOrigin origin) const
{
    return !m_closing.isCancelled() && (origin == RequestOrigin::userStarted || m_online.enabled());
}

QCoro::Task<NetworkResponse> NetworkSession::send(NetworkRequest request)
{
    if (!allows(request.call.origin) || request.call.cancel.isCancelled() || !isWebAddress(request.url))
        co_return NetworkResponse {};

    // Spans all hops, so one interruption ends the whole chain and not just the current exchange.
    const Interruption interruption(*this, request.call);
    const CancellationToken interrupted = interruption.token();
    // Redirects are followed here, one exchange per hop, so that every hop
    // meets the same checks.
    for (int redirects = 0;; ++redirects) {
        NetworkResponse response = co_await exchange(request, interrupted);
        // Counts per hop: a followed redirect and its final 200 add two answers. Refused and
        // interrupted exchanges add nothing.
        if (request.call.tally && !interruption.happened()) {
            if (response.outcome == NetworkResponse::Outcome::answered)
                ++request.call.tally->answered;
            else if (response.outcome == NetworkResponse::Outcome::failed)
                ++request.call.tally->failed;
        }
        const QByteArray location = response.header(QByteArrayLiteral("Location"));
        if (interruption.happened())
            co_return NetworkResponse {};
        if (response.outcome != NetworkResponse::Outcome::answered || !request.followRedirects
            || !isRedirect(response.status) || location.isEmpty()) {
            if (response.outcome == NetworkResponse::Outcome::answered)
                response.url = request.url;
            co_return response;
        }
        // Location may be relative, so it is resolved against the address of the hop just made.
        const QUrl next = request.url.resolved(QUrl(QString::fromUtf8(location)));
        const bool downgrade
            = request.url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
        // The first exchange runs with a count of 0, so 8 redirects are followed and a ninth is
        // refused, after nine exchanges. Going from http to https is allowed.
        if (redirects == kMaxRedirects || !isWebAddress(next) || downgrade)
            co_return NetworkResponse {};
        // 303 turns every method into GET, 301 and 302 only POST. 307 and 308 repeat the method
        // and body, as does a PUT answered with 301.
        if (response.status == 303
            || ((response.status == 301 || response.status == 302) && request.method == "POST")) {
            request.method = QByteArrayLiteral("GET");
            request.body.clear();
        }
        request.url = next;
    }
}

QCoro::Task<NetworkResponse> NetworkSession::exchange(NetworkRequest request, CancellationToken interrupted)
{
    NetworkResponse response; // refused until shown otherwise
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(request.transferTimeoutMs);
    // Qt must hand redirects back instead of following them, or send could not check each hop.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setRawHeader(QByteArrayLiteral("User-Agent"), defaultUserAgent());
    // Set after the default User-Agent, so that one given by the request replaces it.
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);
    if (request.keepsNothing) {
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }

    QNetworkReply *reply = nullptr;
    if (request.method == "GET" && request.body.isEmpty())
        reply = m_network->get(networkRequest);
    else if (request.method == "POST")
        reply = m_network->post(networkRequest, request.body);
    else
        reply = m_network->sendCustomRequest(networkRequest, request.method, request.body);
    const std::unique_ptr<QNetworkReply, LaterDeleter> owner(reply);
    const qint64 bodyLimit = request.bodyLimit;
    // Shared because the handlers belong to the reply, whose deferred deletion can come after this
    // coroutine's frame is gone.
    const auto overLimit = std::make_shared<bool>(false);
    // The flag is set before the abort, which emits signals at once: handlers entered again stop
    // there, and the resumed code can tell why the reply ended.
    const auto refuseAbove = [reply, bodyLimit, overLimit](qint64 size) {
        if (size <= bodyLimit || *overLimit)
            return;
        *overLimit = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuseAbove] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid())
            refuseAbove(declared.toLongLong());
    });
    // The total is -1 while unknown, so the larger value is then what has arrived; a known total
    // over the limit aborts early.
    connect(reply, &QNetworkReply::downloadProgress, reply,
        [refuseAbove](qint64 received, qint64 total) { refuseAbove(std::max(received, total)); });
    abortOnCancel(reply, interrupted);

    co_await reply;

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto tooLarge = [&response, &status] {
        response.bodyTooLarge = true;
        response.status = status.toInt();
        return response;
    };
    // Aborted replies carry an error too, so interruption and excess size are sorted out before
    // the failure test; otherwise they would come back as failed, which invites another attempt.
    if (interrupted.isCancelled())
        co_return response;
    if (*overLimit)
        co_return tooLarge();
    // A reply that ends without a final status broke off.
    if (!status.isValid() || status.toInt() < 200 || !reportsStatusOnly(error)) {
        // Also reached with a 200 whose connection broke during the body, since that error stands
        // for no HTTP status.
        response.outcome = NetworkResponse::Outcome::failed;
        response.errorText = reply->errorString();
        co_return response;
    }
    // One byte beyond the limit is enough to tell an oversized body from one that fits exactly:
    // with a limit of 100, 101 bytes read means too large.
    QByteArray body = reply->read(bodyLimit + 1);
    if (body.size() > bodyLimit)
        co_return tooLarge();
    response.outcome = NetworkResponse::Outcome::answered;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = std::move(body);
    co_return response;
}

QCoro::Task<bool> NetworkSession::wait(double seconds, NetworkCall call)
{
    if (!allows(call.origin) || call.cancel.isCancelled())
        co_return false;
    const Interruption interruption(*this, call);
    const CancellationToken token = interruption.token();
    const bool elapsed = co_await m_clock.wait(seconds, token);
    // An interruption that coincides with the end of the wait still gives false, so the caller
    // does not carry on.
    co_return elapsed && !interruption.happened();
}

} // namespace velmo
