/*
 * Builds an artist's news brief and carries it to and from JSON. artistNews awaits the fetch
 * installed through setNewsFetch, then copies its headline, summary and articles into a brief
 * stamped with the caller's time and the current source version. toOrderedJson writes such a
 * brief, toJson derives the Qt object from that same text, and fromJson reads one back, filling
 * gaps with defaults. Times cross JSON as seconds since 2001, so the two conversion helpers have
 * to stay inverses of each other.
 */
#include "velmo/ai/ai_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>

namespace velmo {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
constexpr double kReferenceOffset = 978'307'200;

double referenceSeconds(const QDateTime &date)
{
    // Divided as a double, so milliseconds survive as a fraction; a date before 2001 comes out
    // negative.
    return double(date.toMSecsSinceEpoch()) / 1000 - kReferenceOffset;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Rounds to the nearest millisecond, so the inexact fraction of a double cannot lose one: 0.5
    // becomes 978307200500 ms since the epoch.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + kReferenceOffset) * 1000)), QTimeZone::utc());
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A text member or its default; false for a member of another type.
bool readText(const QJsonObject &object, const QString &key, QString &out)
{
    const QJsonValue value = object.value(key);
    // Leaves `out` as it was, so the caller must put the default there first.
    if (isAbsent(value))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

OrderedJson AIService::ArtistNews::toOrderedJson() const
{
    OrderedJson sourceArray = OrderedJson::array();
    for (const Source &source : sources) {
        OrderedJson entry = OrderedJson::object();
        entry.insert(QStringLiteral("title"), source.title);
        entry.insert(QStringLiteral("url"), source.url);
        sourceArray.append(std::move(entry));
    }
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("artist"), artist);
    object.insert(QStringLiteral("headline"), headline);
    object.insert(QStringLiteral("summary"), summary);
    object.insert(QStringLiteral("sources"), std::move(sourceArray));
    if (searchWidgetHTML)
        object.insert(QStringLiteral("searchWidgetHTML"), *searchWidgetHTML);
    object.insert(QStringLiteral("fetched"), referenceSeconds(fetched));
    object.insert(QStringLiteral("sourceVersion"), sourceVersion);
    return object;
}

QJsonObject AIService::ArtistNews::toJson() const
{
    // Goes through the written text so both forms share one list of members; QJsonObject sorts its
    // keys, so the field order is lost here.
    return QJsonDocument::fromJson(toOrderedJson().toJson()).object();
}

std::optional<AIService::ArtistNews> AIService::ArtistNews::fromJson(const QJsonObject &object, const QDateTime &now)
{
    ArtistNews news;
    news.artist = QStringLiteral("Unknown Artist");
    news.headline = QStringLiteral("Latest News");
    news.summary = QStringLiteral("No recent news available.");
    news.fetched = now;
    if (!readText(object, QStringLiteral("artist"), news.artist)
        || !readText(object, QStringLiteral("headline"), news.headline)
        || !readText(object, QStringLiteral("summary"), news.summary))
        return std::nullopt;
    const QJsonValue html = object.value(QStringLiteral("searchWidgetHTML"));
    if (!isAbsent(html)) {
        if (!html.isString())
            return std::nullopt;
        news.searchWidgetHTML = html.toString();
    }
    const QJsonValue sources = object.value(QStringLiteral("sources"));
    if (!isAbsent(sources)) {
        if (!sources.isArray())
            return std::nullopt;
        for (const QJsonValue &element : sources.toArray()) {
            // For an element that is not an object this is empty, so the lookups are harmless and
            // the test below rejects it.
            const QJsonObject source = element.toObject();
            const QJsonValue title = source.value(QStringLiteral("title"));
            const QJsonValue url = source.value(QStringLiteral("url"));
            if (!element.isObject() || !title.isString() || !url.isString())
                return std::nullopt;
            news.sources.append({title.toString(), url.toString()});
        }
    }
    const QJsonValue fetched = object.value(QStringLiteral("fetched"));
    if (!isAbsent(fetched)) {
        // An infinite or NaN time has no millisecond value to round to.
        if (!fetched.isDouble() || !std::isfinite(fetched.toDouble()))
            return std::nullopt;
        news.fetched = fromReferenceSeconds(fetched.toDouble());
    }
    const QJsonValue version = object.value(QStringLiteral("sourceVersion"));
    if (!isAbsent(version)) {
        // A value of another type reads as 0 here, hence the isDouble test below. 2.0 gives 2,
        // while 2.5 is refused, and the range is checked before the cast because converting a
        // double that does not fit an int is undefined.
        const double number = version.toDouble();
        if (!version.isDouble() || std::trunc(number) != number || std::abs(number) > 2'147'483'647.0)
            return std::nullopt;
        news.sourceVersion = int(number);
    }
    return news;
}

QCoro::Task<Result<AIService::ArtistNews>> AIService::artistNews(
    QString artist, QDateTime now, CancellationToken cancel)
{
    if (!m_newsFetch)
        co_return Error::failure(QStringLiteral("Artist news is not available."));
    QCoro::Task<Result<ArtistNewsResult>> fetching = m_newsFetch(artist, now, cancel);
    const Result<ArtistNewsResult> result = co_await fetching;
    if (!result)
        co_return result.error();
    ArtistNews news;
    news.artist = artist;
    news.headline = result->headline;
    news.summary = result->summary;
    // The publisher becomes the source's title, and the address is kept percent-encoded.
    for (const ArtistNewsArticle &article : result->articles)
        news.sources.append({article.publisher, article.url.toString(QUrl::FullyEncoded)});
    news.fetched = now;
    news.sourceVersion = ArtistNews::kSourceVersion;
    co_return news;
}

} // namespace velmo
