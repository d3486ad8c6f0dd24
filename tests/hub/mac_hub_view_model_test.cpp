/*
 * Drives the Hub's view model without any interface and reads back the cards and the open page. A
 * fixture holds a small library and a defaults file, and each test builds a Hub over them, adding
 * a radio or news service where a card needs one. Changes are then made through the library, the
 * services or the order object, and the card texts are expected to follow. The stored card order
 * takes effect only after restore() is called on the order object. Work that finishes later, such
 * as a station loading, is waited for with a time limit.
 */
#include "platform/user_defaults.h"
#include "tests/support/qt_waits.h"
#include "tests/support/silent_radio.h"
#include "tests/support/temp_home.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/hub/mac_analytics_view_model.h"
#include "velmo/hub/mac_hub_view_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"
#include "velmo/radio/mac_radio_coordinator.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmo {
namespace {

const QString kKey = QStringLiteral("mac.hub.card.order");
// Joined with commas and no spaces, these names are also the form in which an order is stored.
const QStringList kDefault {"Apple Music", "Mixes", "Radio", "Videos", "News", "velmo lytics"};

MacTrack track(const QString &id, const QString &artist, const QString &album)
{
    MacTrack track;
    track.libraryID = id;
    track.descriptor.title = QStringLiteral("Song ") + id;
    track.descriptor.artist = artist;
    track.descriptor.album = album;
    track.descriptor.durationSeconds = 180;
    return track;
}

// The library starts with two tracks because an empty one reduces the Hub to a single card, which
// would hide what the order tests look at.
class HubModelTest : public test::TempHomeTest {
protected:
    HubModelTest() { library.setTracks({track("a1", "Nina", "Blue"), track("b1", "Omar", "Green")}); }

    // Puts the fixture's library and defaults over whatever `extra` held, so a test fills in only
    // the other services. The new Hub replaces the last one, which is destroyed, so references
    // from an earlier call must not be used afterwards.
    MacHubViewModel &makeHub(MacHubViewModel::Services extra = {}, int rootRequest = 0, int handled = 0)
    {
        extra.library = &library;
        extra.defaults = &defaults;
        hub = std::make_unique<MacHubViewModel>(std::move(extra), rootRequest, handled);
        return *hub;
    }

    // Needs makeHub() to have run. A card that is not shown gives a text of its own, so a failure
    // tells a missing card from one whose text is empty.
    QString cardText(const QString &destination, const char *role) const
    {
        for (const QVariantMap &row : hub->cards()->rows()) {
            if (row.value(QStringLiteral("destination")) == destination)
                return row.value(QString::fromLatin1(role)).toString();
        }
        return QStringLiteral("<no card>");
    }

    UserDefaults defaults {QDir::homePath() + QStringLiteral("/defaults.json")};
    MacLibrary library {std::make_shared<MacLibraryStore>(QDir::homePath() + QStringLiteral("/library"))};
    // Declared last so that it is destroyed first, while the library and defaults it was given
    // still exist.
    std::unique_ptr<MacHubViewModel> hub;
};

// An order is taken whole or not at all. Names are matched exactly, so the space in " Mixes"
// rejects the second order. The third has six names but repeats Mixes and lacks velmo lytics, and
// the fourth is one name short.
TEST_F(HubModelTest, TheStoredOrderIsTakenOnlyWhenItNamesEveryCardOnce)
{
    const struct {
        const char *stored;
        QStringList shown;
    } cases[] = {
        {"velmo lytics,News,Videos,Radio,Mixes,Apple Music",
            {"velmo lytics", "News", "Videos", "Radio", "Mixes", "Apple Music"}},
        {"Apple Music, Mixes,Radio,Videos,News,velmo lytics", kDefault},
        {"Apple Music,Mixes,Radio,Videos,News,Mixes", kDefault},
        {"Apple Music,Mixes,Radio,Videos,News", kDefault},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.stored);
        defaults.set(kKey, QString::fromUtf8(entry.stored));
        MacHubViewModel &model = makeHub();
        // Until the Hub shows, the default order.
        EXPECT_EQ(model.shownCards(), kDefault);
        // Building the Hub does not apply the stored order; this call does.
        model.order()->restore();
        EXPECT_EQ(model.shownCards(), entry.shown);
        // A rejected order is left as it was stored.
        EXPECT_EQ(defaults.stringValue(kKey), QString::fromUtf8(entry.stored));
    }
}

