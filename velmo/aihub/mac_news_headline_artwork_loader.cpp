/*
 * Turns a news item into picture bytes with two kinds of request: an article's HTML, then the
 * https image its meta tags name. A lookup starts at the two in-memory tables and goes on to the
 * item's leading sources, one after another, until one yields a picture. The page is read with
 * regular expressions over its text, not with an HTML parser. Failures collapse to an empty
 * optional, so a caller cannot tell a refused page from one without a picture.
 */
#include "velmo/aihub/mac_news_headline_artwork_loader.h"

#include "platform/network_session.h"
#include "velmo/artists/artist_video_discovery.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <charconv>

namespace velmo {

namespace {

// Lower case, because metaImageURL() lowers a tag's name before looking it up here. The order
// gives no rank: the first usable tag in the page wins.
const QStringList &imageKeys()
{
    static const QStringList keys {QStringLiteral("og:image"), QStringLiteral("og:image:url"),
        QStringLiteral("twitter:image"), QStringLiteral("twitter:image:src")};
    return keys;
}

// Strict UTF-8, else ISO Latin-1, which reads any bytes.
QString pageText(const QByteArray &bytes)
{
    // Stateless also makes a character cut off at the end an error, so a page truncated inside one
    // is read as Latin-1. Tag and attribute names are ASCII and read the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString; hasError() means nothing before it.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

NetworkRequest get(QUrl url, QByteArray accept, int timeoutMs, qint64 bodyLimit, CancellationToken cancel)
{
    NetworkRequest request;
    request.url = std::move(url);
    request.headers = {{QByteArrayLiteral("Accept"), std::move(accept)}};
    request.transferTimeoutMs = timeoutMs;
    request.bodyLimit = bodyLimit;
    request.call.cancel = std::move(cancel);
    return request;
}

} // namespace

MacNewsHeadlineArtworkLoader::MacNewsHeadlineArtworkLoader(
    NetworkSession &session, QString aggregatorHost, QObject *parent)
    : QObject(parent), m_session(session), m_aggregatorHost(std::move(aggregatorHost))
{ }

QString MacNewsHeadlineArtworkLoader::artworkKey(const AIService::ArtistNews &item)
{
    const double seconds = double(item.fetched.toMSecsSinceEpoch()) / 1000.0;
    std::array<char, 64> buffer {};
    // Fixed notation: a date's seconds never read as "1.7e+09".
    const auto [end, error]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    QString number = error == std::errc() ? QString::fromLatin1(buffer.data(), end - buffer.data()) : QString();
    // 1700000000500 ms gives "1700000000.5" and stays; 1700000000000 ms gives "1700000000" and
    // becomes "1700000000.0".
    if (!number.contains(QLatin1Char('.')))
        number += QLatin1String(".0");
    return item.artist + QLatin1Char('|') + item.headline + QLatin1Char('|') + number;
}

// The arguments come by value so that the coroutine's frame owns them across its suspensions; a
// reference could dangle once the caller moves on.
QCoro::Task<std::optional<QByteArray>> MacNewsHeadlineArtworkLoader::artwork(
    AIService::ArtistNews item, CancellationToken cancel)
{
    const QString key = artworkKey(item);
    if (const auto found = m_images.constFind(key); found != m_images.cend())
        co_return *found;
    if (m_misses.contains(key))
        co_return std::nullopt;
    // mid() stops at the end of a shorter list. An item without sources skips the loop and is
    // recorded as a miss.
    const QList<AIService::ArtistNews::Source> candidates = item.sources.mid(0, kCandidateCount);
    for (const AIService::ArtistNews::Source &source : candidates) {
        if (cancel.isCancelled())
            co_return std::nullopt;
        std::optional<QByteArray> image = co_await articleImage(source.url, cancel);
        if (image) {
            m_images.insert(key, *image);
            co_return image;
        }
    }
    // A lookup broken off while its last page loaded has not really missed:
    // the next request tries again.
    if (!cancel.isCancelled())
        m_misses.insert(key);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> MacNewsHeadlineArtworkLoader::articleImage(
    QString articleURL, CancellationToken cancel)
{
    // The scheme as written: "HTTPS:" or " https:" is not taken.
    if (!articleURL.startsWith(QLatin1String("https:")))
        co_return std::nullopt;
    const QUrl article(articleURL);
    if (!article.isValid())
        co_return std::nullopt;
    // The whole host is compared, so a subdomain of the aggregator counts as another site.
    if (!article.host().isEmpty() && article.host().compare(m_aggregatorHost, Qt::CaseInsensitive) == 0)
        co_return std::nullopt;

    NetworkRequest pageRequest
        = get(article, QByteArrayLiteral("text/html,application/xhtml+xml"), kPageTimeoutMs, kPageBodyLimit, cancel);
    // Asks for the first 524,288 bytes, less than kPageSearchedBytes, so a partial answer is
    // searched whole. A server that ignores the header may send more, and the text is cut before
    // the search.
    pageRequest.headers.append({QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=0-524287")});
    const NetworkResponse page = co_await m_session.send(std::move(pageRequest));
    // The range must take in 206, the status of a partial answer to the Range header.
    if (page.outcome != NetworkResponse::Outcome::answered || page.status < 200 || page.status > 399)
        co_return std::nullopt;
    const QString text = pageText(page.body.left(kPageSearchedBytes));
    // A relative image address resolves against the URL the response carries; the requested one is
    // the fallback.
    const std::optional<QUrl> image = metaImageURL(text, page.url.isValid() ? page.url : article);
    // Checked after resolving, so "//host/a.jpg" passes when its base is https. A first image with
    // another scheme ends this article; later tags are not tried.
    if (!image || image->scheme() != QLatin1String("https"))
        co_return std::nullopt;

    const NetworkResponse picture
        = co_await m_session.send(get(*image, QByteArrayLiteral("image/*"), kImageTimeoutMs, kImageBodyLimit, cancel));
    // The bytes are not decoded here, so the declared type is what keeps an HTML page sent with a
    // success status from being stored as a picture.
    if (!picture.isSuccess() || !picture.mimeType().toLower().startsWith("image/"))
        co_return std::nullopt;
    co_return picture.body;
}

std::optional<QUrl> MacNewsHeadlineArtworkLoader::metaImageURL(const QString &page, const QUrl &base)
{
    // "\\b" keeps "<metadata" out, and "[^>]*" runs across line breaks, so a tag spread over
    // several lines is found.
    static const QRegularExpression metaTag(QStringLiteral("<meta\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!metaTag.isValid())
        return std::nullopt;
    for (auto tags = metaTag.globalMatch(page); tags.hasNext();) {
        const QString tag = tags.next().captured();
        // "property" is tried first wherever it stands in the tag; "name" counts only when no
        // quoted "property" is found.
        const std::optional<QString> property
            = attributeValue({QStringLiteral("property"), QStringLiteral("name")}, tag);
        if (!property || !imageKeys().contains(property->toLower()))
            continue;
        std::optional<QString> content = attributeValue({QStringLiteral("content")}, tag);
        if (!content)
            continue;
        *content = ArtistVideoDiscovery::decodeEntities(*content);
        // An empty value names no picture (it would resolve to the page itself).
        const QUrl relative(*content);
        if (content->isEmpty() || !relative.isValid())
            continue;
        const QUrl absolute = base.resolved(relative);
        if (absolute.isValid())
            return absolute;
    }
    return std::nullopt;
}

std::optional<QString> MacNewsHeadlineArtworkLoader::attributeValue(const QStringList &names, const QString &tag)
{
    for (const QString &name : names) {
        // Group 1 holds the opening quote and "\\1" demands the same one to close, so
        // content="It's here" is read whole. Unquoted values do not match.
        const QRegularExpression pattern(
            QStringLiteral("\\b") + QRegularExpression::escape(name) + QStringLiteral("\\s*=\\s*([\"'])(.*?)\\1"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                | QRegularExpression::UseUnicodePropertiesOption);
        if (!pattern.isValid())
            continue;
        const QRegularExpressionMatch match = pattern.match(tag);
        if (!match.hasMatch() || match.lastCapturedIndex() < 2)
            continue;
        // An empty value such as content="" comes back as an empty string, not as none, so callers
        // must test for it themselves.
        return match.captured(2).trimmed();
    }
    return std::nullopt;
}

} // namespace velmo
