/*
 * Restores a backup into a library whose services are still running and checks that they do not
 * write over the restored files. A test exports a package, changes the library, and restores
 * through a coroutine that gets the library, the watched folders and an executor. After a success
 * both services refuse changes and ask for a restart; after a failure they are released and write
 * again. The files on disk are compared byte for byte by the names in the package's manifest.
 */
#include "velmo/sources/running_library_restore.h"

#include "platform/async.h"
#include "tests/sources/backup_fixture.h"

using namespace velmo;
using Service = MacLibraryPackageService;

namespace {

const QString kRestart = QStringLiteral("Quit and reopen Velmo to load the restored backup.");

// A set, so that two libraries compare equal whatever the order of their tracks.
QSet<QString> libraryIDs(const QList<MacTrack> &tracks)
{
    QSet<QString> ids;
    for (const MacTrack &track : tracks)
        ids.insert(track.libraryID);
    return ids;
}

class RunningLibraryRestoreTest : public test::BackupTest {
protected:
    QString package = home.filePath(QStringLiteral("backup.zip"));
    SerialExecutor executor;

    // Blocks until the restore has finished, so the tests can read as plain steps. The outcome is
    // set before waitFor returns, which makes the final dereference valid.
    Result<Service::Manifest> restoreRunning(test::BackupServices &services)
    {
        std::optional<Result<Service::Manifest>> outcome;
        // The coroutine reads its captures through this lambda object, so the lambda needs a name
        // and must live until waitFor returns; a temporary could be gone while the restore is
        // suspended.
        const auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<Result<Service::Manifest>> restoring
                = RunningLibraryRestore::restore(package, *services.library, *services.watched, executor);
            outcome.emplace(co_await std::move(restoring));
        };
        QCoro::waitFor(run());
        return *outcome;
    }

    // The package's files as they are in this home now.
    QMap<QString, QByteArray> packageFiles(const Service::Manifest &manifest) const
    {
        QMap<QString, QByteArray> files;
        for (const auto &entry : manifest.entries)
            files.insert(entry.name, test::readFile(homePath(entry.name)));
        return files;
    }
};

} // namespace

TEST_F(RunningLibraryRestoreTest, TheRunningServicesLeaveTheRestoredFilesAlone)
{
    test::BackupServices services = makeLibrary();
    MacLibrary &library = *services.library;
    const QSet<QString> backedUp = libraryIDs(library.tracks());
    const Result<Service::Manifest> exported = Service::exportPackage(libraryFolder, package);
    ASSERT_TRUE(exported.ok()) << qPrintable(exported.error().message);
    const QMap<QString, QByteArray> backup = packageFiles(*exported);

    // The library moves on after the backup.
    library.removeTracks({library.tracks().constFirst().libraryID});
    services.model->createPlaylist(QStringLiteral("Later"));
    // Makes sure the files really differ from the backup now; otherwise the comparison after the
    // restore would pass even if nothing had been restored.
    ASSERT_NE(packageFiles(*exported), backup);

    const Result<Service::Manifest> restored = restoreRunning(services);
    ASSERT_TRUE(restored.ok()) << qPrintable(restored.error().message);
    EXPECT_EQ(packageFiles(*exported), backup);

    // What each service would have written.
    library.toggleFavorite(library.tracks().constFirst());
    EXPECT_EQ(library.status(), kRestart);
    // Cleared so that the next check cannot pass on the message left by the toggle.
    library.setStatus({});
    const QString newFile = QDir(music).filePath(QStringLiteral("new.flac"));
    QFile::copy(test::soxTrack(QStringLiteral("New"), QStringLiteral("New"), 770), newFile);
    test::BackupTest::importAndWait(library, {newFile});
    EXPECT_EQ(library.status(), kRestart);
    QFile::copy(test::soxTrack(QStringLiteral("New"), QStringLiteral("Newer"), 880),
        home.filePath(QStringLiteral("Watched/newer.flac")));
    const MacWatchedFolders::ScanResult scanned = QCoro::waitFor(services.watched->scan(library));
    // An empty result although newer.flac lies in the watched folder: the scan was held back.
    EXPECT_EQ(scanned, MacWatchedFolders::ScanResult {});
    EXPECT_EQ(services.watched->status(), kRestart);
    EXPECT_FALSE(services.watched->addFolder(music));
    library.setStatus({});
    services.model->createPlaylist(QStringLiteral("After"));
    EXPECT_EQ(library.status(), kRestart);
    EXPECT_EQ(packageFiles(*exported), backup);

    // The next start loads what was restored.
    MacLibrary next(std::make_shared<MacLibraryStore>(libraryFolder));
    // A second library over the same folder reads the files as a restart would, so it shows the
    // disk and not the memory of the held one.
    EXPECT_EQ(libraryIDs(next.tracks()), backedUp);
    EXPECT_EQ(next.favoriteIDs().size(), 1);
}

TEST_F(RunningLibraryRestoreTest, AFailedRestoreLetsTheServicesWriteAgain)
{
    test::BackupServices services = makeLibrary();
    test::writeFile(package, "not a backup");
    const Result<Service::Manifest> restored = restoreRunning(services);
    ASSERT_FALSE(restored.ok());
    // Plain text is no package, so the restore must fail with this kind of error.
    const Service::PackageError invalid {Service::PackageError::Kind::invalidPackage, {}};
    EXPECT_EQ(restored.error().message, invalid.description());
    EXPECT_EQ(services.library->backupRestoreHold(), BackupRestoreHold::none);
    EXPECT_EQ(services.watched->backupRestoreHold(), BackupRestoreHold::none);
    const QByteArray favorites = test::readFile(homePath(MacLibrary::kFavoritesFileName));
    services.library->toggleFavorite(services.library->tracks().constFirst());
    // The write may still be pending when the toggle returns; reading the file before this could
    // show the old bytes.
    services.library->waitForFileWrites();
    EXPECT_NE(test::readFile(homePath(MacLibrary::kFavoritesFileName)), favorites);

    // While a restore runs, changes wait for it.
    services.library->setBackupRestoreHold(BackupRestoreHold::restoring);
    services.library->toggleFavorite(services.library->tracks().constFirst());
    EXPECT_EQ(services.library->status(), QStringLiteral("Wait until the backup restore has finished."));
    const Result<Service::Manifest> second = restoreRunning(services);
    // The package is still the broken one, yet the message is about waiting: the hold is checked
    // before the package is judged.
    EXPECT_EQ(second.error().message, QStringLiteral("Wait until the backup restore has finished."));
}
