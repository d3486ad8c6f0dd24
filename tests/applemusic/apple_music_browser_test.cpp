// The Apple Music page over the fake service: library paging, the catalogue
// search on a hand-driven clock, the lists, the connect screen and song rows.
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/manual_player_clock.h"
#include "velmo/applemusic/mac_apple_music_browser_lists.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_view.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using test::finish;
using namespace velmo::AppleMusic;
using Access = MacAppleMusicPlayer::Access;
using Operation = test::FakeAppleMusicService::Operation;
using Section = MacAppleMusicSection;
using Source = MacAppleMusicSource;

namespace {

// Drives the player and its page against a fake service that logs each call as text, and checks
// both the log and the state left behind. Answers can be failed, held or gated per call, which
// lets a test look at the state between a request and its answer. Two kinds of time are in play:
// the search delay moves with the manual clock, while coroutines and timers need the Qt event
// loop, so many tests advance the one and then run the other. The constant below is a logged song
// page call up to its offset; its trailing space lets a test append "0" or "30".
const QString kSongsPage = QStringLiteral("libraryItems %1 30 ").arg(int(ItemType::songs));

// An empty title becomes "Song " plus the id. The duration of 187 seconds is what the row test
// later reads as 3:07.
Song song(const QString &id, const QString &title = {}, const QString &artist = QStringLiteral("Artist"),
    std::optional<QString> album = std::nullopt)
{
    Song made;
    made.id = {id};
    made.title = title.isEmpty() ? QStringLiteral("Song ") + id : title;
    made.artistName = artist;
    made.albumTitle = std::move(album);
    made.duration = 187;
    return made;
}

// Ids run from prefix0 to prefix(count - 1), so two lists with the same prefix share ids, and a
// different prefix gives songs that count as new.
QList<Song> songs(int count, const QString &prefix = QStringLiteral("s"))
{
    QList<Song> made;
    for (int i = 0; i < count; ++i)
        made << song(prefix + QString::number(i));
    return made;
}

// Works for any list whose elements have id.rawValue. Comparing ids checks content and order while
// leaving the other fields out.
QStringList ids(const auto &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item.id.rawValue;
    return out;
}

// Holds a call until its timer fires; none: not at all.
QCoro::Task<> waitFor(std::shared_ptr<QTimer> timer)
{
    // The shared pointer is a by-value parameter, so the coroutine frame keeps the timer alive
    // while it waits. The timeout has to come after the wait began, because a signal emitted
    // earlier is not kept for a later listener.
    if (timer)
        co_await qCoro(timer.get(), &QTimer::timeout);
}

void fire(const std::shared_ptr<QTimer> &timer)
{
    // Single shot matters: a repeating timer with interval 0 would fire on every turn of the event
    // loop. The timeout comes from the event loop and not from this call, so the caller must run
    // the loop afterwards.
    timer->setSingleShot(true);
    timer->start(0);
}

// A ready player over the fake, and its page on a hand-driven clock.
struct Browser {
    // Borrowed pointer: the player owns the service, so this one is valid only as long as the
    // player lives.
    test::FakeAppleMusicService *fake = nullptr;
    std::shared_ptr<test::ManualPlayerClock> clock = std::make_shared<test::ManualPlayerClock>();
    std::unique_ptr<MacAppleMusicPlayer> player;
    // Declared after the player it is built on, so it is destroyed before the player. Tests that
    // stand for leaving the page reset this pointer themselves and keep the player.
    std::unique_ptr<MacAppleMusicView> view;

    explicit Browser(Source source = Source::library, bool ready = true)
    {
        // The raw pointer must be taken before the move, since the unique pointer is empty
        // afterwards.
        auto owned = std::make_unique<test::FakeAppleMusicService>();
        fake = owned.get();
        fake->status = AuthorizationStatus::authorized;
        player = std::make_unique<MacAppleMusicPlayer>(std::move(owned));
        // Without this refresh the player has not learnt its access, although the fake would grant
        // it, and the page shows the connect screen.
        if (ready) {
            EXPECT_TRUE(finish(player->refreshAccess()));
        }
        view = std::make_unique<MacAppleMusicView>(
            *player, nullptr, QString(), source, MacAppleMusicView::Options {clock, nullptr});
        // Drops what the set-up logged, so that tests can count calls from zero.
        fake->calls.clear();
    }

    // The filter matches substrings, so it finds the calls of one operation whatever arguments
    // follow its name.
    QStringList libraryCalls() const { return fake->calls.filter(QStringLiteral("libraryItems")); }
    QStringList searches() const { return fake->calls.filter(QStringLiteral("searchCatalog")); }
    // Lets the page's tasks run to their ends.
    void settle() { QTest::qWait(20); }
};

} // namespace

