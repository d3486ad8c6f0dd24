/*
 * Checks how the indexer turns a library into searchable records and when it replaces the index
 * with them. The first test calls the static record builder directly with small hand-made albums,
 * artists and playlists. The scheduling tests drive an indexer with a manual clock and an index
 * that journals its calls, so they can move time past the quiet wait and hold a deletion open. A
 * replacement is a deletion of the domain followed, from its completion, by one addition.
 */
#include "velmo/integration/mac_spotlight_indexer.h"

#include "tests/library/track_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "velmo/integration/searchable_index.h"

#include <gtest/gtest.h>

using namespace velmo;
using Record = MacSpotlightIndexer::Record;

namespace {

MacTrack song(const QString &id, qint64 seconds = 200, std::optional<QByteArray> artwork = std::nullopt)
{
    return test::makeTrack({.id = id, .title = id, .duration = seconds, .artwork = std::move(artwork)});
}

MacAlbum album(const QString &key, const QString &artist, const QList<MacTrack> &tracks)
{
    return {key, key + QStringLiteral(" title"), artist, tracks};
}

// Journals every deletion and addition; a held deletion completes only when
// released.
class RecordingIndex final : public SearchableIndex {
public:
    QStringList journal;
    bool holdDeletions = false;
    // Completions of held deletions, oldest first; a test runs one by hand to let its replacement
    // go on.
    QList<std::function<void()>> held;

    void deleteItems(const QString &domain, std::function<void()> completion) override
    {
        journal.append(QStringLiteral("delete ") + domain);
        // Completing at once, inside the call, makes the addition follow the deletion directly in
        // the journal.
        if (holdDeletions)
            held.append(std::move(completion));
        else
            completion();
    }
    void indexItems(const QList<SearchableItem> &items) override
    {
        QStringList ids;
        for (const SearchableItem &item : items) {
            EXPECT_EQ(item.domain, MacSpotlightIndexer::kDomain);
            ids.append(item.identifier);
        }
        // An empty list still leaves a line, "add " with nothing after it, so a replacement by
        // nothing can be told from no replacement.
        journal.append(QStringLiteral("add ") + ids.join(u','));
    }
};

} // namespace

namespace velmo {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// record's class. Artwork is printed as its digest to keep raw image bytes out of failure
// messages.
void PrintTo(const MacSpotlightIndexer::Record &record, std::ostream *out)
{
    *out << QStringList {record.identifier, record.title, record.subtitle, record.keywords.join(u','),
        record.destination, record.artworkData ? record.artworkData->sha256() : QStringLiteral("none")}
                .join(u'|')
                .toStdString();
}
} // namespace velmo

TEST(MacSpotlightIndexer, BuildsOneRecordPerAlbumArtistAndPlaylist)
{
    const QByteArray cover = "cover bytes";
    const MacAlbum short1 = album(QStringLiteral("k1"), QStringLiteral("Artist"), {song("a", 59)});
    QList<MacTrack> twelve;
    // Eleven songs of 235 seconds and one of 255 make 2840 seconds, or 47 minutes and 20 seconds,
    // which the summary shows as 47 min.
    for (int i = 0; i < 12; ++i)
        twelve.append(song(QStringLiteral("t%1").arg(i), i < 11 ? 235 : 235 + 20));
    const MacAlbum full = album(QStringLiteral("k2"), QString(), twelve);
    QList<MacAlbum> three;
    QList<MacTrack> many;
    for (int i = 0; i < 27; ++i)
        many.append(song(QStringLiteral("m%1").arg(i)));
    for (int i = 0; i < 3; ++i)
        three.append(album(QStringLiteral("x%1").arg(i), QStringLiteral("Big"), {many[i]}));
    // Only the third album's copy of its track gets the cover; the same track in `many` stays
    // bare. The artist's artwork must therefore come from its albums, past two that have none.
    three[2].tracks.first().artworkData = cover;
    // The slash in the name has to be escaped as %2F in the link, or it would read as a further
    // path part. The identifier keeps it as it is.
    const MacArtistSummary one {QStringLiteral("A/B"), {song("a", 59)}, {short1}};
    const MacArtistSummary big {QStringLiteral("Big"), many, three};

    // Written in lower case here, while the identifier and the link are expected in upper case
    // without braces.
    const QUuid road = QUuid::fromString(QStringLiteral("{0a1b2c3d-0000-4000-a000-00000000abcd}"));
    const QUuid empty = QUuid::createUuid();
    const QUuid single = QUuid::createUuid();
    const QUuid own = QUuid::createUuid();
    const QList<Playlist> playlists {
        {road, QStringLiteral("Road"), QStringLiteral("Road trip"), {}, {}, {}, {}, {}},
        {empty, QStringLiteral("Empty"), QString(), {}, {}, {}, {}, {}},
        {single, QStringLiteral("Single"), QString(), {}, {}, {}, {}, {}},
        {own, QStringLiteral("Own"), QString(), {}, QByteArray("own cover"), {}, {}, {}},
    };
    // The playlist `empty` has no entry here at all and must count as 0 songs. In Road only the
    // third song has a cover, so the search for artwork has to go past the first two.
    const QHash<QUuid, QList<MacTrack>> held {
        {road, {song("r1"), song("r2"), song("r3", 10, cover)}}, {single, {song("s1")}}, {own, {song("o1", 1, cover)}}};

    // The album's own summary text, which counts a short album as 1 min.
    const QList<Record> records = MacSpotlightIndexer::records({short1, full}, {one, big}, playlists, held);
    ASSERT_EQ(records.size(), 8);
    EXPECT_EQ(records[0],
        (Record {QStringLiteral("album:k1"), QStringLiteral("k1 title"), QStringLiteral("Artist · 1 song · 1 min"),
            {QStringLiteral("album"), QStringLiteral("Artist"), QStringLiteral("k1 title")},
            QStringLiteral("velmox://album/k1"), std::nullopt}));
    // The album has no artist, and the separator stays at the front.
    EXPECT_EQ(records[1].subtitle, QStringLiteral(" · 12 songs · 47 min"));
    EXPECT_EQ(records[2],
        (Record {QStringLiteral("artist:A/B"), QStringLiteral("A/B"), QStringLiteral("1 album · 1 song"),
            {QStringLiteral("artist"), QStringLiteral("A/B")}, QStringLiteral("velmox://artist/A%2FB"), std::nullopt}));
    EXPECT_EQ(records[3].subtitle, QStringLiteral("3 albums · 27 songs"));
    EXPECT_EQ(records[3].artworkData, std::optional<ArtworkData>(cover));

    const QString roadText = QStringLiteral("0A1B2C3D-0000-4000-A000-00000000ABCD");
    // A playlist with a description shows it in place of the song count.
    EXPECT_EQ(records[4],
        (Record {QStringLiteral("playlist:") + roadText, QStringLiteral("Road"), QStringLiteral("Road trip"),
            {QStringLiteral("playlist"), QStringLiteral("Road")}, QStringLiteral("velmox://playlist/") + roadText,
            ArtworkData(cover)}));
    EXPECT_EQ(records[5].subtitle, QStringLiteral("0 songs"));
    EXPECT_EQ(records[5].artworkData, std::nullopt);
    EXPECT_EQ(records[6].subtitle, QStringLiteral("1 song"));
    // The playlist's own cover wins over the one of its song.
    EXPECT_EQ(records[7].artworkData, std::optional<ArtworkData>(QByteArray("own cover")));
}

