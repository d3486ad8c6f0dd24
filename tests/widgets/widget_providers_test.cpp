/*
 * Follows widget data from the JSON files in the group folder to what a widget shows. Providers
 * turn a file into a timeline of entries, the display types turn one entry and a family into
 * texts, sizes and links, and the closing test checks the JSON built from a whole timeline. Tests
 * that need files use the container fixture, which points an environment variable at its folder;
 * files and variable are looked up again on each request, so a test can change them between calls.
 * The others build their entries in memory. The current time is passed in as `kNow`, so dates can
 * be compared exactly.
 */
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/widgets/widget_container_fixture.h"
#include "widgets/now_playing_widget.h"
#include "widgets/recently_added_widget.h"
#include "widgets/shelf_widget.h"
#include "widgets/widget_files.h"
#include "widgets/widget_providers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// A fixed moment in whole seconds. Adding whole intervals to it stays exact in a double, which the
// equality checks on dates need.
const Date kNow = Date::fromReference(800'000'000);

// One argument fills every %1, so the id can be recognised in each field: "a1" gives "Title a1",
// "Artist a1" and "a1.jpg".
QString album(const char *id)
{
    return QStringLiteral(R"({"id":"%1","title":"Title %1","artist":"Artist %1","artworkFile":"%1.jpg"})")
        .arg(QLatin1String(id));
}

// The ids are a0, a1 and so on in list order, so a test can tell from an id which position an
// album came from. A count of 0 gives "[]".
QByteArray albumList(int count)
{
    QStringList albums;
    // The temporary byte array lives until the end of the append statement, so the pointer handed
    // to album() stays valid while it is used.
    for (int i = 0; i < count; ++i)
        albums.append(album(QByteArray::number(i).prepend('a').constData()));
    return QStringLiteral("[%1]").arg(albums.join(QLatin1Char(','))).toUtf8();
}

using WidgetContainerTest = test::WidgetContainerTest;

} // namespace

