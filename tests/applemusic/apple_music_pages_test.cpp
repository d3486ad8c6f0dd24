// The Apple Music views' rules without a window: the bar, the artwork tile,
// and the album, playlist and artist pages over the fake service.
#include "platform/remote_image_source.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/manual_player_clock.h"
#include "velmo/applemusic/apple_music_artwork_sources.h"
#include "velmo/applemusic/mac_apple_music_artist_detail_model.h"
#include "velmo/applemusic/mac_apple_music_collection_detail_model.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_player_bar_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using test::finish;
using namespace velmo::AppleMusic;
using Operation = test::FakeAppleMusicService::Operation;

namespace {

// Checks the view models behind the Apple Music views by calling them as a view would and reading
// back their texts, rows and artwork. Each model works on a real player over a fake service: a
// page starts its load in `appear()`, the test runs the event loop until `isLoading()` turns
// false, and play actions then show up in the fake system player's queue. Loads and plays finish
// later than the call that starts them, so a test waits for a state that was not yet true before
// the call. The artwork templates differ from each other so that a comparison tells which source
// was chosen.
const Artwork kCover {QStringLiteral("https://art.example/cover/{w}x{h}.jpg")};
const Artwork kSongArt {QStringLiteral("https://art.example/song/{w}x{h}.jpg")};
const Artwork kAlbumArt {QStringLiteral("https://art.example/album/{w}x{h}.jpg")};
const Artwork kArtistArt {QStringLiteral("https://art.example/artist/{w}x{h}.jpg")};

// Equal arguments give equal songs, so a test can build a second list and compare it with the
// queue instead of keeping the first one.
Song song(const QString &id, std::optional<double> duration = 200, std::optional<Artwork> artwork = std::nullopt,
    std::optional<QString> album = std::nullopt)
{
    Song made;
    made.id = ItemID {id};
    made.title = QStringLiteral("Song ") + id;
    made.artistName = QStringLiteral("Singer");
    made.duration = duration;
    made.artwork = artwork;
    made.albumTitle = album;
    return made;
}

Album album(
    const QString &id, std::optional<Artwork> artwork = std::nullopt, std::optional<QString> released = std::nullopt)
{
    Album made;
    made.id = ItemID {id};
    made.title = QStringLiteral("Album ") + id;
    made.artistName = QStringLiteral("Singer");
    made.artwork = artwork;
    made.releaseDate = released;
    return made;
}

// Values are compared as text: a bool becomes "true" or "false" and a number its digits. A role
// missing from a row reads as an empty string, the same as an empty value.
QStringList column(const ViewRowsModel &rows, const QString &role)
{
    QStringList values;
    for (const QVariantMap &row : rows.rows())
        values << row.value(role).toString();
    return values;
}

// The player owns the fake, and `fake` only borrows it. The models take the player by reference,
// so a test declares its World before them and it is destroyed after them.
struct World {
    World()
    {
        auto owned = std::make_unique<test::FakeAppleMusicService>();
        fake = owned.get();
        player = std::make_unique<MacAppleMusicPlayer>(
            std::move(owned), MacAppleMusicPlayer::Options {.clock = std::make_shared<test::ManualPlayerClock>()});
    }
    // Setting its `time` does not reach the player by itself; `refreshPlaybackState()` has to
    // follow.
    test::ManualAppleMusicPlayer &system() { return fake->manualPlayer; }

    test::FakeAppleMusicService *fake = nullptr;
    std::unique_ptr<MacAppleMusicPlayer> player;
};

} // namespace