// 65 songs: the first page, then pages asked as rows near the end show.
TEST(AppleMusicBrowserTest, PagesThroughSixtyFiveSongs)
{
    Browser b;
    // Pages of 30 split these into 30, 30 and 5.
    b.fake->library.songs = songs(65);
    b.view->setSection(Section::songs);
    ASSERT_TRUE(finish(b.view->loadSelectedSection()));
    EXPECT_EQ(b.libraryCalls(), QStringList {kSongsPage + "0"});
    EXPECT_EQ(b.view->visibleSongs().size(), 30);

    b.view->loadMoreIfNeeded(21, 30);
    b.settle();
    EXPECT_EQ(b.libraryCalls().size(), 1) << "row 21 of 30 is not among the last eight";
    // The last eight rows of 30 begin at 30 - 8 = 22, so this is the first row that asks for the
    // next page.
    b.view->loadMoreIfNeeded(22, 30);
    b.settle();
    // With 60 rows held the limit moves to 60 - 8 = 52.
    b.view->loadMoreIfNeeded(52, 60);
    b.settle();
    // The third page brought 5 songs where 30 were asked for, and a short page means there is
    // nothing further.
    EXPECT_FALSE(b.player->sectionsWithMore().contains(Section::songs));
    // Row 64 of 65 is near the end, but the section has no more, so the log below still holds
    // three calls.
    b.view->loadMoreIfNeeded(64, 65);
    b.settle();
    EXPECT_EQ(b.libraryCalls(), (QStringList {kSongsPage + "0", kSongsPage + "30", kSongsPage + "60"}));
    EXPECT_EQ(ids(b.player->librarySongs()), ids(songs(65)));
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 65);
}

// A full last page asks once more, gets nothing, and paging ends.
TEST(AppleMusicBrowserTest, ExactlyThirtySongsAsksOnceMore)
{
    Browser b;
    b.fake->library.songs = songs(30);
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::songs)));
    // A full page of 30 cannot tell whether more follow, so offset 30 is asked and answers with
    // nothing.
    ASSERT_TRUE(finish(b.player->loadMore(Section::songs)));
    // The empty answer ended the paging, so this call sends nothing and the log stays at two
    // entries.
    ASSERT_TRUE(finish(b.player->loadMore(Section::songs)));
    EXPECT_EQ(b.libraryCalls(), (QStringList {kSongsPage + "0", kSongsPage + "30"}));
    EXPECT_EQ(b.player->librarySongs().size(), 30);
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 30);
    EXPECT_FALSE(b.player->sectionsWithMore().contains(Section::songs));
}

// Items already held are dropped but counted; equal items inside one page stay.
TEST(AppleMusicBrowserTest, HeldItemsAreDroppedYetCounted)
{
    Browser b;
    const QList<Song> first = songs(30);
    // By offset: 0 to 29 are s0 to s29, 30 to 59 are the same thirty again, and 60 and 61 are two
    // songs with the id n.
    b.fake->library.songs = first + first + QList<Song> {song("n"), song("n")};
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::songs)));
    ASSERT_TRUE(finish(b.player->loadMore(Section::songs)));
    EXPECT_EQ(b.player->librarySongs().size(), 30);
    // The offset counts items received, not rows kept. Were it taken from the 30 rows held, the
    // next call would ask for offset 30 again and paging would never get past the repeats.
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 60);
    EXPECT_TRUE(b.player->sectionsWithMore().contains(Section::songs));

    ASSERT_TRUE(finish(b.player->loadMore(Section::songs)));
    EXPECT_EQ(b.libraryCalls().last(), kSongsPage + "60");
    // Neither n was held before this page arrived, so both are kept, and the offset grows by two
    // to 62.
    EXPECT_EQ(ids(b.player->librarySongs()).mid(30), (QStringList {"n", "n"}));
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 62);
}

TEST(AppleMusicBrowserTest, FirstPageFailureLeavesTheSectionUnloaded)
{
    Browser b;
    b.fake->library.songs = songs(5);
    // The failure stays in force for this operation until the map is cleared.
    b.fake->failures.emplace(Operation::libraryItems, Error::failure(QStringLiteral("No library.")));
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::songs)));
    // The player shows its own library sentence and not the "No library." text of the error.
    EXPECT_EQ(b.player->message(), libraryUnavailableMessage());
    EXPECT_FALSE(b.player->isWorking());
    EXPECT_FALSE(b.player->loadedSections().contains(Section::songs));

    // Since the section was not marked as loaded, the same call asks the service again; a loaded
    // section would send nothing.
    b.fake->failures.clear();
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::songs)));
    EXPECT_EQ(b.libraryCalls().size(), 2);
    EXPECT_EQ(b.player->librarySongs().size(), 5);
    EXPECT_EQ(b.player->message(), std::nullopt);
}