// Sends each row through all three providers. The two inputs are independent: a broken now-playing
// file must not affect the album lists, nor the other way round.
TEST_F(WidgetContainerTest, EveryKindFallsBackAsItsTableSays)
{
    const QByteArray playing = R"({"title":"A","artist":"B","isPlaying":true,"artworkFile":"c.jpg","updated":1})";
    struct Case {
        const char *name;
        // Nothing: the file is left out; `noContainer`: the folder too.
        std::optional<QByteArray> nowPlaying;
        // The same bytes go into recent.json and shelf.json, so both album providers are held to
        // the same reading rules.
        std::optional<QByteArray> albums;
        // The files are still written to the real container; the variable is then pointed at a
        // folder that does not exist.
        bool noContainer;
        bool nowPlayingRead;
        int albumsRead; // -1: unreadable
        // Whether the first album has an artwork file. It is looked at when at least one album is
        // expected.
        bool artwork;
    };
    // Unknown keys are ignored and artworkFile may be absent, but a missing or wrongly typed
    // required field rejects the whole file. That holds for lists too: in "one bad element" the
    // second album has no artist, and the valid first one is lost with it.
    const Case cases[] = {
        {"valid", playing, albumList(2), false, true, 2, true},
        {"extra key", R"({"title":"A","artist":"B","isPlaying":true,"artworkFile":"c.jpg","updated":1,"more":[1]})",
            R"([{"id":"a0","title":"T","artist":"R","artworkFile":"a0.jpg","more":{}}])", false, true, 1, true},
        {"no artworkFile", R"({"title":"A","artist":"B","isPlaying":true,"updated":1})",
            R"([{"id":"a0","title":"T","artist":"R"}])", false, true, 1, false},
        {"null", "null", "null", false, false, -1, false},
        {"updated missing", R"({"title":"A","artist":"B","isPlaying":true})", albumList(1), false, false, 1, true},
        {"updated a string", R"({"title":"A","artist":"B","isPlaying":true,"updated":"2024-01-01T00:00:00Z"})",
            albumList(1), false, false, 1, true},
        {"isPlaying a string", R"({"title":"A","artist":"B","isPlaying":"true","updated":1})", albumList(1), false,
            false, 1, true},
        {"wrong top level", albumList(1), playing, false, false, -1, false},
        {"one bad element", playing, R"([{"id":"a0","title":"T","artist":"R"},{"id":"a1","title":"T"}])", false, true,
            -1, false},
        {"empty list", playing, "[]", false, true, 0, false},
        {"empty file", "", "", false, false, -1, false},
        {"missing file", std::nullopt, std::nullopt, false, false, -1, false},
        {"no container", playing, albumList(2), true, false, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Files left by the previous case would otherwise be read in cases that expect none.
        for (const char *name : {"nowplaying.json", "recent.json", "shelf.json"})
            QFile::remove(QDir(container).filePath(QLatin1String(name)));
        if (c.nowPlaying)
            write(QStringLiteral("nowplaying.json"), *c.nowPlaying);
        if (c.albums) {
            write(QStringLiteral("recent.json"), *c.albums);
            write(QStringLiteral("shelf.json"), *c.albums);
        }
        // Set in every round, so a case without a container does not carry over into the next one.
        qputenv("VELMO_APP_GROUP_DIR",
            c.noContainer ? home.filePath(QStringLiteral("missing")).toUtf8() : container.toUtf8());

        // Now Playing: the snapshot read, or the empty one, in both requests.
        const Timeline<NowPlayingEntry> nowPlaying = NowPlayingProvider::timeline(kNow);
        // The assertion guards the index below. When it fails it ends the whole test, so the
        // remaining cases are not run.
        ASSERT_EQ(nowPlaying.entries.size(), 1);
        EXPECT_EQ(nowPlaying.policy, ReloadPolicy::never);
        EXPECT_EQ(nowPlaying.entries[0].date, kNow);
        // The 1 in "updated" is read as seconds from the reference date. The name is compared
        // through string_view because comparing two char pointers would compare addresses.
        const NowPlayingSnapshot expected = c.nowPlayingRead
            ? NowPlayingSnapshot {QStringLiteral("A"), QStringLiteral("B"), true,
                std::string_view(c.name) == "no artworkFile" ? std::nullopt : std::optional(QStringLiteral("c.jpg")),
                Date::fromReference(1)}
            : NowPlayingSnapshot::empty();
        EXPECT_EQ(nowPlaying.entries[0].snapshot, expected);
        EXPECT_EQ(NowPlayingProvider::snapshot(kNow).snapshot, expected);

        // Recently Added: the timeline keeps none as none, the snapshot shows
        // the samples instead.
        const Timeline<RecentEntry> recent = RecentProvider::timeline(kNow);
        ASSERT_EQ(recent.entries.size(), 1);
        EXPECT_EQ(recent.policy, ReloadPolicy::never);
        // An unreadable list (-1) and an empty one (0) must look the same from here on, so both
        // become 0.
        const qsizetype albumCount = qMax(c.albumsRead, 0);
        EXPECT_EQ(recent.entries[0].albums.size(), albumCount);
        EXPECT_EQ(RecentProvider::snapshot(kNow).albums,
            albumCount ? recent.entries[0].albums : RecentProvider::sampleAlbums());
        if (albumCount) {
            EXPECT_EQ(recent.entries[0].albums[0].artworkFile.has_value(), c.artwork);
        }

        // Shelf: one entry per album with atEnd, else one empty entry with
        // never; the snapshot the first album or the sample.
        const Timeline<ShelfEntry> shelf = ShelfProvider::timeline(kNow);
        // Two albums give two entries and atEnd. None gives a single entry without an album and
        // never, so an empty shelf does not keep asking for new timelines.
        EXPECT_EQ(shelf.policy, albumCount ? ReloadPolicy::atEnd : ReloadPolicy::never);
        ASSERT_EQ(shelf.entries.size(), qMax<qsizetype>(albumCount, 1));
        EXPECT_EQ(shelf.entries[0].album.has_value(), albumCount > 0);
        EXPECT_EQ(ShelfProvider::snapshot(kNow).album,
            albumCount ? shelf.entries[0].album : std::optional(ShelfProvider::sampleAlbum()));
    }
}

// The title alone decides whether something counts as playing: with an empty title the artist "B"
// is dropped and the link goes to the library. The symbol follows the playing flag alone, so an
// empty title with the flag set still shows the waveform.
TEST(NowPlayingDisplayTest, TextsSymbolsAndLinks)
{
    // The first four fields are the input, the rest the expected display. An empty artist beside a
    // real title stays empty and gets no substitute text.
    struct Case {
        QString title;
        QString artist;
        bool playing;
        WidgetFamily family;
        const char *status;
        const char *symbol;
        QString titleLine;
        QString artistLine;
        const char *link;
    };
    const QString empty;
    const Case cases[] = {
        {"A", "B", true, WidgetFamily::medium, "Now Playing", "waveform", "A", "B", "velmox://now-playing"},
        {"A", "B", false, WidgetFamily::small, "Paused", "pause.fill", "A", "B", "velmox://now-playing"},
        {"A", empty, true, WidgetFamily::small, "Now Playing", "waveform", "A", empty, "velmox://now-playing"},
        {empty, "B", false, WidgetFamily::small, "Velmo", "pause.fill", "Nothing playing", "Velmo", "velmox://library"},
        {empty, "B", false, WidgetFamily::medium, "Velmo", "pause.fill", "Nothing playing", "Open Velmo to start",
            "velmox://library"},
        {empty, empty, true, WidgetFamily::medium, "Velmo", "waveform", "Nothing playing", "Open Velmo to start",
            "velmox://library"},
        // Any family but medium draws the small layout.
        {empty, empty, false, WidgetFamily::large, "Velmo", "pause.fill", "Nothing playing", "Velmo",
            "velmox://library"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status + (" " + c.titleLine + "/" + widgetFamilyId(c.family)).toStdString());
        const NowPlayingDisplay display
            = NowPlayingDisplay::of({kNow, {c.title, c.artist, c.playing, std::nullopt, kNow}}, c.family);
        EXPECT_EQ(display.statusText, QLatin1String(c.status));
        EXPECT_EQ(display.statusSymbol, QLatin1String(c.symbol));
        EXPECT_EQ(display.title, c.titleLine);
        EXPECT_EQ(display.artist, c.artistLine);
        EXPECT_EQ(display.link, QLatin1String(c.link));
        // The display reports the layout it settled on, not the family asked for: large comes back
        // as small.
        EXPECT_EQ(display.layout, c.family == WidgetFamily::medium ? WidgetFamily::medium : WidgetFamily::small);
    }
    // The placeholder reads nothing: the sample song, playing.
    const NowPlayingDisplay placeholder
        = NowPlayingDisplay::of(NowPlayingProvider::placeholder(kNow), WidgetFamily::small);
    // Checked without a container, so the sample has to come from the code and not from a file.
    EXPECT_EQ(placeholder.title, QStringLiteral("Sample Song"));
    EXPECT_EQ(placeholder.artist, QStringLiteral("Sample Artist"));
    EXPECT_EQ(placeholder.statusText, QStringLiteral("Now Playing"));
}

// The limit of four belongs to the display and not to the provider, so the entry holds seven
// albums while each family shows four cells.
TEST_F(WidgetContainerTest, RecentlyAddedShowsFourAlbumsInColumnsOfItsFamily)
{
    write(QStringLiteral("recent.json"), albumList(7));
    const RecentEntry entry = RecentProvider::timeline(kNow).entries.at(0);
    ASSERT_EQ(entry.albums.size(), 7); // the provider keeps the whole list
    // Four cells make one row in medium and two rows of two in small and large.
    for (auto [family, columns] :
        {std::pair(WidgetFamily::small, 2), std::pair(WidgetFamily::medium, 4), std::pair(WidgetFamily::large, 2)}) {
        const RecentDisplay display = RecentDisplay::of(entry, family);
        EXPECT_EQ(display.columns, columns);
        EXPECT_EQ(display.link, QStringLiteral("velmox://library"));
        ASSERT_EQ(display.cells.size(), 4);
        // The cells come from the front of the list in order: a0 to a3 are shown, a4 to a6 are
        // left out.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(display.cells[i].id, QStringLiteral("a%1").arg(i));
            EXPECT_EQ(display.cells[i].link, QStringLiteral("velmox://album/a%1").arg(i));
            EXPECT_EQ(display.cells[i].artworkFile, QStringLiteral("a%1.jpg").arg(i));
        }
    }
    // Album links are percent-encoded UTF-8.
    const RecentEntry odd {kNow,
        {{QStringLiteral("a\x1f"
                         "b"),
             {}, {}, std::nullopt},
            {QStringLiteral("Ödeon"), {}, {}, std::nullopt}}};
    // The first id is written as two literals because \x1f followed directly by b would be read as
    // one longer hex escape.
    const RecentDisplay links = RecentDisplay::of(odd, WidgetFamily::small);
    EXPECT_EQ(links.cells[0].link, QStringLiteral("velmox://album/a%1Fb"));
    // Ö is the two bytes C3 96 in UTF-8, and each is escaped on its own.
    EXPECT_EQ(links.cells[1].link, QStringLiteral("velmox://album/%C3%96deon"));

    const RecentEntry samples = RecentProvider::placeholder(kNow);
    ASSERT_EQ(samples.albums.size(), 4);
    // Sample ids count from 0 and sample titles from 1, so the fourth album is "s3" with the title
    // "Album 4".
    EXPECT_EQ(samples.albums[3],
        (RecentAlbumSnapshot {
            QStringLiteral("s3"), QStringLiteral("Album 4"), QStringLiteral("Artist"), std::nullopt}));
}

