/*
 * Answers catalogue questions by asking the iTunes Search and Lookup service and turning its JSON
 * into songs, albums and artists. A public method builds a query and awaits results(), which adds
 * the country, sends the request and hands back the raw array. entries() then picks the entries of
 * one wrapper type and passes each to a reader such as track() or album(); artists() walks the
 * array itself. The first failed request or unreadable entry ends the whole call with an error.
 * Library items and the tracks of a playlist fail without a request.
 */
#include "velmo/musicservice/apple_music_catalogue_service.h"

#include "platform/json_coding.h"
#include "platform/network_session.h"
#include "velmo/musicservice/apple_music_player.h"
#include "velmo/online/catalogue_values.h"
#include "velmo/online/online_endpoints.h"

#include <algorithm>

#include <qcoro/qcorotask.h>

namespace velmo::AppleMusic {

namespace {

// A preview plays at most this long [s].
constexpr double kPreviewSeconds = 30;

Error unreachable()
{
    return Error::failure(
        QStringLiteral("Couldn’t reach the Apple Music catalog. Check your connection and try again."));
}

// Identifiers arrive as JSON numbers and are kept as text: 12345 becomes "12345". An absent key
// gives nothing; callers ask reader.ok() afterwards to tell that from a field of the wrong type.
std::optional<ItemID> itemID(Json::ObjectReader &reader, const QString &key)
{
    const std::optional<qint64> number = reader.optionalInteger(key);
    return number ? std::optional(ItemID {QString::number(*number)}) : std::nullopt;
}

// The 100-pixel image as a template of any size.
std::optional<Artwork> artwork(Json::ObjectReader &reader)
{
    const std::optional<QString> address = reader.optionalString(QStringLiteral("artworkUrl100"));
    if (!address || !ArtworkService::webAddress(*address))
        return std::nullopt;
    // Works on a copy, since replace() edits in place. An address ending in "100x100bb.jpg"
    // becomes "{w}x{h}bb.jpg", which Artwork::url() fills in later; one without "100x100" keeps
    // its fixed size.
    return Artwork {QString(*address).replace(QStringLiteral("100x100"), QStringLiteral("{w}x{h}"))};
}

QString wrapperType(const QJsonValue &entry)
{
    return entry.toObject().value(QStringLiteral("wrapperType")).toString();
}

// A song or a music video; nothing without its identifier.
std::optional<Track> track(const QJsonValue &entry, bool *ok)
{
    Json::ObjectReader reader = Json::ObjectReader::of(entry);
    Track track;
    // An absent kind compares unequal to the text, so the entry counts as a song.
    track.kind = reader.optionalString(QStringLiteral("kind")) == QStringLiteral("music-video")
        ? Track::Kind::musicVideo
        : Track::Kind::song;
    Song &song = track.item;
    const std::optional<ItemID> id = itemID(reader, QStringLiteral("trackId"));
    song.title = reader.optionalString(QStringLiteral("trackName")).value_or(QString());
    song.artistName = reader.optionalString(QStringLiteral("artistName")).value_or(QString());
    song.albumTitle = reader.optionalString(QStringLiteral("collectionName"));
    // The catalogue states the full length in milliseconds, but only the preview plays: 215000
    // becomes 215 and is cut to 30, while 12500 stays 12.5. Zero or a negative value leaves the
    // duration absent.
    if (const std::optional<double> millis = reader.optionalNumber(QStringLiteral("trackTimeMillis"));
        millis && *millis > 0)
        song.duration = std::min(*millis / 1000, kPreviewSeconds);
    song.artwork = artwork(reader);
    song.artistID = itemID(reader, QStringLiteral("artistId"));
    if (const std::optional<QString> preview = reader.optionalString(QStringLiteral("previewUrl")))
        song.previewURL = ArtworkService::webAddress(*preview);
    *ok = reader.ok();
    // Two different outcomes: a wrong field type leaves `*ok` false and fails the whole answer in
    // entries(), while a missing identifier leaves it true and drops just this entry.
    if (!reader.ok() || !id)
        return std::nullopt;
    song.id = *id;
    return track;
}

std::optional<Album> album(const QJsonValue &entry, bool *ok)
{
    Json::ObjectReader reader = Json::ObjectReader::of(entry);
    const std::optional<ItemID> id = itemID(reader, QStringLiteral("collectionId"));
    // Fills the fields by position, so the order must follow the one in Album. The identifier
    // stays blank until the checks below have passed.
    Album album {ItemID {}, reader.optionalString(QStringLiteral("collectionName")).value_or(QString()),
        reader.optionalString(QStringLiteral("artistName")).value_or(QString()), artwork(reader),
        reader.optionalString(QStringLiteral("releaseDate")), std::nullopt};
    if (const std::optional<qint64> count = reader.optionalInteger(QStringLiteral("trackCount")))
        album.trackCount = int(*count);
    *ok = reader.ok();
    if (!reader.ok() || !id)
        return std::nullopt;
    album.id = *id;
    return album;
}

std::optional<Artist> artist(const QJsonValue &entry, bool *ok)
{
    Json::ObjectReader reader = Json::ObjectReader::of(entry);
    const std::optional<ItemID> id = itemID(reader, QStringLiteral("artistId"));
    Artist artist {
        ItemID {}, reader.optionalString(QStringLiteral("artistName")).value_or(QString()), {}, std::nullopt};
    if (const std::optional<QString> genre = reader.optionalString(QStringLiteral("primaryGenreName")))
        artist.genreNames.append(*genre);
    *ok = reader.ok();
    if (!reader.ok() || !id)
        return std::nullopt;
    artist.id = *id;
    return artist;
}

// The entries of one wrapper type read by `read`, in the answer's order; an
// entry of a wrong field type fails the whole answer.
template<typename Read>
auto entries(const QJsonArray &results, const QString &wrapper, Read read)
    -> std::optional<QList<typename std::invoke_result_t<Read, QJsonValue, bool *>::value_type>>
{
    // The reader returns an optional record, and its value_type makes this a list of that record:
    // track() gives a QList<Track>.
    QList<typename std::invoke_result_t<Read, QJsonValue, bool *>::value_type> list;
    for (const QJsonValue &entry : results) {
        if (!entry.isObject())
            return std::nullopt;
        // A lookup also returns the album or artist it was asked about, under a different wrapper
        // type; this keeps it out of the list.
        if (wrapperType(entry) != wrapper)
            continue;
        bool ok = true;
        auto item = read(entry, &ok);
        // Asked before `item`, because an empty item alone does not say whether the entry was
        // malformed or merely lacks an identifier.
        if (!ok)
            return std::nullopt;
        if (item)
            list.append(std::move(*item));
    }
    return list;
}

// Drops the kind, so music videos remain in the list as plain songs.
QList<Song> songsOf(const QList<Track> &tracks)
{
    QList<Song> songs;
    for (const Track &track : tracks)
        songs.append(track.item);
    return songs;
}

Error undecodable()
{
    return Error::failure(QStringLiteral("The Apple Music catalog sent an answer that could not be read."));
}

} // namespace

CatalogueService::CatalogueService(
    NetworkSession &session, const OnlineEndpoints &endpoints, std::unique_ptr<Player> player)
    : m_session(session), m_endpoints(endpoints), m_player(std::move(player))
{ }

// Defined here because the header only forward-declares Player, and the unique_ptr needs the
// complete type to delete it.
CatalogueService::~CatalogueService() = default;

QCoro::Task<AuthorizationStatus> CatalogueService::requestAuthorization()
{
    co_return AuthorizationStatus::authorized;
}

QCoro::Task<Result<Subscription>> CatalogueService::subscription(CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return Error::cancelled();
    if (!m_session.allows(RequestOrigin::automatic) || m_endpoints.iTunesSearch().isEmpty())
        co_return unreachable();
    co_return Subscription {true};
}

QCoro::Task<Result<QJsonArray>> CatalogueService::results(QString path, Query query, CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return Error::cancelled();
    // `query` is this coroutine's own copy, so adding the country leaves the caller's list alone.
    query.append({QStringLiteral("country"), ArtworkService::countryCode()});
    const QUrl url
        = serviceURL(m_endpoints.iTunesSearch(), path + QLatin1Char('?') + ArtworkService::encodedQuery(query));
    // Checked before a request exists, so nothing is sent while automatic requests are held back
    // or no address can be formed.
    if (url.isEmpty() || !m_session.allows(RequestOrigin::automatic))
        co_return unreachable();
    NetworkRequest request;
    request.url = url;
    request.call = NetworkCall {RequestOrigin::automatic, cancel};
    QCoro::Task<NetworkResponse> sending = m_session.send(std::move(request));
    const NetworkResponse response = co_await sending;
    // Cancellation may arrive during the wait. Testing it before the response makes an aborted
    // request report as cancelled and not as unreachable.
    if (cancel.isCancelled())
        co_return Error::cancelled();
    if (!response.isSuccess())
        co_return unreachable();
    const std::optional<QJsonDocument> document = Json::parse(response.body);
    if (!document || !document->isObject())
        co_return undecodable();
    Json::ObjectReader reader(document->object());
    QJsonArray list = reader.array(QStringLiteral("results"));
    if (!reader.ok())
        co_return undecodable();
    co_return list;
}

// The requests run one after another, and the first error discards what earlier kinds found.
// `limit` goes into each request: 25 with songs, albums and artists asks for up to 25 of each, so
// 75 in all. Asking for playlists alone sends nothing and gives empty items.
QCoro::Task<Result<Items>> CatalogueService::searchCatalog(
    QString term, QSet<ItemType> types, int limit, CancellationToken cancel)
{
    Items items;
    // Named values only: g++ 12 destroys temporaries inside a co_await twice.
    const auto search = [&](const QString &entity) {
        const Query query {{QStringLiteral("term"), term}, {QStringLiteral("entity"), entity},
            {QStringLiteral("limit"), QString::number(limit)}};
        // results() takes its arguments by value, so `query` may end with this lambda while the
        // task is still running; a reference parameter there would dangle.
        return results(QStringLiteral("search"), query, cancel);
    };
    if (types.contains(ItemType::songs)) {
        QCoro::Task<Result<QJsonArray>> request = search(QStringLiteral("song"));
        const Result<QJsonArray> answer = co_await request;
        if (!answer)
            co_return answer.error();
        const std::optional<QList<Track>> tracks = entries(*answer, QStringLiteral("track"), track);
        if (!tracks)
            co_return undecodable();
        items.songs = songsOf(*tracks);
    }
    if (types.contains(ItemType::albums)) {
        QCoro::Task<Result<QJsonArray>> request = search(QStringLiteral("album"));
        const Result<QJsonArray> answer = co_await request;
        if (!answer)
            co_return answer.error();
        const std::optional<QList<Album>> albums = entries(*answer, QStringLiteral("collection"), album);
        if (!albums)
            co_return undecodable();
        items.albums = *albums;
    }
    if (types.contains(ItemType::artists)) {
        QCoro::Task<Result<QJsonArray>> request = search(QStringLiteral("musicArtist"));
        const Result<QJsonArray> answer = co_await request;
        if (!answer)
            co_return answer.error();
        const std::optional<QList<Artist>> artists = entries(*answer, QStringLiteral("artist"), artist);
        if (!artists)
            co_return undecodable();
        items.artists = *artists;
    }
    co_return items;
}

QCoro::Task<Result<Items>> CatalogueService::libraryItems(ItemType, int, int, CancellationToken)
{
    co_return Error::failure(libraryUnavailableMessage());
}

QCoro::Task<Result<QList<Track>>> CatalogueService::tracks(Collection collection, bool, CancellationToken cancel)
{
    // Null for a playlist, which is refused here before any request is sent.
    const Album *album = std::get_if<Album>(&collection);
    if (!album)
        co_return Error::failure(QStringLiteral("Couldn’t load this playlist."));
    const Query query {{QStringLiteral("id"), album->id.rawValue}, {QStringLiteral("entity"), QStringLiteral("song")}};
    QCoro::Task<Result<QJsonArray>> request = results(QStringLiteral("lookup"), query, cancel);
    const Result<QJsonArray> answer = co_await request;
    if (!answer)
        co_return answer.error();
    const std::optional<QList<Track>> tracks = entries(*answer, QStringLiteral("track"), track);
    if (!tracks)
        co_return undecodable();
    co_return *tracks;
}

// Makes two lookups for the same identifier in turn, albums and then songs, and succeeds only when
// both can be read. The latest release is picked from the albums returned, not asked for
// separately.
QCoro::Task<Result<ArtistRelationships>> CatalogueService::artistRelationships(
    Artist subject, bool, CancellationToken cancel)
{
    const auto lookup = [&](const QString &entity) {
        const Query query {{QStringLiteral("id"), subject.id.rawValue}, {QStringLiteral("entity"), entity}};
        return results(QStringLiteral("lookup"), query, cancel);
    };
    QCoro::Task<Result<QJsonArray>> albumRequest = lookup(QStringLiteral("album"));
    const Result<QJsonArray> albumAnswer = co_await albumRequest;
    if (!albumAnswer)
        co_return albumAnswer.error();
    const std::optional<QList<Album>> albums = entries(*albumAnswer, QStringLiteral("collection"), album);
    if (!albums)
        co_return undecodable();
    QCoro::Task<Result<QJsonArray>> songRequest = lookup(QStringLiteral("song"));
    const Result<QJsonArray> songAnswer = co_await songRequest;
    if (!songAnswer)
        co_return songAnswer.error();
    const std::optional<QList<Track>> tracks = entries(*songAnswer, QStringLiteral("track"), track);
    if (!tracks)
        co_return undecodable();
    ArtistRelationships relationships {*albums, songsOf(*tracks), std::nullopt};
    // An album becomes the latest only if it has a date, so the stored one's date can be read
    // without a check. With dates of 2014, none and 2016, the second album is skipped and the
    // third wins; on equal dates the earlier entry stays.
    for (const Album &candidate : *albums) {
        // The dates are ISO 8601 text: later sorts after.
        if (candidate.releaseDate
            && (!relationships.latestRelease || *candidate.releaseDate > *relationships.latestRelease->releaseDate))
            relationships.latestRelease = candidate;
    }
    co_return relationships;
}

// Reads the artist fields out of whatever entries the lookup of the album or song returns, so it
// does not filter by wrapper type. Entries without an artist identifier are passed over.
QCoro::Task<Result<QList<Artist>>> CatalogueService::artists(ArtistSubject subject, CancellationToken cancel)
{
    const ItemID id = std::visit([](const auto &item) { return item.id; }, subject);
    const Query query {{QStringLiteral("id"), id.rawValue}};
    QCoro::Task<Result<QJsonArray>> request = results(QStringLiteral("lookup"), query, cancel);
    const Result<QJsonArray> answer = co_await request;
    if (!answer)
        co_return answer.error();
    QList<Artist> list;
    for (const QJsonValue &entry : *answer) {
        Json::ObjectReader reader = Json::ObjectReader::of(entry);
        const std::optional<ItemID> artistID = itemID(reader, QStringLiteral("artistId"));
        const QString name = reader.optionalString(QStringLiteral("artistName")).value_or(QString());
        if (!reader.ok())
            co_return undecodable();
        // Equality covers every field of Artist, but genres and artwork are left empty here, so
        // identifier and name decide what counts as a repeat.
        if (artistID && !list.contains(Artist {*artistID, name, {}, std::nullopt}))
            list.append(Artist {*artistID, name, {}, std::nullopt});
    }
    co_return list;
}

} // namespace velmo::AppleMusic