// The dragged card takes the index of the card it is over, so it lands before that card when
// moving up and after it when moving down. Apple Music goes from index 0 to News's index 4, which
// pushes News back to 3.
TEST_F(HubModelTest, ACardDraggedOverAnotherTakesItsPlaceAndTheOrderIsStored)
{
    const struct {
        const char *dragged;
        const char *over;
        QStringList shown;
    } cases[] = {
        {"Videos", "Apple Music", {"Videos", "Apple Music", "Mixes", "Radio", "News", "velmo lytics"}},
        {"Apple Music", "News", {"Mixes", "Radio", "Videos", "News", "Apple Music", "velmo lytics"}},
        {"Radio", "Radio", kDefault},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.dragged);
        // Clears what the previous case stored, so each drag starts from the default order.
        defaults.set(kKey, QString());
        MacHubViewModel &model = makeHub();
        model.order()->restore();
        model.order()->beginDrag(QString::fromUtf8(entry.dragged));
        model.order()->dragOver(QString::fromUtf8(entry.over));
        model.order()->endDrag();
        EXPECT_EQ(model.shownCards(), entry.shown);
        const QString stored = defaults.stringValue(kKey).value_or(QString());
        if (entry.shown != kDefault) {
            EXPECT_EQ(stored, entry.shown.join(u','));
            EXPECT_EQ(stored.split(u',').size(), 6);
        } else {
            // A card dragged over itself changes nothing, and the unchanged default order is not
            // written out either.
            EXPECT_EQ(stored, QString());
        }
    }
}

// The stored order is restored while only one card can show. It has to be kept, because the full
// set appears in that order later without a second restore().
TEST_F(HubModelTest, AnEmptyLibraryShowsAppleMusicAloneUntilAnAlbumArrives)
{
    library.setTracks({});
    defaults.set(kKey, QStringLiteral("velmo lytics,News,Videos,Radio,Mixes,Apple Music"));
    MacHubViewModel &model = makeHub();
    model.order()->restore();
    EXPECT_EQ(model.shownCards(), QStringList {"Apple Music"});
    EXPECT_EQ(cardText("Apple Music", "kind"), "appleMusic");
    EXPECT_EQ(cardText("Apple Music", "subtitle"), "Your subscription in one listening place.\nNo distractions.");

    // The Hub already exists here, so the cards must follow the library's change by themselves.
    library.setTracks({track("a1", "Nina", "Blue")});
    EXPECT_EQ(model.shownCards(), (QStringList {"velmo lytics", "News", "Videos", "Radio", "Mixes", "Apple Music"}));
    EXPECT_EQ(
        cardText("velmo lytics", "accessibleName"), "velmo lytics, Your listening, visualised, Open velmo lytics");
    EXPECT_EQ(cardText("velmo lytics", "accessibleHint"), "Drag to rearrange this Hub card");
    EXPECT_EQ(cardText("velmo lytics", "picture"), "hub-lytics");
}

// The card offers to resume a station only while the library still holds one of its tracks;
// otherwise it falls back to its general text.
TEST_F(HubModelTest, TheRadioCardFollowsTheCoordinatorsRecentStation)
{
    test::SilentRadioPlayer player;
    MacRadioCoordinator radio(
        player, [this] { return library.tracks(); }, std::make_unique<test::NoRadioSession>(),
        [this](MacRadioSource, QSet<QString>, QSet<QString>, int,
            CancellationToken) -> QCoro::Task<AIResult<MacRadioLoadResult>> {
            // The loader reads the library when it runs, so the station's only track is a1, the
            // first one. Its title differs from the "Night" passed to start(), which shows that
            // the card takes the loaded title.
            co_return MacRadioLoadResult {QStringLiteral("Night Drive"), QString(), {library.tracks().first()}};
        });
    MacHubViewModel::Services services;
    services.radio = &radio;
    makeHub(services);
    EXPECT_EQ(cardText("Radio", "subtitle"), "A station that follows your library");
    EXPECT_EQ(cardText("Radio", "action"), "Explore stations");

    radio.start(MacRadioSource::artist(QStringLiteral("Nina")), QStringLiteral("Night"));
    // Loading is a coroutine, so the text may change only after start() has returned.
    VELMO_TRY_COMPARE(cardText("Radio", "subtitle"), QStringLiteral("Resume Night Drive"), 5000);
    EXPECT_EQ(cardText("Radio", "action"), "Continue listening");
    EXPECT_EQ(cardText("Radio", "accessibleName"), "AI Radio, Resume Night Drive, Continue listening");

    // None of the station's tracks left: nothing to resume.
    library.setTracks({track("b1", "Omar", "Green")});
    EXPECT_EQ(cardText("Radio", "subtitle"), "A station that follows your library");
}