// Each album gets one entry, spaced 7200 seconds apart and starting at the requested time.
TEST_F(WidgetContainerTest, ShelfRotatesEveryAlbumEveryTwoHours)
{
    write(QStringLiteral("shelf.json"), albumList(3));
    const Timeline<ShelfEntry> three = ShelfProvider::timeline(kNow);
    EXPECT_EQ(three.policy, ReloadPolicy::atEnd);
    ASSERT_EQ(three.entries.size(), 3);
    // The three entries start at 0, 7200 and 14400 seconds after kNow, in file order.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(three.entries[i].date, kNow.addingSeconds(i * 7200.0));
        EXPECT_EQ(three.entries[i].album->id, QStringLiteral("a%1").arg(i));
    }
    // A snapshot is a single entry and takes the first album of the list.
    EXPECT_EQ(ShelfProvider::snapshot(kNow).album->id, QStringLiteral("a0"));

    // Overwriting the file is enough to change the next timeline.
    write(QStringLiteral("shelf.json"), albumList(1));
    const Timeline<ShelfEntry> one = ShelfProvider::timeline(kNow);
    // One album has nothing to rotate to, yet the policy stays atEnd, so the shelf is still asked
    // again later and can pick up new albums.
    EXPECT_EQ(one.policy, ReloadPolicy::atEnd);
    ASSERT_EQ(one.entries.size(), 1);
    EXPECT_EQ(one.entries[0].date, kNow);

    // No limit on the rotation.
    write(QStringLiteral("shelf.json"), albumList(40));
    // With 40 albums the last entry starts 78 hours after the first.
    EXPECT_EQ(ShelfProvider::timeline(kNow).entries.size(), 40);
}

