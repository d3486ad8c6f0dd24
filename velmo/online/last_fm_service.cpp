/*
 * Builds the event objects of Last.fm requests, converts queued listens to and from JSON, and
 * posts request bodies to the signing proxy. Both event() overloads end in one helper that decides
 * which optional keys are written, so a live listen and one read back from the queue get the same
 * shape. Client::request() makes one POST, awaits the network session and folds the result into a
 * Reply: the answer's object on success, otherwise a ServiceError whose kind tells a transport
 * failure, an unreadable body and the proxy's own error apart.
 */
#include "velmo/online/last_fm_service.h"

#include "velmo/library/track.h"
#include "velmo/online/online_endpoints.h"

#include <QJsonDocument>

#include <cmath>

namespace velmo {

namespace {

// Accepts a JSON number only when it is whole and within 9.0e15 either way. That bound lies below
// 2^53, so the double still holds the integer exactly and the cast is defined. 3.0 gives 3; 3.5,
// the string "3" and a missing key give nothing.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::trunc(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

qint64 wholeSeconds(double seconds)
{
    // Written as a negated comparison so that NaN, which fails the test, ends as 0 together with
    // zero and negative lengths.
    if (!(seconds > 0))
        return 0;
    // Capped before the cast, because converting a double outside the range of qint64 is
    // undefined. 215.9 becomes 215.
    return seconds >= 9.0e15 ? qint64(9e15) : static_cast<qint64>(std::trunc(seconds));
}

QJsonObject eventObject(const QString &artist, const QString &title, const QString &album, qint64 trackNumber,
    std::optional<qint64> timestamp, qint64 duration)
{
    QJsonObject object {{"artist", artist}, {"track", title}, {"duration", duration}};
    if (timestamp)
        object.insert(QStringLiteral("timestamp"), *timestamp);
    if (!album.isEmpty())
        object.insert(QStringLiteral("album"), album);
    // Zero and below mean that the track number is unknown, so the key is left out.
    if (trackNumber > 0)
        object.insert(QStringLiteral("trackNumber"), trackNumber);
    return object;
}

} // namespace

std::optional<QueuedScrobble> QueuedScrobble::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue artist = object.value(QStringLiteral("artist"));
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue album = object.value(QStringLiteral("album"));
    const auto timestamp = integerOf(object.value(QStringLiteral("timestamp")));
    const auto duration = integerOf(object.value(QStringLiteral("duration")));
    const auto trackNumber = integerOf(object.value(QStringLiteral("trackNumber")));
    // One bad key drops the whole entry. QUuid::fromString() gives a null UUID for text it cannot
    // parse, so the id must be a real UUID and not just a string.
    if (!id.isString() || QUuid::fromString(id.toString()).isNull() || !artist.isString() || !title.isString()
        || !album.isString() || !timestamp || !duration || !trackNumber)
        return std::nullopt;
    return QueuedScrobble {
        id.toString(), artist.toString(), title.toString(), album.toString(), *timestamp, *duration, *trackNumber};
}

QJsonObject QueuedScrobble::toJson() const
{
    return {{"id", id}, {"artist", artist}, {"title", title}, {"album", album}, {"timestamp", timestamp},
        {"duration", duration}, {"trackNumber", trackNumber}};
}

namespace LastFMService {

QString ServiceError::description() const
{
    switch (kind) {
    case Case::api:
    case Case::transport:
        return message;
    case Case::notConfigured:
        return QStringLiteral("Last.fm is not configured in this build.");
    case Case::noPendingAuthorization:
        return QStringLiteral("Start the Last.fm connection first.");
    case Case::invalidResponse:
        break;
    }
    return QStringLiteral("Last.fm returned an unreadable response.");
}

QJsonObject event(const Track &track, std::optional<qint64> timestamp, double duration)
{
    return eventObject(
        track.artist, track.title, track.albumTitle, track.trackNumber, timestamp, wholeSeconds(duration));
}

QJsonObject event(const QueuedScrobble &scrobble)
{
    return eventObject(
        scrobble.artist, scrobble.title, scrobble.album, scrobble.trackNumber, scrobble.timestamp, scrobble.duration);
}

bool isAuthorizationPage(const QUrl &url, const QString &webHost)
{
    // The whole host must match, so a subdomain does not pass. An empty webHost is turned down
    // first, since it would equal the empty host of a URL that has none.
    return url.isValid() && url.scheme() == QLatin1String("https") && !webHost.isEmpty()
        && url.host().compare(webHost, Qt::CaseInsensitive) == 0;
}

Client::Client(NetworkSession &session, QUrl proxy, QString webHost)
    : m_session(session),
      // https, or http on a loopback host only.
      m_endpoint(serviceURL(serviceAddress(proxy.toString()), QStringLiteral("/api/lastfm"))),
      m_webHost(std::move(webHost))
{ }

QCoro::Task<Reply> Client::request(QJsonObject body, RequestOrigin origin)
{
    if (!isConfigured())
        co_return ServiceError::of(ServiceError::Case::notConfigured);
    NetworkRequest request;
    request.url = m_endpoint;
    request.method = QByteArrayLiteral("POST");
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.transferTimeoutMs = kTimeoutMs;
    request.call.origin = origin;
    const NetworkResponse response = co_await m_session.send(std::move(request));
    if (response.outcome != NetworkResponse::Outcome::answered) {
        const QString text
            = response.errorText.isEmpty() ? QStringLiteral("Last.fm could not be reached.") : response.errorText;
        co_return ServiceError {ServiceError::Case::transport, 0, false, text};
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    // Tested before the status: a failure whose body is not a JSON object, such as a gateway's
    // HTML page, becomes invalidResponse and not an api error.
    if (!document.isObject())
        co_return ServiceError::of(ServiceError::Case::invalidResponse);
    QJsonObject object = document.object();
    if (response.isSuccess())
        co_return object;
    // A missing or mistyped "error" gives an empty object here, so the code and the message below
    // take their fallbacks.
    const QJsonObject error = object.value(QStringLiteral("error")).toObject();
    const std::optional<qint64> lastFMCode = integerOf(error.value(QStringLiteral("lastFMCode")));
    const QJsonValue message = error.value(QStringLiteral("message"));
    // integerOf() lets through more than an int can hold, so the range is checked before
    // narrowing. A "lastFMCode" of 9 gives code 9 with the flag set; without one, a status of 503
    // gives code 503 with the flag clear, which keeps a status from being read as a Last.fm code.
    const bool hasCode = lastFMCode && *lastFMCode >= INT_MIN && *lastFMCode <= INT_MAX;
    co_return ServiceError::api(hasCode ? int(*lastFMCode) : response.status, hasCode,
        message.isString() ? message.toString() : QStringLiteral("Last.fm is temporarily unavailable."));
}

} // namespace LastFMService
} // namespace velmo
