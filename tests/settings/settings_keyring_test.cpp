// The settings' secrets in the real Secret Service of the test environment
// (gnome-keyring on the private session bus): a Last.fm connection begun
// before a restart, and the Gemini key of the AI configuration.
// Without a Secret Service (VELMO_NO_SECRET_SERVICE) saving must fail.
#include "platform/keyring/keyring_credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/keyring_probe.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/ai/keyring_ai_config.h"
#include "velmo/online/last_fm_scrobbler.h"
#include "velmo/settings/direct_gemini_settings_model.h"
#include "velmo/settings/last_fm_card_model.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Where the session's Secret Service keeps its files, read before a test
// points the XDG folders elsewhere.
const QString kSessionDataHome = qEnvironmentVariable("XDG_DATA_HOME");

// The base class sets up the temporary home before these members are built, so the standard
// defaults path is asked for after that. The members build on each other: online needs defaults,
// and network needs online and the clock.
class SettingsKeyringTest : public test::TempHomeTest {
protected:
    void SetUp() override { VELMO_NEED_SECRET_SERVICE(); }

    static void waitUntilIdle(KeyringCredentialStore &store)
    {
        // The state is asked first because wait needs a new signal: a store that is already idle
        // might send none, and the wait would run its full ten seconds and fail. Needed before
        // reading the keyring from outside or dropping a store that may still be writing.
        QSignalSpy idle(&store, &KeyringCredentialStore::idle);
        EXPECT_TRUE(store.isIdle() || idle.wait(10000));
    }

    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    NetworkSession network {online, clock};
    test::RecordingUrlOpener opener;
};

} // namespace

TEST_F(SettingsKeyringTest, AConnectionBegunBeforeARestartAwaitsApprovalWithOpenLastFm)
{
    // The server gives one fixed reply to the token request. The address in it is what openLastFm
    // must still know after the restart.
    test::FakeHttpServer server;
    server.route("POST", "/api/lastfm",
        test::FakeHttpResponse::json(R"({"token":"t","authorizationURL":"https://www.last.fm/api/auth/?token=t"})"));
    // Both halves of the test use the same server, defaults and clock. The store and the scrobbler
    // are new each time.
    const auto scrobbler = [&](std::shared_ptr<KeyringCredentialStore> store) {
        return std::make_unique<LastFMScrobbler>(
            LastFMService::Client(network, server.baseUrl(), QStringLiteral("www.last.fm")), store, defaults, clock);
    };
    {
        // This block is the run before the restart. At its end the card, the scrobbler and the
        // store are destroyed, so what the second half knows must come from the keyring or the
        // defaults.
        auto store = std::make_shared<KeyringCredentialStore>(LastFMScrobbler::kCredentialService);
        std::unique_ptr<LastFMScrobbler> lastFM = scrobbler(store);
        QSignalSpy loaded(lastFM.get(), &LastFMScrobbler::credentialsLoaded);
        // The connection is begun after the stored credentials were read, so a late load cannot
        // interfere with the new state.
        ASSERT_TRUE(lastFM->hasLoadedCredentials() || loaded.wait(10000));
        LastFmCardModel card(*lastFM, online, opener);
        QCoro::waitFor(card.connectAccount());
        ASSERT_EQ(card.state(), LastFmConnectionState::awaitingApproval);
        // Without this the block could end before the pending token was written, and the second
        // half would find nothing.
        waitUntilIdle(*store);
    }

    auto store = std::make_shared<KeyringCredentialStore>(LastFMScrobbler::kCredentialService);
    std::unique_ptr<LastFMScrobbler> lastFM = scrobbler(store);
    // Built before the wait this time, so a card that exists while the credentials are still
    // loading has to pick up the restored state.
    LastFmCardModel card(*lastFM, online, opener);
    QSignalSpy loaded(lastFM.get(), &LastFMScrobbler::credentialsLoaded);
    ASSERT_TRUE(lastFM->hasLoadedCredentials() || loaded.wait(10000));
    EXPECT_EQ(card.stateText(), QStringLiteral("awaitingApproval"));
    EXPECT_TRUE(card.showsOpenLastFm());
    card.openLastFm();
    // connectAccount was not called in this half, so the address comes from what was kept over the
    // restart.
    EXPECT_EQ(opener.opened.last(), QUrl(QStringLiteral("https://www.last.fm/api/auth/?token=t")));

    // Cancelling also has to delete the pending token. The lookup below asks the keyring directly,
    // hence the wait for the store to finish.
    card.cancel();
    waitUntilIdle(*store);
    EXPECT_EQ(
        test::secretLookup(LastFMScrobbler::kCredentialService, LastFMScrobbler::kPendingTokenAccount), std::nullopt);
}

TEST_F(SettingsKeyringTest, AGeminiKeyIsKeptInTheKeyringAndNowhereElse)
{
    auto store = std::make_shared<KeyringCredentialStore>(AIConfig::kCredentialService);
    KeyringAIConfig config(store, defaults);
    DirectGeminiSettingsModel gemini(config, defaults, opener, QUrl());

    // The spaces are there to be trimmed: the keyring lookup below expects the bare "k-123".
    gemini.setKey(QStringLiteral("  k-123  "));
    QCoro::waitFor(gemini.saveKey());
    EXPECT_EQ(gemini.keyMessage(), DirectGeminiSettingsModel::kSavedMessage);
    EXPECT_TRUE(gemini.canRemoveKey());
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), QByteArray("k-123"));
    // Saving a key does not switch Gemini on.
    EXPECT_EQ(defaults.boolValue(AIConfig::kGeminiEnabledKey), false);
    // The search below looks at files, so the defaults must be on disk first. Otherwise a key held
    // in them could be missed.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(test::filesHolding(home.path(), "k-123"), QStringList());
    // The keyring's own files must not show the key in plain bytes either. If the variable was not
    // set there is no folder to search.
    if (!kSessionDataHome.isEmpty()) {
        EXPECT_EQ(test::filesHolding(kSessionDataHome, "k-123"), QStringList());
    }

    QCoro::waitFor(gemini.removeKey());
    EXPECT_EQ(gemini.keyMessage(), DirectGeminiSettingsModel::kRemovedMessage);
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), std::nullopt);
}

