// The artist-similarity graph: the similarity query, its file, and a refresh
// pass against MusicBrainz and Deezer faked on loopback, on a manual clock.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/online/music_brainz_request_gate.h"
#include "velmo/radio/music_graph_service.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Has the 8-4-4-4-12 hex shape of a MusicBrainz id, so the pass may use it in a lookup path.
// FilterAndIdentifiers spoils this same value to get ids that must be refused.
const QString kLanternsID = QStringLiteral("0e1d2c3b-4a59-6877-8695-a4b3c2d1e0f9");

// Ids and names count from 1, so the entry at index 0 of a stored list is "Related 1". The body
// has no scores: the pass has to derive them from each artist's place in the list.
QByteArray related(int count)
{
    QJsonArray data;
    for (int i = 1; i <= count; ++i)
        data.append(
            QJsonObject {{QStringLiteral("id"), i}, {QStringLiteral("name"), QStringLiteral("Related %1").arg(i)}});
    return QJsonDocument(QJsonObject {{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// Both services answer a search with one list of artists, under "artists" for MusicBrainz and
// under "data" for Deezer. The id is a QJsonValue because the first sends strings and the second
// numbers.
QByteArray hit(const QString &listKey, const QJsonValue &id, const QString &name)
{
    const QJsonObject artist {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
    return QJsonDocument(QJsonObject {{listKey, QJsonArray {artist}}}).toJson(QJsonDocument::Compact);
}

// The library name a search asked for.
QString searched(const test::RecordedRequest &request)
{
    // The query stays encoded until one item is picked out, so an escaped "&" or "=" inside a name
    // can't be taken for a separator.
    const QUrlQuery query(QUrl::fromEncoded(request.target).query(QUrl::FullyEncoded));
    // Serves both fakes: a Deezer search carries the text in "q", a MusicBrainz search in "query".
    QString text = query.queryItemValue(
        query.hasQueryItem(QStringLiteral("q")) ? QStringLiteral("q") : QStringLiteral("query"), QUrl::FullyDecoded);
    // The prefix artist:" is eight characters long and the name ends with a closing quote, so
    // artist:"Lanterns" comes out as Lanterns. Text without the prefix is given back as it is.
    if (text.startsWith(QStringLiteral("artist:\"")))
        text = text.mid(8).chopped(1);
    return text;
}

// Plays MusicBrainz. The name searched for picks the case, so one pass over several artists meets
// a good hit, a failing server, an unusable id, a name without letters and an empty result.
test::FakeHttpResponse musicBrainz(const test::RecordedRequest &request)
{
    if (request.path == "/ws/2/artist") {
        const QString name = searched(request);
        if (name == QStringLiteral("Lanterns"))
            return test::FakeHttpResponse::json(hit(QStringLiteral("artists"), kLanternsID, name));
        // The search fails while Deezer still knows the artist, so this node has to be built from
        // Deezer alone.
        if (name == QStringLiteral("\u00c9lan Vital"))
            return test::FakeHttpResponse::json("{}", 503);
        // The name matches, but the id has path and query characters in it. Put into a lookup
        // address it would change which resource is asked for, so it must not get that far.
        if (name == QStringLiteral("Orchard"))
            return test::FakeHttpResponse::json(hit(QStringLiteral("artists"), QStringLiteral("x/../y?z"), name));
        // Name and id both look right here, yet the pass must not follow the hit: the test below
        // expects one lookup in all, and that one belongs to Lanterns.
        if (name == QStringLiteral("!!!"))
            return test::FakeHttpResponse::json(hit(QStringLiteral("artists"), kLanternsID, name));
        // "Ink + Ash" ends here: a good answer with no match, as opposed to the failure above.
        return test::FakeHttpResponse::json(R"({"artists":[]})");
    }
    // "Rock" and "rock" differ in case and must end up as one tag. "indie" has no count, which
    // reads as a count of 1.
    if (request.path == "/ws/2/artist/" + kLanternsID.toUtf8())
        return test::FakeHttpResponse::json(
            R"({"genres":[{"name":"Rock","count":3}],)"
            R"("tags":[{"name":"rock","count":5},{"name":"Pop","count":10},{"name":"indie"}]})");
    return test::FakeHttpResponse::json("{}", 404);
}

// Plays Deezer: a search gives a number, and that number leads to the related artists.
test::FakeHttpResponse deezer(const test::RecordedRequest &request)
{
    if (request.path == "/search/artist") {
        const QString name = searched(request);
        if (name == QStringLiteral("Lanterns"))
            return test::FakeHttpResponse::json(hit(QStringLiteral("data"), 27, name));
        if (name == QStringLiteral("\u00c9lan Vital"))
            return test::FakeHttpResponse::json(hit(QStringLiteral("data"), 28, name));
        if (name == QStringLiteral("!!!"))
            return test::FakeHttpResponse::json(hit(QStringLiteral("data"), 29, name));
        return test::FakeHttpResponse::json(R"({"data":[]})");
    }
    // Twelve entries, enough to follow the falling scores from 1.0 down to 0.23.
    if (request.path == "/artist/27/related")
        return test::FakeHttpResponse::json(related(12));
    if (request.path == "/artist/28/related")
        return test::FakeHttpResponse::json(related(2));
    // Artist 29, the hit for "!!!", has no related list above, so a request for it would end here.
    return test::FakeHttpResponse::json("{}", 404);
}

OnlineEndpoints::Addresses addresses(const QUrl &musicBrainz, const QUrl &deezer)
{
    OnlineEndpoints::Addresses addresses;
    addresses.musicBrainz = musicBrainz.toString();
    addresses.deezer = deezer.toString();
    return addresses;
}

// The artist's name is the only field filled in; the rest of the track keeps its defaults.
Track byArtist(const QString &artist)
{
    Track track;
    track.artist = artist;
    return track;
}

} // namespace

TEST(MusicGraph, Similarity)
{
    // Built with neither a path nor a network, so the scores below come from the names alone.
    MusicGraphService graph;
    // Accents, case and spaces don't count: both names have the key "elanvital".
    EXPECT_FLOAT_EQ(graph.similarity(QStringLiteral("\u00c9lan Vital"), QStringLiteral("elan vital")), 1.0f);
    // Names made of punctuation alone compare as the same artist.
    EXPECT_FLOAT_EQ(graph.similarity(QStringLiteral("!!!"), QStringLiteral("???")), 1.0f);
    EXPECT_FLOAT_EQ(graph.similarity(QStringLiteral("A"), QStringLiteral("B")), 0.0f);
    // The article stays in the key, so "The Lanterns" and "Lanterns" are two different artists to
    // the graph.
    EXPECT_EQ(MusicGraphService::artistKey(QStringLiteral("The Lanterns")), QStringLiteral("thelanterns"));
    EXPECT_EQ(MusicGraphService::artistKey(QStringLiteral("X/Y/Z")), QStringLiteral("xyz"));
}

// Wires a service to the two fake servers, with waiting done on a manual clock, so the pauses
// between artists can be measured without real time going by. The graph's file lies in the
// temporary home, where a test can place one beforehand or read it afterwards.
class MusicGraphRefresh : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        defaults.set(OnlineFeatures::kEnabledKey, true);
        mbServer.setHandler(musicBrainz);
        deezerServer.setHandler(deezer);
    }

    // Each call makes a new service on the same path, so a second one shows what the first has
    // saved.
    std::unique_ptr<MusicGraphService> makeGraph()
    {
        return std::make_unique<MusicGraphService>(
            GraphStore::defaultPath(), MusicGraphService::Network {session, gate, endpoints});
    }

    // Runs a pass on the clock, noting when each artist's turn began.
    void refresh(MusicGraphService &graph, const QStringList &artists)
    {
        QList<Track> tracks;
        for (const QString &artist : artists)
            tracks.append(byArtist(artist));
        // The signal marks the start of an artist's turn, and its time is read at that moment. The
        // connection is cut after the pass because the lambda refers to the graph, while the turns
        // stay and add up until a test clears them.
        const QMetaObject::Connection noting = QObject::connect(
            &graph, &MusicGraphService::lastMusicBrainzChanged, [&] { turns.append(graph.lastMusicBrainz()); });
        // The coroutine takes the graph and tracks as parameters, not captures. Parameters are
        // kept in the coroutine's frame, while captures would die with the temporary lambda at the
        // end of this statement, before a suspended pass resumes.
        const auto ended = test::runOnClock(
            [](MusicGraphService &g, QList<Track> t) -> QCoro::Task<bool> {
                // The second argument is the online switch; with false the service asks nothing.
                co_await g.refresh(std::move(t), true);
                co_return true;
            }(graph, tracks),
            clock);
        QObject::disconnect(noting);
        // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_TRUE(ended.has_value()) << "the pass did not end";
        EXPECT_FALSE(graph.fetching());
    }

    // Spelled out and not taken from defaultPath(), so the tests also pin down where the file
    // lies.
    QString graphPath() const { return home.dataHome() + QStringLiteral("/app.velmo.mac/graph.json"); }

    // The order of these members matters, as each is built from ones above it: the session needs
    // the switch and the clock, the gate needs the session, and the endpoints need the servers'
    // addresses. Destruction runs the other way round.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    MusicBrainzRequestGate gate {session};
    test::FakeHttpServer mbServer;
    test::FakeHttpServer deezerServer;
    OnlineEndpoints endpoints {addresses(mbServer.baseUrl(), deezerServer.baseUrl())};
    QList<Date> turns;
};

TEST_F(MusicGraphRefresh, APassAddsNodesOnceAndSavesThem)
{
    std::unique_ptr<MusicGraphService> graph = makeGraph();
    // Eight names go in. Two are placeholders and Lanterns comes twice, which leaves five to look
    // up. Of those, Lanterns and Élan Vital become nodes.
    ASSERT_NO_FATAL_FAILURE(refresh(*graph,
        {QStringLiteral("Lanterns"), QStringLiteral(" Various Artists "), QStringLiteral("VA"),
            QStringLiteral("\u00c9lan Vital"), QStringLiteral("!!!"), QStringLiteral("Orchard"),
            QStringLiteral("Ink + Ash"), QStringLiteral("Lanterns")}));

    QStringList asked;
    for (const test::RecordedRequest &request : mbServer.requests() + deezerServer.requests()) {
        EXPECT_EQ(request.headers.value("user-agent"), QByteArray("Velmo/1.0 (" VELMO_TEST_WEB_ADDRESS ")"));
        // Picks out the searches. A lookup's path goes on with the id after "/artist", so it isn't
        // counted here.
        if (request.path.endsWith("/artist") || request.path == "/search/artist")
            asked.append(searched(request));
        // Neither the raw form of Orchard's id nor its escaped form may show up in an address.
        EXPECT_FALSE(request.target.contains("y?z") || request.target.contains("%2F.."))
            << request.target.toStdString();
    }
    // The requests come from two servers' logs, so they are sorted before comparing. É sorts after
    // the ASCII letters, which puts Élan Vital last.
    asked.sort();
    // Two searches for each looked-up name, none for the placeholders.
    EXPECT_EQ(asked,
        QStringList({"!!!", "!!!", "Ink + Ash", "Ink + Ash", "Lanterns", "Lanterns", "Orchard", "Orchard",
            "\u00c9lan Vital", "\u00c9lan Vital"}));
    // The plus has to travel as %2B, since a bare "+" in a query is often read as a space and the
    // search would then be for another name.
    bool plusEncoded = false;
    for (const test::RecordedRequest &request : deezerServer.requests())
        plusEncoded = plusEncoded || request.target.contains("q=Ink%20%2B%20Ash&limit=1");
    EXPECT_TRUE(plusEncoded);
    // One lookup: "!!!" never matches, and Orchard's id is no MusicBrainz id.
    int lookups = 0;
    for (const test::RecordedRequest &request : mbServer.requests())
        lookups += request.path.startsWith("/ws/2/artist/") ? 1 : 0;
    EXPECT_EQ(lookups, 1);

    // One turn for each name looked up. The lookup that follows the Lanterns search adds no turn
    // of its own.
    ASSERT_EQ(turns.size(), 5);
    // Turns lie at least 1.1 s apart on the manual clock; the tiny slack is for rounding when two
    // times are subtracted.
    for (qsizetype i = 1; i < turns.size(); ++i)
        EXPECT_GE(turns[i].secondsSince(turns[i - 1]), 1.1 - 1e-9);

    QFile file(graphPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is compact JSON on one line.
    EXPECT_FALSE(bytes.contains('\n'));
    const std::optional<ArtistGraph> stored = GraphStore::decode(QJsonDocument::fromJson(bytes));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->keys().size(), 2);
    // What is on disk must equal what the service holds in memory, node for node.
    EXPECT_EQ(*stored, graph->nodes());

    const ArtistGraphNode lanterns = stored->value(QStringLiteral("lanterns"));
    EXPECT_EQ(lanterns.mbid, kLanternsID);
    EXPECT_EQ(lanterns.tags.size(), 3);
    EXPECT_FLOAT_EQ(lanterns.tags.value(QStringLiteral("rock")), 1.0f);
    EXPECT_FLOAT_EQ(lanterns.tags.value(QStringLiteral("pop")), 1.0f);
    EXPECT_FLOAT_EQ(lanterns.tags.value(QStringLiteral("indie")), 0.3f);
    ASSERT_EQ(lanterns.similar.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(lanterns.similar[i].name, QStringLiteral("Related %1").arg(i + 1));
        // Each place costs 0.07: the first artist scores 1.0, the second 0.93 and the twelfth 1.0
        // - 0.77 = 0.23.
        EXPECT_NEAR(lanterns.similar[i].score, 1.0 - 0.07 * i, 1e-5);
    }
    EXPECT_NEAR(lanterns.similar.last().score, 0.23, 1e-5);
    // MusicBrainz answered 503: a Deezer node without an identifier.
    const ArtistGraphNode elan = stored->value(QStringLiteral("elanvital"));
    EXPECT_EQ(elan.mbid, std::nullopt);
    EXPECT_TRUE(elan.tags.isEmpty());
    EXPECT_EQ(elan.similar.size(), 2);
    // A missing identifier is left out of the file, not written as null. The pattern looks for it
    // as the node's first member.
    EXPECT_FALSE(bytes.contains("\"elanvital\":{\"mbid\""));

    // A later pass over the same artists asks nothing for those with nodes.
    const qsizetype sent = mbServer.requests().size() + deezerServer.requests().size();
    // refresh() appends to the turns, so the five of the first pass have to go before the count
    // means anything.
    turns.clear();
    // Élan Vital's node has no identifier, yet it counts as known: the failed MusicBrainz search
    // isn't tried again here.
    ASSERT_NO_FATAL_FAILURE(refresh(*graph, {QStringLiteral("Lanterns"), QStringLiteral("\u00c9lan Vital")}));
    EXPECT_EQ(mbServer.requests().size() + deezerServer.requests().size(), sent);
    EXPECT_TRUE(turns.isEmpty());
    // Switched off, nothing is asked either.
    QCoro::Task<> off = graph->refresh({byArtist(QStringLiteral("Marsh"))}, false);
    // A QCoro task starts running at once, without being awaited, so a pass that had begun would
    // already show here.
    EXPECT_FALSE(graph->fetching());

    // A new service reads the file back.
    EXPECT_EQ(makeGraph()->nodes(), graph->nodes());
}

TEST_F(MusicGraphRefresh, ScoresAreSearchedInTheSecondArtistsNodeFirst)
{
    // Opening a QFile for writing doesn't create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(graphPath()).path());
    QFile file(graphPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The two directions carry different scores, 0.93 in A's node and 0.86 in B's, so each result
    // tells which node it was read from.
    file.write(R"({"a":{"tags":{},"similar":[{"name":"B","score":0.93}]},)"
               R"("b":{"tags":{},"similar":[{"name":"A","score":0.86},{"name":"Blue Orchard","score":0.5}]}})");
    // Closing writes out the buffered bytes before the service reads the file.
    file.close();
    std::unique_ptr<MusicGraphService> graph = makeGraph();
    // B's node is searched for A and gives 0.86. With the arguments swapped, A's node is searched
    // for B and gives 0.93.
    EXPECT_FLOAT_EQ(graph->similarity(QStringLiteral("A"), QStringLiteral("B")), 0.86f);
    EXPECT_FLOAT_EQ(graph->similarity(QStringLiteral("B"), QStringLiteral("A")), 0.93f);
    // "blue-orchard" has no node. It is found in B's list because names there are compared by key,
    // and "Blue Orchard" has the same one.
    EXPECT_FLOAT_EQ(graph->similarity(QStringLiteral("blue-orchard"), QStringLiteral("b")), 0.5f);
    EXPECT_FLOAT_EQ(graph->similarity(QStringLiteral("C"), QStringLiteral("A")), 0.0f);
}

TEST_F(MusicGraphRefresh, ADamagedFileIsPutAsideAndTheGraphStartsEmpty)
{
    QDir().mkpath(QFileInfo(graphPath()).path());
    QFile file(graphPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This is valid JSON, but the node has no "similar" list. A missing member counts as damage
    // just as broken syntax would.
    file.write(R"({"a":{"tags":{}}})");
    file.close();
    std::unique_ptr<MusicGraphService> graph = makeGraph();
    EXPECT_TRUE(graph->nodes().isEmpty());

    // A damaged file must not stop later work: the pass fills the empty graph as usual.
    ASSERT_NO_FATAL_FAILURE(refresh(*graph, {QStringLiteral("Lanterns")}));
    EXPECT_EQ(graph->nodes().keys(), QStringList {QStringLiteral("lanterns")});
    // Part of the name put aside varies, hence the pattern. Exactly one such file is expected,
    // with its bytes unchanged.
    const QStringList aside
        = QDir(QFileInfo(graphPath()).path()).entryList({QStringLiteral("graph.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(graphPath()).path() + QLatin1Char('/') + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(R"({"a":{"tags":{}}})"));
}

TEST(MusicGraphWeights, GenresThenTagsByTheirShareOfTheLargestCount)
{
    using Counted = MusicGraphService::Counted;
    const auto weights = [](const QList<Counted> &genres, const QList<Counted> &tags) {
        return MusicGraphService::weighTags(genres, tags);
    };
    // The example: rock 1.0 (a genre), pop 10/10, indie 1/10 raised to 0.3.
    EXPECT_EQ(weights({{QStringLiteral("rock"), std::nullopt}},
                  {{QStringLiteral("rock"), 5}, {QStringLiteral("pop"), 10}, {QStringLiteral("indie"), std::nullopt}}),
        (QHash<QString, float> {
            {QStringLiteral("rock"), 1.0f}, {QStringLiteral("pop"), 1.0f}, {QStringLiteral("indie"), 0.3f}}));
    // No positive count: every weight stays within 0.3 … 1.0.
    const QHash<QString, float> zero
        = weights({}, {{QStringLiteral("a"), 0}, {QStringLiteral("b"), -4}, {QStringLiteral("c"), std::nullopt}});
    // A missing count stands for 1, which makes 1 the largest here: "c" gets 1/1, while 0/1 and
    // -4/1 are raised to 0.3.
    EXPECT_EQ(zero,
        (QHash<QString, float> {
            {QStringLiteral("a"), 0.3f}, {QStringLiteral("b"), 0.3f}, {QStringLiteral("c"), 1.0f}}));
    // Twelve genres: eight are kept, all at 1.0; a heavier tag beats lighter ones.
    QList<Counted> genres;
    for (int i = 0; i < 12; ++i)
        genres.append({QStringLiteral("g%1").arg(i), std::nullopt});
    // The tag also weighs 1.0, being the largest of its own list, so thirteen candidates tie. The
    // test therefore checks the number kept and their weights, not which names they are.
    const QHash<QString, float> eight = weights(genres, {{QStringLiteral("t"), 1}});
    EXPECT_EQ(eight.size(), 8);
    for (const float weight : eight)
        EXPECT_FLOAT_EQ(weight, 1.0f);
}

TEST(MusicGraphNames, FilterAndIdentifiers)
{
    // Spaces and tabs around a name are dropped before it is compared, but a newline isn't, so
    // "\nVA" passes. "V.A." passes too: the comparison uses the name as written and not its key,
    // which would lose the dots.
    const struct {
        QString name;
        bool fetchable;
    } names[] = {{QStringLiteral(" Various Artists\t"), false}, {QStringLiteral("VA"), false},
        {QStringLiteral("Unknown Artist"), false}, {QStringLiteral(""), false}, {QStringLiteral(" \t "), false},
        {QStringLiteral("V.A."), true}, {QStringLiteral("\nVA"), true}, {QStringLiteral("!!!"), true}};
    for (const auto &c : names)
        EXPECT_EQ(MusicGraphService::isFetchableArtist(c.name), c.fetchable) << c.name.toStdString();
    EXPECT_TRUE(MusicGraphService::isMusicBrainzID(kLanternsID));
    // In turn: path characters, one digit too many, a "g" that is no hex digit, and the right
    // digits without hyphens.
    for (const QString &bad :
        {QStringLiteral("x/../y?z"), kLanternsID + QStringLiteral("0"),
            QStringLiteral("0e1d2c3b-4a59-6877-8695-a4b3c2d1e0fg"), QStringLiteral("0e1d2c3b4a5968778695a4b3c2d1e0f9")})
        EXPECT_FALSE(MusicGraphService::isMusicBrainzID(bad)) << bad.toStdString();
}

TEST_F(MusicGraphRefresh, WithoutADataFolderTheGraphLivesInMemoryOnly)
{
    // The data home is a file, so no folder can be made under it.
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", blocker.fileName().toUtf8());
    const std::optional<QString> path = GraphStore::defaultPath();
    // No path at all is the right answer here, as opposed to a fallback somewhere else.
    EXPECT_EQ(path, std::nullopt);
    // The temporary folder is shared, so another program may have left a graph.json there. The
    // test compares before and after instead of asking that none exists.
    const QString shared = QDir(QDir::tempPath()).filePath(QStringLiteral("graph.json"));
    const bool sharedExisted = QFile::exists(shared);

    MusicGraphService graph(path, MusicGraphService::Network {session, gate, endpoints});
    ASSERT_NO_FATAL_FAILURE(refresh(graph, {QStringLiteral("Lanterns")}));
    // The pass still works without a file; only the saving falls away.
    EXPECT_EQ(graph.nodes().keys(), QStringList {QStringLiteral("lanterns")});
    EXPECT_EQ(QFile::exists(shared), sharedExisted);
}