TEST(AppleMusicBrowserTest, NextPageFailureAsksTheSameOffsetAgain)
{
    Browser b;
    b.fake->library.songs = songs(65);
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::songs)));
    // Put in place after the first page, so the failure hits the request for offset 30.
    b.fake->failures.emplace(Operation::libraryItems, Error::failure(QStringLiteral("Offline.")));
    ASSERT_TRUE(finish(b.player->loadMore(Section::songs)));
    EXPECT_EQ(b.player->message(), MacAppleMusicPlayer::kLoadMoreFailedText);
    // The offset, the mark for more pages and the list of running loads must all be as before the
    // attempt, or the retry below would skip a page or not be sent.
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 30);
    EXPECT_TRUE(b.player->sectionsWithMore().contains(Section::songs));
    EXPECT_TRUE(b.player->loadingMoreSections().isEmpty());

    b.fake->failures.clear();
    ASSERT_TRUE(finish(b.player->loadMore(Section::songs)));
    // Offset 30 appears twice, once failed and once answered, and the 60 songs show that no row
    // was lost or doubled.
    EXPECT_EQ(b.libraryCalls(), (QStringList {kSongsPage + "0", kSongsPage + "30", kSongsPage + "30"}));
    EXPECT_EQ(b.player->librarySongs().size(), 60);
}

// A loaded section only clears the message; without access nothing is asked.
TEST(AppleMusicBrowserTest, LoadedOrNotReadySendsNothing)
{
    Browser b;
    // The fake has no albums here, yet the section counts as loaded: an empty answer is an answer,
    // and the second load below adds no call.
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::albums)));
    b.player->setMessage(QStringLiteral("Earlier."));
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::albums)));
    EXPECT_EQ(b.player->message(), std::nullopt);
    EXPECT_EQ(b.libraryCalls().size(), 1);

    // The fake would authorize this player, but its access was never refreshed, so each route to
    // the library has to stop before the service.
    Browser notReady(Source::library, false);
    ASSERT_TRUE(finish(notReady.player->loadLibrarySection(Section::songs)));
    ASSERT_TRUE(finish(notReady.player->loadMore(Section::songs)));
    ASSERT_TRUE(finish(notReady.player->refreshLibrarySection(Section::songs)));
    notReady.view->refresh();
    notReady.settle();
    EXPECT_TRUE(notReady.fake->calls.isEmpty());
    EXPECT_FALSE(notReady.player->loadedSections().contains(Section::songs));
}

TEST(AppleMusicBrowserTest, RefreshKeepsTheOldRowsUntilReplaced)
{
    Browser b;
    b.fake->library.songs = songs(65);
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::songs)));
    ASSERT_TRUE(finish(b.player->loadMore(Section::songs)));
    // The library shrinks from 65 songs to 3 under new ids, so old rows cannot be taken for new
    // ones.
    b.fake->library.songs = songs(3, QStringLiteral("new"));
    // Holding the answer keeps the refresh halfway, where the section is no longer loaded but its
    // 60 old rows are still there.
    b.fake->hold(Operation::libraryItems);
    b.view->setSection(Section::songs);
    b.view->refresh();
    EXPECT_EQ(b.view->content(), QStringLiteral("working"));
    EXPECT_FALSE(b.player->loadedSections().contains(Section::songs));
    EXPECT_EQ(b.player->librarySongs().size(), 60);

    b.fake->release(Operation::libraryItems);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b.player->isWorking(); }, 5000));
    EXPECT_EQ(ids(b.player->librarySongs()), ids(songs(3, QStringLiteral("new"))));
    // The offset restarts from the new page: 3, not 60 + 3.
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 3);
}

