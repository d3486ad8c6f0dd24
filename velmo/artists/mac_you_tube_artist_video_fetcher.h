#pragma once

#include "velmo/artists/mac_artist_video_fetching.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace velmo {

class NetworkSession;
class OnlineEndpoints;

// Looks an artist's music video up on the video service: its results page
// for the quoted name and " official music video", the best candidate of the
// page, then a thumbnail: the image host's "hq720.jpg" of the video, else
// the page's own thumbnails, largest first.
class MacYouTubeArtistVideoFetcher final : public MacArtistVideoFetching {
public:
    static constexpr int kPageTimeoutMs = 15'000;
    static constexpr int kThumbnailTimeoutMs = 12'000;
    static constexpr int kCandidateLimit = 16;
    // A thumbnail of this size or less is a placeholder [bytes].
    static constexpr qsizetype kPlaceholderBytes = 1000;
    static inline const QByteArray kUserAgent = QByteArrayLiteral(
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 Chrome/136.0 Safari/537.36");

    // Both must outlive the fetcher's lookups.
    MacYouTubeArtistVideoFetcher(NetworkSession &session, const OnlineEndpoints &endpoints);

    QCoro::Task<Answer> fetchVideo(QString artist, NetworkCall call) override;

    // "/results" on the web host with search_query = the quoted trimmed name
    // and " official music video", and hl = "en"; empty without a host.
    static QUrl searchURL(const QUrl &webHost, const QString &artist);
    // The image host's "/vi/<id>/hq720.jpg" (the id percent-encoded as one
    // path segment), then the candidate's own; duplicates are kept.
    static QList<QUrl> thumbnailAddresses(const QUrl &imageHost, const QString &videoID, const QList<QUrl> &own);

private:
    NetworkSession &m_session;
    const OnlineEndpoints &m_endpoints;
};

} // namespace velmo
