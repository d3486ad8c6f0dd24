// The Last.fm and online cards in the settings window, against a fake of the
// signing proxy on 127.0.0.1: the browser hand-off, finishing, a page of
// another host, cancel and disconnect, and what the online switch disables.
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

class LastFmCardViewTest : public test::TempHomeTest {
protected:
    // Runs before the members are destroyed, so the window never outlives the view and fixture it
    // shows.
    void TearDown() override { delete harness.window(); }

    // The settings window with the proxy at the fake, over the scrobbler made
    // anew from the store; the Last.fm card second.
    void open()
    {
        // A second open() keeps the fixture, and with it the clock, the browser opener and the
        // online switch. The scrobbler and the view are new, and the scrobbler has to be restarted
        // before services() passes it to the view.
        if (!fixture)
            fixture = new test::SettingsFixture(harness.defaults(), harness.theme(), &owner, &harness.library());
        fixture->restartScrobbler(server.baseUrl(), store);
        auto *view = new MacSettingsView(fixture->services(), &owner);
        ASSERT_TRUE(harness.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Settings/SettingsWindow.qml")),
            {{QStringLiteral("model"), QVariant::fromValue(view)}}, false, {920, 1000}));
    }

    // The proxy answers every operation with `body`.
    void answer(const QByteArray &body) { server.route("POST", "/api/lastfm", FakeHttpResponse::json(body)); }

    bool shows(const QString &name)
    {
        QQuickItem *item = harness.find(name);
        return item && item->isVisible();
    }
    // Stricter than shows(): the item must also be enabled, which sets a greyed-out control apart
    // from a usable one.
    bool takesInput(const QString &name)
    {
        QQuickItem *item = harness.find(name);
        return item && item->isVisible() && item->isEnabled();
    }
    // A hidden or absent item gives an empty string, so comparing with a real text also proves
    // that the item is visible.
    QString text(const QString &name)
    {
        QQuickItem *item = harness.find(name);
        return item && item->isVisible() ? item->property("text").toString() : QString();
    }
    // The request runs through the event loop, so this waits up to ten seconds for it to end, then
    // a moment more for the window to take up the new state.
    void waitUntilIdle()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fixture->lastFM->isWorking(); }, 10000));
        QTest::qWait(20);
    }

    test::ViewHarness harness;
    QObject owner;
    test::FakeHttpServer server;
    // Held outside the scrobbler, so what a test puts here is found by the next scrobbler that
    // open() makes.
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    test::SettingsFixture *fixture = nullptr;
};

} // namespace

