// The cover animation in the now-playing window on the private Xvfb: the
// "More" menu while a preparation waits on a slow fake Gemini, its cancel,
// and the description sheet's limit and submission, over the real store,
// preparation, planner and transport.
#include "platform/audio/offline_audio_output.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/view_harness.h"
#include "tests/support/wall_paced_output.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/app/artwork_motion_more_items.h"
#include "velmo/artworkmotion/artwork_motion_menu.h"
#include "velmo/artworkmotion/artwork_motion_planner.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_prompt_editor.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/now_playing_view_model.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml"));
const QUrl kSheet(QStringLiteral("qrc:/qt/qml/Velmo/ArtworkMotion/ArtworkMotionPromptSheet.qml"));

// Makes an MP3 in three steps: a 300x300 test picture, a 30-second 440 Hz stereo tone, and a merge
// of both that adds the title and artist tags. The embedded cover is what matters here, because
// prepare() stops at its artworkData check for a song without one.
QString coveredSong()
{
    const QString cover = test::makePicture(QStringLiteral("fist.png"), QStringLiteral("testsrc2=s=300x300"));
    const QString tone = test::makeSoxMedia(QStringLiteral("motion-tone.wav"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
            QStringLiteral("2")},
        {QStringLiteral("synth"), QStringLiteral("30"), QStringLiteral("sine"), QStringLiteral("440")});
    // The sound is mapped from the first input and the picture from the second. The attached_pic
    // disposition marks that picture as a cover instead of an ordinary video stream.
    return test::makeMedia(QStringLiteral("motion.mp3"),
        {QStringLiteral("-i"), tone, QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0:a"),
            QStringLiteral("-map"), QStringLiteral("1:v"), QStringLiteral("-c:v"), QStringLiteral("png"),
            QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"), QStringLiteral("-c:a"),
            QStringLiteral("libmp3lame"), QStringLiteral("-id3v2_version"), QStringLiteral("3"),
            QStringLiteral("-metadata"), QStringLiteral("title=Strike"), QStringLiteral("-metadata"),
            QStringLiteral("artist=Ava Lune")});
}

// Answers both key questions from memory, so the planner gets a key without any being stored in
// the test home.
class KeyedConfig : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("test-key"));
    }
};

// Digs out contents[0].parts[0].text from the posted JSON. Qt yields undefined or empty values for
// a missing step, so a body of another shape gives an empty string and a failed expectation, not a
// crash.
QString userText(const test::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body)
        .object()
        .value("contents")
        .toArray()
        .first()
        .toObject()
        .value("parts")
        .toArray()
        .first()
        .toObject()
        .value("text")
        .toString();
}

// The members form one chain in declaration order: the harness's defaults feed the online switch,
// then come session, transport, planner, preparation, menu and menu items, each handed the ones
// above it. Moving a member above something it is built from would hand it an object not yet
// constructed.
class ArtworkMotionViewTest : public test::TempHomeTest {
protected:
    void TearDown() override
    {
        // The order matters. The pump runs on the fixture's output, and the window was given a
        // pointer to the fixture's now-playing view model, so both must go before the fixture.
        // Left to the destructors, the window would still exist when the fixture is destroyed,
        // because the harness is declared first and so goes last.
        pump.reset();
        delete harness.window();
        fixture.reset();
    }

    // Brings the window up with one covered song playing. A failed ASSERT in here returns only
    // from this method, so the tests call it inside ASSERT_NO_FATAL_FAILURE to stop as well.
    void prepare()
    {
        harness.defaults().set(AIConfig::kGeminiEnabledKey, true);
        test::FakeHttpResponse slow = test::FakeHttpResponse::json(test::FakeGemini::textAnswer(QStringLiteral("{}")));
        // Thirty seconds is longer than the 15-second waits in the tests, so a preparation that
        // ends within such a wait cannot have ended by receiving this answer.
        slow.delayMs = 30'000;
        gemini.answer(slow);

        bool finished = false;
        harness.library().importFiles({coveredSong()}, false, [&finished] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
        ASSERT_EQ(harness.library().tracks().size(), 1);

        test::MainWindowFixtureOptions options;
        options.artworkCache = &harness.artworkCache();
        options.windowState = &harness.playerWindowState();
        options.moreItems = &moreItems;
        // Builds the editor for the cover it is handed, over the same store and preparation as the
        // menu, so a description sent from the sheet and the menu's rows act on the same state.
        // The parent passed in becomes the editor's owner.
        options.makeArtworkMotionEditor = [this](const QByteArray &artwork, QObject *parent) -> QObject * {
            return new ArtworkMotionPromptEditor(store, preparation, artwork, parent);
        };
        options.artworkMotionEditorSheet = kSheet;
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
        // Started ahead of play(), so the output is already being driven when the player begins.
        pump = std::make_unique<test::WallPacedOutput>(fixture->output());
        pump->start();
        const MacTrack track = harness.library().tracks().first();
        ASSERT_TRUE(track.artworkData);
        fixture->player().play(track, {track}, QString());
        ASSERT_TRUE(QTest::qWaitFor([this] { return fixture->player().isPlaying(); }, 10000));
        ASSERT_TRUE(harness.loadUrl(
            kWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}}, true, {1120, 760}));
    }

    // Opens "More" and returns the item of that identifier.
    QQuickItem *moreItem(const QString &identifier)
    {
        // The button is clicked only if the menu is not open yet, which lets a test ask for
        // several rows in a row without toggling the menu.
        const QObject *open = harness.findObjectIfAny(QStringLiteral("topBar.moreMenu"));
        if (!open || !open->property("opened").toBool())
            harness.click(QStringLiteral("topBar.more"));
        QQuickItem *item = nullptr;
        // The lambda stores each lookup in item as it polls. After a timeout the expectation fails
        // but the method still returns, possibly with null, so callers check the pointer before
        // they use it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (item = harness.findIfAny(identifier)) && item->isVisible(); }, 5000))
            << identifier.toStdString();
        return item;
    }

    test::ViewHarness harness;
    test::FakeGemini gemini;
    OnlineFeatures online {harness.defaults()};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    DirectGeminiTransport transport {session, gemini.baseUrl()};
    KeyedConfig config;
    ArtworkMotionPlanner::Planner planner {
        ArtworkMotionPlanner::gemini({harness.defaults(), config, transport}), session};
    ArtworkMotionStore store;
    // Passes the cancellation token on to the planner, which is how a cancel from the menu can
    // reach a request already under way.
    ArtworkMotionPreparation preparation {
        store, [this](QByteArray artwork, QString direction, CancellationToken cancel) {
            return planner.plan(std::move(artwork), std::move(direction), std::move(cancel));
        }};
    ArtworkMotionMenu menu {store, preparation, nullptr};
    ArtworkMotionMoreItems moreItems {menu};
    // Empty until prepare() fills them, as they need the imported song and the options. Resetting
    // them in TearDown is harmless if prepare() stopped early.
    std::unique_ptr<test::MainWindowFixture> fixture;
    std::unique_ptr<test::WallPacedOutput> pump;
};

} // namespace