TEST(AppleMusicBarTest, PlaybackTimesRoundHalvesAwayFromZero)
{
    // Seconds are rounded before they are split, so 59.5 becomes 60 and reads "1:00" rather than
    // "0:60". Minutes do not roll over into hours: 3700 = 61 × 60 + 40 gives "61:40". Negative
    // values end at zero, including -0.5, which rounding alone would take to -1.
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{5, "0:05"}, {59.5, "1:00"}, {187, "3:07"}, {3700, "61:40"}, {3725, "62:05"}, {0.5, "0:01"},
        {0.49, "0:00"}, {-3, "0:00"}, {-0.5, "0:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(MacAppleMusicPlayerBarModel::formatPlaybackTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(AppleMusicBarTest, TheBarReadsThePlayer)
{
    World world;
    MacAppleMusicPlayerBarModel bar(*world.player);
    // With nothing playing the bar has placeholder texts, and the slider's upper end is 1 rather
    // than 0, so its range is never empty here.
    EXPECT_EQ(bar.title(), QStringLiteral("Apple Music"));
    EXPECT_EQ(bar.subtitle(), QStringLiteral("Choose something to play"));
    EXPECT_EQ(bar.sliderUpper(), 1);
    EXPECT_EQ(bar.remainingText(), QStringLiteral("-0:00"));
    EXPECT_EQ(bar.audioVariantLabel(), QStringLiteral("No active stream"));
    EXPECT_EQ(bar.playPauseSymbol(), QStringLiteral("play.fill"));

    // The upper end is the duration but at least 1, as the missing duration and 0.8 s show. The
    // remaining time does not borrow that 1: without a duration it is zero. 0.8 s left rounds to
    // "-0:01", 40 - 10 gives "-0:30", and 40 - 45 stops at zero instead of going negative.
    const struct {
        const char *name;
        Song current;
        double elapsed;
        double upper;
        const char *remaining;
        const char *subtitle;
    } cases[] = {
        {"no duration", song("a", std::nullopt), 0, 1, "-0:00", "Singer"},
        {"under a second", song("a", 0.8), 0, 1, "-0:01", "Singer"},
        {"with album", song("a", 40, std::nullopt, QStringLiteral("Blue")), 10, 40, "-0:30", "Singer — Blue"},
        {"past the end", song("a", 40), 45, 40, "-0:00", "Singer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The one bar made above serves each case, so it has to follow the player from song to
        // song.
        ASSERT_TRUE(finish(world.player->play({c.current}, 0, std::nullopt)));
        world.system().time = c.elapsed;
        world.player->refreshPlaybackState();
        EXPECT_EQ(bar.title(), c.current.title);
        EXPECT_EQ(bar.subtitle(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(bar.sliderUpper(), c.upper);
        EXPECT_EQ(bar.remainingText(), QString::fromLatin1(c.remaining));
        EXPECT_EQ(bar.playPauseSymbol(), QStringLiteral("pause.fill"));
    }

    // A song without a duration seeks to 0 whatever the slider says.
    ASSERT_TRUE(finish(world.player->play({song("a", std::nullopt)}, 0, std::nullopt)));
    // 0.7 lies inside the slider's range of 0 to 1, which exists even when there is no duration to
    // seek in.
    bar.seek(0.7);
    EXPECT_EQ(world.system().time, 0);
}

TEST(AppleMusicBarTest, RepeatAndShuffleSymbolsAndTints)
{
    World world;
    MacAppleMusicPlayerBarModel bar(*world.player);
    // The first step only tints the symbol, the second changes it, and the third returns to the
    // start. "repeat" therefore stands for two modes, and only the tint tells them apart.
    const struct {
        const char *symbol;
        bool accented;
    } cycle[] = {{"repeat", true}, {"repeat.1", true}, {"repeat", false}};
    EXPECT_EQ(bar.repeatSymbol(), QStringLiteral("repeat"));
    EXPECT_FALSE(bar.repeatAccented());
    for (const auto &c : cycle) {
        bar.cycleRepeatMode();
        EXPECT_EQ(bar.repeatSymbol(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(bar.repeatAccented(), c.accented);
    }
    EXPECT_FALSE(bar.shuffleAccented());
    // Made after the repeat steps, so it counts the signals of the shuffle toggle alone.
    QSignalSpy transport(&bar, &MacAppleMusicPlayerBarModel::transportChanged);
    bar.toggleShuffle();
    EXPECT_TRUE(bar.shuffleAccented());
    EXPECT_EQ(transport.size(), 1);
}

TEST(AppleMusicArtworkTest, TheTemplateIsFilledAtThePixelSize)
{
    // Both placeholders take the same pixel size, since the tile is square.
    EXPECT_EQ(AppleMusicArtworkSources::source(kCover.urlTemplate, 72),
        remoteImageSource(QUrl(QStringLiteral("https://art.example/cover/72x72.jpg"))));
    // An empty template and one that leads to a local file both give an empty source, so there is
    // nothing to load.
    EXPECT_EQ(AppleMusicArtworkSources::source(QString(), 72), QString());
    EXPECT_EQ(AppleMusicArtworkSources::source(QStringLiteral("file:///etc/{w}x{h}"), 72), QString());
    // 80 still belongs to the smaller style; the larger one starts just above it.
    EXPECT_EQ(AppleMusicArtworkSources::placeholderStyle(80), QStringLiteral("title3"));
    EXPECT_EQ(AppleMusicArtworkSources::placeholderStyle(80.5), QStringLiteral("largeTitle"));
}

TEST(AppleMusicCollectionTest, AnAlbumListsItsSongsAndHandsThemOver)
{
    World world;
    const Album shown = album("al", kCover);
    // Placed between two songs to show that a music video is left out without a gap: the rows are
    // numbered 1, 2, 3 and the queue holds only the songs.
    Track video {Track::Kind::musicVideo, song("v")};
    world.fake->collectionTracks[QStringLiteral("al")] = {Track {Track::Kind::song, song("1", 187)}, video,
        Track {Track::Kind::song, song("2", std::nullopt)}, Track {Track::Kind::song, song("3", 59.5)}};
    // Swaps the last with the first, then keeps the rest.
    QList<quint32> bounds;
    MacAppleMusicCollectionDetailModel page(Collection(shown), *world.player, [&](quint32 bound) {
        bounds << bound;
        return bound == 3 ? 0u : bound - 1;
    });
    // The page counts as loading before `appear()` is called, so a view can tell "not loaded yet"
    // from "no songs".
    EXPECT_TRUE(page.isLoading());
    EXPECT_EQ(page.countText(), QStringLiteral("0 songs"));
    EXPECT_FALSE(page.canPlay());
    EXPECT_EQ(page.title(), QStringLiteral("Album al"));
    EXPECT_EQ(page.subtitle(), QStringLiteral("Singer"));

    page.appear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
    EXPECT_EQ(page.countText(), QStringLiteral("3 songs"));
    EXPECT_TRUE(page.canPlay());
    EXPECT_EQ(column(*page.rows(), "position"), (QStringList {"1", "2", "3"}));
    // A song without a duration has an empty text, not "0:00".
    EXPECT_EQ(column(*page.rows(), "duration"), (QStringList {"3:07", "", "1:00"}));
    const QList<Song> songs {song("1", 187), song("2", std::nullopt), song("3", 59.5)};

    page.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.player->isPlaying(); }, 5000));
    EXPECT_EQ(world.system().queue().entries, songs);
    EXPECT_EQ(world.system().queue().startIndex, 0);
    // Playing the whole album passes no artwork for the queue, while `playRow` below passes the
    // page's cover.
    EXPECT_EQ(world.player->queueArtwork(), std::nullopt);

    page.shuffle();
    // The player is already playing, so `isPlaying()` would be true at once. The changed first
    // entry is what shows that the new queue has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.system().queue().entries.first() == songs[2]; }, 5000));
    // The shuffle works from the end. With bound 3 the source returns 0, so the last song trades
    // places with the first: 3, 2, 1. With bound 2 it returns 1, so the middle song stays. The
    // last remaining place needs no draw, hence two bounds for three songs.
    EXPECT_EQ(bounds, (QList<quint32> {3, 2}));
    EXPECT_EQ(world.system().queue().entries, (QList<Song> {songs[2], songs[1], songs[0]}));
    EXPECT_EQ(world.system().queue().startIndex, 0);

    // The index refers to the rows as listed, so the queue returns to the album's order and starts
    // at the third song.
    page.playRow(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.player->currentQueueIndex() == 2; }, 5000));
    EXPECT_EQ(world.system().queue().entries, songs);
    EXPECT_EQ(world.player->queueArtwork(), kCover);

    // The current row while playing, then paused.
    EXPECT_EQ(column(*page.rows(), "statusSymbol"), (QStringList {"play.fill", "play.fill", "speaker.wave.2.fill"}));
    EXPECT_EQ(column(*page.rows(), "statusAccented"), (QStringList {"false", "false", "true"}));
    ASSERT_TRUE(finish(world.player->togglePlayPause()));
    // Pausing changes the symbol of the current row back, but its tint stays, so the row can still
    // be recognised.
    EXPECT_EQ(column(*page.rows(), "statusSymbol"), (QStringList {"play.fill", "play.fill", "play.fill"}));
    EXPECT_EQ(column(*page.rows(), "statusAccented"), (QStringList {"false", "false", "true"}));
}

TEST(AppleMusicCollectionTest, AFailedOrEmptyLoadHasNoPlayableSongs)
{
    // One round has the request fail, the other succeeds with nothing but a music video. Both must
    // end the loading state and leave the page without rows.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        World world;
        Playlist list;
        list.id = ItemID {QStringLiteral("pl")};
        list.name = QStringLiteral("Mix");
        world.fake->collectionTracks[QStringLiteral("pl")] = {Track {Track::Kind::musicVideo, song("v")}};
        if (fails)
            world.fake->failures.emplace(Operation::tracks, Error::failure(QStringLiteral("offline")));
        MacAppleMusicCollectionDetailModel page(Collection(list), *world.player);
        EXPECT_EQ(page.subtitle(), QStringLiteral("Apple Music"));
        page.appear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
        EXPECT_FALSE(page.canPlay());
        EXPECT_EQ(page.rows()->count(), 0);
        page.play();
        page.shuffle();
        // There is no row 0 here, so the index has to be checked before it is used.
        page.playRow(0);
        // Lets work queued by the three calls run first; otherwise the check below could pass
        // simply because it came too early.
        QCoreApplication::processEvents();
        EXPECT_TRUE(world.system().calls.isEmpty());
    }
}

// Without its own artwork a collection shows its first song's.
TEST(AppleMusicCollectionTest, ArtworkPrecedence)
{
    const struct {
        const char *name;
        std::optional<Artwork> own;
        QList<Song> songs;
        std::optional<Artwork> shown;
    } cases[] = {
        {"own", kCover, {song("1", 1, kSongArt)}, kCover},
        {"first song with one", std::nullopt, {song("1"), song("2", 1, kSongArt)}, kSongArt},
        {"none", std::nullopt, {song("1")}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // Indexing creates the empty list on first use, and each song is then added to it.
        for (const Song &s : c.songs)
            world.fake->collectionTracks[QStringLiteral("al")] << Track {Track::Kind::song, s};
        MacAppleMusicCollectionDetailModel page(Collection(album("al", c.own)), *world.player);
        page.appear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
        EXPECT_EQ(page.shownArtwork(), c.shown);
        EXPECT_EQ(page.artworkTemplate(), AppleMusicArtworkSources::urlTemplate(c.shown));
    }
}

// The page going cancels its load; the answer arriving later is dropped.
TEST(AppleMusicCollectionTest, LeavingCancelsTheLoad)
{
    World world;
    // Keeps the request open, so that the page can be destroyed while its load is still under way.
    world.fake->hold(Operation::tracks);
    auto page = std::make_unique<MacAppleMusicCollectionDetailModel>(Collection(album("al")), *world.player);
    page->appear();
    ASSERT_TRUE(world.fake->calls.contains(QStringLiteral("tracks al")));
    // Checked before the reset as well, so that the cancellation seen afterwards must come from
    // the page's destruction.
    EXPECT_FALSE(world.fake->lastCancel.isCancelled());
    page.reset();
    EXPECT_TRUE(world.fake->lastCancel.isCancelled());
    // The answer now arrives with no page to receive it. Waiting for the release makes that happen
    // inside this test, where a use of the destroyed page would show up.
    world.fake->release(Operation::tracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.fake->isHeld(Operation::tracks); }, 5000));
}

