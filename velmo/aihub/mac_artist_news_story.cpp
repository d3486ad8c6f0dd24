/*
 * Turns a stored news item into the labels, links and age text that the views show. Labels fall
 * back from a source's title to its host and then to a fixed word. Links are filtered while the
 * lists are built, so a caller can open an entry by its index without checking the address again.
 */
#include "velmo/aihub/mac_artist_news_story.h"

#include "platform/network_session.h"
#include "platform/relative_date_format.h"

#include <QRegularExpression>

namespace velmo::MacArtistNewsStory {

namespace {

// The entities the widget's markup uses, in text and attribute values.
QString decodedEntities(QString text)
{
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // `&amp;` comes last so that text is decoded once: `&amp;lt;` becomes `&lt;`, whereas decoding
    // it first would go on to give `<`.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

QString hostLabel(const QString &urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    if (host.isEmpty())
        return QStringLiteral("Source");
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

QString sourceLabel(const AIService::ArtistNews::Source &source)
{
    return source.title.isEmpty() ? hostLabel(source.url) : source.title;
}

std::optional<QString> primarySourceLabel(const AIService::ArtistNews &item)
{
    if (item.sources.isEmpty())
        return std::nullopt;
    return sourceLabel(item.sources.front());
}

QList<SourceRow> sourceRows(const AIService::ArtistNews &item)
{
    QList<SourceRow> rows;
    for (const AIService::ArtistNews::Source &source : item.sources) {
        const QUrl url(source.url, QUrl::StrictMode);
        // Skipped sources leave no gap, so a row's index can differ from the source's index in the
        // item.
        if (!isWebAddress(url))
            continue;
        rows.append({sourceLabel(source), hostLabel(source.url), url});
    }
    return rows;
}

QList<RelatedSearch> relatedSearches(const QString &html)
{
    // Group 1 holds the anchor's attributes and group 2 its content. The lazy match ends at the
    // nearest closing tag, so neighbouring anchors stay apart.
    static const QRegularExpression anchor(QStringLiteral(R"(<a\b([^>]*)>(.*?)</a\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The backreference asks for the same quote that opened the value, so the other kind may occur
    // inside it. An unquoted address does not match, and its anchor is skipped.
    static const QRegularExpression href(QStringLiteral(R"(\bhref\s*=\s*(["'])(.*?)\1)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QList<RelatedSearch> searches;
    for (auto matches = anchor.globalMatch(html); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QRegularExpressionMatch address = href.match(match.captured(1));
        if (!address.hasMatch())
            continue;
        const QUrl url(decodedEntities(address.captured(2).trimmed()), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
            continue;
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        // Tags go before entities are decoded, so an escaped `&lt;b&gt;` survives as the visible
        // text `<b>` and is not removed as markup.
        const QString text = decodedEntities(QString(match.captured(2)).remove(tag)).simplified();
        if (text.isEmpty())
            continue;
        searches.append({text, url});
    }
    return searches;
}

QString ageText(const AIService::ArtistNews &item, const QDateTime &now)
{
    return relativeDateText(item.fetched, now);
}

} // namespace velmo::MacArtistNewsStory