// A configuration made over the keyring, once its first read came back.
std::unique_ptr<KeyringAIConfig> loadedConfig(std::shared_ptr<CredentialStore> store, UserDefaults &defaults)
{
    // The caller keeps its own share of the store, so one store can serve several configurations
    // in turn.
    auto config = std::make_unique<KeyringAIConfig>(std::move(store), defaults);
    QSignalSpy loaded(config.get(), &KeyringAIConfig::loaded);
    // An expectation, because GoogleTest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(config->isLoaded() || loaded.wait(10000));
    return config;
}

TEST_F(SettingsKeyringTest, TheAIConfigurationStoresTheModelInItsNormalForm)
{
    auto store = std::make_shared<KeyringCredentialStore>(AIConfig::kCredentialService);
    // Spaces are trimmed and known names matched without regard to case. The two older names
    // become newer ones, an unknown name keeps its spelling, and a blank or missing one becomes
    // the default.
    const struct {
        std::optional<QString> stored;
        QString model;
    } cases[] = {
        {QStringLiteral(" Gemini-2.5-Flash "), QStringLiteral("gemini-3.6-flash")},
        {QStringLiteral("GEMINI-2.5-FLASH-LITE"), QStringLiteral("gemini-3.5-flash-lite")},
        {QStringLiteral("My-Model"), QStringLiteral("My-Model")},
        {QStringLiteral("  "), QStringLiteral("gemini-3.6-flash")},
        {std::nullopt, QStringLiteral("gemini-3.6-flash")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(none)")).toStdString());
        // The defaults carry over from case to case. Without the removal the last case would find
        // the name written by the one before it, and a missing value would go untested.
        if (c.stored)
            defaults.set(AIConfig::kGeminiModelKey, *c.stored);
        else
            defaults.remove(AIConfig::kGeminiModelKey);
        const std::unique_ptr<KeyringAIConfig> config = loadedConfig(store, defaults);
        EXPECT_EQ(config->model(), c.model);
        // Loading alone writes the normal form back, even where nothing was stored.
        EXPECT_EQ(defaults.stringValue(AIConfig::kGeminiModelKey), c.model);
    }
}

TEST_F(SettingsKeyringTest, AKeyFromBeforeTheSwitchTurnsGeminiOnAtStart)
{
    auto store = std::make_shared<KeyringCredentialStore>(AIConfig::kCredentialService);
    // Put into the keyring directly, past the configuration, so that there is a key but no stored
    // switch.
    store->store(AIConfig::kAPIKeyAccount, QStringLiteral("k-0"));
    waitUntilIdle(*store);
    ASSERT_FALSE(defaults.contains(AIConfig::kGeminiEnabledKey));

    const std::unique_ptr<KeyringAIConfig> config = loadedConfig(store, defaults);
    EXPECT_TRUE(config->hasKey());
    // A key found at load while the switch is absent turns the switch on. The next test shows the
    // other way round: a key applied later leaves it off.
    EXPECT_EQ(defaults.boolValue(AIConfig::kGeminiEnabledKey), true);
    EXPECT_TRUE(DirectGeminiTransport::isReady(defaults, config->hasKey()));
    EXPECT_EQ(DirectGeminiTransport::statusMessage(defaults, config->hasKey()),
        QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply."));
    EXPECT_EQ(QCoro::waitFor(config->storedAPIKey()), QStringLiteral("k-0"));

    // The lookup follows without waitUntilIdle, so the awaited call must not finish before the key
    // has left the keyring.
    QCoro::waitFor(config->removeKey());
    EXPECT_FALSE(config->hasKey());
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), std::nullopt);
}