TEST(AppleMusicArtistTest, ThePageLoadsPlaysAndOpensAlbums)
{
    World world;
    Artist artist;
    artist.id = ItemID {QStringLiteral("ar")};
    artist.name = QStringLiteral("Singer");
    // Each list has one full entry and one with gaps, so the fallbacks show: song 2 has no album
    // title and falls back to the artist's name, and album y has no release date, so its year is
    // empty.
    world.fake->relationships[QStringLiteral("ar")]
        = {{album("x", kAlbumArt, QStringLiteral("2016-05-06T07:00:00Z")), album("y")},
            {song("1", 200, std::nullopt, QStringLiteral("Blue")), song("2")}, std::nullopt};
    world.fake->collectionTracks[QStringLiteral("x")] = {Track {Track::Kind::song, song("x1")}};
    MacAppleMusicArtistDetailModel page(artist, *world.player);
    EXPECT_TRUE(page.isLoading());
    EXPECT_FALSE(page.canPlay());
    page.appear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
    EXPECT_EQ(world.fake->calls.last(), QStringLiteral("artistRelationships ar"));
    EXPECT_EQ(column(*page.topSongRows(), "subtitle"), (QStringList {"Blue", "Singer"}));
    EXPECT_EQ(column(*page.albumRows(), "year"), (QStringList {"2016", ""}));
    // The artist has no artwork of its own, so the first album that has some supplies it.
    EXPECT_EQ(page.shownArtwork(), kAlbumArt);

    page.playTopSongs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.player->isPlaying(); }, 5000));
    EXPECT_EQ(world.system().queue().startIndex, 0);
    EXPECT_EQ(world.player->queueArtwork(), std::nullopt);
    page.playTopSong(1);
    // The player is already playing the top songs from index 0, so the move to index 1 is the sign
    // to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.player->currentQueueIndex() == 1; }, 5000));
    EXPECT_EQ(world.player->queueArtwork(), kAlbumArt);

    QSignalSpy sheet(&page, &MacAppleMusicArtistDetailModel::albumPageChanged);
    page.openAlbum(0);
    ASSERT_NE(page.albumPage(), nullptr);
    EXPECT_EQ(page.albumPage()->title(), QStringLiteral("Album x"));
    // Closing makes the artist page let go of the album page, so a pointer taken from
    // `albumPage()` must not be used after this. Opening and closing each send one signal, which
    // makes the two counted below.
    page.albumPage()->close();
    EXPECT_EQ(page.albumPage(), nullptr);
    EXPECT_EQ(sheet.size(), 2);
    EXPECT_EQ(page.albumRows()->count(), 2);
    EXPECT_EQ(page.topSongRows()->count(), 2);
}