TEST_F(ArtworkMotionViewTest, TheMenuFollowsAPreparationAndItsCancel)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    QQuickItem *retry = moreItem(QStringLiteral("artwork.motion.retry"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->property("text").toString(), QStringLiteral("Retry artwork animation"));
    harness.click(retry);
    ASSERT_TRUE(gemini.server().waitForRequests(1, 15000));

    EXPECT_EQ(moreItem(QStringLiteral("artwork.motion.describe"))->property("text").toString(),
        QStringLiteral("Describe animation…"));
    // Found by its row name, since this row only reports progress and cannot be clicked.
    QQuickItem *preparing = harness.findIfAny(QStringLiteral("topBar.moreItem.2"));
    ASSERT_TRUE(preparing);
    EXPECT_EQ(preparing->property("text").toString(), QStringLiteral("Preparing artwork…"));
    EXPECT_FALSE(preparing->isEnabled());
    QQuickItem *cancel = moreItem(QStringLiteral("artwork.motion.cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->property("text").toString(), QStringLiteral("Cancel animation preparation"));
    // Set up before the click, so a signal sent while the click is still being handled is counted
    // too.
    QSignalSpy ended(&preparation, &ArtworkMotionPreparation::taskEnded);
    harness.click(cancel);
    EXPECT_TRUE(preparation.running().isEmpty());
    // The reply in flight is given up at once, not after the fake's delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 15000));
    // A cancelled preparation leaves no trace: no store file, no recorded error and no error row,
    // and the retry row is offered again.
    EXPECT_FALSE(QFileInfo::exists(store.path()));
    EXPECT_TRUE(preparation.errors().isEmpty());
    EXPECT_TRUE(moreItem(QStringLiteral("artwork.motion.retry")));
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("artwork.motion.error")));
}

TEST_F(ArtworkMotionViewTest, TheSheetLimitsTheDescriptionAndSendsIt)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    harness.click(moreItem(QStringLiteral("artwork.motion.describe")));
    QQuickItem *field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (field = harness.findIfAny(QStringLiteral("artwork.motion.direction"))) && field->isVisible(); },
        5000));
    QQuickItem *animate = harness.find(QStringLiteral("artwork.motion.submitDirection"));
    QQuickItem *count = harness.find(QStringLiteral("artworkMotionPromptSheet.count"));
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_FALSE(animate->isEnabled());

    // One character over the limit. The field keeps the whole text and the counter shows the
    // excess, while the button stays disabled, so the limit blocks sending and does not cut the
    // text.
    field->setProperty("text", QString(401, QLatin1Char('a')));
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("401/400 characters"));
    EXPECT_FALSE(animate->isEnabled());

    field->setProperty("text", QString());
    // The click gives the field the focus that the typed keys need.
    harness.click(field);
    harness.type(QStringLiteral("Make the fist strike downward"));
    // Counts the spaces too: 4 + 3 + 4 + 6 + 8 letters and 4 spaces make 29.
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("29/400 characters"));
    ASSERT_TRUE(animate->isEnabled());
    harness.click(animate);
    // The sheet closes on submission and does not wait for the answer, which is still held back by
    // the fake's delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !harness.findIfAny(QStringLiteral("artwork.motion.direction")); }, 5000));
    ASSERT_TRUE(gemini.server().waitForRequests(1, 15000));
    EXPECT_TRUE(userText(gemini.requests().first())
                    .contains(QStringLiteral("\nUser's requested animation: Make the fist strike downward")));

    // Reopened for the same cover, as "Describe animation…" asks.
    fixture->nowPlaying().customizeArtworkMotion(harness.library().tracks().first().artworkData->bytes());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (field = harness.findIfAny(QStringLiteral("artwork.motion.direction"))) && field->isVisible(); },
        5000));
    // The description comes back while its request is still unanswered, so it does not depend on a
    // finished animation.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Make the fist strike downward"));
}