// A next page asked before a refresh and answered after the new first page
// is dropped: the offset stays what the new first page gave.
TEST(AppleMusicBrowserTest, NextPageAnsweredAfterARefreshIsDropped)
{
    Browser b;
    b.fake->library.songs = songs(65);
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::songs)));
    auto stale = std::make_shared<QTimer>();
    // Holds the call for offset 30 and lets the first page, which ends in " 0", through. The space
    // in the suffix makes it match the whole last number. The lambda is no coroutine itself; it
    // hands the timer to waitFor, whose frame then owns a share of it.
    b.fake->gate = [stale](QString call) -> QCoro::Task<> {
        return call.endsWith(QStringLiteral(" 30")) ? waitFor(stale) : waitFor(nullptr);
    };
    // A QCoro task starts running when it is created, so the next page is already asked and held
    // at the gate when the refresh begins.
    QCoro::Task<> paging = b.player->loadMore(Section::songs);
    ASSERT_TRUE(finish(b.player->refreshLibrarySection(Section::songs)));
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 30);

    fire(stale);
    ASSERT_TRUE(finish(std::move(paging)));
    // Had the late page been accepted, there would be 60 songs and an offset of 60.
    EXPECT_EQ(b.player->librarySongs().size(), 30);
    EXPECT_EQ(b.player->libraryOffsets().value(Section::songs), 30);
    // A dropped answer still has to end its loading state.
    EXPECT_TRUE(b.player->loadingMoreSections().isEmpty());
}

// "ab" then "c" within 0.4 s: one search, for "abc", of every kind.
TEST(AppleMusicBrowserTest, TypingWithinTheDelaySearchesOnce)
{
    Browser b(Source::catalog);
    b.fake->catalog.songs = {song("1", QStringLiteral("abc song"))};
    b.view->appear();
    b.view->setQuery(QStringLiteral("ab"));
    // At 0.3 s the search for "ab" is still 0.1 s away, and the new query replaces it.
    b.clock->advance(0.3);
    b.view->setQuery(QStringLiteral("abc"));
    // Now 0.69 s have passed since "ab" and 0.39 s since "abc". No search yet shows that the delay
    // restarted with the second query.
    b.clock->advance(0.39);
    EXPECT_TRUE(b.searches().isEmpty());
    b.clock->advance(0.01);
    b.settle();
    EXPECT_EQ(b.searches(), QStringList {QStringLiteral("searchCatalog abc")});
    EXPECT_EQ(b.fake->lastSearchTypes,
        (QSet<ItemType> {ItemType::songs, ItemType::albums, ItemType::artists, ItemType::playlists}));
    // The limit of the search is the same 30 as that of a library page.
    EXPECT_EQ(b.fake->lastSearchLimit, 30);
    EXPECT_EQ(ids(b.view->visibleSongs()), QStringList {"1"});
}

// Spaces clear the catalogue and the message at once; another section asks nothing.
TEST(AppleMusicBrowserTest, BlankQueryOrAnotherSectionSendsNothing)
{
    Browser b(Source::catalog);
    b.view->appear();
    // Filled by hand, so that the clearing can be seen without a search having run.
    b.player->setCatalogSongs(songs(2));
    b.player->setMessage(QStringLiteral("Earlier."));
    // The checks after this run before the clock moves, so the clearing does not wait for the
    // search delay.
    b.view->setQuery(QStringLiteral("   "));
    EXPECT_TRUE(b.player->catalogSongs().isEmpty());
    EXPECT_EQ(b.player->message(), std::nullopt);
    b.view->chooseSection(int(Section::songs));
    // More than twice the delay of 0.4 s, so any search that had been planned would have been sent
    // by now.
    b.clock->advance(1);
    b.settle();
    EXPECT_TRUE(b.searches().isEmpty());
    EXPECT_TRUE(b.libraryCalls().isEmpty());
}

TEST(AppleMusicBrowserTest, FailedSearchShowsUnavailable)
{
    Browser b(Source::catalog);
    b.fake->failingSearches = {QStringLiteral("abc")};
    b.view->appear();
    // An earlier result, there to show that a failed search also removes what was found before.
    b.player->setCatalogAlbums({Album {{QStringLiteral("a")}, QStringLiteral("Old"), {}, {}, {}, {}}});
    b.view->setQuery(QStringLiteral(" abc"));
    b.clock->advance(0.4);
    b.settle();
    EXPECT_EQ(b.view->content(), QStringLiteral("unavailable"));
    EXPECT_EQ(b.view->messageText(), QStringLiteral("Couldn’t search Apple Music right now. Please try again."));
    EXPECT_TRUE(b.player->catalogAlbums().isEmpty());
}

