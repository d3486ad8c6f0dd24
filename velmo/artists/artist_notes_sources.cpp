/*
 * Finds an artist's photo through Deezer and a biography through Wikipedia, and turns down answers
 * about someone else. Requests go through fetchData, and those for JSON through fetchJSON on top
 * of it; the decoders then turn a reply into plain structs, or into nullopt when its shape is
 * wrong. For a photo, the first search hit must bear the wanted name before its picture is
 * downloaded. For a biography, the page summary is tried first and the search second, and both
 * pass their pages through biographyOf, which applies the same length and subject tests.
 */
#include "velmo/artists/artist_notes_sources.h"

#include "platform/icu_regex.h"
#include "platform/json_coding.h"
#include "platform/network_session.h"
#include "platform/text_folding.h"
#include "velmo/artists/grapheme_text.h"
#include "velmo/library/name_keys.h"
#include "velmo/online/online_endpoints.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

namespace velmo {

namespace {

// The Deezer search's first artist.
struct DeezerArtist {
    std::optional<QString> name;
    std::optional<QString> pictureXL;
    std::optional<QString> pictureBig;
};

// A reply without "data", or with an artist that does not decode, is no
// reply; an empty "data" is an answer without artists.
std::optional<QList<DeezerArtist>> decodeDeezer(const QJsonDocument &document)
{
    Json::ObjectReader reply = Json::ObjectReader::of(document.object());
    const QJsonArray data = reply.array(QStringLiteral("data"));
    // The reader notes a failure instead of stopping, so ok() is asked after the read.
    // QJsonDocument::object() gives an empty object for a document that is an array, hence the
    // separate isObject test.
    if (!document.isObject() || !reply.ok())
        return std::nullopt;
    QList<DeezerArtist> artists;
    for (const QJsonValue &value : data) {
        Json::ObjectReader reader = Json::ObjectReader::of(value);
        DeezerArtist artist;
        artist.name = reader.optionalString(QStringLiteral("name"));
        artist.pictureXL = reader.optionalString(QStringLiteral("picture_xl"));
        artist.pictureBig = reader.optionalString(QStringLiteral("picture_big"));
        if (!value.isObject() || !reader.ok())
            return std::nullopt;
        artists.append(artist);
    }
    return artists;
}

// A Wikipedia page: a summary, or one page of a search.
struct WikipediaPage {
    // The place in the search results, by which searchWikipediaBiography sorts.
    std::optional<qint64> index;
    std::optional<QString> type;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> extract;
};

// A summary may lack its title and still decode; biographyOf turns it down later. In a search
// reply the title is required, and one page without it makes decodeSearch reject the whole reply.
std::optional<WikipediaPage> decodePage(const QJsonValue &value, bool titleRequired)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    WikipediaPage page;
    page.index = reader.optionalInteger(QStringLiteral("index"));
    page.type = reader.optionalString(QStringLiteral("type"));
    page.title = titleRequired ? std::optional(reader.string(QStringLiteral("title")))
                               : reader.optionalString(QStringLiteral("title"));
    page.description = reader.optionalString(QStringLiteral("description"));
    page.extract = reader.optionalString(QStringLiteral("extract"));
    if (!value.isObject() || !reader.ok())
        return std::nullopt;
    return page;
}

// The pages of a search reply ("query" may be missing; "pages" may not).
std::optional<QList<WikipediaPage>> decodeSearch(const QJsonDocument &document)
{
    if (!document.isObject())
        return std::nullopt;
    Json::ObjectReader reply = Json::ObjectReader::of(document.object());
    const std::optional<QJsonObject> query = reply.optionalObject(QStringLiteral("query"));
    if (!reply.ok())
        return std::nullopt;
    QList<WikipediaPage> pages;
    // A reply without "query" is a search that found nothing, so it gives an empty list rather
    // than nullopt.
    if (!query)
        return pages;
    Json::ObjectReader queryReader = Json::ObjectReader::of(*query);
    const QJsonArray values = queryReader.array(QStringLiteral("pages"));
    if (!queryReader.ok())
        return std::nullopt;
    for (const QJsonValue &value : values) {
        std::optional<WikipediaPage> page = decodePage(value, true);
        if (!page)
            return std::nullopt;
        pages.append(std::move(*page));
    }
    return pages;
}

// The trimmed extract when it is long enough and the page is about the
// artist.
std::optional<QString> biographyOf(const QString &artist, const WikipediaPage &page)
{
    if (!page.title || !page.extract)
        return std::nullopt;
    const QString extract = Text::trimmedWhitespace(*page.extract);
    // The limit is inclusive: an extract of 40 characters is refused, one of 41 goes on to the
    // subject test.
    if (GraphemeText::count(extract) < ArtistNotesSources::kMinimumExtract
        || !ArtistNotesSources::isMusicianPage(artist, *page.title, page.description, extract))
        return std::nullopt;
    return extract;
}

// An empty address stays empty instead of becoming a bare "?q=...", so callers can test the result
// with isEmpty before they send anything.
QUrl withQuery(QUrl url, const QList<QPair<QString, QString>> &items)
{
    if (url.isEmpty())
        return {};
    QUrlQuery query;
    query.setQueryItems(items);
    url.setQuery(query);
    return url;
}

} // namespace

