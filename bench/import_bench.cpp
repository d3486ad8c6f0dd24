// velmo_bench_import LIBRARY_DIR SOURCE...
//
// Imports the sources (files, folders, ZIP archives) through the library
// service exactly as the application does, into a library kept in
// LIBRARY_DIR, and reports the pace. bench/make_import_corpus.sh makes a
// corpus of tagged MP3s with covers to import,
// bench/make_huge_picture_corpus.sh one whose pictures are far too large to
// keep. The peak resident memory of the whole run is reported too.
#include "velmo/library/import_file_collector.h"
#include "velmo/library/mac_library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>

#include <sys/resource.h>

using velmo::MacLibrary;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: velmo_bench_import LIBRARY_DIR SOURCE...\n");
        return 2;
    }
    QStringList sources;
    for (qsizetype i = 2; i < arguments.size(); ++i)
        sources.append(QFileInfo(arguments[i]).absoluteFilePath());

    MacLibrary library(std::make_shared<velmo::MacLibraryStore>(QFileInfo(arguments[1]).absoluteFilePath()));
    QEventLoop loop;
    QObject::connect(&library, &MacLibrary::isImportingChanged, &loop, [&] {
        if (!library.isImporting())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    library.importFiles(sources);
    if (library.isImporting())
        loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%s\n", qPrintable(library.status()));
    // A refused import or a failed save leaves the library protected.
    if (!library.libraryIsWritable())
        return 1;

    // The same list again (archives are unpacked by now), for its size.
    qint64 bytes = 0;
    for (const QString &file : velmo::ImportFileCollector::collectImportFiles(sources, library.importFolderPath()))
        bytes += QFileInfo(file).size();
    const int files = library.importTotal();
    std::printf("%d files, %lld bytes, %.3f s, %.1f files/s\n", files, static_cast<long long>(bytes), seconds,
        seconds > 0 ? files / seconds : 0.0);
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
