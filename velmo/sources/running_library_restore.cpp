/*
 * Runs a package restore on the executor while the library and the watched folders share one hold.
 * The coroutine takes the hold, waits for the job, then settles the hold by its outcome.
 */
#include "velmo/sources/running_library_restore.h"

#include "platform/async.h"
#include "velmo/library/mac_library.h"
#include "velmo/sources/mac_watched_folders.h"

namespace velmo::RunningLibraryRestore {

QCoro::Task<Result<MacLibraryPackageService::Manifest>> restore(
    QString package, MacLibrary &library, MacWatchedFolders &watched, SerialExecutor &executor)
{
    // A failed restore puts this state back: if an earlier one succeeded, the hold returns to
    // `restored` and writing stays off.
    const BackupRestoreHold before = library.backupRestoreHold();
    if (before == BackupRestoreHold::restoring)
        co_return Error::failure(backupRestoreHoldText(before));
    const auto hold = [&](BackupRestoreHold state) {
        library.setBackupRestoreHold(state);
        watched.setBackupRestoreHold(state);
    };
    hold(BackupRestoreHold::restoring);
    const QString libraryFolder = library.store().directoryPath();
    // The job owns copies of both paths, so it never reaches into `library` from the executor.
    QCoro::Task<Result<MacLibraryPackageService::Manifest>> restoring = executor.run(
        [package, libraryFolder] { return MacLibraryPackageService::restorePackage(package, libraryFolder); });
    Result<MacLibraryPackageService::Manifest> restored = co_await std::move(restoring);
    hold(restored.ok() ? BackupRestoreHold::restored : before);
    co_return restored;
}

} // namespace velmo::RunningLibraryRestore
