// The settings' secrets in the real Secret Service of the test environment
// (gnome-keyring on the private session bus): a Last.fm connection begun
// before a restart, and a Gemini key saved through the credential store.
// Without a Secret Service (VELMO_NO_SECRET_SERVICE) saving must fail.
#include "platform/keyring/keyring_credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_config.h"
#include "velmo/online/last_fm_scrobbler.h"
#include "velmo/settings/direct_gemini_settings_model.h"
#include "velmo/settings/last_fm_card_model.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <coroutine>

using namespace velmo;

namespace {

// Where the session's Secret Service keeps its files, read before a test
// points the XDG folders elsewhere.
const QString kSessionDataHome = qEnvironmentVariable("XDG_DATA_HOME");

// Awaits the value a callback is given; the coroutine goes on from the event
// loop. Copies share one state (g++ 12 copies awaiters).
template<typename T> class CallbackResult {
public:
    std::function<void(T)> callback()
    {
        return [state = m_state](T value) {
            state->value = std::move(value);
            if (const std::coroutine_handle<> waiting = std::exchange(state->waiting, {}))
                QTimer::singleShot(0, [waiting] { waiting.resume(); });
        };
    }
    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) { m_state->waiting = waiting; }
    T await_resume() const { return *m_state->value; }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// An AI configuration that keeps its key through the credential store, as
// the AI service is to.
class KeyringAIConfig final : public AIConfig {
public:
    KeyringAIConfig(CredentialStore &store, UserDefaults &defaults) : m_store(store), m_defaults(defaults) { }

    bool isStandIn() const override { return false; }
    bool hasKey() const override { return m_hasKey; }
    QCoro::Task<> applyKey(QString text) override
    {
        const QString key = text.trimmed();
        if (key.isEmpty()) {
            QCoro::Task<> removing = removeKey();
            co_await removing;
            co_return;
        }
        if (!m_defaults.boolValue(kGeminiEnabledKey))
            m_defaults.set(kGeminiEnabledKey, false);
        CallbackResult<bool> stored;
        m_store.store(kAPIKeyAccount, key, stored.callback());
        const bool done = co_await stored;
        if (!done)
            co_return;
        QCoro::Task<std::optional<QString>> reading = storedAPIKey();
        const std::optional<QString> now = co_await reading;
        setHasKey(now.has_value());
    }
    QCoro::Task<> removeKey() override
    {
        CallbackResult<bool> removed;
        m_store.remove(kAPIKeyAccount, removed.callback());
        const bool done = co_await removed;
        if (done)
            setHasKey(false);
    }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        CallbackResult<std::optional<QString>> read;
        m_store.read(kAPIKeyAccount, read.callback());
        const std::optional<QString> key = co_await read;
        co_return key && !key->isEmpty() ? key : std::nullopt;
    }

private:
    void setHasKey(bool hasKey)
    {
        if (std::exchange(m_hasKey, hasKey) != hasKey)
            Q_EMIT hasKeyChanged();
    }

    CredentialStore &m_store;
    UserDefaults &m_defaults;
    bool m_hasKey = false;
};

bool hasSecretService()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

class SettingsKeyringTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        if (hasSecretService())
            return;
        if (!qEnvironmentVariableIsEmpty("VELMO_REQUIRE_KEYRING"))
            FAIL() << "no Secret Service on the session bus";
        GTEST_SKIP() << "no Secret Service on the session bus";
    }

    // What secret-tool finds for the account of the service.
    static std::optional<QByteArray> lookUp(const QString &service, const QString &account)
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
            {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), account});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput();
    }

    // The files under the folder whose bytes hold `secret`.
    static QStringList filesHolding(const QString &folder, const QByteArray &secret)
    {
        QStringList holding;
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                holding << file.fileName();
        }
        return holding;
    }

    static void waitUntilIdle(KeyringCredentialStore &store)
    {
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
    test::FakeHttpServer server;
    server.route("POST", "/api/lastfm",
        test::FakeHttpResponse::json(R"({"token":"t","authorizationURL":"https://www.last.fm/api/auth/?token=t"})"));
    const auto scrobbler = [&](std::shared_ptr<KeyringCredentialStore> store) {
        return std::make_unique<LastFMScrobbler>(
            LastFMService::Client(network, server.baseUrl(), QStringLiteral("www.last.fm")), store, defaults, clock);
    };
    {
        auto store = std::make_shared<KeyringCredentialStore>(LastFMScrobbler::kCredentialService);
        std::unique_ptr<LastFMScrobbler> lastFM = scrobbler(store);
        QSignalSpy loaded(lastFM.get(), &LastFMScrobbler::credentialsLoaded);
        ASSERT_TRUE(lastFM->hasLoadedCredentials() || loaded.wait(10000));
        LastFmCardModel card(*lastFM, online, opener);
        QCoro::waitFor(card.connectAccount());
        ASSERT_EQ(card.state(), LastFmConnectionState::awaitingApproval);
        waitUntilIdle(*store);
    }

    auto store = std::make_shared<KeyringCredentialStore>(LastFMScrobbler::kCredentialService);
    std::unique_ptr<LastFMScrobbler> lastFM = scrobbler(store);
    LastFmCardModel card(*lastFM, online, opener);
    QSignalSpy loaded(lastFM.get(), &LastFMScrobbler::credentialsLoaded);
    ASSERT_TRUE(lastFM->hasLoadedCredentials() || loaded.wait(10000));
    EXPECT_EQ(card.stateText(), QStringLiteral("awaitingApproval"));
    EXPECT_TRUE(card.showsOpenLastFm());
    card.openLastFm();
    EXPECT_EQ(opener.opened.last(), QUrl(QStringLiteral("https://www.last.fm/api/auth/?token=t")));

    card.cancel();
    waitUntilIdle(*store);
    EXPECT_EQ(lookUp(LastFMScrobbler::kCredentialService, LastFMScrobbler::kPendingTokenAccount), std::nullopt);
}

TEST_F(SettingsKeyringTest, AGeminiKeyIsKeptInTheKeyringAndNowhereElse)
{
    KeyringCredentialStore store(AIConfig::kCredentialService);
    KeyringAIConfig config(store, defaults);
    DirectGeminiSettingsModel gemini(config, defaults, opener, QUrl());

    gemini.setKey(QStringLiteral("  k-123  "));
    QCoro::waitFor(gemini.saveKey());
    EXPECT_EQ(gemini.keyMessage(), DirectGeminiSettingsModel::kSavedMessage);
    EXPECT_TRUE(gemini.canRemoveKey());
    EXPECT_EQ(lookUp(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), QByteArray("k-123"));
    EXPECT_EQ(defaults.boolValue(AIConfig::kGeminiEnabledKey), false);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(filesHolding(home.path(), "k-123"), QStringList());
    if (!kSessionDataHome.isEmpty())
        EXPECT_EQ(filesHolding(kSessionDataHome, "k-123"), QStringList());

    QCoro::waitFor(gemini.removeKey());
    EXPECT_EQ(gemini.keyMessage(), DirectGeminiSettingsModel::kRemovedMessage);
    EXPECT_EQ(lookUp(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), std::nullopt);
}

// Run with the session bus pointing nowhere (its own ctest entry).
TEST(SettingsWithoutKeyring, SavingAGeminiKeyFails)
{
    if (qEnvironmentVariableIsEmpty("VELMO_NO_SECRET_SERVICE"))
        GTEST_SKIP() << "runs only without a session bus";
    test::ScopedTempHome home;
    UserDefaults defaults {UserDefaults::standardFilePath()};
    test::RecordingUrlOpener opener;
    KeyringCredentialStore store(AIConfig::kCredentialService);
    KeyringAIConfig config(store, defaults);
    DirectGeminiSettingsModel gemini(config, defaults, opener, QUrl());
    gemini.setKey(QStringLiteral("k-123"));
    QCoro::waitFor(gemini.saveKey());
    EXPECT_EQ(gemini.keyMessage(), DirectGeminiSettingsModel::kSaveFailedMessage);
    EXPECT_FALSE(gemini.canRemoveKey());
    EXPECT_EQ(gemini.key(), QString());
}