ArtistNotesSources::ArtistNotesSources(NetworkSession &session, const OnlineEndpoints &endpoints)
    : m_session(session), m_endpoints(endpoints)
{ }

QByteArray ArtistNotesSources::userAgent()
{
    // The literals are joined at compile time, so VELMO_PRODUCT_WEB_ADDRESS has to be defined as a
    // string literal.
    return QByteArrayLiteral("Velmo/1.0 (" VELMO_PRODUCT_WEB_ADDRESS ")");
}

bool ArtistNotesSources::holdsImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    // The reader uses the buffer without owning it. The buffer must be open before canRead and
    // outlive the reader, which the order of declaration ensures.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead();
}

QCoro::Task<std::optional<QByteArray>> ArtistNotesSources::fetchData(QUrl url) const
{
    // Addresses from a reply may name anything; only the web is fetched.
    if (!isWebAddress(url))
        co_return std::nullopt;
    NetworkRequest request;
    request.url = url;
    request.headers = {{QByteArrayLiteral("User-Agent"), userAgent()}};
    request.transferTimeoutMs = kTimeoutMs;
    QCoro::Task<NetworkResponse> sending = m_session.send(std::move(request));
    const NetworkResponse response = co_await sending;
    if (!response.isSuccess())
        co_return std::nullopt;
    // A 2xx answer with an empty body still gives a value, an empty array; fetchDeezerPhoto turns
    // that away through holdsImage.
    std::optional<QByteArray> body = response.body;
    co_return body;
}

QCoro::Task<std::optional<QJsonDocument>> ArtistNotesSources::fetchJSON(QUrl url) const
{
    QCoro::Task<std::optional<QByteArray>> fetching = fetchData(std::move(url));
    const std::optional<QByteArray> bytes = co_await fetching;
    if (!bytes)
        co_return std::nullopt;
    std::optional<QJsonDocument> document = Json::parse(*bytes);
    co_return document;
}

