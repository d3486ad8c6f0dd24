#include "velmo/app/diagnostics_export.h"

#include "platform/online_features.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_home.h"
#include "velmo/library/mac_library_store.h"

#include <QJsonObject>

using namespace velmo;

// The settings window's export takes the running services' report: the
// library's counts, the online switch and the receiver, as they are when
// it is asked for.
TEST(DiagnosticsExportTest, TheReportIsThatOfTheRunningServicesNow)
{
    test::ScopedTempHome home;
    ASSERT_TRUE(
        MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save({test::makeTrack(1), test::makeTrack(2)}));
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    services.online().setEnabled(false);

    const QJsonObject json = diagnosticsReport(services).toJson();
    EXPECT_EQ(json["songCount"], 2);
    EXPECT_EQ(json["formatCounts"].toObject(), QJsonObject({{"flac", 2}}));
    EXPECT_EQ(json["missingSourceCount"], 2);
    EXPECT_EQ(json["onlineFeaturesEnabled"], false);
    EXPECT_EQ(json["receiverRunning"], false);

    services.online().setEnabled(true);
    EXPECT_TRUE(diagnosticsReport(services).onlineFeaturesEnabled);
}