TEST(AppleMusicArtistTest, AFailedLoadLeavesTheHeader)
{
    World world;
    world.fake->failures.emplace(Operation::artistRelationships, Error::failure(QStringLiteral("offline")));
    Artist artist;
    artist.id = ItemID {QStringLiteral("ar")};
    artist.name = QStringLiteral("Singer");
    MacAppleMusicArtistDetailModel page(artist, *world.player);
    page.appear();
    // A failure also has to end the loading state, or the page would wait forever. The name comes
    // from the artist passed in, not from the load, so it is still there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
    EXPECT_FALSE(page.canPlay());
    EXPECT_EQ(page.topSongRows()->count(), 0);
    EXPECT_EQ(page.albumRows()->count(), 0);
    EXPECT_EQ(page.name(), QStringLiteral("Singer"));
}

TEST(AppleMusicArtistTest, ArtworkPrecedence)
{
    const struct {
        const char *name;
        std::optional<Artwork> own;
        QList<Album> albums;
        QList<Song> songs;
        std::optional<Artwork> shown;
    } cases[] = {
        {"the artist's", kArtistArt, {album("a", kAlbumArt)}, {song("1", 1, kSongArt)}, kArtistArt},
        {"the second album's", std::nullopt, {album("a"), album("b", kAlbumArt)}, {song("1", 1, kSongArt)}, kAlbumArt},
        {"a song's", std::nullopt, {album("a")}, {song("1"), song("2", 1, kSongArt)}, kSongArt},
        {"none", std::nullopt, {album("a")}, {song("1")}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Artist artist;
        artist.id = ItemID {QStringLiteral("ar")};
        artist.artwork = c.own;
        world.fake->relationships[QStringLiteral("ar")] = {c.albums, c.songs, std::nullopt};
        MacAppleMusicArtistDetailModel page(artist, *world.player);
        page.appear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
        EXPECT_EQ(page.shownArtwork(), c.shown);
        page.playTopSong(0);
        // A new World starts without a current song, so this shows that the play has arrived. In
        // the last case the expected queue artwork is empty, and without the wait the check would
        // pass before anything had played.
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.player->hasCurrentSong(); }, 5000));
        EXPECT_EQ(world.player->queueArtwork(), c.shown);
    }
}

TEST(AppleMusicArtistTest, CloseCallsTheCreatorsActionElseAsksToDismiss)
{
    World world;
    // Closing does exactly one of two things: with an action it calls that and sends no signal,
    // and without one it sends the signal. Doing both would make a view dismiss the page twice.
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given);
        int closed = 0;
        MacAppleMusicArtistDetailModel page(
            Artist {}, *world.player, given ? std::function<void()>([&] { ++closed; }) : nullptr);
        QSignalSpy dismissed(&page, &MacAppleMusicArtistDetailModel::closeRequested);
        page.close();
        EXPECT_EQ(closed, given ? 1 : 0);
        EXPECT_EQ(dismissed.size(), given ? 0 : 1);
    }
}