// A superseded search's request is cancelled; its answer changes nothing,
// and it leaves `isWorking` to a newer search that set it.
TEST(AppleMusicBrowserTest, SupersededSearchChangesNothing)
{
    Browser b(Source::catalog);
    b.fake->catalog.songs = {song("1", QStringLiteral("abc")), song("2", QStringLiteral("abd"))};
    // One timer per expected call, so each search can be answered on its own and in a chosen
    // order.
    std::map<QString, std::shared_ptr<QTimer>> held {{QStringLiteral("searchCatalog abc"), std::make_shared<QTimer>()},
        {QStringLiteral("searchCatalog abd"), std::make_shared<QTimer>()}};
    // The map is copied into the gate, but the copies share their timers with the test. A call
    // that is not in the map gets no timer and passes straight through.
    b.fake->gate = [held](QString call) { return waitFor(held.count(call) ? held.at(call) : nullptr); };
    b.view->appear();
    b.view->setQuery(QStringLiteral("abc"));
    b.clock->advance(0.4);
    ASSERT_TRUE(b.player->isWorking());
    // Set while the first search runs, so that a late answer clearing or replacing the message
    // would be noticed.
    b.player->setMessage(QStringLiteral("Earlier."));
    // Keeps a copy, because the fake holds just the token of its latest search and the next one
    // overwrites it.
    const CancellationToken first = b.fake->lastSearchCancel;
    b.view->setQuery(QStringLiteral("abd"));
    // The cancellation comes with the new query itself, before its delay of 0.4 s has passed.
    EXPECT_TRUE(first.isCancelled());
    b.clock->advance(0.4);
    ASSERT_EQ(b.searches().size(), 2);

    // The older search is answered first, while the newer one is still held.
    fire(held.at(QStringLiteral("searchCatalog abc")));
    b.settle();
    EXPECT_TRUE(b.player->isWorking()) << "the newer search still runs";
    EXPECT_TRUE(b.player->catalogSongs().isEmpty());
    EXPECT_EQ(b.player->message(), QStringLiteral("Earlier."));

    fire(held.at(QStringLiteral("searchCatalog abd")));
    b.settle();
    EXPECT_FALSE(b.player->isWorking());
    // Song 1 belongs to the superseded search, so its absence shows that the first answer was not
    // added.
    EXPECT_EQ(ids(b.player->catalogSongs()), QStringList {"2"});
}

// Leaving the page while its search waits: nothing is sent; while it runs:
// the answer changes nothing and the busy state ends.
TEST(AppleMusicBrowserTest, LeavingCancelsTheSearch)
{
    Browser b(Source::catalog);
    b.fake->catalog.songs = {song("1", QStringLiteral("abc"))};
    b.view->appear();
    b.view->setQuery(QStringLiteral("abc"));
    // Destroys the page with its search still waiting for the delay; the clock then runs past the
    // moment at which it was due.
    b.view.reset();
    b.clock->advance(1);
    b.settle();
    EXPECT_TRUE(b.searches().isEmpty());

    // A new page on the same player, given its query at construction. Appearing is enough to start
    // the delay; no query is set afterwards.
    b.view = std::make_unique<MacAppleMusicView>(
        *b.player, nullptr, QStringLiteral("abc"), Source::catalog, MacAppleMusicView::Options {b.clock, nullptr});
    b.fake->hold(Operation::searchCatalog);
    b.view->appear();
    b.clock->advance(0.4);
    ASSERT_EQ(b.searches().size(), 1);
    // This time the request has been sent and is held when the page goes.
    b.view.reset();
    EXPECT_TRUE(b.fake->lastSearchCancel.isCancelled());
    b.fake->release(Operation::searchCatalog);
    // The player outlives the page, so its busy state has to end even though nobody waits for the
    // result; otherwise the next page would open as working.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b.player->isWorking(); }, 5000));
    EXPECT_TRUE(b.player->catalogSongs().isEmpty());
}

