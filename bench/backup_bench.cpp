// velmo_bench_backup
//
// Makes a library of 10,000 tracks with 1,000 distinct 48 KiB covers and a
// watched folder with its ledger in a temporary home, exports it, restores
// the package into a second, empty home, checks that every packaged file came
// back byte for byte, and prints the package's size and the export and
// restore times.
#include "bench/large_library.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/sources/mac_library_package_service.h"
#include "velmo/sources/mac_watched_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmo;
using Service = MacLibraryPackageService;

namespace {

// The benchmark runs a round trip between two temporary homes and compares the results file by
// file. Both homes are reached through one environment variable, so useHome() has to run before
// any default folder is asked for, and main keeps the first home's paths as strings before it
// switches to the second. The manifest returned by the export then drives the comparison: each
// entry name is mapped to its folder in both homes. Only the two package calls are timed, not the
// making of the library or the comparison.
constexpr int kTrackCount = 10'000;

// Points the data home (and with it the library and watched-folder folders)
// at `home`.
void useHome(const QString &home)
{
    // The setting holds for the whole process and replaces the previous home. For a home `/tmp/a`
    // it becomes `/tmp/a/.local/share`.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(home).filePath(QStringLiteral(".local/share"))));
}

QString homePath(const QString &libraryFolder, const QString &watchedFolder, const QString &name)
{
    // Manifest entries carry only a name, while the watched folders' list and ledger live in a
    // folder of their own. These two names are therefore told apart here, and any other belongs to
    // the library folder.
    const bool watched = name == QLatin1String(MacWatchedFolders::kFoldersFileName)
        || name == QLatin1String(MacWatchedFolders::kLedgerFileName);
    return QDir(watched ? watchedFolder : libraryFolder).filePath(name);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so one missing after the restore differs from
    // an original that has content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool makeLibrary(const QString &home)
{
    const QList<MacTrack> tracks = bench::makeLargeLibrary(kTrackCount);
    MacLibraryStore store(MacLibraryStore::defaultDirectoryPath());
    // Twice, for the index's last-known-good copy.
    if (!store.save(tracks) || !store.save(tracks))
        return false;
    MacLibrary library(std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath()));
    // Marks every 97th track, from 0 to 9,991, which makes 104 favourites.
    for (int i = 0; i < kTrackCount; i += 97)
        library.toggleFavorite(tracks[i]);

    // A watched folder whose ledger names every track.
    const QString music = QDir(home).filePath(QStringLiteral("Music"));
    QDir().mkpath(music);
    MacWatchedFolders watched;
    if (!watched.addFolder(music))
        return false;
    // The JSON is put together by hand, one entry per track. Its paths name files that are never
    // created; only the ledger's size and content matter to the package.
    QByteArray ledger = "{";
    for (int i = 0; i < kTrackCount; ++i) {
        if (i > 0)
            ledger += ',';
        ledger += QStringLiteral("\"%1/%2.flac\":{\"libraryID\":\"%3\"}")
                      .arg(music)
                      .arg(i)
                      .arg(tracks[i].libraryID)
                      .toUtf8();
    }
    ledger += '}';
    QFile file(QDir(watched.directory()).filePath(QString::fromLatin1(MacWatchedFolders::kLedgerFileName)));
    return file.open(QIODevice::WriteOnly) && file.write(ledger) == ledger.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir first;
    QTemporaryDir second;
    if (!first.isValid() || !second.isValid())
        return 1;

    useHome(first.path());
    if (!makeLibrary(first.path())) {
        std::fprintf(stderr, "could not make the library\n");
        return 1;
    }
    const QString libraryFolder = MacLibraryStore::defaultDirectoryPath();
    const QString watchedFolder = MacWatchedFolders::defaultDirectory();
    const QString package = QDir(first.path()).filePath(QStringLiteral("velmo Library Backup.zip"));

    QElapsedTimer timer;
    timer.start();
    const Result<Service::Manifest> exported = Service::exportPackage(libraryFolder, package);
    const double exportSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (!exported) {
        std::fprintf(stderr, "export: %s\n", qPrintable(exported.error().message));
        return 1;
    }

    // From here the default folders resolve inside the second home; `libraryFolder`,
    // `watchedFolder` and `package` still point into the first.
    useHome(second.path());
    const QString restoredLibrary = MacLibraryStore::defaultDirectoryPath();
    const QString restoredWatched = MacWatchedFolders::defaultDirectory();
    timer.restart();
    const Result<Service::Manifest> restored = Service::restorePackage(package, restoredLibrary);
    const double restoreSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (!restored) {
        std::fprintf(stderr, "restore: %s\n", qPrintable(restored.error().message));
        return 1;
    }

    int different = 0;
    // The loop goes on after a mismatch, so that each differing file is named on the error output
    // and counted.
    for (const Service::Manifest::Entry &entry : exported->entries) {
        if (readAll(homePath(libraryFolder, watchedFolder, entry.name))
            != readAll(homePath(restoredLibrary, restoredWatched, entry.name))) {
            std::fprintf(stderr, "not byte-exact: %s\n", qPrintable(entry.name));
            ++different;
        }
    }
    std::printf("package: %lld bytes, %lld files\n", static_cast<long long>(QFileInfo(package).size()),
        static_cast<long long>(exported->entries.size()));
    std::printf("export: %.3f s\n", exportSeconds);
    std::printf("restore: %.3f s\n", restoreSeconds);
    std::printf("%s\n", different == 0 && *restored == *exported ? "every file byte-exact" : "files differ");
    return different == 0 ? 0 : 1;
}
