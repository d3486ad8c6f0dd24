// The Artist News screen on the private Xvfb over the real news service,
// fetching from a news feed and summarising through Gemini, both faked on
// loopback: the briefing's cards and status, a story and the way back, the
// search, the screen with Online Features off, a story's links, and the
// story's picture offline.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/artist_news_world.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/hub_screen_driver.h"
#include "tests/support/qt_waits.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/aihub/mac_artist_news_artwork.h"
#include "velmo/aihub/mac_grounded_news_view_model.h"
#include "velmo/aihub/mac_news_headline_artwork_loader.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/library/artwork_data.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace velmo;
using ArtistNews = AIService::ArtistNews;

namespace {

const QUrl kNewsView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacGroundedNewsView.qml"));

} // namespace

// Tests build the world first, with make or by assigning it, then call show. The helpers view,
// show and idle dereference the world, so none of them may run before it exists.
class ArtistNewsScreenTest : public test::TempHomeTest {
protected:
    // Declared before the world, and so destroyed after it: the world is built over the harness's
    // defaults and artwork cache.
    test::ViewHarness harness;
    std::unique_ptr<test::ArtistNewsWorld> world;

    void TearDown() override
    {
        // The window goes first because the loaded screen was given a plain pointer to the world's
        // view model, which the reset below destroys.
        delete harness.window();
        world.reset();
    }

    // The world over one track by each of `artists` (with covers when
    // `covers`); the screen is loaded by `show`.
    void make(const QStringList &artists, bool covers = false)
    {
        world = std::make_unique<test::ArtistNewsWorld>(
            harness.defaults(), harness.artworkCache(), test::ArtistNewsWorld::tracksBy(artists, covers));
    }

    // Loading the screen can start a refresh at once, so whatever the fakes should answer has to
    // be set on the world before this call. It returns false when the view does not load.
    bool show()
    {
        return harness.loadUrl(
                   kNewsView, {{QStringLiteral("model"), QVariant::fromValue(&world->view())}}, false, {1180, 1000})
            != nullptr;
    }

    MacGroundedNewsViewModel &view() { return world->view(); }

    QQuickItem *shown(const QString &name) { return test::shownItem(harness, name); }

    // The ASSERT leaves only this helper, not the test that called it; after a failed press the
    // test runs on with the failure already recorded.
    void press(const QString &name) { ASSERT_TRUE(test::pressInHubScreen(harness, name)) << name.toStdString(); }

    // The item must exist, since the result of the lookup is dereferenced unchecked.
    QString textOf(const QString &name) { return harness.find(name)->property("text").toString(); }

    // This also holds before a round has begun, so the waits below pair it with a story count or
    // follow a check that something was asked.
    bool idle() { return !world->news().isLoading(); }
};