TEST(AppleMusicBrowserTest, DisplayTexts)
{
    // A title of nothing but white space counts as missing, just as an empty one does.
    const Artist blank {{QStringLiteral("a")}, QStringLiteral("  \n"), {}, {}};
    const Album noArtist {{QStringLiteral("b")}, QStringLiteral(" Blue "), QString(), {}, {}, {}};
    const Playlist noCurator {{QStringLiteral("p")}, QString(), std::nullopt, {}};
    EXPECT_EQ(displayTitle(blank), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(displayTitle(noArtist), QStringLiteral("Blue"));
    EXPECT_EQ(displaySubtitle(noArtist), QStringLiteral("Apple Music"));
    EXPECT_EQ(displayTitle(noCurator), QStringLiteral("Untitled Playlist"));
    EXPECT_EQ(displaySubtitle(noCurator), QStringLiteral("Apple Music"));
    EXPECT_EQ(displayTitle(song("1", QStringLiteral(" \t"))), QStringLiteral("Untitled Song"));

    // The album is joined with a dot only if something is left after trimming. A blank artist
    // becomes "Unknown Artist" here, whereas an album without an artist shows "Apple Music".
    const struct {
        QString artist;
        std::optional<QString> album;
        QString subtitle;
    } subtitles[] = {
        {QStringLiteral(" Nina "), QStringLiteral(" Blue "), QStringLiteral("Nina · Blue")},
        {QStringLiteral("Nina"), std::nullopt, QStringLiteral("Nina")},
        {QStringLiteral("Nina"), QStringLiteral("  "), QStringLiteral("Nina")},
        {QStringLiteral("   "), QStringLiteral("Blue"), QStringLiteral("Unknown Artist · Blue")},
    };
    for (const auto &row : subtitles)
        EXPECT_EQ(songSubtitle(song("1", QStringLiteral("t"), row.artist, row.album)), row.subtitle);
}

// The library filter tests the shown texts with their fallbacks.
TEST(AppleMusicBrowserTest, LibraryFilter)
{
    const QList<Artist> artists {{{QStringLiteral("1")}, QStringLiteral("RAIN"), {}, {}},
        {{QStringLiteral("2")}, QStringLiteral("Rainbow"), {}, {}},
        {{QStringLiteral("3")}, QStringLiteral("Sun"), {}, {}}};
    // The query is trimmed and case is ignored, so " rain " finds both "RAIN" and "Rainbow".
    EXPECT_EQ(ids(filtered(artists, QStringLiteral(" rain "))), (QStringList {"1", "2"}));
    // A blank query keeps the whole list in its order.
    EXPECT_EQ(ids(filtered(artists, QStringLiteral("  "))), (QStringList {"1", "2", "3"}));

    const QList<Album> albums {{{QStringLiteral("1")}, QStringLiteral("Blue"), QString(), {}, {}, {}},
        {{QStringLiteral("2")}, QStringLiteral("Red"), QStringLiteral("Nina"), {}, {}, {}}};
    // Album 1 has no artist and is found through its fallback subtitle "Apple Music"; album 2 has
    // a real artist, so the fallback does not apply to it.
    EXPECT_EQ(ids(filtered(albums, QStringLiteral("apple"))), QStringList {"1"});
    EXPECT_EQ(ids(filtered(albums, QStringLiteral("NINA"))), QStringList {"2"});

    // The first song can match "rainy" through its album title alone, the second "unknown" through
    // the fallback for its blank artist.
    const QList<Song> tracks {song("1", QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("Rainy Days")),
        song("2", QStringLiteral("B"), QStringLiteral("   "))};
    EXPECT_EQ(ids(filtered(tracks, QStringLiteral("rainy"))), QStringList {"1"});
    EXPECT_EQ(ids(filtered(tracks, QStringLiteral("unknown"))), QStringList {"2"});

    const QList<Playlist> playlists {{{QStringLiteral("1")}, QStringLiteral("Mix"), QStringLiteral("Ed"), {}},
        {{QStringLiteral("2")}, QStringLiteral("Mix"), std::nullopt, {}}};
    // Both playlists share a title, so the missing curator is what singles out the second.
    EXPECT_EQ(ids(filtered(playlists, QStringLiteral("apple music"))), QStringList {"2"});
}

TEST(AppleMusicBrowserTest, EmptyStates)
{
    // The rows cover both sources with and without a query. A library search quotes the trimmed
    // text, an empty library points to syncing, and a catalogue query of spaces counts as no
    // search yet and not as one without results.
    const struct {
        Source source;
        Section section;
        QString query;
        AppleMusicEmptyState state;
    } rows[] = {
        {Source::library, Section::albums, QStringLiteral(" x "),
            {QStringLiteral("No albums match “x”"),
                QStringLiteral("Try a different search or choose Catalog for the full Apple Music collection."),
                QStringLiteral("square.stack")}},
        {Source::library, Section::artists, QString(),
            {QStringLiteral("No Apple Music artists found"),
                QStringLiteral("Turn on Sync Library in Apple Music, then refresh."), QStringLiteral("music.mic")}},
        {Source::catalog, Section::playlists, QStringLiteral("x"),
            {QStringLiteral("No Apple Music playlists found"),
                QStringLiteral("Try a different artist, album, song, or playlist name."),
                QStringLiteral("music.note.list")}},
        {Source::catalog, Section::songs, QStringLiteral("  "),
            {QStringLiteral("Search the Apple Music catalog"),
                QStringLiteral("Use the scoped search field in the toolbar to find songs."),
                QStringLiteral("music.note")}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(emptyState(row.source, row.section, row.query), row.state) << row.state.title.toStdString();
}

TEST(AppleMusicBrowserTest, NearListEnd)
{
    // A row is due when index >= count - 8. For 30 rows that starts at 22, for 9 rows at 1, and
    // for 8 rows or fewer every row is due, since the limit is then 0 or below.
    const struct {
        int index, count;
        bool due;
    } rows[] = {{0, 8, true}, {7, 8, true}, {0, 1, true}, {21, 30, false}, {22, 30, true}, {29, 30, true},
        {0, 9, false}, {1, 9, true}};
    for (const auto &row : rows)
        EXPECT_EQ(isNearListEnd(row.index, row.count), row.due) << row.index << " of " << row.count;
}

// The catalogue never pages, and the trigger pages the selected section.
TEST(AppleMusicBrowserTest, TriggerActsForTheLibraryOnly)
{
    Browser b(Source::catalog);
    b.fake->library.albums = QList<Album>(40, Album {});
    // Each album needs its own id, because items whose id is already held are dropped when the
    // next page arrives.
    for (int i = 0; i < 40; ++i)
        b.fake->library.albums[i].id = {QString::number(i)};
    ASSERT_TRUE(finish(b.player->loadLibrarySection(Section::albums)));
    b.view->setSection(Section::albums);
    b.fake->calls.clear();
    // Row 29 of 30 is near the end and the library does have more albums, so the source alone
    // keeps this from asking.
    b.view->loadMoreIfNeeded(29, 30);
    b.settle();
    EXPECT_TRUE(b.fake->calls.isEmpty());
    b.view->setSource(Source::library);
    b.settle();
    b.view->loadMoreIfNeeded(29, 30);
    b.settle();
    // The log holds this one call, so switching to a section that was already loaded did not load
    // it again.
    EXPECT_EQ(b.libraryCalls(), QStringList {QStringLiteral("libraryItems %1 30 30").arg(int(ItemType::albums))});
}

// What the page shows: the connect screen, the busy text by source, the
// failure, the section; the busy state wins.
TEST(AppleMusicBrowserTest, ContentSwitch)
{
    Browser b(Source::library, false);
    EXPECT_EQ(b.view->content(), QStringLiteral("connect"));
    ASSERT_TRUE(finish(b.player->refreshAccess()));
    EXPECT_EQ(b.view->content(), QStringLiteral("section"));
    b.player->setMessage(QStringLiteral("Failed."));
    EXPECT_EQ(b.view->content(), QStringLiteral("unavailable"));
    // The message is still set, so this shows that the busy state goes before the failure.
    b.player->setWorking(true);
    EXPECT_EQ(b.view->content(), QStringLiteral("working"));
    EXPECT_EQ(b.view->workingText(), QStringLiteral("Loading your Apple Music library…"));
    b.view->setSource(Source::catalog);
    EXPECT_EQ(b.view->workingText(), QStringLiteral("Searching Apple Music…"));
    EXPECT_FALSE(b.view->showsRefresh());
    // The section was not set in this test: the page starts on artists, and changing the source
    // leaves that alone.
    EXPECT_EQ(b.view->section(), Section::artists);
}

// Access made ready from the connect screen loads nothing: the section
// shows its empty state until something asks for it.
TEST(AppleMusicBrowserTest, ConnectScreen)
{
    Browser b(Source::library, false);
    b.fake->status = AuthorizationStatus::notDetermined;
    // With an artist in the library, the empty section further down can only mean that nothing was
    // loaded.
    b.fake->library.artists = {Artist {{QStringLiteral("1")}, QStringLiteral("Nina"), {}, {}}};
    ASSERT_TRUE(finish(b.player->refreshAccess()));
    EXPECT_EQ(b.view->connectTitle(), QStringLiteral("Connect Apple Music"));
    EXPECT_EQ(b.view->connectButton(), QStringLiteral("Connect Apple Music"));
    EXPECT_EQ(b.view->connectExplanation(),
        QStringLiteral("Apple handles authorization. Velmo never receives your Apple Account password."));
    EXPECT_TRUE(b.view->connectProminent());

    // Keeps the first request open, so the second press falls into the time when the button is
    // disabled.
    b.fake->hold(Operation::requestAuthorization);
    b.view->connectAppleMusic();
    EXPECT_FALSE(b.view->connectEnabled());
    b.view->connectAppleMusic();
    b.fake->release(Operation::requestAuthorization);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.view->content() == QStringLiteral("section"); }, 5000));
    EXPECT_TRUE(b.view->connectEnabled());
    // Two presses, one request: the second is ignored while the first is running.
    EXPECT_EQ(b.fake->calls.filter(QStringLiteral("requestAuthorization")).size(), 1);
    EXPECT_TRUE(b.view->sectionIsEmpty());
    EXPECT_EQ(b.view->emptyTitle(), QStringLiteral("No Apple Music artists found"));
    EXPECT_TRUE(b.libraryCalls().isEmpty());

    // Permission is granted by now, but the subscription cannot be read. That gives the connect
    // screen another title and a plain "Check again" button instead of the prominent one.
    b.fake->failures.emplace(Operation::subscription, Error::failure(QStringLiteral("Offline.")));
    ASSERT_TRUE(finish(b.player->refreshAccess()));
    EXPECT_EQ(b.view->connectTitle(), QStringLiteral("Apple Music playback unavailable"));
    EXPECT_EQ(b.view->connectExplanation(),
        QStringLiteral("Apple Music is temporarily unavailable. Check your connection and try again."));
    EXPECT_EQ(b.view->connectButton(), QStringLiteral("Check again"));
    EXPECT_FALSE(b.view->connectProminent());
    b.fake->failures.clear();
    // The same button action brings access back to ready once the subscription can be read again.
    b.view->connectAppleMusic();
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.player->access() == Access::ready; }, 5000));
}

