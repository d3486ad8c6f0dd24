// velmo_bench_watched_folders LIBRARY_DIR STATE_DIR FOLDER
//
// Watches FOLDER from a watched-folders service kept in STATE_DIR and scans
// it into the library kept in LIBRARY_DIR, as the application does; then
// rescans the unchanged folder five times and reports the median, with the
// time of listing, comparing, applying and saving the ledger apart.
// bench/make_import_corpus.sh makes a folder to watch.
#include "velmo/library/mac_library.h"
#include "velmo/sources/mac_watched_folders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using velmo::MacLibrary;
using velmo::MacWatchedFolders;

namespace {

struct Run {
    double seconds = 0;
    MacWatchedFolders::ScanTimings timings;
};

Run timedScan(MacWatchedFolders &watched, MacLibrary &library)
{
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(watched.scan(library));
    return {double(timer.nsecsElapsed()) / 1e9, watched.lastScanTimings()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: velmo_bench_watched_folders LIBRARY_DIR STATE_DIR FOLDER\n");
        return 2;
    }
    const auto absolute = [](const QString &path) { return QFileInfo(path).absoluteFilePath(); };
    MacLibrary library(std::make_shared<velmo::MacLibraryStore>(absolute(arguments[1])));
    if (!library.libraryIsWritable()) {
        std::fprintf(stderr, "%s\n", qPrintable(library.status()));
        return 1;
    }
    MacWatchedFolders watched(absolute(arguments[2]));
    watched.addFolder(absolute(arguments[3])); // false when it is watched already

    const Run first = timedScan(watched, library);
    std::printf("%s\n", qPrintable(watched.status()));
    std::printf("first scan: %lld files, %.3f s\n", static_cast<long long>(watched.ledger().size()), first.seconds);

    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(timedScan(watched, library));
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    const Run &median = runs[runs.size() / 2];
    std::printf("rescan of %lld unchanged files: median %.3f s (listing %.3f s, comparing %.3f s, applying %.3f s, "
                "saving the ledger %.3f s)\n",
        static_cast<long long>(watched.ledger().size()), median.seconds, median.timings.listing,
        median.timings.comparing, median.timings.applying, median.timings.savingLedger);
    std::printf("%s\n", qPrintable(watched.status()));
    return 0;
}
