/*
 * Turns an artist name into a video and its thumbnail bytes. fetchVideo() starts lookUp(), which
 * requests the results page, picks one candidate and tries its thumbnail addresses in order
 * through downloadThumbnail() until one decodes. The answer has three forms that callers must keep
 * apart: a result, an empty answer when the search came to nothing, and a refused one when the
 * network could not be used, which says nothing about the artist. Parsing and decoding run in the
 * background.
 */
#include "velmo/artists/mac_you_tube_artist_video_fetcher.h"

#include "platform/async.h"
#include "platform/network_session.h"
#include "platform/text_folding.h"
#include "velmo/artists/artist_video_discovery.h"
#include "velmo/artists/decodes_as_image.h"
#include "velmo/online/catalogue_values.h"
#include "velmo/online/online_endpoints.h"

namespace velmo {

namespace {

// Refused because the call may no longer reach the network (online features
// went off, or it was cancelled), as against one address the policy refuses.
bool stopped(const NetworkSession &session, const NetworkCall &call)
{
    return call.cancel.isCancelled() || !session.allows(call.origin);
}

// No data and not refused means that this address failed and the next may be tried; refused ends
// the whole lookup.
struct Download {
    std::optional<QByteArray> data;
    bool refused = false;
};

// The body when it is a 2xx answer over the placeholder size that decodes.
QCoro::Task<Download> downloadThumbnail(NetworkSession &session, QUrl url, NetworkCall call)
{
    NetworkRequest request;
    request.url = url;
    request.headers
        = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("image/avif,image/webp,image/apng,image/*,*/*;q=0.8")}};
    request.transferTimeoutMs = MacYouTubeArtistVideoFetcher::kThumbnailTimeoutMs;
    request.call = call;
    QCoro::Task<NetworkResponse> sending = session.send(std::move(request));
    const NetworkResponse response = co_await sending;
    // A refusal while the call is still allowed concerns this one address, so it is not passed on
    // as refused and lookUp() can try the next.
    if (response.outcome == NetworkResponse::Outcome::refused && stopped(session, call))
        co_return Download {std::nullopt, true};
    // The limit itself still counts as a placeholder: 1000 bytes are rejected, 1001 go on to
    // decoding.
    if (!response.isSuccess() || response.body.size() <= MacYouTubeArtistVideoFetcher::kPlaceholderBytes)
        co_return Download {};
    QCoro::Task<bool> checking = runInBackground([body = response.body] { return decodesAsImage(body); });
    const bool decodes = co_await checking;
    co_return Download {decodes ? std::optional<QByteArray>(response.body) : std::nullopt, false};
}

// The lookup itself, over values only: the fetcher may be gone when it resumes.
QCoro::Task<MacArtistVideoFetching::Answer> lookUp(
    NetworkSession &session, QUrl webHost, QUrl imageHost, QString artist, NetworkCall call)
{
    using Answer = MacArtistVideoFetching::Answer;
    // A name without a normalized form ends here, before any request is made.
    if (!ArtistVideoDiscovery::normalizedArtist(artist))
        co_return Answer {};
    NetworkRequest request;
    request.url = MacYouTubeArtistVideoFetcher::searchURL(webHost, artist);
    if (request.url.isEmpty())
        co_return Answer {};
    request.headers = {{QByteArrayLiteral("User-Agent"), MacYouTubeArtistVideoFetcher::kUserAgent},
        {QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("en-AU,en;q=0.9")}};
    request.transferTimeoutMs = MacYouTubeArtistVideoFetcher::kPageTimeoutMs;
    request.call = call;
    QCoro::Task<NetworkResponse> sending = session.send(std::move(request));
    const NetworkResponse page = co_await sending;
    // Here any refusal counts, without asking stopped(): no search took place, so the artist must
    // not be taken for a miss.
    if (page.outcome == NetworkResponse::Outcome::refused)
        co_return Answer {std::nullopt, true};
    if (!page.isSuccess())
        co_return Answer {};

    QCoro::Task<std::optional<ArtistVideoCandidate>> choosing = runInBackground([body = page.body, artist] {
        return ArtistVideoDiscovery::bestCandidate(
            ArtistVideoDiscovery::candidates(body, MacYouTubeArtistVideoFetcher::kCandidateLimit), artist);
    });
    const std::optional<ArtistVideoCandidate> best = co_await choosing;
    if (!best)
        co_return Answer {};

    // Only the best candidate is tried. The returned list lives until the loop ends, across the
    // suspensions inside it, so the reference to each address stays valid.
    for (const QUrl &address :
        MacYouTubeArtistVideoFetcher::thumbnailAddresses(imageHost, best->videoID, best->thumbnailURLs)) {
        QCoro::Task<Download> downloading = downloadThumbnail(session, address, call);
        const Download download = co_await downloading;
        if (download.refused)
            co_return Answer {std::nullopt, true};
        if (download.data) {
            // An untitled video found for "Some Band" is called "Some Band on YouTube".
            const QString title = best->title.isEmpty() ? artist + QStringLiteral(" on YouTube") : best->title;
            co_return Answer {MacArtistVideoFetchResult {artist, best->videoID, title, *download.data}, false};
        }
    }
    co_return Answer {};
}

} // namespace

MacYouTubeArtistVideoFetcher::MacYouTubeArtistVideoFetcher(NetworkSession &session, const OnlineEndpoints &endpoints)
    : m_session(session), m_endpoints(endpoints)
{ }

QCoro::Task<MacArtistVideoFetching::Answer> MacYouTubeArtistVideoFetcher::fetchVideo(QString artist, NetworkCall call)
{
    // Not a coroutine itself: the members are read now, and only values and the session reference
    // go into the lookup, so the returned task never uses this fetcher.
    return lookUp(
        m_session, m_endpoints.videoWebHost(), m_endpoints.videoImageHost(), std::move(artist), std::move(call));
}

QUrl MacYouTubeArtistVideoFetcher::searchURL(const QUrl &webHost, const QString &artist)
{
    // The name " Some Band " gives the query "Some Band" official music video, with the quotes
    // around the name kept in it.
    const QString query
        = QLatin1Char('"') + Text::trimmedWhitespace(artist) + QStringLiteral("\" official music video");
    return serviceURL(webHost,
        QStringLiteral("/results?")
            + ArtworkService::encodedQuery(
                {{QStringLiteral("search_query"), query}, {QStringLiteral("hl"), QStringLiteral("en")}}));
}

QList<QUrl> MacYouTubeArtistVideoFetcher::thumbnailAddresses(
    const QUrl &imageHost, const QString &videoID, const QList<QUrl> &own)
{
    QList<QUrl> addresses;
    // Encoding turns a slash in the id into %2F, so it cannot add a path segment.
    const QUrl fixed = serviceURL(imageHost,
        QStringLiteral("/vi/") + QString::fromLatin1(QUrl::toPercentEncoding(videoID)) + QStringLiteral("/hq720.jpg"));
    if (!fixed.isEmpty())
        addresses.append(fixed);
    addresses.append(own);
    return addresses;
}

} // namespace velmo
