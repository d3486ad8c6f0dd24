/*
 * Checks the stored online switch: what it reads from a missing, mistyped or Boolean value, and
 * who hears of an assignment. Each test opens the defaults at the standard path and builds the
 * switch on top, so both look at the same key. The last one synchronises and reopens the file to
 * see the value survive.
 */
#include "platform/online_features.h"

#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"

#include <QSignalSpy>

using namespace velmo;

class OnlineFeaturesTest : public test::TempHomeTest {
protected:
    QString path() const { return UserDefaults::standardFilePath(); }
};

// A fresh home and any stored value that is not a Boolean read as on, and
// reading writes nothing.
TEST_F(OnlineFeaturesTest, ReadsOnUnlessFalseIsStored)
{
    struct Case {
        const char *name;
        std::optional<QVariant> stored;
        bool enabled;
    };
    const Case cases[] = {
        {"missing", std::nullopt, true},
        {"text", QVariant(QStringLiteral("false")), true},
        {"number", QVariant(0), true},
        {"false", QVariant(false), false},
        {"true", QVariant(true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults(path());
        // The cases share one file, so what an earlier one stored must go first.
        defaults.remove(OnlineFeatures::kEnabledKey);
        if (c.stored)
            defaults.set(OnlineFeatures::kEnabledKey, *c.stored);
        // A missing key becomes an invalid QVariant, so a default written while reading would show
        // up as a difference.
        const QVariant before = defaults.object(OnlineFeatures::kEnabledKey).value_or(QVariant());
        OnlineFeatures online(defaults);
        EXPECT_EQ(online.enabled(), c.enabled);
        EXPECT_EQ(defaults.object(OnlineFeatures::kEnabledKey).value_or(QVariant()), before);
    }
}

// Every assignment writes the Boolean and calls onChange with the value;
// observers hear only a change; the value survives a restart.
TEST_F(OnlineFeaturesTest, EveryAssignmentPersistsAndCallsOnChangeButOnlyAChangeNotifies)
{
    {
        UserDefaults defaults(path());
        OnlineFeatures online(defaults);
        QList<bool> calls;
        online.onChange = [&calls](bool enabled) { calls << enabled; };
        QSignalSpy notified(&online, &OnlineFeatures::enabledChanged);

        // The switch is already on: the value is stored and onChange runs, but observers hear
        // nothing.
        online.setEnabled(true);
        EXPECT_EQ(calls, QList<bool> {true});
        EXPECT_EQ(notified.count(), 0);
        EXPECT_EQ(defaults.boolValue(OnlineFeatures::kEnabledKey), true);

        online.setEnabled(false);
        EXPECT_EQ(calls, (QList<bool> {true, false}));
        EXPECT_EQ(notified.count(), 1);
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(path());
    EXPECT_FALSE(OnlineFeatures(reopened).enabled());
}