class SpotlightSchedulingTest : public ::testing::Test {
protected:
    test::ManualPlayerClock clock;
    RecordingIndex index;
    // Declared after the index and the clock it is given, so it is destroyed before them.
    MacSpotlightIndexer indexer {index, clock};

    void schedule(const QStringList &albumKeys)
    {
        QList<MacAlbum> albums;
        for (const QString &key : albumKeys)
            albums.append(album(key, QStringLiteral("Artist"), {song(key)}));
        indexer.schedule(albums, {}, {}, {});
    }
};

TEST_F(SpotlightSchedulingTest, ABurstEndsInOneReplacementAndCallsApartInTwo)
{
    EXPECT_TRUE(indexer.keepsIndex());
    EXPECT_FALSE(MacSpotlightIndexer().keepsIndex());

    schedule({"one"});
    clock.advance(0.1);
    schedule({"two"});
    clock.advance(0.1);
    schedule({"three", "four"});
    // The last call came at 0.2 seconds and this reaches 0.84, so a wait counted from the first
    // call would be over by now. The small step after it brings the quiet time to 0.66 seconds,
    // which is enough.
    clock.advance(0.64);
    EXPECT_TRUE(index.journal.isEmpty());
    clock.advance(0.02);
    EXPECT_EQ(index.journal, QStringList({"delete app.velmo.mac.library", "add album:three,album:four"}));

    index.journal.clear();
    schedule({"five"});
    clock.advance(1);
    // An empty library is a replacement too: the old items must go, so the deletion runs and
    // nothing is added.
    schedule({});
    clock.advance(1);
    EXPECT_EQ(index.journal,
        QStringList({"delete app.velmo.mac.library", "add album:five", "delete app.velmo.mac.library", "add "}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(SpotlightSchedulingTest, AReplacementHeldInItsDeletionNeverLandsAfterANewerOne)
{
    index.holdDeletions = true;
    schedule({"old"});
    clock.advance(1);
    schedule({"middle"});
    clock.advance(1);
    schedule({"new"});
    clock.advance(1);
    // Only the first deletion was asked for; the later two schedules wait behind it instead of
    // starting deletions of their own.
    ASSERT_EQ(index.held.size(), 1);
    EXPECT_EQ(index.journal, QStringList({"delete app.velmo.mac.library"}));

    // Turned off before the completion runs, because that completion leads straight to the next
    // deletion, which would otherwise be held as well.
    index.holdDeletions = false;
    index.held.takeFirst()();
    // The middle one was overtaken while it waited; the newest comes last.
    EXPECT_EQ(index.journal,
        QStringList(
            {"delete app.velmo.mac.library", "add album:old", "delete app.velmo.mac.library", "add album:new"}));
}
