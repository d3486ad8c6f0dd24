// The settings window over the container's own services: the online switch
// runs the container's callback, and "Analyse Library" its local analysis.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/recording_services.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/app/settings_services.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/settings/intelligence_card_model.h"
#include "velmo/settings/online_features_card_model.h"

#include <QTest>

using namespace velmo;

namespace {

class SettingsServicesTest : public test::TempHomeTest { };

} // namespace

TEST_F(SettingsServicesTest, TheOnlineSwitchAndAnalyseLibraryReachTheContainer)
{
    ASSERT_TRUE(
        MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save({test::makeTrack(1), test::makeTrack(2)}));
    // Declared before the container so that it is destroyed after it, as the container's services
    // write to its journal.
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    // The start-up pass must be over before the journal is cleared. Otherwise its own
    // "sonic.analyzeLibrary" entry could arrive later and be taken for the button's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.isRunningLocalAnalysis(); }, 10000));
    test::RecordingUrlOpener opener;
    MacSettingsView view(settingsServices(services, opener));
    recording.journal.entries.clear();

    OnlineFeaturesCardModel &online = *view.online();
    online.setEnabled(false);
    EXPECT_EQ(services.defaults().boolValue(OnlineFeatures::kEnabledKey), false);
    // The callback runs for either direction of the switch: one entry after turning it off, two
    // after turning it on again.
    EXPECT_EQ(recording.journal.count(QStringLiteral("autoEnrich.scheduleEnrichment")), 1);
    online.setEnabled(true);
    EXPECT_EQ(services.defaults().boolValue(OnlineFeatures::kEnabledKey), true);
    EXPECT_EQ(recording.journal.count(QStringLiteral("autoEnrich.scheduleEnrichment")), 2);

    IntelligenceCardModel &intelligence = *view.intelligence();
    // The start-up pass has ended, yet the count is still 0, because the recording service notes a
    // pass without analysing its tracks.
    EXPECT_EQ(intelligence.sonicStatus(), QStringLiteral("0 of 2 songs analysed"));
    intelligence.analyseLibrary();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recording.journal.count(QStringLiteral("sonic.analyzeLibrary")) == 1; }, 10000));
    EXPECT_EQ(recording.sonic->passes.last().size(), 2);
}

// A pass held in its sonic step: two presses make exactly one pass more.
TEST_F(SettingsServicesTest, TwoPressesDuringAHeldPassLeadToExactlyOneMore)
{
    ASSERT_TRUE(MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save({test::makeTrack(1)}));
    test::RecordingServices recording;
    // Set before the container is built, since the start-up pass begins without a request.
    recording.holdSonicPasses = true;
    MacAppServices services(recording.factories());
    test::RecordingUrlOpener opener;
    MacSettingsView view(settingsServices(services, opener));
    // The start-up pass waits in the sonic step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording.sonic->passes.size() == 1; }, 10000));

    IntelligenceCardModel &intelligence = *view.intelligence();
    intelligence.analyseLibrary();
    intelligence.analyseLibrary();
    // Time for a wrongly overlapping pass to show itself.
    QTest::qWait(50);
    EXPECT_EQ(recording.sonic->passes.size(), 1);
    // Opening the gate releases the waiting pass; clearing "closed" first keeps the follow-up pass
    // from being held as well.
    recording.sonic->gate.closed = false;
    recording.sonic->gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.isRunningLocalAnalysis(); }, 10000));
    // The start-up pass and one more: the two presses were merged into a single request.
    EXPECT_EQ(recording.sonic->passes.size(), 2);
}