// Rows show what plays; the fifth row of a filtered list queues that list
// from its fifth song.
TEST(AppleMusicBrowserTest, SongRows)
{
    Browser b;
    QList<Song> library = songs(10);
    // Renames songs 0, 2, 4, 6 and 8, so a row number in the filtered list differs from the index
    // in the library.
    for (int i = 0; i < 10; i += 2)
        library[i].title = QStringLiteral("Rain ") + QString::number(i);
    // Library song 2 is row 1 after filtering. Without a duration its row shows an empty text, not
    // 0:00.
    library[2].duration.reset();
    b.player->setLibrarySongs(library);
    b.view->setSection(Section::songs);
    b.view->setQuery(QStringLiteral("rain"));
    ASSERT_EQ(b.view->visibleSongs().size(), 5);
    const QVariantMap untimed = b.view->songs()->rows().at(1);
    EXPECT_EQ(untimed.value("duration").toString(), QString());
    // 187 seconds are 3 * 60 + 7.
    EXPECT_EQ(b.view->songs()->rows().at(0).value("duration").toString(), QStringLiteral("3:07"));

    // Row 4 of the filtered list is library song 8. An index applied to the whole library would
    // play song 4 instead.
    b.view->playSong(4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.player->isPlaying(); }, 5000));
    EXPECT_EQ(ids(b.player->queuedSongs()), ids(b.view->visibleSongs()));
    EXPECT_EQ(b.player->currentQueueIndex(), 4);
    // Adds a star to an accented symbol, so one string per row checks both values.
    const auto symbols = [&] {
        QStringList out;
        for (const QVariantMap &row : b.view->songs()->rows())
            out << row.value("statusSymbol").toString() + (row.value("statusAccented").toBool() ? "*" : "");
        return out;
    };
    EXPECT_EQ(symbols(), (QStringList {"play.fill", "play.fill", "play.fill", "play.fill", "speaker.wave.2.fill*"}));
    ASSERT_TRUE(finish(b.player->togglePlayPause()));
    // Pausing changes the symbol but not the accent: the song is still the current one.
    EXPECT_EQ(symbols().last(), QStringLiteral("pause.circle*"));
}

