// The online, Last.fm, intelligence, Apple Music and Gemini cards over their
// services, without a window: the tables of the Last.fm card, the Gemini key
// jobs on a fake configuration, and which cards are drawn.
#include "platform/user_defaults.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/design/mac_theme.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/settings/apple_music_card_model.h"
#include "velmo/settings/direct_gemini_settings_model.h"
#include "velmo/settings/intelligence_card_model.h"
#include "velmo/settings/last_fm_card_model.h"
#include "velmo/settings/mac_playback_settings_model.h"
#include "velmo/settings/mac_settings_view.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using State = LastFmConnectionState;
using FakeAIConfig = test::FakeAIConfig;

namespace {

// Holds a library of 100 tracks and the service fixture that the cards read. A test first puts its
// fakes into the fixture and only then asks for the view.
class OnlineCardsTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        QList<MacTrack> tracks;
        // The round number serves as the total in the analysis texts, such as "120 of 100 songs
        // analysed".
        for (int i = 0; i < 100; ++i) {
            MacTrack track;
            track.libraryID = QStringLiteral("track-%1").arg(i);
            track.descriptor.title = QStringLiteral("Song %1").arg(i);
            tracks << track;
        }
        library.setTracks(tracks);
    }

    // The settings window over the fixture as it is now.
    MacSettingsView &view()
    {
        // Built on first use and then kept, so that a test can replace services in the fixture
        // beforehand. A service swapped after the first call would not reach the view that already
        // exists.
        if (!m_view)
            m_view = std::make_unique<MacSettingsView>(fixture.services());
        return *m_view;
    }

    FakeAIConfig &useFakeAIConfig()
    {
        auto made = std::make_unique<test::FakeAIConfig>();
        // The reference is taken before the pointer is moved into the fixture. It stays good
        // because the move hands over ownership and leaves the object where it is.
        test::FakeAIConfig &config = *made;
        fixture.aiConfig = std::move(made);
        return config;
    }

    // These are built from top to bottom, each from the ones above it. The view stands last so
    // that it goes first, before the fixture, library and settings it uses.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacTheme theme {defaults};
    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    test::SettingsFixture fixture {defaults, theme, nullptr, &library};
    std::unique_ptr<MacSettingsView> m_view;
};

} // namespace

TEST(LastFmCardTables, StateQueuedLineAndEnabling)
{
    // Connected needs both a session key and a user name.
    struct StateCase {
        bool session, username, token;
        State state;
    };
    // A session with a user name wins over any token. Failing that, a token means approval is
    // awaited, and without one the card is not connected. A session alone or a name alone counts
    // for nothing.
    for (const StateCase &c : std::vector<StateCase> {{true, true, false, State::connected},
             {true, true, true, State::connected}, {true, false, false, State::notConnected},
             {true, false, true, State::awaitingApproval}, {false, true, false, State::notConnected},
             {false, false, true, State::awaitingApproval}, {false, false, false, State::notConnected}})
        EXPECT_EQ(lastFmConnectionState(c.session, c.username, c.token), c.state) << c.session << c.username << c.token;

    // Zero gives an empty text, so no line is shown. One takes the singular, and large counts
    // carry no thousands separator.
    EXPECT_EQ(queuedPlaysText(0), QString());
    EXPECT_EQ(queuedPlaysText(1), QStringLiteral("1 queued play"));
    EXPECT_EQ(queuedPlaysText(2), QStringLiteral("2 queued plays"));
    EXPECT_EQ(queuedPlaysText(1000), QStringLiteral("1000 queued plays"));

    // {connect, finish row, scrobble, disconnect} over state × online × working.
    struct EnablingCase {
        State state;
        bool online, working;
        LastFmCardEnabling enabling;
    };
    // Connecting and finishing need the matching state, online features on and no job running.
    // Scrobbling needs a connection and online features but ignores a running job. Disconnecting
    // needs only the connection, so a user can also sign out while offline.
    for (const EnablingCase &c : std::vector<EnablingCase> {
             {State::notConnected, true, false, {true, false, false, false}},
             {State::notConnected, true, true, {false, false, false, false}},
             {State::notConnected, false, false, {false, false, false, false}},
             {State::awaitingApproval, true, false, {false, true, false, false}},
             {State::awaitingApproval, true, true, {false, false, false, false}},
             {State::awaitingApproval, false, false, {false, false, false, false}},
             {State::connected, true, false, {false, false, true, true}},
             {State::connected, true, true, {false, false, true, true}},
             {State::connected, false, false, {false, false, false, true}},
             {State::connected, false, true, {false, false, false, true}},
         }) {
        const LastFmCardEnabling e = lastFmCardEnabling(c.state, c.online, c.working);
        EXPECT_TRUE(e == c.enabling) << int(c.state) << c.online << c.working << ": " << e.connect << e.finishRow
                                     << e.scrobble << e.disconnect;
    }
}

