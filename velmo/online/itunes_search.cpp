// The iTunes Search client: album search, an artist's albums, the artist's number.
#include "velmo/online/artwork_service.h"

#include "platform/json_coding.h"
#include "velmo/online/catalogue_values.h"
#include "velmo/online/online_endpoints.h"

#include <qcoro/qcorotask.h>

namespace velmo::ArtworkService {

namespace {

// One album entry as received. candidate() decides what an empty field means: without an artwork
// address or collection name the entry is dropped, while the artist and date may be missing.
struct SearchItem {
    std::optional<QString> artworkUrl100;
    std::optional<QString> collectionName;
    std::optional<QString> artistName;
    std::optional<QString> releaseDate;
};

// The query is encoded before it joins the path. Callers test the result with isEmpty() and send
// no request when it is empty.
QUrl requestURL(const OnlineEndpoints &endpoints, const QString &path, const QueryItems &items)
{
    return serviceURL(endpoints.iTunesSearch(), path + QLatin1Char('?') + encodedQuery(items));
}

// The "results" of a reply, each an object; nothing when the reply does not decode.
std::optional<QJsonArray> results(const std::optional<QByteArray> &body)
{
    // A missing body and one that does not parse give the same empty result, so callers need one
    // test for both.
    if (!body)
        return std::nullopt;
    const std::optional<QJsonDocument> document = Json::parse(*body);
    if (!document || !document->isObject())
        return std::nullopt;
    Json::ObjectReader reader(document->object());
    const QJsonArray entries = reader.array(QStringLiteral("results"));
    if (!reader.ok())
        return std::nullopt;
    return entries;
}

// All or nothing: one entry whose reader fails empties the whole result. An entry that reads well
// but lacks a needed field is kept here and dropped alone by candidates().
std::optional<QList<SearchItem>> searchItems(const std::optional<QByteArray> &body)
{
    const std::optional<QJsonArray> entries = results(body);
    if (!entries)
        return std::nullopt;
    QList<SearchItem> items;
    for (const QJsonValue &entry : *entries) {
        Json::ObjectReader reader = Json::ObjectReader::of(entry);
        SearchItem item {reader.optionalString(QStringLiteral("artworkUrl100")),
            reader.optionalString(QStringLiteral("collectionName")),
            reader.optionalString(QStringLiteral("artistName")), reader.optionalString(QStringLiteral("releaseDate"))};
        if (!reader.ok())
            return std::nullopt;
        items.append(std::move(item));
    }
    return items;
}

// Derives both picture sizes by rewriting the size marker in the address: "a/100x100bb.jpg" gives
// "a/600x600bb.jpg" for the full picture and "a/200x200bb.jpg" for the thumbnail. An address
// without the marker stays as it is, and both sizes are then the same picture.
std::optional<ArtworkCandidate> candidate(const SearchItem &item)
{
    if (!item.artworkUrl100 || !item.collectionName)
        return std::nullopt;
    const QString marker = QStringLiteral("100x100bb");
    // QString::replace edits in place, so each size starts from its own copy of the address.
    const QString full = QString(*item.artworkUrl100).replace(marker, QStringLiteral("600x600bb"));
    const QString thumb = QString(*item.artworkUrl100).replace(marker, QStringLiteral("200x200bb"));
    const std::optional<QUrl> fullURL = webAddress(full);
    const std::optional<QUrl> thumbURL = webAddress(thumb);
    if (!fullURL || !thumbURL)
        return std::nullopt;
    // A missing artist becomes an empty string, and a missing or unreadable date only leaves the
    // year empty.
    return ArtworkCandidate {full, *thumbURL, *fullURL, *item.collectionName, item.artistName.value_or(QString()),
        leadingYear(item.releaseDate)};
}

// An empty optional is treated as an empty list, so a reply that did not decode looks to the
// caller like a search without matches. The order of the reply is kept.
QList<ArtworkCandidate> candidates(const std::optional<QList<SearchItem>> &items)
{
    QList<ArtworkCandidate> list;
    for (const SearchItem &item : items.value_or(QList<SearchItem>())) {
        if (std::optional<ArtworkCandidate> usable = candidate(item))
            list.append(std::move(*usable));
    }
    return list;
}

} // namespace

// The term is taken by value so that the coroutine owns it for as long as it runs.
QCoro::Task<QList<ArtworkCandidate>> Client::iTunesAlbums(QString term, int limit, NetworkCall call) const
{
    const QUrl url = requestURL(m_endpoints, QStringLiteral("search"),
        {{QStringLiteral("term"), term}, {QStringLiteral("entity"), QStringLiteral("album")},
            {QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("country"), countryCode()}});
    if (url.isEmpty())
        co_return {};
    const std::optional<QByteArray> body = co_await fetchData(url, call);
    co_return candidates(searchItems(body));
}

QCoro::Task<std::optional<qint64>> Client::iTunesArtistID(QString artistName, NetworkCall call) const
{
    const QUrl url = requestURL(m_endpoints, QStringLiteral("search"),
        {{QStringLiteral("term"), artistName}, {QStringLiteral("entity"), QStringLiteral("musicArtist")},
            {QStringLiteral("limit"), QStringLiteral("1")}, {QStringLiteral("country"), countryCode()}});
    if (url.isEmpty())
        co_return std::nullopt;
    const std::optional<QByteArray> body = co_await fetchData(url, call);
    const std::optional<QJsonArray> entries = results(body);
    if (!entries)
        co_return std::nullopt;
    // Stays empty when the reply has no entries or the first one has no number.
    std::optional<qint64> first;
    // Only the first entry supplies the number, but the rest are read too, so that a malformed one
    // fails the reply just as it does in searchItems().
    for (qsizetype i = 0; i < entries->size(); ++i) {
        Json::ObjectReader reader = Json::ObjectReader::of(entries->at(i));
        const std::optional<qint64> artistID = reader.optionalInteger(QStringLiteral("artistId"));
        if (!reader.ok())
            co_return std::nullopt; // the reply does not decode
        if (i == 0)
            first = artistID;
    }
    co_return first;
}

// Takes two requests, one after the other: the name is resolved to an artist number, then the
// albums are looked up by that number. Without a number the second request is not sent.
QCoro::Task<QList<ArtworkCandidate>> Client::iTunesArtistAlbums(QString artistName, int limit, NetworkCall call) const
{
    const std::optional<qint64> artistID = co_await iTunesArtistID(artistName, call);
    if (!artistID)
        co_return {};
    const QUrl url = requestURL(m_endpoints, QStringLiteral("lookup"),
        {{QStringLiteral("id"), QString::number(*artistID)}, {QStringLiteral("entity"), QStringLiteral("album")},
            {QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("country"), countryCode()}});
    if (url.isEmpty())
        co_return {};
    const std::optional<QByteArray> body = co_await fetchData(url, call);
    // A lookup also returns the artist's own entry, which has no collection name, so candidate()
    // drops it.
    co_return candidates(searchItems(body));
}

} // namespace velmo::ArtworkService