TEST_F(ArtistNewsScreenTest, TheBriefingIsALeadTwoStandardsAndRowsAndAStoryLeadsBackToIt)
{
    // Echo Vale is last so that the four before it have their stories when the round ends on its
    // failure. Four is the smallest number that shows all three card styles: a lead, two standards
    // and a row.
    const QStringList artists {QStringLiteral("Avery Stone"), QStringLiteral("Blue Harbour"),
        QStringLiteral("Cass Rivera"), QStringLiteral("Delta Fern"), QStringLiteral("Echo Vale")};
    make(artists);
    // A failure ends the service's round at the artist that failed.
    world->failing = {QStringLiteral("Echo Vale")};
    ASSERT_TRUE(show());
    // The list's own refresh goes through every artist of the briefing.
    VELMO_TRY_COMPARE(world->feedQueries(), artists, 30000);
    // All the feed queries being in does not mean the round is over, as the summaries may still be
    // on their way; the cards are read only after this second wait.
    VELMO_TRY_VERIFY(idle() && view().stories()->count() == 4, 30000);

    QStringList styles;
    for (int i = 0; i < 4; ++i)
        styles.append(harness.find(QStringLiteral("artistNews.card.%1").arg(i))->property("style").toString());
    EXPECT_EQ(styles,
        (QStringList {
            QStringLiteral("lead"), QStringLiteral("standard"), QStringLiteral("standard"), QStringLiteral("row")}));
    EXPECT_EQ(harness.find(QStringLiteral("artistNews.card.3"))->property("accessibleName").toString(),
        QStringLiteral("Delta Fern: Delta Fern announces a new album and a world tour"));
    // The failed artist leaves its sentence under the stories, without the hint.
    ASSERT_TRUE(shown(QStringLiteral("artistNews.warning")));
    // Checked on its own because the comparison below would also pass if both texts were empty.
    EXPECT_FALSE(textOf(QStringLiteral("artistNews.statusText")).isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("artistNews.statusText")), world->news().errorText());
    EXPECT_FALSE(shown(QStringLiteral("artistNews.connectionHint")));
    EXPECT_EQ(
        harness.find(QStringLiteral("artistNews.refresh"))->property("text").toString(), QStringLiteral("Refresh"));
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // names of the offending controls.
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList());

    // Cards count from 0, so this is the fourth story, Delta Fern.
    press(QStringLiteral("artistNews.card.3"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistNews.story")), 5000);
    EXPECT_EQ(textOf(QStringLiteral("artistNews.story.headline")),
        QStringLiteral("Delta Fern announces a new album and a world tour"));
    EXPECT_FALSE(shown(QStringLiteral("artistNews.gate")));
    const QQuickItem *byline = harness.find(QStringLiteral("artistNews.story.byline"));
    EXPECT_EQ(byline->property("source").toString(), QStringLiteral("Daily Post"));
    EXPECT_EQ(byline->property("age").toString(), QStringLiteral("3 hours ago"));

    // Back: the list again, and a refresh that is not forced: only the
    // artist without a story of today is asked again.
    world->failing.clear();
    // The story is closed through the view model, so the test does not depend on how the screen
    // draws its way back.
    view().closeStory();
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistNews.card.0")), 5000);
    // Five queries from the first round and one for Echo Vale make 6. The four stories already
    // held add none.
    VELMO_TRY_COMPARE(world->feedQueries().size(), 6, 30000);
    EXPECT_EQ(world->feedQueries().last(), QStringLiteral("Echo Vale"));
    VELMO_TRY_VERIFY(idle() && view().stories()->count() == 5, 30000);
    EXPECT_FALSE(shown(QStringLiteral("artistNews.status")));

    // Refresh is forced: every artist again.
    press(QStringLiteral("artistNews.refresh"));
    // The 6 so far and one for each of the 5 artists make 11; an unforced refresh would have
    // stayed at 6, since each artist now has a story.
    VELMO_TRY_COMPARE(world->feedQueries().size(), 11, 30000);
    VELMO_TRY_VERIFY(idle(), 30000);
}

TEST_F(ArtistNewsScreenTest, TheSearchIgnoresABlankQueryAndSaysWhenItFindsNothing)
{
    make({QStringLiteral("Avery Stone")});
    // A quiet artist is one for whom the feed answers without news, unlike a failing one, whose
    // error goes to the status area.
    world->quiet = {QStringLiteral("Nobody")};
    ASSERT_TRUE(show());
    VELMO_TRY_VERIFY(idle() && view().stories()->count() == 1, 30000);
    // The baseline after the opening refresh, against which the blank search must add nothing.
    const int asked = int(world->feedQueries().size());

    QQuickItem *field = harness.find(QStringLiteral("artistNews.query"));
    press(QStringLiteral("artistNews.query"));
    harness.type(QStringLiteral("   "));
    EXPECT_FALSE(harness.find(QStringLiteral("artistNews.searchButton"))->isEnabled());
    // Return is a second way into the search, so it is tried as well as the disabled button.
    harness.press(Qt::Key_Return);
    // There is no event to wait for when nothing should happen; the pause gives a wrongly started
    // search time to show itself in the checks below.
    QTest::qWait(50);
    EXPECT_TRUE(idle());
    EXPECT_EQ(world->feedQueries().size(), asked);
    EXPECT_EQ(view().searchStatus(), QString());
    // The blanks stay in the field: ignoring the query does not clear or trim what was typed.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("   "));

    // The typed text is added to the three blanks, so the field holds "   Nobody " while the query
    // sent and the sentence shown both use "Nobody".
    harness.type(QStringLiteral("Nobody "));
    ASSERT_TRUE(harness.find(QStringLiteral("artistNews.searchButton"))->isEnabled());
    harness.press(Qt::Key_Return);
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistNews.searchStatus")), 30000);
    EXPECT_EQ(world->feedQueries().last(), QStringLiteral("Nobody"));
    EXPECT_EQ(
        textOf(QStringLiteral("artistNews.searchStatus")), QStringLiteral("No current sourced news found for Nobody."));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("   Nobody "));

    // A found artist replaces the sentence with its card, beside the feed.
    view().setArtistQuery(QStringLiteral("Blue Harbour"));
    // The button this time, after Return above, so both ways of starting a search are covered.
    press(QStringLiteral("artistNews.searchButton"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistNews.searchResult")), 30000);
    EXPECT_FALSE(shown(QStringLiteral("artistNews.searchStatus")));
    EXPECT_EQ(harness.find(QStringLiteral("artistNews.searchResult"))->property("style").toString(),
        QStringLiteral("standard"));
    // The found story is held apart from the feed, which still has only the library artist's
    // story.
    EXPECT_EQ(view().stories()->count(), 1);
    press(QStringLiteral("artistNews.searchResult"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistNews.story")), 5000);
    // The selected story can come from the search as well as from the list.
    EXPECT_EQ(view().selectedStory()->artist, QStringLiteral("Blue Harbour"));
}

TEST_F(ArtistNewsScreenTest, WithOnlineFeaturesOffOpeningTheScreenSendsNothing)
{
    make({QStringLiteral("Avery Stone")});
    // Switched off before the screen loads, because the opening itself is what must stay silent.
    world->online().setEnabled(false);
    // The session would refuse the feed anyway: the screen must not even ask.
    int loadings = 0;
    // Counts each change of the loading state, so a round that starts and ends at once is seen
    // too; checking isLoading alone could miss it.
    QObject::connect(&world->news(), &ArtistNewsService::isLoadingChanged, [&] { loadings += 1; });
    ASSERT_TRUE(show());
    ASSERT_TRUE(shown(QStringLiteral("aiGate.setupCard")));
    EXPECT_FALSE(world->news().isLoading());
    // Leaves time for a stray request to reach the fakes before they are checked for silence.
    QTest::qWait(200);
    EXPECT_TRUE(world->feed().requests().isEmpty());
    EXPECT_TRUE(world->gemini().requests().isEmpty());
    EXPECT_EQ(loadings, 0);

    // Switched on, the next showing fetches.
    world->online().setEnabled(true);
    // Stands in for showing the screen again without loading it a second time.
    view().appear();
    VELMO_TRY_COMPARE(world->feedQueries(), QStringList {QStringLiteral("Avery Stone")}, 30000);
    VELMO_TRY_VERIFY(idle(), 30000);
}

TEST_F(ArtistNewsScreenTest, AStoryLinksOnlyWebSourcesAndItsRelatedSearches)
{
    // The item mixes two web sources with a file and an app link, and leaves the first title
    // empty. Its fetch time is the world's own now and its version the current one, so that the
    // service takes it as today's story instead of asking the feed.
    const ArtistNews item {QStringLiteral("Avery Stone"), QStringLiteral("Avery Stone plays Lisbon"),
        QStringLiteral("A summary."),
        {{QString(), QStringLiteral("https://www.dailypost.example/avery")},
            {QStringLiteral("Old copy"), QStringLiteral("file:///etc/passwd")},
            {QStringLiteral("Deep link"), QStringLiteral("velmox://album/1")},
            {QStringLiteral("Sound Weekly"), QStringLiteral("https://soundweekly.example/a?b=1")}},
        QStringLiteral(R"(<a href="https://www.search.example/search?q=avery+tour&amp;x=1">Avery Stone tour</a>)"
                       R"(<a href="https://www.search.example/search?q=avery+album">Avery Stone <b>album</b></a>)"),
        test::ArtistNewsWorld::now(), ArtistNews::kSourceVersion};
    {
        // The cache is keyed by the artist's name in lower case. The file is written in a block of
        // its own so that it is closed, and its contents flushed, before the world and its service
        // are made.
        QFile file(QDir::homePath() + QStringLiteral("/artist-news-cache.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject {{QStringLiteral("avery stone"), item.toJson()}}).toJson());
    }
    make({QStringLiteral("Avery Stone")});
    ASSERT_TRUE(show());
    VELMO_TRY_VERIFY(idle() && view().stories()->count() == 1, 30000);
    // Today's cached story is not fetched again.
    EXPECT_TRUE(world->feedQueries().isEmpty());

    press(QStringLiteral("artistNews.card.0"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistNews.story")), 5000);
    EXPECT_EQ(harness.find(QStringLiteral("artistNews.story.byline"))->property("source").toString(),
        QStringLiteral("dailypost.example"));
    // Four sources went in and two come out; the rows below are numbered after the filtering.
    ASSERT_EQ(view().storySources()->count(), 2);
    EXPECT_EQ(textOf(QStringLiteral("artistNews.story.sourceLabel.0")), QStringLiteral("dailypost.example"));
    EXPECT_EQ(textOf(QStringLiteral("artistNews.story.sourceHost.0")), QStringLiteral("dailypost.example"));
    EXPECT_EQ(textOf(QStringLiteral("artistNews.story.sourceLabel.1")), QStringLiteral("Sound Weekly"));
    // Row 2 must not exist, hence the lookup that allows for a missing item.
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("artistNews.story.source.2")));
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList());

    // Row 1 is Sound Weekly, the fourth source of the item, because the two in between were
    // dropped.
    press(QStringLiteral("artistNews.story.source.1"));
    press(QStringLiteral("artistNews.story.relatedSearch.0"));
    press(QStringLiteral("artistNews.story.relatedSearch.1"));
    EXPECT_EQ(textOf(QStringLiteral("artistNews.story.relatedSearch.1")), QStringLiteral("Avery Stone album"));
    // The whole list is compared, so the order of the presses counts and any extra address opened
    // would fail. The entity in the first search's address arrives decoded, as "&x=1".
    EXPECT_EQ(world->urls().opened,
        (QList<QUrl> {QUrl(QStringLiteral("https://soundweekly.example/a?b=1")),
            QUrl(QStringLiteral("https://www.search.example/search?q=avery+tour&x=1")),
            QUrl(QStringLiteral("https://www.search.example/search?q=avery+album"))}));
}

TEST_F(ArtistNewsScreenTest, OfflineAStorysPictureIsThePhotoElseAnAlbumIgnoringCaseElseThePlaceholder)
{
    // Every track starts with a cover. Avery Stone therefore has both a cover and a photo, which
    // lets the first case show that the photo wins.
    QList<MacTrack> tracks = test::ArtistNewsWorld::tracksBy(
        {QStringLiteral("Avery Stone"), QStringLiteral("BLUE HARBOUR"), QStringLiteral("Cass Rivera")}, true);
    // Index 2 is Cass Rivera, following the order of the names above. Without a cover or a photo,
    // only the placeholder is left for that story.
    tracks[2].artworkData.reset();
    world = std::make_unique<test::ArtistNewsWorld>(harness.defaults(), harness.artworkCache(), tracks);
    world->photos = {QStringLiteral("Avery Stone")};
    ASSERT_TRUE(show());
    VELMO_TRY_VERIFY(idle() && view().stories()->count() == 3, 30000);
    // Spelled in lower case, unlike the library's track, so the cover is found only if the match
    // ignores case.
    view().setArtistQuery(QStringLiteral("blue harbour"));
    view().search();
    VELMO_TRY_VERIFY(view().searchedItem().has_value(), 30000);
    // The photo reaches the notes' memory while online.
    auto primed = std::make_shared<bool>(false);
    // The lambda captures nothing and takes its inputs as parameters, which are stored in the
    // coroutine's frame. The lambda object is a temporary and is gone after this statement, so
    // captures would dangle once the coroutine resumed.
    QCoro::Task<> priming = [](ArtistNotesService &notes, std::shared_ptr<bool> done) -> QCoro::Task<> {
        QCoro::Task<std::optional<QByteArray>> photo = notes.photo(QStringLiteral("Avery Stone"), true, true);
        co_await photo;
        *done = true;
    }(world->notes(), primed);
    VELMO_TRY_VERIFY(*primed, 5000);
    // With the fake's photos gone and the features off, the photo can come only from what the
    // notes kept in memory.
    world->photos.clear();
    world->online().setEnabled(false);

    // Image keys are the SHA-256 of the picture's bytes. Photo and cover are drawn from different
    // texts, so the key tells which of the two was chosen.
    const QString photo = ArtworkData(test::ArtistNewsWorld::picture(QStringLiteral("photo Avery Stone"))).sha256();
    const QString cover = ArtworkData(test::ArtistNewsWorld::picture(QStringLiteral("BLUE HARBOUR"))).sha256();
    // In order: photo, album cover, placeholder. The empty key stands for the placeholder.
    const struct {
        std::function<void()> open;
        QString imageKey;
    } cases[] = {
        {[this] { view().openStory(0); }, photo},
        {[this] { view().openSearchResult(); }, cover},
        {[this] {
             // The row is looked up by artist, so the case does not rely on where that story
             // stands in the list.
             for (int row = 0; row < view().stories()->count(); ++row) {
                 if (view().stories()->rows()[row].value(QStringLiteral("artist")) == QStringLiteral("Cass Rivera"))
                     view().openStory(row);
             }
         },
            QString()},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.imageKey.toStdString());
        each.open();
        VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artistNews.story.picture")), 5000);
        QQuickItem *picture = harness.find(QStringLiteral("artistNews.story.picture"));
        // The key is read only once the picture has settled. An unsettled picture can have an
        // empty key too, which would let the placeholder case pass too early.
        VELMO_TRY_VERIFY(picture->property("settled").toBool(), 5000);
        EXPECT_EQ(picture->property("imageKey").toString(), each.imageKey);
        view().closeStory();
        // Waits until the old picture is gone; otherwise the next case could find it and read the
        // previous story's key.
        VELMO_TRY_VERIFY(!harness.findIfAny(QStringLiteral("artistNews.story.picture")), 5000);
    }
}

TEST_F(ArtistNewsScreenTest, APictureDropsTheLateResultOfAnEarlierItem)
{
    // No covers here, so Avery Stone's held photo is the only picture that either item could get.
    make({QStringLiteral("Avery Stone"), QStringLiteral("Cass Rivera")});
    world->photos = {QStringLiteral("Avery Stone")};
    world->heldPhotos = {QStringLiteral("Avery Stone")};
    // Makes items by hand, so that the picture can be driven without a feed, a summary or a loaded
    // screen.
    const auto itemBy = [](const QString &artist) {
        return ArtistNews {artist, artist + QStringLiteral(" news"), QStringLiteral("Summary."),
            {{QStringLiteral("Feed"), QStringLiteral("https://127.0.0.1/rss/articles/1")}}, std::nullopt,
            test::ArtistNewsWorld::now(), ArtistNews::kSourceVersion};
    };
    // A precondition of the test: if both items shared a key, the picture could not tell a late
    // result from a current one.
    ASSERT_NE(MacNewsHeadlineArtworkLoader::artworkKey(itemBy(QStringLiteral("Avery Stone"))),
        MacNewsHeadlineArtworkLoader::artworkKey(itemBy(QStringLiteral("Cass Rivera"))));
    MacArtistNewsArtwork picture;
    picture.setSource(view().artwork());
    picture.setItem(QVariant::fromValue(itemBy(QStringLiteral("Avery Stone"))));
    // The photo is held back by the fake, so the first lookup is certain to be open when the item
    // changes.
    EXPECT_FALSE(picture.settled());
    // Another item while the first one's photo is still on its way.
    picture.setItem(QVariant::fromValue(itemBy(QStringLiteral("Cass Rivera"))));
    VELMO_TRY_VERIFY(picture.settled(), 5000);
    // Cass Rivera has neither photo nor cover, so settled with an empty key is the right end for
    // this item.
    EXPECT_EQ(picture.imageKey(), QString());
    // Lets the first item's photo through after the second has settled. The wait for two fetches
    // and the short pause after it give the late result its chance to overwrite the key, which
    // must stay empty.
    world->releasePhotos();
    VELMO_TRY_COMPARE(world->photoFetches, 2, 5000);
    QTest::qWait(50);
    EXPECT_EQ(picture.imageKey(), QString());

    // The same item again finds the photo the first lookup kept.
    picture.setItem(QVariant::fromValue(itemBy(QStringLiteral("Avery Stone"))));
    VELMO_TRY_VERIFY(picture.settled(), 5000);
    EXPECT_EQ(
        picture.imageKey(), ArtworkData(test::ArtistNewsWorld::picture(QStringLiteral("photo Avery Stone"))).sha256());
}

TEST_F(ArtistNewsScreenTest, RefreshAndSearchRunToTheirEndAfterTheScreenCloses)
{
    make({QStringLiteral("Avery Stone")});
    // A view model of its own, apart from the one the world keeps, so that the test can destroy it
    // in the middle of a request.
    std::unique_ptr<MacGroundedNewsViewModel> screen = world->makeView();
    screen->setArtistQuery(QStringLiteral(" Blue Harbour "));
    screen->search();
    // Loading has begun by the time search returns; without that, the reset below would not
    // interrupt anything.
    ASSERT_TRUE(world->news().isLoading());
    // A second search while one runs does nothing.
    screen->setArtistQuery(QStringLiteral("Cass Rivera"));
    // The query is not blank, so it is the running search that disables the button.
    EXPECT_FALSE(screen->searchEnabled());
    screen->search();
    EXPECT_EQ(screen->searchStatus(), QString());
    EXPECT_EQ(screen->searchResult()->count(), 0);
    // The screen goes while its request is under way. The checks after it rest on the service
    // alone, which has to finish the work and keep the result.
    screen.reset();
    VELMO_TRY_VERIFY(idle(), 30000);
    // One query in all, without its surrounding blanks; the refused search for Cass Rivera left no
    // trace.
    EXPECT_EQ(world->feedQueries(), QStringList {QStringLiteral("Blue Harbour")});
    EXPECT_TRUE(world->news().cache().contains(QStringLiteral("blue harbour")));
    // A searched story is cached but does not enter the feed, which holds the library's artists.
    EXPECT_TRUE(world->news().feed().isEmpty());

    // The same again for a refresh, whose result does belong in the feed: one library artist, one
    // story.
    screen = world->makeView();
    screen->refresh();
    ASSERT_TRUE(world->news().isLoading());
    screen.reset();
    VELMO_TRY_VERIFY(idle(), 30000);
    EXPECT_EQ(world->feedQueries().last(), QStringLiteral("Avery Stone"));
    EXPECT_EQ(world->news().feed().size(), 1);
}
