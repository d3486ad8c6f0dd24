// Auto-follow on the player, over the fake engine, with sonic and graph
// answers given by the test.
#include "tests/playback/player_fixture.h"

#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"

using namespace velmo;

namespace {

// Runs a player to the end of its queue and checks what auto-follow appends, or that playback
// stops when nothing can follow. The fixture wires a player to a library model and to two fakes
// whose answers a test sets beforehand. A test then syncs the library tracks, starts the seed and
// calls endOfQueue, after which queue, title, engine loads and stored session show the outcome.
class FakeSonic final : public SonicService {
public:
    QList<Track> similarTracks(const Track &seed, int limit, const MusicLibrary &) const override
    {
        // Keeps the seed's ID and the limit, so a test can check both what was asked and how
        // often. The answer is the same whatever the seed or limit.
        asked << QStringLiteral("%1 %2").arg(seed.stableID).arg(limit);
        return answer;
    }
    QList<Track> answer;
    mutable QStringList asked;
};

// Artist pairs "A~B" → similarity.
class FakeGraph final : public MusicGraphService {
public:
    float similarity(const QString &artist, const QString &other) const override
    {
        // The key has a direction: "Kin~Ann" answers for Kin against Ann, not for Ann against Kin.
        // A pair that is not listed counts as 0.
        return answers.value(artist + QLatin1Char('~') + other, 0);
    }
    QHash<QString, float> answers;
};

class PlayerAutoFollow : public test::PlayerTest {
protected:
    void SetUp() override { makeWiredPlayer(); }

    void makeWiredPlayer()
    {
        // Tests with several cases call this again for a fresh player, which has to be given the
        // model and both fakes anew.
        makePlayer();
        player->setIntelligenceLibrary(&model);
        player->setSonic(&sonic);
        player->setGraph(&graph);
    }

    MacTrack song(const QString &id, const QString &artist, const QString &album)
    {
        MacTrack made = track(id);
        made.descriptor.artist = artist;
        made.descriptor.album = album;
        return made;
    }

    // The queue runs out after its current, last track.
    void endOfQueue()
    {
        engine->finishTrack(false);
        // The follow-up track is loaded after the end is reported, so the outcome may be checked
        // only once things have settled.
        settle();
    }

    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    // Built from library, so it has to stay declared after it.
    MusicLibrary model {library, defaults, home.filePath(QStringLiteral("model"))};
    FakeSonic sonic;
    FakeGraph graph;
};

} // namespace

TEST_F(PlayerAutoFollow, TheQueueGoesOnWithTheNearestTracksOfTheLibrary)
{
    const MacTrack seed = song("S", "Ann", "One");
    QList<MacTrack> all {seed, song("same1", "Ann", "One"), song("same2", "Ann", "One"), song("artist", "Ann", "Two"),
        song("kin", "Kin", "Three"), song("sonic", "Zed", "Four"), song("album", "Bob", "One")};
    // Added out of order, so that r1 to r5 in the result come from sorting and not from the
    // library's own order.
    for (const char *id : {"r6", "r2", "r5", "r1", "r4", "r3"})
        all.append(song(id, QStringLiteral("Rest ") + id, "Rest"));
    graph.answers = {{"Kin~Ann", 0.9f}};
    sonic.answer = {Track::fromMacTrack(all[5]), Track::fromMacTrack(seed)};

    player->syncLibraryTracks(all);
    player->play(seed, {all[2], seed}, std::nullopt);
    settle();
    endOfQueue();

    EXPECT_EQ(sonic.asked, QStringList {"S 50"});
    // The scores are 115 for same1, 90 for kin, 80 for artist, 60 for sonic and 35 for album. Ten
    // tracks are appended, so r6 is cut off, and same2 stays out because it was already in the
    // queue.
    EXPECT_EQ(queueIDs(), "same2 S same1 kin artist sonic album r1 r2 r3 r4 r5");
    EXPECT_EQ(player->queueTitle(), QStringLiteral("Auto-Follow"));
    EXPECT_EQ(currentID(), "same1");
    EXPECT_EQ(engine->loads().last(), "load same1.flac at 0");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(storedSession()->queueIDs.size(), 12);
}

TEST_F(PlayerAutoFollow, OnlyTheLastTwentyEntriesAreLeftOut)
{
    QList<MacTrack> queue;
    // Padding to two digits makes the text order of the titles and IDs match the number order,
    // which the expected list relies on.
    for (int i = 0; i < 30; ++i)
        queue.append(track(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QList<MacTrack> others {song("X1", "Xan", "Other"), song("X2", "Xan", "Other")};
    player->syncLibraryTracks(queue + others);
    player->play(queue.last(), queue, QStringLiteral("Album"));
    settle();
    endOfQueue();

    // T00 … T09 share the seed's artist and album; the X tracks do not fit.
    EXPECT_EQ(ids(player->queue().mid(30)), "T00 T01 T02 T03 T04 T05 T06 T07 T08 T09");
    // A queue that already has a title keeps it; "Auto-Follow" appears above only because that
    // queue was started without one.
    EXPECT_EQ(player->queueTitle(), QStringLiteral("Album"));
    EXPECT_EQ(currentID(), "T00");
}

TEST_F(PlayerAutoFollow, WhenNothingCanFollowPlaybackStops)
{
    struct Case {
        const char *name;
        bool enabled;
        bool wired;
        const char *library;
    };
    const Case cases[] = {
        {"switched off", false, true, "S A B"},
        {"no library model", true, false, "S A B"},
        {"only the seed in the library", true, true, "S"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeWiredPlayer();
        player->setAutoFollowEnabled(c.enabled);
        if (!c.wired)
            player->setIntelligenceLibrary(nullptr);
        player->syncLibraryTracks(tracks(c.library));
        playing("S", "S");
        endOfQueue();
        EXPECT_EQ(queueIDs(), "S");
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(player->queueTitle());
        // The one load is the seed's own, so nothing else was tried after it ended.
        EXPECT_EQ(engine->loads().size(), 1);
    }
}

// Shuffle goes off and the order before it is forgotten.
TEST_F(PlayerAutoFollow, ExtendingAShuffledQueueEndsTheShuffle)
{
    player->syncLibraryTracks(tracks("S A"));
    playing("S", "S");
    // Shuffling a single entry changes no order, so what tells whether the shuffle has ended is
    // the flag and the remembered order.
    player->toggleShuffle();
    ASSERT_TRUE(player->shuffleEnabled());
    endOfQueue();
    EXPECT_EQ(queueIDs(), "S A");
    EXPECT_FALSE(player->shuffleEnabled());
    EXPECT_FALSE(player->unshuffledQueue());
    EXPECT_FALSE(storedSession()->shuffleEnabled);
    EXPECT_FALSE(storedSession()->unshuffledQueueIDs);
}