// Before a refresh the card shows a general line; once the feed has stories it shows the first
// one's headline.
TEST_F(HubModelTest, TheNewsCardFollowsTheFeed)
{
    MusicLibrary shared(library, defaults, QDir::homePath() + QStringLiteral("/model"));
    // The fetcher answers with a made-up story for whichever artist it is asked about, so the
    // headline names the artist and no network is used.
    ArtistNewsService news(shared,
        {std::nullopt,
            [](QString artist, QDateTime at) -> QCoro::Task<Result<AIService::ArtistNews>> {
                AIService::ArtistNews entry;
                entry.artist = artist;
                entry.headline = artist + QStringLiteral(" plays a secret show");
                entry.summary = QStringLiteral("A late announcement.");
                entry.sources = {{QStringLiteral("Paper"), QStringLiteral("https://paper.example/a")}};
                entry.fetched = at;
                entry.sourceVersion = AIService::ArtistNews::kSourceVersion;
                co_return entry;
            },
            [] { return QDateTime::currentDateTime(); }});
    MacHubViewModel::Services services;
    services.news = &news;
    makeHub(services);
    EXPECT_EQ(cardText("News", "subtitle"), "Stories from the artists you play");

    QCoro::Task<> refreshing = news.refresh(true);
    VELMO_TRY_VERIFY(!news.feed().isEmpty(), 5000);
    // Compared with the feed's own first story, so the test does not depend on which artist comes
    // first.
    EXPECT_EQ(cardText("News", "subtitle"), news.feed().first().headline);
    EXPECT_TRUE(cardText("News", "subtitle").endsWith(" plays a secret show"));
}

// Requests are numbers that act once. The Hub starts with root request 4 and Apple Music request 0
// as already seen, so only a new number does something.
TEST_F(HubModelTest, RequestsFromTheWindowOpenAndCloseThePages)
{
    MacHubViewModel &model = makeHub({}, 4, 0);
    QSignalSpy handled(&model, &MacHubViewModel::appleMusicRequestHandled);
    // Zero and negative numbers are not requests.
    for (const int value : {0, -2}) {
        model.setAppleMusicRootRequest(value);
        EXPECT_EQ(model.destinationRawValue(), QString());
    }
    model.openDestination(QStringLiteral("Videos"));
    // A new Apple Music request replaces the page that is open, here Videos, and reports its
    // number once through the signal.
    model.setAppleMusicRootRequest(1);
    EXPECT_EQ(model.destinationRawValue(), "Apple Music");
    ASSERT_EQ(handled.size(), 1);
    EXPECT_EQ(handled.first().first().toInt(), 1);
    model.closeDestination();
    // The same number again must not reopen a page the user has closed.
    model.setAppleMusicRootRequest(1);
    EXPECT_EQ(model.destinationRawValue(), QString());

    model.openDestination(QStringLiteral("News"));
    // 4 is the number the Hub was built with, so News stays open; 5 is new and closes it.
    model.setRootRequest(4);
    EXPECT_EQ(model.destinationRawValue(), "News");
    model.setRootRequest(5);
    EXPECT_EQ(model.destinationRawValue(), QString());

    // A Hub of a later visit: the request it is told of was already handled.
    MacHubViewModel &later = makeHub({}, 5, 1);
    // This Hub was built with 1 as handled, so 1 is ignored and 2 opens the page and becomes the
    // handled number.
    later.setAppleMusicRootRequest(1);
    EXPECT_EQ(later.destinationRawValue(), QString());
    later.setAppleMusicRootRequest(2);
    EXPECT_EQ(later.destinationRawValue(), "Apple Music");
    EXPECT_EQ(later.handledAppleMusicRequest(), 2);
}

TEST_F(HubModelTest, APagesModelIsMadeWhenItOpensAndLetGoWhenItCloses)
{
    MacHubViewModel &model = makeHub();
    EXPECT_EQ(model.page(), nullptr);
    // Unknown texts open nothing.
    model.openDestination(QStringLiteral(" Mixes"));
    EXPECT_EQ(model.destinationRawValue(), QString());

    model.openDestination(QStringLiteral("velmo lytics"));
    // QPointer turns null when its object is deleted, which lets the test see the model go without
    // owning it.
    QPointer<QObject> first = model.page();
    ASSERT_TRUE(qobject_cast<MacAnalyticsViewModel *>(first.data()));
    // As a child of the Hub, a page's model that is still open is deleted along with it.
    EXPECT_EQ(first->parent(), &model);
    model.closeDestination();
    EXPECT_EQ(model.page(), nullptr);
    // page() is null at once, but the object itself may be deleted a little later, so its end is
    // waited for.
    VELMO_TRY_VERIFY(first.isNull(), 5000);

    model.openDestination(QStringLiteral("velmo lytics"));
    QPointer<QObject> second = model.page();
    ASSERT_TRUE(second);
    // A page without a way to make it shows without a model.
    model.openDestination(QStringLiteral("Radio"));
    // No radio service was given, so the page opens with a null model. Opening it also lets go of
    // the previous page's model, with no closeDestination() in between.
    EXPECT_EQ(model.destinationRawValue(), "Radio");
    EXPECT_EQ(model.page(), nullptr);
    VELMO_TRY_VERIFY(second.isNull(), 5000);
}

} // namespace
} // namespace velmo