QCoro::Task<std::optional<QByteArray>> ArtistNotesSources::fetchDeezerPhoto(QString artist) const
{
    // Only one hit is asked for, because only the first is ever compared with the artist; a right
    // match further down would not be used.
    const QUrl search = withQuery(serviceURL(m_endpoints.deezer(), QStringLiteral("/search/artist")),
        {{QStringLiteral("q"), artist}, {QStringLiteral("limit"), QStringLiteral("1")}});
    if (search.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<QJsonDocument>> fetching = fetchJSON(search);
    const std::optional<QJsonDocument> document = co_await fetching;
    const std::optional<QList<DeezerArtist>> artists = document ? decodeDeezer(*document) : std::nullopt;
    if (!artists || artists->isEmpty())
        co_return std::nullopt;
    const DeezerArtist &first = artists->first();
    // Names are compared in their comparable form. One that reduces to nothing is refused, or it
    // would match any other name that also reduces to nothing.
    const QString wanted = comparableArtistName(artist);
    if (!first.name || wanted.isEmpty() || wanted != comparableArtistName(*first.name))
        co_return std::nullopt;
    // An empty "picture_xl" is Deezer saying it has none.
    const std::optional<QString> address = first.pictureXL ? first.pictureXL : first.pictureBig;
    // Since only an absent "picture_xl" falls back to "picture_big", an empty one ends the lookup
    // here even when "picture_big" has an address.
    if (!address || address->isEmpty())
        co_return std::nullopt;
    const QUrl picture(*address, QUrl::StrictMode);
    // These tests run before the download: an address that strict parsing rejects, or that
    // contains either of the two texts, gives no photo and costs no request.
    if (!picture.isValid() || address->contains(QLatin1String("/images/artist//"))
        || address->contains(QLatin1String("d41d8cd98f00b204e9800998ecf8427e")))
        co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> downloading = fetchData(picture);
    const std::optional<QByteArray> bytes = co_await downloading;
    if (!bytes || !holdsImage(*bytes))
        co_return std::nullopt;
    co_return bytes;
}

// Blanks become "_" before the encoding, so "Some Name" ends in "Some_Name", while "AC/DC" ends in
// "AC%2FDC" and stays one segment. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
QUrl ArtistNotesSources::summaryURL(const QString &artist) const
{
    QString title = Text::trimmedWhitespace(artist);
    title.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The path's own characters stay, but "/" would start a new segment.
    const QByteArray encoded = QUrl::toPercentEncoding(title, QByteArrayLiteral("!$&'()*+,;=:@"));
    return serviceURL(
        m_endpoints.wikipedia(), QStringLiteral("/api/rest_v1/page/summary/") + QString::fromLatin1(encoded));
}

QCoro::Task<std::optional<QString>> ArtistNotesSources::fetchWikipediaBiography(QString artist) const
{
    const QUrl summary = summaryURL(artist);
    if (summary.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<QJsonDocument>> fetching = fetchJSON(summary);
    const std::optional<QJsonDocument> document = co_await fetching;
    const std::optional<WikipediaPage> page
        = document && document->isObject() ? decodePage(document->object(), false) : std::nullopt;
    // A disambiguation page lists several subjects and is skipped. A page without a type passes,
    // since an empty optional differs from the string. A failed request, an unreadable reply and a
    // page that biographyOf refuses all lead on to the search below.
    if (page && page->type != QStringLiteral("disambiguation")) {
        if (std::optional<QString> biography = biographyOf(artist, *page))
            co_return biography;
    }
    QCoro::Task<std::optional<QString>> searching = searchWikipediaBiography(artist);
    std::optional<QString> found = co_await searching;
    co_return found;
}

QCoro::Task<std::optional<QString>> ArtistNotesSources::searchWikipediaBiography(QString artist) const
{
    // The added words steer the search towards musicians, and the title is still checked
    // afterwards. "formatversion" 2 makes "pages" an array, which decodeSearch needs; "exintro"
    // and "explaintext" limit each extract to the lead section as plain text.
    const QUrl search = withQuery(serviceURL(m_endpoints.wikipedia(), QStringLiteral("/w/api.php")),
        {{QStringLiteral("action"), QStringLiteral("query")}, {QStringLiteral("format"), QStringLiteral("json")},
            {QStringLiteral("formatversion"), QStringLiteral("2")},
            {QStringLiteral("generator"), QStringLiteral("search")},
            {QStringLiteral("gsrsearch"), artist + QStringLiteral(" musician band")},
            {QStringLiteral("gsrlimit"), QStringLiteral("5")},
            {QStringLiteral("prop"), QStringLiteral("extracts|description")},
            {QStringLiteral("exintro"), QStringLiteral("1")}, {QStringLiteral("explaintext"), QStringLiteral("1")},
            {QStringLiteral("redirects"), QStringLiteral("1")}});
    if (search.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<QJsonDocument>> fetching = fetchJSON(search);
    const std::optional<QJsonDocument> document = co_await fetching;
    std::optional<QList<WikipediaPage>> pages = document ? decodeSearch(*document) : std::nullopt;
    if (!pages)
        co_return std::nullopt;
    // By rank; pages without one last, ties in reply order.
    const auto rank = [](const WikipediaPage &page) { return page.index.value_or(std::numeric_limits<qint64>::max()); };
    // Pages with the indexes 3, none and 1 come out as 1, 3, none. The order matters because the
    // loop below returns the first page that passes.
    std::stable_sort(pages->begin(), pages->end(),
        [&rank](const WikipediaPage &a, const WikipediaPage &b) { return rank(a) < rank(b); });
    for (const WikipediaPage &page : *pages) {
        if (std::optional<QString> biography = biographyOf(artist, page))
            co_return biography;
    }
    co_return std::nullopt;
}

// Two tests must hold: the title has to name the artist, and the text has to contain a musical
// keyword. The first keeps out pages that only mention the artist, the second namesakes from other
// fields.
bool ArtistNotesSources::isMusicianPage(
    const QString &artist, const QString &title, const std::optional<QString> &description, const QString &extract)
{
    // Matches one bracketed qualifier at the end of the title with the blanks around it, so
    // "Example (band)" is compared as "Example". Brackets in the middle of a title stay.
    static const IcuRegex qualifier(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
    const QString bareTitle = Text::trimmedWhitespace(qualifier.replaceAll(title));
    const QString wanted = comparableArtistName(artist);
    if (wanted.isEmpty() || wanted != comparableArtistName(bareTitle))
        return false;
    // Only the first 240 characters of the extract count, so a musician mentioned further down
    // does not qualify the page. The joining blank also lets a keyword match the extract's first
    // word, as the keywords begin with a blank.
    const QString probe
        = (description.value_or(QString()) + QLatin1Char(' ') + GraphemeText::prefix(extract, 240)).toLower();
    // The leading blank keeps " band" from matching "husband". Most keywords have no blank at the
    // end, so " singer" also accepts "singers" and "singer-songwriter"; " dj " needs one on both
    // sides. The probe is lower-cased, so new keywords must be too.
    static const QStringList keywords {QStringLiteral(" band"), QStringLiteral(" musician"), QStringLiteral(" singer"),
        QStringLiteral(" rapper"), QStringLiteral(" composer"), QStringLiteral(" musical group"),
        QStringLiteral(" music group"), QStringLiteral(" duo"), QStringLiteral(" trio"),
        QStringLiteral(" recording artist"), QStringLiteral(" record producer"), QStringLiteral(" disc jockey"),
        QStringLiteral(" dj ")};
    return std::any_of(
        keywords.cbegin(), keywords.cend(), [&probe](const QString &keyword) { return probe.contains(keyword); });
}

} // namespace velmo
