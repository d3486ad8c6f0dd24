#pragma once

#include "platform/cancellation.h"
#include "platform/result.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/artist_news_article.h"
#include "velmo/ai/generate_with_gemini.h"
#include "velmo/artists/artist_news_source_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

namespace velmo {

class NetworkSession;
struct NetworkRequest;

// The news of one artist from a news RSS search: the search request, the
// feed read into a short, clean list of articles, and a one-sentence summary
// of the lead headline. Its two operations are injected, so that the
// retrieval runs against the live ones or any others.
class ArtistNewsClient {
public:
    // One answer of the news source: its HTTP status and body.
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    // Sends one request; the transport's failures and the cancellation as
    // errors.
    using Retrieve = std::function<QCoro::Task<Result<Answer>>(NetworkRequest, CancellationToken)>;
    // A summary of the articles, or none.
    using Summarise = std::function<QCoro::Task<AIResult<std::optional<QString>>>(
        QString, QList<ArtistNewsArticle>, CancellationToken)>;

    // The one-sentence summary Gemini is asked for.
    struct Summary {
        QString text;

        static OrderedJson schema();
        static Summary read(StrictJsonReader &reader);
    };

    static constexpr qsizetype kMaxArtistLength = 200;
    static constexpr qsizetype kMaxFeedBytes = 1'048'576;
    static constexpr qint64 kWindowSeconds = 2'592'000;
    static constexpr qsizetype kMaxArticles = 3;
    static constexpr int kTimeoutMs = 20'000;
    static constexpr double kSummaryTimeout = 15;
    static inline const QString kNoNewsHeadline = QStringLiteral("No recent news");
    static const QString kSummaryInstructions;

    // `newsHost`: the news search site's base address.
    ArtistNewsClient(QUrl newsHost, Retrieve retrieve, Summarise summarise);

    // The live operations: the request through `session` (automatic: while
    // online features are off it is refused, which ends it as a
    // cancellation), the summary from Gemini through `access`.
    static Retrieve liveRetrieve(NetworkSession &session);
    static Summarise liveSummarise(GeminiAccess access);

    // The artist's news: the feed's newest three articles and a summary of
    // the lead one, or the headline list when no usable summary comes.
    QCoro::Task<Result<ArtistNewsResult>> fetchNews(QString artist, QDateTime now, CancellationToken cancel) const;
    // As `fetchNews`, the client kept for as long as it runs.
    static QCoro::Task<Result<ArtistNewsResult>> fetch(
        ArtistNewsClient client, QString artist, QDateTime now, CancellationToken cancel);

    // The search address of the artist's news of the last 30 days; none
    // (`invalidArtist`) for a name empty or too long once cleaned.
    static std::optional<QUrl> newsSearchURL(const QString &artist, const QUrl &newsHost);
    // The feed's articles that pass the filter, newest first.
    static std::variant<QList<ArtistNewsArticle>, ArtistNewsSourceError> parseNewsFeed(
        const QByteArray &body, const QString &artist, const QDateTime &now, const QUrl &newsHost);
    // Folded words joined by single spaces: "AC/DC" gives "ac dc".
    static QString normalisedNewsWords(const QString &text);
    // The summary to show, or none when it must not be shown.
    static std::optional<QString> acceptedNewsSummary(const QString &text);
    // Whether a publisher's site is one the feed never shows.
    static bool isBlockedPublisher(const QString &host);
    // "Recent headlines:" and one line per article.
    static QString headlineList(const QList<ArtistNewsArticle> &articles);

    // Asks Gemini to paraphrase the lead headline.
    static QCoro::Task<AIResult<std::optional<QString>>> summariseLeadHeadline(
        GeminiAccess access, QString artist, QList<ArtistNewsArticle> articles, CancellationToken cancel);
    static QCoro::Task<AIResult<Summary>> generateSummaryWithGemini(
        GeminiAccess access, QString instructions, QString prompt, CancellationToken cancel);

private:
    QUrl m_newsHost;
    Retrieve m_retrieve;
    Summarise m_summarise;
};

} // namespace velmo