TEST_F(SettingsKeyringTest, AFirstKeyIsKeptInTheKeyringAndLeavesGeminiOff)
{
    auto store = std::make_shared<KeyringCredentialStore>(AIConfig::kCredentialService);
    // The keyring belongs to the session and not to the temporary home, so a key left by another
    // test could still be there.
    store->remove(AIConfig::kAPIKeyAccount);
    waitUntilIdle(*store);
    const std::unique_ptr<KeyringAIConfig> config = loadedConfig(store, defaults);
    ASSERT_FALSE(config->hasKey());
    // Loading without a key leaves the switch absent, so the value checked later was written by
    // applyKey.
    ASSERT_FALSE(defaults.contains(AIConfig::kGeminiEnabledKey));
    int applied = 0;
    config->setOnKeyApplied([&applied] { ++applied; });
    QSignalSpy hasKeyChanges(config.get(), &AIConfig::hasKeyChanged);

    // The leading space and the line break are trimmed, as often come with a pasted key.
    // Afterwards "k-1" is in the keyring.
    QCoro::waitFor(config->applyKey(QStringLiteral(" k-1\n")));
    EXPECT_TRUE(config->hasKey());
    EXPECT_EQ(hasKeyChanges.count(), 1);
    EXPECT_EQ(applied, 1);
    // A key with no stored switch would turn Gemini on at the next load, as the test above shows.
    // An explicit false marks it as off.
    EXPECT_EQ(defaults.boolValue(AIConfig::kGeminiEnabledKey), false);
    EXPECT_FALSE(DirectGeminiTransport::isReady(defaults, config->hasKey()));
    EXPECT_EQ(DirectGeminiTransport::statusMessage(defaults, config->hasKey()),
        QStringLiteral("Enable Google Gemini to use AI in this edition."));
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), QByteArray("k-1"));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(test::filesHolding(home.path(), "k-1"), QStringList());

    // A key of spaces counts as none: the stored one is removed and the callback does not run
    // again, so applied stays at 1.
    QCoro::waitFor(config->applyKey(QStringLiteral("  ")));
    EXPECT_FALSE(config->hasKey());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), std::nullopt);
}

// Run with the session bus pointing nowhere (its own ctest entry).
TEST(SettingsWithoutKeyring, SavingAGeminiKeyFails)
{
    // A plain TEST, because the fixture above asks for a Secret Service in SetUp. GTEST_SKIP
    // returns from the test at once.
    if (qEnvironmentVariableIsEmpty("VELMO_NO_SECRET_SERVICE"))
        GTEST_SKIP() << "runs only without a session bus";
    // Must come before the defaults, whose standard path is looked up under this home.
    test::ScopedTempHome home;
    UserDefaults defaults {UserDefaults::standardFilePath()};
    test::RecordingUrlOpener opener;
    auto store = std::make_shared<KeyringCredentialStore>(AIConfig::kCredentialService);
    KeyringAIConfig config(store, defaults);
    DirectGeminiSettingsModel gemini(config, defaults, opener, QUrl());
    gemini.setKey(QStringLiteral("k-123"));
    QCoro::waitFor(gemini.saveKey());
    EXPECT_EQ(gemini.keyMessage(), DirectGeminiSettingsModel::kSaveFailedMessage);
    EXPECT_FALSE(gemini.canRemoveKey());
    // The typed key is cleared although saving failed, so it does not stay in the model.
    EXPECT_EQ(gemini.key(), QString());
    // Nothing falls back to a file.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(test::filesHolding(home.path(), "k-123"), QStringList());
}