// An album and an artist with the same identifier are two sheets.
TEST(AppleMusicBrowserTest, DetailIdentity)
{
    Browser b(Source::catalog);
    // Both items get the id 7, so the identity has to carry the kind as well, as in "album-7" and
    // "artist-7".
    b.player->setCatalogAlbums({Album {{QStringLiteral("7")}, QStringLiteral("Blue"), {}, {}, {}, {}}});
    b.player->setCatalogArtists({Artist {{QStringLiteral("7")}, QStringLiteral("Nina"), {}, {}}});
    b.view->setSection(Section::albums);
    b.view->openItem(0);
    EXPECT_EQ(b.view->detailIdentity(), QStringLiteral("album-7"));
    // Kept only to compare addresses; the page may be gone once the next item is opened.
    QObject *album = b.view->detailPage();
    b.view->setSection(Section::artists);
    b.view->openItem(0);
    EXPECT_EQ(b.view->detailIdentity(), QStringLiteral("artist-7"));
    EXPECT_EQ(b.view->detailKind(), QStringLiteral("artist"));
    EXPECT_NE(b.view->detailPage(), album);
    b.view->closeDetail();
    EXPECT_EQ(b.view->detailKind(), QString());
    EXPECT_EQ(b.view->detailIdentity(), QString());
}
