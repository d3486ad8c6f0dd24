// Image download and data fetch, with their retries.
#include "velmo/online/artwork_service.h"

#include "velmo/library/artwork_acceptance.h"

#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace velmo::ArtworkService {

namespace {

// Attempts count from 0, so 2 allows three sends. The limit is checked before a delay is set, so
// no wait follows the last reply.
constexpr int kLastAttempt = 2;

bool isRetriedStatus(int status)
{
    return status == 429 || (status >= 500 && status <= 599);
}

} // namespace

double retryDelay(const QByteArray &retryAfter, int attempt)
{
    // Plain digits only: "inf", "1e3", "-1" or " 3" are no number of seconds.
    static const QRegularExpression seconds(QStringLiteral("^[0-9]+(?:\\.[0-9]+)?$"));
    const QString text = QString::fromLatin1(retryAfter);
    // An empty value or a date takes the fallback, which is 2.0 for attempt 1. "0" becomes 1.0 and
    // "120" becomes 5.0, so a server can neither cause an immediate repeat nor hold the call for
    // long.
    const double delay = seconds.match(text).hasMatch() ? text.toDouble() : double(attempt + 1);
    return std::clamp(delay, 1.0, 5.0);
}

QCoro::Task<std::optional<QByteArray>> Client::downloadImage(QUrl url, NetworkCall call) const
{
    return fetch(std::move(url), Body::image, std::move(call));
}

QCoro::Task<std::optional<QByteArray>> Client::fetchData(QUrl url, NetworkCall call) const
{
    return fetch(std::move(url), Body::data, std::move(call));
}

QCoro::Task<std::optional<QByteArray>> Client::fetch(QUrl url, Body body, NetworkCall call) const
{
    NetworkRequest request;
    request.url = url;
    // An image may be as large as the library would keep as artwork.
    request.bodyLimit = body == Body::image ? ArtworkAcceptance::kMaxBytes : NetworkRequest::kBodyLimit;
    request.call = call;
    for (int attempt = 0;; ++attempt) {
        const NetworkResponse response = co_await m_session.send(request);
        double delay = 0;
        switch (response.outcome) {
        case NetworkResponse::Outcome::refused:
            co_return std::nullopt;
        case NetworkResponse::Outcome::failed:
            if (attempt == kLastAttempt)
                co_return std::nullopt;
            // There is no reply to read a header from, so the waits are 1 s and then 2 s.
            delay = attempt + 1;
            break;
        case NetworkResponse::Outcome::answered:
            // A successful reply with an empty body or, for an image, another type falls through
            // to the status check below. That ends the call, since only 429 and 5xx are repeated.
            if (response.isSuccess() && !response.body.isEmpty()
                && (body == Body::data || response.mimeType().startsWith("image/")))
                co_return response.body;
            if (attempt == kLastAttempt || !isRetriedStatus(response.status))
                co_return std::nullopt;
            delay = retryDelay(response.header("Retry-After"), attempt);
            break;
        }
        // A wait that reports false ends the call here, before another request goes out.
        const bool waited = co_await m_session.wait(delay, call);
        if (!waited)
            co_return std::nullopt;
    }
}

} // namespace velmo::ArtworkService