TEST_F(LastFmCardViewTest, ConnectingOpensTheBrowserAndFinishingConnects)
{
    open();
    ASSERT_TRUE(takesInput(QStringLiteral("lastFM.connect")));

    // A page of another host is refused: nothing opens.
    answer(R"({"token":"t","authorizationURL":"https://evil.example/api/auth/?token=t"})");
    // The proxy's answer is set before each click that sends a request, because the click starts
    // it.
    harness.click(QStringLiteral("lastFM.connect"));
    waitUntilIdle();
    EXPECT_EQ(text(QStringLiteral("lastFM.status")), QStringLiteral("Last.fm returned an unreadable response."));
    EXPECT_TRUE(fixture->opener.opened.isEmpty());
    // The refusal leads back to the start, so the user can try again.
    EXPECT_TRUE(shows(QStringLiteral("lastFM.connect")));

    answer(R"({"token":"t","authorizationURL":"https://www.last.fm/api/auth/?token=t"})");
    harness.click(QStringLiteral("lastFM.connect"));
    waitUntilIdle();
    // Comparing the whole list also shows that the refused page was never opened.
    EXPECT_EQ(fixture->opener.opened, (QList<QUrl> {QUrl(QStringLiteral("https://www.last.fm/api/auth/?token=t"))}));
    EXPECT_EQ(text(QStringLiteral("lastFM.approveText")),
        QStringLiteral("Approve Velmo on Last.fm, then finish the connection here."));
    EXPECT_TRUE(takesInput(QStringLiteral("lastFM.open")));
    EXPECT_FALSE(shows(QStringLiteral("lastFM.status")));
    harness.click(QStringLiteral("lastFM.open"));
    // The page is kept while approval is pending, so it can be opened a second time without asking
    // the proxy again.
    EXPECT_EQ(fixture->opener.opened.size(), 2);

    answer(R"({"sessionKey":"s","username":"alice"})");
    harness.click(QStringLiteral("lastFM.finish"));
    waitUntilIdle();
    EXPECT_EQ(text(QStringLiteral("lastFM.connectedAs")), QStringLiteral("Connected as alice"));
    // Two separate texts: the card's lasting label has no full stop, the status message has one.
    EXPECT_EQ(text(QStringLiteral("lastFM.status")), QStringLiteral("Connected as alice."));
    QQuickItem *scrobble = harness.find(QStringLiteral("lastFM.scrobble"));
    ASSERT_TRUE(scrobble);
    EXPECT_TRUE(scrobble->property("checked").toBool());
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
}

TEST_F(LastFmCardViewTest, CancelAndDisconnectClearTheStatusAndKeepTheQueue)
{
    // A pending token in the store before open() makes the card start at the finishing step, as
    // after a restart halfway through connecting.
    store->store(LastFMScrobbler::kPendingTokenAccount, QStringLiteral("t"));
    open();
    ASSERT_TRUE(shows(QStringLiteral("lastFM.finish")));
    EXPECT_FALSE(shows(QStringLiteral("lastFM.open"))); // no page kept
    // Set by hand so that cancelling has a message to clear.
    fixture->lastFM->setStatusMessage(QStringLiteral("Last.fm is temporarily unavailable."));
    harness.click(QStringLiteral("lastFM.cancel"));
    EXPECT_FALSE(shows(QStringLiteral("lastFM.status")));
    EXPECT_TRUE(shows(QStringLiteral("lastFM.connect")));

    // Connected with two plays queued; offline only "Disconnect Last.fm" acts.
    store->store(LastFMScrobbler::kSessionAccount, QStringLiteral("s"));
    store->store(LastFMScrobbler::kUsernameAccount, QStringLiteral("alice"));
    delete harness.window();
    const Track track = [] {
        Track t;
        t.stableID = QStringLiteral("a");
        t.id = Track::stableUUID(t.stableID);
        t.title = QStringLiteral("Song");
        t.artist = QStringLiteral("Artist");
        t.durationSeconds = 60;
        return t;
    }();
    open();
    // Taken only after open(), which replaces the scrobbler; a reference from before would dangle.
    LastFMScrobbler &lastFM = *fixture->lastFM;
    // Going offline first keeps the plays in the queue instead of having them sent.
    fixture->online.setEnabled(false);
    for (int play = 0; play < 2; ++play) {
        lastFM.trackStarted(track, false);
        // 31 seconds is just past half of the 60 second track, enough for a play to count. The
        // clock is moved by hand, one second before each tick, so nothing waits in real time.
        for (int second = 0; second < 31; ++second) {
            fixture->clock->advance(1);
            lastFM.tick(track, false, 60);
        }
    }
    ASSERT_EQ(lastFM.queuedCount(), 2);
    QTest::qWait(20);
    EXPECT_EQ(text(QStringLiteral("lastFM.queuedText")), QStringLiteral("2 queued plays"));
    EXPECT_FALSE(takesInput(QStringLiteral("lastFM.scrobble")));
    EXPECT_TRUE(takesInput(QStringLiteral("lastFM.disconnect")));

    lastFM.setStatusMessage(QStringLiteral("Connected as alice."));
    harness.click(QStringLiteral("lastFM.disconnect"));
    EXPECT_FALSE(shows(QStringLiteral("lastFM.status")));
    EXPECT_FALSE(shows(QStringLiteral("lastFM.queued")));
    EXPECT_FALSE(takesInput(QStringLiteral("lastFM.connect"))); // offline
    // The row is hidden while disconnected, yet both plays are still queued: disconnecting drops
    // the account, not the history.
    EXPECT_EQ(lastFM.queuedCount(), 2);

    // The card's own online switch brings the controls back.
    harness.click(QStringLiteral("online.enabled"));
    // The click changes the stored setting as well as the card, and as the account is gone, it is
    // the connect button that becomes usable.
    EXPECT_EQ(harness.defaults().boolValue(OnlineFeatures::kEnabledKey), true);
    EXPECT_TRUE(takesInput(QStringLiteral("lastFM.connect")));
}