TEST_F(OnlineCardsTest, EveryCardButLastFmDrawsItsContentInTheStoredOrder)
{
    // The stored order names eleven cards. "related" is not expected in either result, and
    // "lastFM" only once a proxy is set, so the test covers names that are kept but not drawn.
    const QString stored = QStringLiteral(
        "about,intelligence,online,appleMusic,lastFM,playback,appearance,addMusic,library,safety,related");
    defaults.set(MacSettingsCardOrderModel::kStoredOrderKey, stored);
    // Walks the rows in their model order and keeps those marked as drawn. The stored order is
    // read again on each call, before the rows are looked at.
    const auto drawnIn = [](MacSettingsView &settings) {
        QStringList drawn;
        MacSettingsCardOrderModel &order = *settings.cardOrder();
        order.restoreCardOrder();
        for (int row = 0; row < order.rowCount(); ++row) {
            const QModelIndex index = order.index(row);
            if (order.data(index, MacSettingsCardOrderModel::DrawnRole).toBool())
                drawn << order.data(index, MacSettingsCardOrderModel::CardRole).toString();
        }
        return drawn.join(QLatin1Char(','));
    };

    // As this build ships: no Last.fm proxy.
    {
        // This view lives in its own block so that it is gone before the scrobbler it was built
        // over is restarted below.
        MacSettingsView settings(fixture.services(library));
        EXPECT_EQ(drawnIn(settings),
            QStringLiteral("about,intelligence,online,appleMusic,playback,appearance,addMusic,library,safety"));
        EXPECT_NE(settings.gemini(), nullptr);
        EXPECT_NE(settings.intelligence(), nullptr);
        EXPECT_NE(settings.appleMusic(), nullptr);
        EXPECT_EQ(settings.lastFM(), nullptr);
    }
    // Any configured proxy address makes the card appear. This one points at the local machine, so
    // the test needs no outside service.
    fixture.restartScrobbler(QUrl(QStringLiteral("http://127.0.0.1:9")), fixture.credentials);
    MacSettingsView settings(fixture.services(library));
    EXPECT_EQ(drawnIn(settings),
        QStringLiteral("about,intelligence,online,appleMusic,lastFM,playback,appearance,addMusic,library,safety"));
    EXPECT_NE(settings.lastFM(), nullptr);
    // Restoring and drawing must not rewrite the setting. Otherwise a card hidden in one build
    // would lose its place in another.
    EXPECT_EQ(defaults.stringValue(MacSettingsCardOrderModel::kStoredOrderKey), stored);
}

TEST_F(OnlineCardsTest, IntelligenceShowsTheUnclampedCountAndSchedulesThePass)
{
    auto made = std::make_unique<test::FakeSonicService>();
    test::FakeSonicService &sonic = *made;
    // Has to come before the first view() call below, because the card is built over whichever
    // service the fixture holds at that moment.
    fixture.sonic = std::move(made);
    IntelligenceCardModel &card = *view().intelligence();

    // More analysed songs than the library holds: the text shows the count as it is and does not
    // cut it down to 100.
    sonic.setAnalyzedCount(120);
    EXPECT_EQ(card.sonicStatus(), QStringLiteral("120 of 100 songs analysed"));
    ASSERT_TRUE(card.canAnalyseLibrary());
    card.analyseLibrary();
    // The second call schedules again. The card does not merge repeated requests.
    card.analyseLibrary();
    EXPECT_EQ(fixture.scheduledAnalyses, 2);

    sonic.available = false;
    EXPECT_EQ(card.sonicStatus(),
        QStringLiteral("No music-tagging model is installed. To analyse your library, put MSD_musicnn.vmodel in "
                       "%1/app.velmo.mac/models and restart Velmo.")
            .arg(home.dataHome()));
    EXPECT_FALSE(card.canAnalyseLibrary());
    // With no model available the call itself does nothing, so the number of scheduled passes
    // stays at 2.
    card.analyseLibrary();
    EXPECT_EQ(fixture.scheduledAnalyses, 2);

    sonic.available = true;
    sonic.setAnalyzedCount(0);
    // The service is available again, so here the empty library is the only thing that rules out
    // an analysis.
    library.setTracks({});
    EXPECT_EQ(card.sonicStatus(), QStringLiteral("0 of 0 songs analysed"));
    EXPECT_FALSE(card.canAnalyseLibrary());
}

