/*
 * Keeps a graph of artists, each node holding weighted tags from MusicBrainz and similar artists
 * from Deezer, and answers how close two artists are. `refresh` collects artists without a node,
 * waits for a turn before each, fetches both halves, stores the node in memory at once and saves
 * the whole graph when the pass ends. Nodes, similarity lookups and checks of search replies all
 * go through `artistKey`, so names are compared in one form. Failures of a request or a reply
 * become empty values, and one artist's failure does not end the pass.
 */
#include "velmo/radio/music_graph_service.h"

#include "platform/network_session.h"
#include "platform/player_clock.h"
#include "velmo/library/name_keys.h"
#include "velmo/online/catalogue_values.h"
#include "velmo/online/music_brainz_request_gate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace velmo {

namespace {

// Blanks and tabs: white space without line breaks.
QString trimmedBlanks(const QString &text)
{
    // Besides the tab this covers the Unicode space separators, such as the no-break space. A line
    // feed is neither, so it stops the trimming.
    const auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Folds a failed request, broken JSON and a top level that is not an object into one empty result,
// so the callers need a single check.
std::optional<QJsonObject> objectOf(const std::optional<QByteArray> &body)
{
    if (!body)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The elements of a required array of objects, each with the given string
// members; nothing when any is missing.
std::optional<QList<QJsonObject>> entries(const QJsonObject &reply, const QString &key, const QStringList &strings)
{
    const QJsonValue list = reply.value(key);
    if (!list.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &value : list.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        for (const QString &member : strings) {
            if (!value.toObject().value(member).isString())
                return std::nullopt;
        }
        objects.append(value.toObject());
    }
    return objects;
}

// Tells an absent list from a malformed one: a missing or null member is an empty list, but a
// wrong type in any entry rejects the whole list. An entry's count may be missing or null and then
// stays empty, for `weighTags` to fill in.
std::optional<QList<MusicGraphService::Counted>> counted(const QJsonObject &reply, const QString &key)
{
    if (!reply.contains(key) || reply.value(key).isNull())
        return QList<MusicGraphService::Counted>();
    const std::optional<QList<QJsonObject>> objects = entries(reply, key, {QStringLiteral("name")});
    if (!objects)
        return std::nullopt;
    QList<MusicGraphService::Counted> list;
    for (const QJsonObject &object : *objects) {
        const QJsonValue count = object.value(QStringLiteral("count"));
        if (!count.isUndefined() && !count.isNull() && !count.isDouble())
            return std::nullopt;
        list.append({object.value(QStringLiteral("name")).toString(),
            count.isDouble() ? std::optional<qint64>(count.toInteger()) : std::nullopt});
    }
    return list;
}

// Sent with the requests to both services; MusicBrainz expects clients to identify themselves this
// way.
QByteArray userAgent()
{
    return QByteArrayLiteral("Velmo/1.0 (" VELMO_PRODUCT_WEB_ADDRESS ")");
}

} // namespace

// Gives the store no path and loads nothing. No network is passed either, and `refresh` skips its
// fetches when there is none.
MusicGraphService::MusicGraphService(QObject *parent) : QObject(parent), m_store(std::nullopt)
{ }

MusicGraphService::MusicGraphService(std::optional<QString> storePath, Network network, QObject *parent)
    : QObject(parent), m_store(std::move(storePath)), m_network(network)
{
    // Loaded before any refresh can run, so artists saved by an earlier run count as known and are
    // not fetched again.
    m_nodes = m_store.load();
}

MusicGraphService::~MusicGraphService() = default;

// The stored nodes are filed under this key. Changing the folding would leave saved nodes under
// keys that lookups no longer produce.
QString MusicGraphService::artistKey(const QString &name)
{
    return comparableArtistName(name);
}

// Filters out placeholder names that stand for no single artist. The whole name is compared after
// trimming and lower-casing: " VA " is refused, while a longer name that merely contains "va"
// passes.
bool MusicGraphService::isFetchableArtist(const QString &name)
{
    const QString folded = trimmedBlanks(name).toLower();
    return !folded.isEmpty() && folded != QLatin1String("unknown artist") && folded != QLatin1String("various artists")
        && folded != QLatin1String("va");
}

bool MusicGraphService::isMusicBrainzID(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

// Genres weigh 1, and tags weigh their count relative to the largest tag count. With the genre
// "Rock" and the tags "rock" 12, "indie" 6 and "live" 3, the result is rock 1, indie 0.5 and live
// 0.25, provided the lower limit is not above these.
QHash<QString, float> MusicGraphService::weighTags(const QList<Counted> &genres, const QList<Counted> &tags)
{
    QList<std::pair<QString, float>> weights;
    QSet<QString> named;
    const auto add = [&](const QString &name, float weight) {
        // The first weight of a name stays. As genres are added before tags, a tag repeating a
        // genre cannot lower it.
        if (named.contains(name))
            return;
        named.insert(name);
        weights.append({name, weight});
    };
    for (const Counted &genre : genres) {
        const QString name = genre.name.toLower();
        // A later genre of the same name sets the same weight.
        add(name, 1.0f);
    }
    // Stays empty when no tag has a count; the divisor is then 1, and each of those tags, counted
    // as 1 below, gets the full weight.
    std::optional<qint64> largest;
    for (const Counted &tag : tags) {
        if (tag.count && (!largest || *tag.count > *largest))
            largest = tag.count;
    }
    // A largest count of 0 or less would give no finite weight.
    const float divisor = largest && *largest > 0 ? float(*largest) : 1.0f;
    for (const Counted &tag : tags) {
        // The clamp lifts rare tags, and those with a zero or negative count, to the lowest
        // weight, so no tag drops to nothing.
        const float weight = float(tag.count.value_or(1)) / divisor;
        add(tag.name.toLower(), std::clamp(weight, kLowestTagWeight, 1.0f));
    }
    // Must be stable: a genre and the most frequent tag can both weigh 1, and keeping the order of
    // insertion puts genres first when the cut below falls among equals.
    std::stable_sort(weights.begin(), weights.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QHash<QString, float> kept;
    for (qsizetype i = 0; i < weights.size() && i < kTagsKept; ++i)
        kept.insert(weights[i].first, weights[i].second);
    return kept;
}

// Similarity lists point one way, from a node to the artists its service reply named, so both
// directions are tried. The first score found is the answer, without averaging; 0 means that
// neither node lists the other.
float MusicGraphService::similarity(const QString &artist, const QString &other) const
{
    const QString first = artistKey(artist);
    const QString second = artistKey(other);
    if (first == second)
        return 1.0f;
    // An unknown node and a node that does not list the artist both give nothing, which lets the
    // caller go on to the other direction.
    const auto scoreIn = [this](const QString &nodeKey, const QString &wanted) -> std::optional<float> {
        const auto node = m_nodes.constFind(nodeKey);
        if (node == m_nodes.cend())
            return std::nullopt;
        for (const SimilarArtist &entry : node->similar) {
            if (artistKey(entry.name) == wanted)
                return entry.score;
        }
        return std::nullopt;
    };
    // The second artist's node first: the player asks with the candidate first.
    if (const std::optional<float> score = scoreIn(second, first))
        return *score;
    return scoreIn(first, second).value_or(0.0f);
}

QCoro::Task<> MusicGraphService::refresh(QList<Track> tracks, bool enabled)
{
    // A call made while a pass is suspended returns at once and is not queued; its tracks are
    // looked at again only if a later call brings them.
    if (!enabled || m_fetching)
        co_return;
    // Set before the first suspension, so that no second pass can slip in. The code after this has
    // no early return, and the flag is cleared at the end.
    setFetching(true);
    QSet<QString> artists;
    for (const Track &track : tracks)
        artists.insert(track.artist);
    QStringList names;
    for (const QString &artist : artists) {
        // An artist with a node is not fetched again. One whose fetch brought nothing has no node
        // and so comes up again in a later pass.
        if (isFetchableArtist(artist) && !m_nodes.contains(artistKey(artist)))
            names.append(artist);
    }
    // Caps the length of one pass. The names come from a hash set, so which ones make the cut
    // follows no particular order; the rest wait for a later refresh.
    if (names.size() > kArtistsPerPass)
        names.resize(kArtistsPerPass);
    bool changed = false;
    if (m_network) {
        for (const QString &name : names) {
            QCoro::Task<> waiting = waitForMusicBrainzSlot();
            co_await waiting;
            QCoro::Task<std::optional<ArtistGraphNode>> fetching = fetchNode(name);
            std::optional<ArtistGraphNode> node = co_await fetching;
            if (!node)
                continue;
            // Inserted node by node, so similarity lookups can use each result while the pass is
            // still running.
            m_nodes.insert(artistKey(name), std::move(*node));
            changed = true;
            Q_EMIT nodesChanged();
        }
    }
    // One save covers the whole pass. Until then the new nodes exist only in memory, and a pass
    // that brought nothing does not touch the store.
    if (changed)
        m_store.save(m_nodes);
    setFetching(false);
}

// Spaces out the turns of artists, not single requests: one turn can send two requests to
// MusicBrainz, and each of those also has to pass the gate in `fetchJSON`.
QCoro::Task<> MusicGraphService::waitForMusicBrainzSlot()
{
    PlayerClock &clock = m_network->session.clock();
    const double elapsed = clock.now().secondsSince(m_lastMusicBrainz);
    if (elapsed < kTurnSpacingSeconds) {
        // A cut-short wait simply ends the wait.
        QCoro::Task<bool> waiting = clock.wait(kTurnSpacingSeconds - elapsed, CancellationToken());
        co_await waiting;
    }
    // Read from the clock again after the wait. Using the time from before it would count the wait
    // towards the next gap and let the following artist start too early.
    m_lastMusicBrainz = clock.now();
    Q_EMIT lastMusicBrainzChanged();
}

QCoro::Task<std::optional<ArtistGraphNode>> MusicGraphService::fetchNode(QString artist)
{
    // Both run at once; each gives up the thread at its first request.
    QCoro::Task<std::pair<std::optional<QString>, QHash<QString, float>>> musicBrainz = fetchMusicBrainzTags(artist);
    QCoro::Task<QList<SimilarArtist>> deezer = fetchDeezerSimilar(artist);
    std::pair<std::optional<QString>, QHash<QString, float>> tags = co_await musicBrainz;
    QList<SimilarArtist> similar = co_await deezer;
    // Either half alone is enough for a node, so one service may fail. A MusicBrainz identifier
    // without tags or similar artists is not enough, and the artist stays open for another try.
    if (tags.second.isEmpty() && similar.isEmpty())
        co_return std::nullopt;
    co_return ArtistGraphNode {std::move(tags.first), std::move(tags.second), std::move(similar)};
}

// Works in two steps: a search finds the artist's identifier, then a lookup by that identifier
// brings genres and tags. Failures up to the identifier check give an empty answer; later ones
// still return the identifier, with no tags.
QCoro::Task<std::pair<std::optional<QString>, QHash<QString, float>>> MusicGraphService::fetchMusicBrainzTags(
    QString artist)
{
    using Answer = std::pair<std::optional<QString>, QHash<QString, float>>;
    QString searchText = artist;
    // The name is put inside a quoted phrase of the search query, where a quotation mark would end
    // the phrase early and a backslash would escape the next character.
    searchText.replace(QLatin1Char('\\'), QLatin1Char(' '));
    searchText.replace(QLatin1Char('"'), QLatin1Char(' '));
    const QUrl search = serviceURL(m_network->endpoints.musicBrainz(),
        QStringLiteral("/ws/2/artist?")
            + ArtworkService::encodedQuery({{QStringLiteral("query"), QStringLiteral("artist:\"%1\"").arg(searchText)},
                {QStringLiteral("fmt"), QStringLiteral("json")}, {QStringLiteral("limit"), QStringLiteral("1")}}));
    if (search.isEmpty())
        co_return Answer();
    QCoro::Task<std::optional<QByteArray>> searching = fetchJSON(search, true);
    const std::optional<QJsonObject> found = objectOf(co_await searching);
    const std::optional<QList<QJsonObject>> hits = found
        ? entries(*found, QStringLiteral("artists"), {QStringLiteral("id"), QStringLiteral("name")})
        : std::nullopt;
    if (!hits || hits->isEmpty())
        co_return Answer();
    const QString key = artistKey(artist);
    const QString id = hits->first().value(QStringLiteral("id")).toString();
    // The search returns its best hit even if that is a different artist, so the hit's name must
    // fold to the same key as the one asked for. An empty key is refused because two names that
    // both fold to nothing would seem to match.
    if (key.isEmpty() || key != artistKey(hits->first().value(QStringLiteral("name")).toString()))
        co_return Answer();
    // The identifier goes into the address's path: only a well-formed one.
    if (!isMusicBrainzID(id))
        co_return Answer();
    const QUrl lookup = serviceURL(m_network->endpoints.musicBrainz(),
        QStringLiteral("/ws/2/artist/") + id + QStringLiteral("?inc=genres+tags&fmt=json"));
    if (lookup.isEmpty())
        co_return Answer(id, {});
    QCoro::Task<std::optional<QByteArray>> looking = fetchJSON(lookup, true);
    const std::optional<QJsonObject> details = objectOf(co_await looking);
    if (!details)
        co_return Answer(id, {});
    const std::optional<QList<Counted>> genres = counted(*details, QStringLiteral("genres"));
    const std::optional<QList<Counted>> tags = counted(*details, QStringLiteral("tags"));
    // A malformed list discards the other one too; a list that is merely absent arrives here as
    // empty and does no harm.
    if (!genres || !tags)
        co_return Answer(id, {});
    co_return Answer(id, weighTags(*genres, *tags));
}

// Follows the same pattern as the MusicBrainz half, search and then lookup with the same name
// check, but skips the gate. Any failure gives an empty list, which `fetchNode` treats as no
// similar artists.
QCoro::Task<QList<SimilarArtist>> MusicGraphService::fetchDeezerSimilar(QString artist)
{
    const QUrl search = serviceURL(m_network->endpoints.deezer(),
        QStringLiteral("/search/artist?")
            + ArtworkService::encodedQuery(
                {{QStringLiteral("q"), artist}, {QStringLiteral("limit"), QStringLiteral("1")}}));
    if (search.isEmpty())
        co_return {};
    QCoro::Task<std::optional<QByteArray>> searching = fetchJSON(search, false);
    const std::optional<QJsonObject> found = objectOf(co_await searching);
    const std::optional<QList<QJsonObject>> hits
        = found ? entries(*found, QStringLiteral("data"), {QStringLiteral("name")}) : std::nullopt;
    if (!hits || hits->isEmpty())
        co_return {};
    const QJsonValue id = hits->first().value(QStringLiteral("id"));
    const QString key = artistKey(artist);
    // The identifier must be a JSON number here, so what goes into the address's path is always
    // written out from an integer.
    if (!id.isDouble() || key.isEmpty() || key != artistKey(hits->first().value(QStringLiteral("name")).toString()))
        co_return {};
    const QUrl related = serviceURL(m_network->endpoints.deezer(),
        QStringLiteral("/artist/") + QString::number(id.toInteger())
            + QStringLiteral("/related?limit=%1").arg(kRelatedArtists));
    if (related.isEmpty())
        co_return {};
    QCoro::Task<std::optional<QByteArray>> relating = fetchJSON(related, false);
    const std::optional<QJsonObject> answer = objectOf(co_await relating);
    const std::optional<QList<QJsonObject>> artists
        = answer ? entries(*answer, QStringLiteral("data"), {QStringLiteral("name")}) : std::nullopt;
    if (!artists)
        co_return {};
    QList<SimilarArtist> similar;
    for (qsizetype i = 0; i < artists->size(); ++i) {
        // The score comes from the position in the reply, not from a value the service sends: the
        // first artist gets 1, the third 1 plus twice `kScoreStep`, and none falls below
        // `kLowestScore`.
        const float score = 1.0f + float(i) * kScoreStep;
        similar.append({artists->at(i).value(QStringLiteral("name")).toString(), std::max(score, kLowestScore)});
    }
    co_return similar;
}

// The same call object goes to the gate and then to the request. If the gate turns it away,
// nothing is sent, and the caller sees the same empty result as for an unsuccessful response.
QCoro::Task<std::optional<QByteArray>> MusicGraphService::fetchJSON(QUrl url, bool musicBrainz)
{
    NetworkCall call;
    if (musicBrainz) {
        QCoro::Task<bool> passing = m_network->gate.pass(call);
        const bool passed = co_await passing;
        if (!passed)
            co_return std::nullopt;
    }
    NetworkRequest request;
    request.url = std::move(url);
    request.headers = {{QByteArrayLiteral("User-Agent"), userAgent()}};
    request.transferTimeoutMs = kRequestTimeoutMs;
    request.call = call;
    QCoro::Task<NetworkResponse> sending = m_network->session.send(std::move(request));
    const NetworkResponse response = co_await sending;
    if (!response.isSuccess())
        co_return std::nullopt;
    // The body is passed on unparsed; whether it is JSON at all is for `objectOf` to decide.
    std::optional<QByteArray> body = response.body;
    co_return body;
}

void MusicGraphService::setFetching(bool fetching)
{
    // Signals real changes only, so listeners are not told of the same state twice.
    if (fetching == m_fetching)
        return;
    m_fetching = fetching;
    Q_EMIT fetchingChanged();
}

} // namespace velmo
