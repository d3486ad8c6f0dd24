// The AI gate: which of the three conditions keeps Gemini from use, and the
// decision made again as soon as a switch or the stored key changes.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_config.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/navigation/mac_navigation_requests.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The exact texts of the card, one for each missing condition and one for the ready state. The
// tests compare whole strings, so a change of wording in the model has to be made here too.
const QString kPaused = QStringLiteral("Google Gemini is paused because Online Features are off.");
const QString kDisabled = QStringLiteral("Enable Google Gemini to use AI in this edition.");
const QString kNoKey = QStringLiteral("Add your Google AI Studio API key to use Gemini.");
const QString kReady
    = QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply.");

// Whether a key is stored, as the keyring last said; never read again.
class StoredKeyFlag final : public AIConfig {
public:
    // Counts each question for the key, so a test can prove that an unrelated setting does not
    // cause another one. The counter is mutable because this method is const.
    bool hasKey() const override
    {
        ++reads;
        return stored;
    }
    // The value is stored before the signal goes out, so a listener that asks hasKey() from its
    // handler gets the new answer.
    void setStored(bool value)
    {
        stored = value;
        Q_EMIT hasKeyChanged();
    }
    bool stored = false;
    mutable int reads = 0;
};

class AIGateTest : public test::TempHomeTest {
protected:
    // The settings file lies in the temporary home, which the base class sets up before this
    // member is built.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    StoredKeyFlag config;
    MacNavigationRequests navigation;
};

} // namespace

TEST_F(AIGateTest, TheCardSaysWhichConditionIsMissing)
{
    struct Case {
        // Empty means that the setting is absent from the defaults, which is a different case from
        // a stored false.
        std::optional<bool> online;
        bool gemini;
        bool key;
        bool usable;
        QString message;
    };
    // Each unusable row fails exactly one condition, so its message belongs to that condition
    // alone. The two rows with the online switch unset show that absence counts as on: with a key
    // the gate is ready, and without one it asks for the key.
    const QList<Case> cases {
        {false, true, true, false, kPaused},
        {true, false, true, false, kDisabled},
        {true, true, false, false, kNoKey},
        {std::nullopt, true, false, false, kNoKey},
        {std::nullopt, true, true, true, kReady},
        {true, true, true, true, kReady},
    };
    for (const Case &c : cases) {
        if (c.online)
            defaults.set(OnlineFeatures::kEnabledKey, *c.online);
        else
            defaults.remove(OnlineFeatures::kEnabledKey);
        defaults.set(AIConfig::kGeminiEnabledKey, c.gemini);
        // Set directly, without the signal, because the gate is built afterwards and reads the
        // state as it finds it.
        config.stored = c.key;
        // A new gate for each row tests the decision made at construction. Every row sets or
        // removes all three conditions, so nothing carries over from the row before.
        const MacAIGateModel gate(defaults, config, navigation);
        SCOPED_TRACE(c.message.toStdString() + (c.online ? "" : " (online unset)"));
        EXPECT_EQ(gate.usable(), c.usable);
        EXPECT_EQ(gate.message(), c.message);
    }
}

TEST_F(AIGateTest, DecidesAgainWhenASwitchOrTheKeyChanges)
{
    // The online switch is left unset, which counts as on, so the missing key is all that keeps
    // the gate shut at first.
    defaults.set(AIConfig::kGeminiEnabledKey, true);
    MacAIGateModel gate(defaults, config, navigation);
    QSignalSpy changed(&gate, &MacAIGateModel::changed);
    ASSERT_FALSE(gate.usable());

    config.setStored(true);
    EXPECT_TRUE(gate.usable()) << "the key stored in the settings shows the content at once";
    defaults.set(OnlineFeatures::kEnabledKey, false);
    EXPECT_FALSE(gate.usable());
    EXPECT_EQ(gate.message(), kPaused);
    defaults.set(OnlineFeatures::kEnabledKey, true);
    defaults.set(AIConfig::kGeminiEnabledKey, false);
    EXPECT_EQ(gate.message(), kDisabled);
    // One signal for each of the four changes: key stored, online off, online on, Gemini off.
    EXPECT_EQ(changed.count(), 4);

    // Unrelated settings neither decide again nor ask for the key.
    const int reads = config.reads;
    defaults.set(QStringLiteral("ai.gemini.model"), QStringLiteral("gemini-x"));
    EXPECT_EQ(config.reads, reads);
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(AIGateTest, EachPressPostsANewSettingsRequest)
{
    MacAIGateModel gate(defaults, config, navigation);
    QList<QUuid> ids;
    // Records the id at the moment of each change, because the navigation holds a single pending
    // request and the second press overwrites the first.
    QObject::connect(&navigation, &MacNavigationRequests::pendingChanged, [&] {
        ASSERT_TRUE(navigation.pending().has_value());
        EXPECT_EQ(
            navigation.pending()->destination, MacNavigationDestination::of(MacNavigationDestination::Kind::settings));
        ids.append(navigation.pending()->id);
    });
    gate.openSettings();
    gate.openSettings();
    ASSERT_EQ(ids.size(), 2);
    // Both requests have the same destination, so the id is what tells a second press from the
    // first.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(navigation.pending()->id, ids[1]) << "the second replaces the first";
}