TEST_F(OnlineCardsTest, SoundCheckFlippedInEitherCardMovesTheOther)
{
    IntelligenceCardModel &intelligence = *view().intelligence();
    MacPlaybackSettingsModel &playback = *view().playback();
    ASSERT_TRUE(intelligence.soundCheckEnabled());
    ASSERT_TRUE(playback.soundCheckEnabled());
    QSignalSpy intelligenceMoved(&intelligence, &IntelligenceCardModel::soundCheckChanged);
    QSignalSpy playbackMoved(&playback, &MacPlaybackSettingsModel::soundCheckChanged);

    // The setting is shared: a change made in one card is stored and signalled to the other, which
    // announces it exactly once.
    intelligence.setSoundCheckEnabled(false);
    EXPECT_FALSE(playback.soundCheckEnabled());
    EXPECT_EQ(playbackMoved.size(), 1);
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(LoudnessService::kEnabledKey)), false);

    playback.setSoundCheckEnabled(true);
    EXPECT_TRUE(intelligence.soundCheckEnabled());
    // Two signals: one for this card's own change and one for the change made in the playback
    // card.
    EXPECT_EQ(intelligenceMoved.size(), 2);
}

TEST_F(OnlineCardsTest, AppleMusicStartsWithHistoryOnAndAnalyticsOffAndColoursTheStream)
{
    // The fake gets the same defaults as the fixture, so the switches flipped further down can be
    // checked in the stored values.
    auto made = std::make_unique<test::FakeAppleMusicPlayer>(defaults);
    test::FakeAppleMusicPlayer &player = *made;
    fixture.appleMusic = std::move(made);
    AppleMusicCardModel &card = *view().appleMusic();

    EXPECT_TRUE(card.contributesToHistory());
    EXPECT_FALSE(view().appleMusicAnalyticsEnabled());
    EXPECT_EQ(card.audioVariantLabel(), QStringLiteral("No active stream"));
    EXPECT_FALSE(card.hasActiveAudioVariant()); // the secondary colour

    QSignalSpy variant(&card, &AppleMusicCardModel::variantChanged);
    // The card passes the change on at once and with one signal. The label and the flag that picks
    // the colour are then both read from the new variant.
    player.setVariant(AppleMusic::AudioVariant::lossless);
    EXPECT_EQ(variant.size(), 1);
    EXPECT_EQ(card.audioVariantLabel(), QStringLiteral("Lossless"));
    EXPECT_TRUE(card.hasActiveAudioVariant()); // the accent

    card.setContributesToHistory(false);
    view().setAppleMusicAnalyticsEnabled(true);
    // The history and analytics switches are stored under separate keys. Each is set to the
    // opposite of its starting value, so a switch that saved nothing would be noticed.
    EXPECT_EQ(defaults.boolValue(MacAppleMusicPlayer::kAffectsListeningHistoryKey), false);
    EXPECT_EQ(defaults.boolValue(MacSettingsView::kAppleMusicAnalyticsKey), true);
}

// The history switch keeps its value but takes no change without an account.
TEST_F(OnlineCardsTest, AppleMusicHistorySwitchNeedsAnAccount)
{
    for (const bool account : {true, false}) {
        SCOPED_TRACE(account);
        // The player is replaced on each pass. The view below is local to the loop body, so the
        // one from the previous pass is gone before its player is destroyed.
        fixture.appleMusic = std::make_unique<test::FakeAppleMusicPlayer>(defaults, account);
        const MacSettingsView settings(fixture.services());
        EXPECT_EQ(settings.appleMusic()->historyEnabled(), account);
        // Holds with and without an account: a missing account disables the switch but does not
        // alter the choice it shows.
        EXPECT_TRUE(settings.appleMusic()->contributesToHistory());
    }
}

