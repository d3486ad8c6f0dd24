// The player's preferences and equalizer, over the fake engine.
#include "tests/playback/player_fixture.h"

#include "platform/json_coding.h"
#include "velmo/playback/mac_eq_preset.h"

#include <cmath>

using namespace velmo;

namespace {

class PlayerSettings : public test::PlayerTest {
protected:
    // Loads from the store each time, so checks see what was persisted rather than what the player
    // holds in memory.
    MacPlaybackPreferences stored() { return preferences.store.load(); }
    // Copies the engine's gains into a QList so they compare directly with the player's and the
    // stored lists.
    QList<float> engineGains() const { return {engine->equalizerGains.begin(), engine->equalizerGains.end()}; }
};

// Ten bands at 0 dB, the flat curve; also the fallback expected for a list of the wrong length.
const QList<float> kZeros(10, 0.0f);

} // namespace

// The stored preferences reach the properties and the engine, all but the
// equalizer, which waits for refreshOutputSettings.
TEST_F(PlayerSettings, ConstructionTakesTheStoredPreferences)
{
    // Starts from the default set, so a key not replaced below keeps its default, as auto-follow
    // does.
    QJsonObject raw = MacPlaybackPreferences().toJson();
    raw.insert("volume", 0.25);
    raw.insert("crossfadeEnabled", true);
    raw.insert("crossfadeDuration", 20);
    raw.insert("equalizerEnabled", true);
    raw.insert("equalizerGains", QJsonArray {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    raw.insert("equalizerPreamp", -3);
    raw.insert("matchSourceSampleRate", true);
    raw.insert("gaplessEnabled", false);
    // Written before makePlayer(), since the stored values are taken up during construction.
    defaults.set(MacPlaybackPreferencesStore::kPreferencesKey, Json::compact(raw));
    makePlayer();

    EXPECT_EQ(player->volume(), 0.25);
    // The stored 20 is already limited to 12 when loaded, so the property shows 12 too. Assigning
    // 20 through the setter instead leaves the property at 20.
    EXPECT_EQ(player->crossfadeDuration(), 12);
    EXPECT_FALSE(player->gaplessEnabled());
    EXPECT_TRUE(player->autoFollowEnabled());
    EXPECT_EQ(engine->volume, 0.25f);
    EXPECT_TRUE(engine->crossfadeEnabled);
    EXPECT_EQ(engine->crossfadeDuration, 12);
    EXPECT_TRUE(engine->matchSampleRate);
    EXPECT_EQ(engine->count("setEqualizer"), 0);
    // Taking up stored values must not write them back, even though the crossfade length was
    // corrected.
    EXPECT_EQ(preferences.saves, 0);

    // Flipped behind the player's back, so the true expected below can only come from
    // refreshOutputSettings sending the setting again.
    engine->matchSampleRate = false;
    player->refreshOutputSettings();
    EXPECT_EQ(engineGains(), QList<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(engine->equalizerEnabled);
    EXPECT_EQ(engine->equalizerPreamp, -3);
    EXPECT_TRUE(engine->matchSampleRate);
}

// Each assignment keeps the value given, hands the engine its effective
// value and stores the sanitised set.
TEST_F(PlayerSettings, AssignmentsApplyTheEffectiveValueAndStoreItSanitised)
{
    struct Case {
        const char *name;
        std::function<void(DesktopPlayer &)> assign;
        std::function<void(const DesktopPlayer &, const test::FakePlaybackEngine &, const MacPlaybackPreferences &)>
            check;
    };
    // Every check receives the player, the engine and the freshly loaded preferences, which lets a
    // row tell the value as given from the value in effect.
    const Case cases[] = {
        {"volume 1.5", [](auto &p) { p.setVolume(1.5); },
            [](auto &p, auto &e, auto &s) {
                // The property keeps 1.5 while the engine and the store both get 1.0.
                EXPECT_EQ(p.volume(), 1.5);
                EXPECT_EQ(e.volume, 1.0f);
                EXPECT_EQ(s.volume, 1.0);
            }},
        {"crossfade of 20 s", [](auto &p) { p.setCrossfadeDuration(20); },
            [](auto &p, auto &e, auto &s) {
                EXPECT_EQ(p.crossfadeDuration(), 20);
                EXPECT_EQ(e.crossfadeDuration, 12);
                EXPECT_EQ(s.crossfadeDuration, 12);
            }},
        {"crossfade that is not a number", [](auto &p) { p.setCrossfadeDuration(std::nan("")); },
            [](auto &, auto &e, auto &s) {
                // Not-a-number falls back to 6 seconds rather than to a limit. The property is not
                // compared, since NaN never equals itself.
                EXPECT_EQ(e.crossfadeDuration, 6);
                EXPECT_EQ(s.crossfadeDuration, 6);
            }},
        {"eleven gains", [](auto &p) { p.setEqualizerGains(QList<float>(11, 5.0f)); },
            [](auto &p, auto &e, auto &s) {
                // A list of the wrong length is not cut to ten: the engine and the store get all
                // zeros, although every gain was a valid 5.
                EXPECT_EQ(p.equalizerGains().size(), 11);
                EXPECT_EQ(QList<float>(e.equalizerGains.begin(), e.equalizerGains.end()), kZeros);
                EXPECT_EQ(s.equalizerGains, kZeros);
            }},
        {"gains beyond the range",
            [](auto &p) {
                p.setEqualizerGains({15, -20, NAN, 1, 2, 3, 4, 5, 6, 7});
            },
            [](auto &, auto &e, auto &s) {
                // Each band is corrected on its own: 15 becomes 12, -20 becomes -12, NaN becomes
                // 0, and the other seven pass unchanged.
                const QList<float> effective {12, -12, 0, 1, 2, 3, 4, 5, 6, 7};
                EXPECT_EQ(QList<float>(e.equalizerGains.begin(), e.equalizerGains.end()), effective);
                EXPECT_EQ(s.equalizerGains, effective);
            }},
        {"preamp of 20 dB", [](auto &p) { p.setEqualizerPreamp(20); },
            [](auto &p, auto &e, auto &s) {
                EXPECT_EQ(p.equalizerPreamp(), 20);
                EXPECT_EQ(e.equalizerPreamp, 12);
                EXPECT_EQ(s.equalizerPreamp, 12);
            }},
        {"equalizer on", [](auto &p) { p.setEqualizerEnabled(true); },
            [](auto &, auto &e, auto &s) {
                EXPECT_TRUE(e.equalizerEnabled);
                EXPECT_TRUE(s.equalizerEnabled);
            }},
        {"sample-rate matching", [](auto &p) { p.setMatchSourceSampleRate(true); },
            [](auto &, auto &e, auto &s) {
                EXPECT_TRUE(e.matchSampleRate);
                EXPECT_TRUE(s.matchSourceSampleRate);
            }},
        {"auto-follow off", [](auto &p) { p.setAutoFollowEnabled(false); },
            [](auto &, auto &, auto &s) { EXPECT_FALSE(s.autoFollowEnabled); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous row stored, so the new player starts from defaults and rows do
        // not depend on their order.
        defaults.remove(MacPlaybackPreferencesStore::kPreferencesKey);
        makePlayer();
        // Reset after construction, so the count of one below belongs to the assignment alone.
        preferences.saves = 0;
        c.assign(*player);
        EXPECT_EQ(preferences.saves, 1);
        c.check(*player, *engine, stored());
    }
}

TEST_F(PlayerSettings, AssigningTheSameValueAgainAppliesAndSavesWithoutAnnouncing)
{
    makePlayer();
    QSignalSpy volumeChanged(player.get(), &DesktopPlayer::volumeChanged);
    QSignalSpy gainsChanged(player.get(), &DesktopPlayer::equalizerGainsChanged);
    QSignalSpy crossfadeChanged(player.get(), &DesktopPlayer::crossfadeDurationChanged);
    for (int round = 0; round < 2; ++round) {
        player->setVolume(0.5);
        // NaN compares unequal to itself, so a plain comparison would see a change in the second
        // round too. The single signals expected below require NaN to count as the same value,
        // both inside a list and on its own.
        player->setEqualizerGains(QList<float>(10, NAN));
        player->setCrossfadeDuration(std::nan(""));
    }
    EXPECT_EQ(volumeChanged.count(), 1);
    EXPECT_EQ(gainsChanged.count(), 1);
    EXPECT_EQ(crossfadeChanged.count(), 1);
    EXPECT_EQ(engine->count("setVolume"), 3); // with the one at construction
    // One call per round and none from construction, which leaves the equalizer alone; the volume
    // has one more for that reason.
    EXPECT_EQ(engine->count("setEqualizer"), 2);
    // Three setters in two rounds give six saves, so the unchanged second round is stored as well.
    EXPECT_EQ(preferences.saves, 6);
}

TEST_F(PlayerSettings, PresetsAndTheBassAndTrebleControls)
{
    makePlayer();
    const QList<MacEQPreset> &presets = MacEQPreset::builtInPresets();
    // Applying a preset also switches the equalizer on, even when its curve is flat.
    player->applyEqualizerPreset(presets[0].gains); // "Flat"
    EXPECT_TRUE(player->equalizerEnabled());
    EXPECT_EQ(player->equalizerGains(), kZeros);
    EXPECT_TRUE(engine->equalizerEnabled);
    EXPECT_TRUE(stored().equalizerEnabled);

    player->setBassGain(10);
    // The first two bands take the full bass gain and the third takes 0.6 of it: 10, 10, 6. The
    // other bands stay as they were.
    EXPECT_EQ(player->equalizerGains(), QList<float>({10, 10, 6, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(player->bassGain(), 10);

    player->applyEqualizerPreset(presets[4].gains); // "Rock"
    player->setTrebleGain(-20);
    // The treble of -20 is first limited to -12. The last two bands take it in full and the eighth
    // takes 0.6 of it, -7.2; the first seven keep the preset's values.
    EXPECT_EQ(player->equalizerGains(), QList<float>({4, 3, 1, -1, -1, 0, 2, -7.2f, -12, -12}));
    EXPECT_EQ(player->trebleGain(), -12);
    EXPECT_EQ(engineGains(), player->equalizerGains());
    EXPECT_EQ(stored().equalizerGains, player->equalizerGains());

    const QList<float> before = player->equalizerGains();
    // Valid bands are 0 to 9, so 10 and -1 are ignored and leave the list as it was.
    player->setEqualizerGain(10, 5);
    player->setEqualizerGain(-1, 5);
    EXPECT_EQ(player->equalizerGains(), before);
    player->setEqualizerGain(3, 15);
    // Setting a single band limits the property itself, 15 to 12, whereas assigning a whole list
    // keeps it as given.
    EXPECT_EQ(player->equalizerGains()[3], 12);
}

TEST_F(PlayerSettings, SwitchesThatMakeAPreparedHandOverStaleDropIt)
{
    makePlayer();
    playing("A B", "A");

    // Gapless off drops a scheduled file; on prepares nothing by itself.
    engine->pending = true;
    engine->calls.clear();
    player->setGaplessEnabled(true);
    EXPECT_TRUE(engine->pending);
    player->setGaplessEnabled(false);
    // The list covers both switches, so it also shows that turning gapless on made no engine call.
    EXPECT_EQ(engine->calls, QStringList {"cancelPendingFile playing"});

    // Switching crossfade finishes a running fade before the graph changes.
    engine->crossfading = true;
    engine->calls.clear();
    player->setCrossfadeEnabled(true);
    // The order matters: the running fade has to be settled before the engine is told about the
    // new crossfade setting.
    EXPECT_EQ(engine->calls, QStringList({"settleCrossfade playing", "crossfade on"}));
    EXPECT_TRUE(stored().crossfadeEnabled);
}