// The cover size depends on the family as long as there is an album. Without one the layout is
// empty and the size 0 in both families tried, and the link opens the shelf instead of an album.
TEST(ShelfDisplayTest, LayoutCoverSizeAndLink)
{
    // The non-ASCII id shows that shelf links are encoded the same way as those of the recent
    // albums.
    const RecentAlbumSnapshot odeon {QStringLiteral("Ödeon"), QStringLiteral("T"), QStringLiteral("R"), std::nullopt};
    struct Case {
        std::optional<RecentAlbumSnapshot> album;
        WidgetFamily family;
        ShelfDisplay::Layout layout;
        double coverSize;
        const char *link;
    };
    const Case cases[] = {
        {odeon, WidgetFamily::small, ShelfDisplay::Layout::small, 82, "velmox://album/%C3%96deon"},
        {odeon, WidgetFamily::medium, ShelfDisplay::Layout::medium, 98, "velmox://album/%C3%96deon"},
        {odeon, WidgetFamily::large, ShelfDisplay::Layout::large, 184, "velmox://album/%C3%96deon"},
        {std::nullopt, WidgetFamily::large, ShelfDisplay::Layout::empty, 0, "velmox://shelf"},
        {std::nullopt, WidgetFamily::small, ShelfDisplay::Layout::empty, 0, "velmox://shelf"},
    };
    for (const Case &c : cases) {
        const ShelfDisplay display = ShelfDisplay::of({kNow, c.album}, c.family);
        EXPECT_EQ(display.layout, c.layout);
        EXPECT_EQ(display.coverSize, c.coverSize);
        EXPECT_EQ(display.link, QLatin1String(c.link));
    }
    // The placeholder has an album of its own, so it does not fall into the empty layout.
    EXPECT_EQ(ShelfProvider::placeholder(kNow).album->title, QStringLiteral("Sample Album"));
}

TEST(WidgetReloadRuleTest, AtEndAsksAgainOneIntervalAfterTheLastEntry)
{
    // Builds entries two hours apart. Their remaining fields stay empty, as the dates and the
    // policy are enough for the results checked here.
    auto timeline = [](int entries, ReloadPolicy policy) {
        WidgetTimeline result {{}, policy};
        for (int i = 0; i < entries; ++i)
            result.entries.append({kNow.addingSeconds(i * 7200.0), {}, {}});
        return result;
    };
    // The last of three entries starts at 14400 seconds; one more interval of 7200 gives 21600.
    EXPECT_EQ(nextReloadDate(timeline(3, ReloadPolicy::atEnd)), kNow.addingSeconds(21600));
    // A single entry has no interval to repeat, so a fixed 900 seconds is used instead.
    EXPECT_EQ(nextReloadDate(timeline(1, ReloadPolicy::atEnd)), kNow.addingSeconds(900));
    // With never there is no date at all, which is different from a date far ahead.
    EXPECT_EQ(nextReloadDate(timeline(1, ReloadPolicy::never)), std::nullopt);

    // Each entry shows from its date until the next one's.
    const WidgetTimeline three = timeline(3, ReloadPolicy::atEnd);
    // A time before the first entry still gives index 0, and one after the last stays at 2. The
    // change falls exactly on the start date: 7199 is still entry 0, 7200 is entry 1.
    for (auto [seconds, index] : {std::pair(-1.0, 0), std::pair(0.0, 0), std::pair(7199.0, 0), std::pair(7200.0, 1),
             std::pair(14400.0, 2), std::pair(30000.0, 2)})
        EXPECT_EQ(widgetEntryIndexAt(three, kNow.addingSeconds(seconds)), index) << seconds;
}