TEST_F(OnlineCardsTest, GeminiSavesTheTrimmedKeyAndSaysWhetherItTook)
{
    FakeAIConfig &config = useFakeAIConfig();
    DirectGeminiSettingsModel &gemini = *view().gemini();
    EXPECT_EQ(gemini.keyMessage(), QString());
    EXPECT_FALSE(gemini.enabled());
    EXPECT_FALSE(gemini.canRemoveKey());
    EXPECT_EQ(gemini.statusMessage(), QStringLiteral("Enable Google Gemini to use AI in this edition."));

    // Spaces alone keep Save disabled.
    gemini.setKey(QStringLiteral("   \t "));
    // A tab counts as blank just as spaces do, so the text is judged by what is left after
    // trimming.
    EXPECT_FALSE(gemini.canSaveKey());

    gemini.setKey(QStringLiteral("  k-123  "));
    ASSERT_TRUE(gemini.canSaveKey());
    gemini.startSavingKey();
    // Starting the save returns before the job is done, so the event loop runs until the model is
    // idle, for at most five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gemini.isWorking(); }, 5000));
    // The model hands the text over as typed, spaces included. The trimming shows only in what the
    // configuration stores.
    EXPECT_EQ(config.appliedKeys, (QStringList {QStringLiteral("  k-123  ")}));
    EXPECT_EQ(config.storedKey, QStringLiteral("k-123"));
    EXPECT_EQ(gemini.keyMessage(), QStringLiteral("API key saved in this computer's system keyring."));
    EXPECT_EQ(gemini.key(), QString());
    EXPECT_FALSE(gemini.enabled()); // the switch is left as it was
    EXPECT_TRUE(gemini.canRemoveKey());

    gemini.setEnabled(true);
    EXPECT_EQ(gemini.statusMessage(),
        QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply."));
    // Turning online features off pauses Gemini with a message of its own and locks the switch.
    // They are turned on again so that the saves below are not affected.
    fixture.online.setEnabled(false);
    EXPECT_FALSE(gemini.canSwitchGemini());
    EXPECT_EQ(gemini.statusMessage(), QStringLiteral("Google Gemini is paused because Online Features are off."));
    fixture.online.setEnabled(true);

    // The keyring gives back another key, or refuses the save.
    config.readBack = QStringLiteral("other");
    // The key is stored, but reading it back gives another value. The model reports this as a
    // failed save, with the same sentence as for an outright refusal.
    gemini.setKey(QStringLiteral("k-456"));
    QCoro::waitFor(gemini.saveKey());
    EXPECT_EQ(
        gemini.keyMessage(), QStringLiteral("Could not save the API key. Check that your login keyring is unlocked."));
    // The typed key leaves the field after a failed save too, so it has to be entered again.
    EXPECT_EQ(gemini.key(), QString());
    // The override is cleared first, so that the next failure can come only from the refused save.
    config.readBack.reset();
    config.refusesSave = true;
    gemini.setKey(QStringLiteral("k-789"));
    QCoro::waitFor(gemini.saveKey());
    EXPECT_EQ(
        gemini.keyMessage(), QStringLiteral("Could not save the API key. Check that your login keyring is unlocked."));
    EXPECT_EQ(config.storedKey, QStringLiteral("k-456")); // the refused save left the last one
}

TEST_F(OnlineCardsTest, GeminiRemovalsAndHeldJobsDisableWhatTheyShould)
{
    FakeAIConfig &config = useFakeAIConfig();
    // The key is in place before the view is built, so the model starts out with a key that can be
    // removed.
    config.storedKey = QStringLiteral("k-123");
    DirectGeminiSettingsModel &gemini = *view().gemini();

    config.refusesRemoval = true;
    QCoro::waitFor(gemini.removeKey());
    EXPECT_EQ(gemini.keyMessage(), QStringLiteral("Could not remove the API key. Check your system keyring."));
    // A refused removal leaves the key stored, so the button has to stay available for another
    // try.
    EXPECT_TRUE(gemini.canRemoveKey());

    // A held job: the field and both buttons take no input until it ends.
    config.refusesRemoval = false;
    config.holdsJobs = true;
    // Text in the field would normally enable Save. Its being disabled below is therefore due to
    // the held job and not to an empty field.
    gemini.setKey(QStringLiteral("typed"));
    gemini.startRemovingKey();
    EXPECT_TRUE(gemini.isWorking());
    EXPECT_FALSE(gemini.canSaveKey());
    EXPECT_FALSE(gemini.canRemoveKey());
    // Lets the held job go on. Its end still reaches the model through the event loop, hence the
    // wait that follows.
    config.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gemini.isWorking(); }, 5000));
    EXPECT_EQ(gemini.keyMessage(), QStringLiteral("API key removed."));
    EXPECT_FALSE(gemini.canRemoveKey());
    EXPECT_EQ(gemini.key(), QStringLiteral("typed")); // removing leaves the field
    EXPECT_TRUE(gemini.canSaveKey());

    // The model id is written on every edit, as typed.
    gemini.setModel(QString());
    // The spaces are kept and even an empty id is written: two edits, two writes. Unlike the API
    // key, the id needs no save step.
    gemini.setModel(QStringLiteral(" gemini-2.5-flash "));
    EXPECT_EQ(config.modelWrites, 2);
    EXPECT_EQ(gemini.model(), QStringLiteral(" gemini-2.5-flash "));
}
