/*
 * Plays the cover sources for the tests: each request is sorted into a kind and the value it asked
 * for, and the answer is built from the table for that kind. Unknown terms get a well-formed reply
 * with no entries, and only images listed as missing get a 404. The request log is described
 * through the same sorting, so a logged line names the kind and value that chose the answer.
 */
#include "tests/online/fake_catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace velmo::test {

namespace {

QUrlQuery queryOf(const RecordedRequest &request)
{
    return QUrlQuery(QUrl(QStringLiteral("http://fake") + QString::fromUtf8(request.target)));
}

QString value(const QUrlQuery &query, const char *name)
{
    // Full decoding lets tests key their tables by plain text: "Lantern%20Bay" is looked up as
    // "Lantern Bay".
    return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

QString imageName(const FakeCatalogue::Album &album)
{
    // Percent-encoding keeps a title with spaces or slashes a single folder in the path, as in
    // "Harbour%20Road".
    const QString name = album.image.isEmpty() ? album.title : album.image;
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// The kind of a request and what it asked for.
std::pair<QString, QString> kindOf(const RecordedRequest &request)
{
    const QUrlQuery query = queryOf(request);
    // Artist and album searches share a path, so the entity has to be tested before the path
    // alone. Whatever matches no service path falls through to the image kind at the end.
    if (request.path == "/search" && value(query, "entity") == QLatin1String("musicArtist"))
        return {QStringLiteral("artist"), value(query, "term")};
    if (request.path == "/search")
        return {QStringLiteral("albums"), value(query, "term")};
    if (request.path == "/lookup")
        return {QStringLiteral("lookup"), value(query, "id")};
    if (request.path == "/ws/2/release-group")
        return {QStringLiteral("musicbrainz"), value(query, "query")};
    return {QStringLiteral("image"), QUrl::fromPercentEncoding(request.path)};
}

} // namespace

QByteArray FakeCatalogue::fullImagePath(const Album &album)
{
    return "/img/" + imageName(album).toUtf8() + "/600x600bb.jpg";
}

void FakeCatalogue::serveOn(FakeHttpServer &server) const
{
    // The handler keeps a pointer to this catalogue, which must outlive its use by the server.
    // Tables are read at each request, so tests may fill them after this call.
    server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

FakeHttpResponse FakeCatalogue::answer(const RecordedRequest &request) const
{
    const auto [kind, asked] = kindOf(request);
    // A delay set for the path wins over one for the kind: with "albums" at 200 and "/search" at
    // 50, an album search waits 50 ms.
    const int delay = delays.value(QString::fromUtf8(request.path), delays.value(kind, 0));
    // Artwork addresses built on the request's own host lead the client back to this server,
    // whatever its port.
    const QString base = QStringLiteral("http://") + QString::fromUtf8(request.headers.value("host"));
    const auto albumEntries = [&](const QList<Album> &albums) {
        QJsonArray results;
        for (const Album &album : albums) {
            QJsonObject entry {{QStringLiteral("wrapperType"), QStringLiteral("collection")},
                {QStringLiteral("collectionName"), album.title},
                {QStringLiteral("artworkUrl100"),
                    base + QStringLiteral("/img/") + imageName(album) + QStringLiteral("/100x100bb.jpg")}};
            if (!album.artist.isEmpty())
                entry.insert(QStringLiteral("artistName"), album.artist);
            if (album.year)
                entry.insert(QStringLiteral("releaseDate"), QStringLiteral("%1-01-01T08:00:00Z").arg(*album.year));
            results.append(entry);
        }
        return QJsonDocument(
            QJsonObject {{QStringLiteral("resultCount"), results.size()}, {QStringLiteral("results"), results}})
            .toJson(QJsonDocument::Compact);
    };

    FakeHttpResponse response;
    if (kind == QLatin1String("albums")) {
        response = FakeHttpResponse::json(albumEntries(albumsByTerm.value(asked)));
    } else if (kind == QLatin1String("artist")) {
        // The artist's number is its place in the table's keys, sorted.
        QStringList names = albumsByArtist.keys();
        // A QHash has no fixed key order, so both this branch and the look-up sort the names to
        // agree on a number. With Aurora and Lantern Bay in the table, Lantern Bay is 2 in both.
        names.sort();
        QJsonArray results;
        if (const qsizetype at = names.indexOf(asked); at >= 0)
            results.append(QJsonObject {{QStringLiteral("artistId"), qint64(at + 1)}});
        response = FakeHttpResponse::json(QJsonDocument(
            QJsonObject {{QStringLiteral("resultCount"), results.size()}, {QStringLiteral("results"), results}})
                                              .toJson(QJsonDocument::Compact));
    } else if (kind == QLatin1String("lookup")) {
        QStringList names = albumsByArtist.keys();
        names.sort();
        // An id that is not a number converts to 0 and so becomes -1, which the range check below
        // turns into an empty album list.
        const qsizetype at = asked.toLongLong() - 1;
        response = FakeHttpResponse::json(
            albumEntries(at >= 0 && at < names.size() ? albumsByArtist.value(names[at]) : QList<Album>()));
    } else if (kind == QLatin1String("musicbrainz")) {
        QJsonArray groups;
        for (const Group &group : groupsByQuery.value(asked)) {
            QJsonObject entry {{QStringLiteral("id"), group.id}, {QStringLiteral("title"), group.title}};
            if (!group.artist.isEmpty())
                entry.insert(
                    QStringLiteral("artist-credit"), QJsonArray {QJsonObject {{QStringLiteral("name"), group.artist}}});
            if (!group.firstReleaseDate.isEmpty())
                entry.insert(QStringLiteral("first-release-date"), group.firstReleaseDate);
            groups.append(entry);
        }
        response = FakeHttpResponse::json(
            QJsonDocument(QJsonObject {{QStringLiteral("release-groups"), groups}}).toJson(QJsonDocument::Compact));
    } else if (missingImages.contains(request.path)) {
        response = FakeHttpResponse(404);
    } else {
        response = FakeHttpResponse::image(imageBody.isEmpty() ? QByteArray("image") : imageBody, "image/jpeg");
    }
    // Set last because each branch above replaces the whole response.
    response.delayMs = delay;
    return response;
}

QStringList describeRequests(const QList<RecordedRequest> &requests)
{
    QStringList lines;
    for (const RecordedRequest &request : requests) {
        const auto [kind, asked] = kindOf(request);
        lines.append(kind + QLatin1Char(' ') + asked);
    }
    return lines;
}

} // namespace velmo::test
