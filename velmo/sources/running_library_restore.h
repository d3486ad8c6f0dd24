#pragma once

#include "platform/result.h"
#include "velmo/sources/mac_library_package_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacLibrary;
class MacWatchedFolders;
class SerialExecutor;

// The settings window's restore of a backup package into the running
// application's folders (main thread). The library (and with it the shared
// library model) and the watched folders write none of the package's files
// while the restore runs off the main thread, and, once it succeeded, none
// until the next start, so nothing they hold in memory replaces a restored
// file. A failed restore lets them write again; a restore while another runs
// is refused. The package work runs on `executor`, which the settings
// windows share so that their backup work runs one job at a time.
namespace RunningLibraryRestore {

QCoro::Task<Result<MacLibraryPackageService::Manifest>> restore(
    QString package, MacLibrary &library, MacWatchedFolders &watched, SerialExecutor &executor);

} // namespace RunningLibraryRestore
} // namespace velmo