// A name is accepted when it denotes a file directly in the container. Anything that leads
// elsewhere gives the same empty result as a missing file.
TEST_F(WidgetContainerTest, FilesAreReadByBareNameOnly)
{
    // A cover inside the container and one beside it.
    const QByteArray jpeg = test::solidImage(QSize(4, 2), Qt::red, "JPEG");
    write(QStringLiteral("cover.jpg"), jpeg);
    write(QStringLiteral("junk.jpg"), "not an image");
    // This puts a real image in the container's parent folder, so "../x" and the absolute path
    // would both load if the name were not checked. The copy in the inner folder does the same for
    // a name with a slash.
    test::writeFile(home.filePath(QStringLiteral("x")), jpeg);
    QDir(container).mkpath(QStringLiteral("inner"));
    write(QStringLiteral("inner/cover.jpg"), jpeg);

    // The sides differ, so the check would also notice if width and height were swapped.
    EXPECT_EQ(readWidgetCover(QStringLiteral("cover.jpg")).size(), QSize(4, 2));
    EXPECT_EQ(readSnapshotFile(QStringLiteral("cover.jpg")), jpeg);
    // The name with a NUL after "cover" matters because C file functions stop reading there and
    // would see a different name. The last two names are plain ones and fail later: one file is
    // not an image, the other does not exist.
    for (const QString &name :
        {QStringLiteral("../x"), home.filePath(QStringLiteral("x")), QStringLiteral("inner/cover.jpg"),
            QStringLiteral("."), QStringLiteral(".."), QString(), QStringLiteral("cover.jpg").insert(5, QChar(u'\0')),
            QStringLiteral("junk.jpg"), QStringLiteral("absent.jpg")}) {
        EXPECT_TRUE(readWidgetCover(name).isNull()) << qPrintable(name);
    }
    // The raw reader has to refuse such a name itself, since it can be called without going
    // through the cover reader.
    EXPECT_FALSE(readSnapshotFile(QStringLiteral("../x")));
    EXPECT_TRUE(readWidgetCover(std::nullopt).isNull());
}

// Goes the whole way from shelf.json to the encoded timeline, so it checks the field names and
// number formats that a reader of this JSON depends on.
TEST_F(WidgetContainerTest, TimelineJsonCarriesPolicyDatesLinksAndDisplay)
{
    write(QStringLiteral("shelf.json"), albumList(2));
    // Kind and family are given twice: once to request the timeline and once to encode it. The two
    // pairs have to match.
    const QByteArray json = widgetTimelineJson(WidgetKind::shelf, WidgetFamily::large,
        requestWidgetTimeline(WidgetKind::shelf, WidgetFamily::large, WidgetRequest::timeline, kNow));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(object.value(QStringLiteral("kind")).toString(), QStringLiteral("Shelf"));
    EXPECT_EQ(object.value(QStringLiteral("policy")).toString(), QStringLiteral("atEnd"));
    const QJsonArray entries = object.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2);
    // The second entry is the telling one: its date differs from the requested time and its album
    // is a1, so a mix-up with the first entry would show.
    const QJsonObject second = entries.at(1).toObject();
    // The date is written as a plain number of seconds from the reference date, not as a text.
    EXPECT_EQ(second.value(QStringLiteral("date")).toDouble(), kNow.addingSeconds(7200).sinceReference());
    EXPECT_EQ(second.value(QStringLiteral("link")).toString(), QStringLiteral("velmox://album/a1"));
    const QJsonObject display = second.value(QStringLiteral("display")).toObject();
    EXPECT_EQ(display.value(QStringLiteral("title")).toString(), QStringLiteral("Title a1"));
    // The same cover size that ShelfDisplayTest expects for the large family, which shows that the
    // requested family reaches the encoded display.
    EXPECT_EQ(display.value(QStringLiteral("coverSize")).toDouble(), 184);
    EXPECT_EQ(display.value(QStringLiteral("contentMargin")).toInt(), 16);
}
