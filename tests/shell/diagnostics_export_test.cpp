#include "velmo_mac_direct/shell/diagnostics_export.h"

#include "platform/async.h"
#include "platform/online_features.h"
#include "tests/library/library_fixtures.h"
#include "tests/shell/recording_services.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo_mac_direct/library/mac_library_store.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

using namespace velmo;

// The settings window's export writes the running services' report as it
// was when the user confirmed, and answers the sentence to show; a failure
// answers the error's sentence and keeps the former file.
TEST(DiagnosticsExportTest, WritesTheReportOfTheMomentAndSaysHowItWent)
{
    test::ScopedTempHome home;
    ASSERT_TRUE(
        MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save({test::makeTrack(1), test::makeTrack(2)}));
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    services.online().setEnabled(false);
    const QString file = home.filePath(QStringLiteral("Reports/velmo Diagnostics.json"));
    SerialExecutor executor;

    QCoro::Task<QString> exporting = exportDiagnostics(services, file, executor);
    services.online().setEnabled(true);
    EXPECT_EQ(QCoro::waitFor(std::move(exporting)),
        QStringLiteral("Privacy-scrubbed diagnostics saved. No file paths, API keys, prompts, listening history or "
                       "audio were included."));
    const QByteArray written = test::readFile(file);
    const QJsonObject json = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(json["songCount"], 2);
    EXPECT_EQ(json["formatCounts"].toObject(), QJsonObject({{"flac", 2}}));
    EXPECT_EQ(json["missingSourceCount"], 2);
    EXPECT_EQ(json["onlineFeaturesEnabled"], false);
    EXPECT_EQ(json["receiverRunning"], false);

    // A folder where the file should go: the write, off this thread, fails.
    QCoro::Task<QString> failing = exportDiagnostics(services, home.filePath(QStringLiteral("Reports")), executor);
    EXPECT_TRUE(QCoro::waitFor(std::move(failing)).startsWith(QLatin1String("Could not write Reports")));
    EXPECT_TRUE(QFileInfo(home.filePath(QStringLiteral("Reports"))).isDir());
    EXPECT_EQ(test::readFile(file), written);
}
