/*
 * Fills a library through the program's own services and gives tests the paths to inspect the
 * files it leaves. The BackupTest constructor redirects TMPDIR before a test body runs, and
 * makeLibrary then starts the services and does the work in a fixed order. The import comes first,
 * since the covers, the favourite and the playlist need its albums and tracks. The watched folder
 * is scanned last and adds one more track to the same library. The services are returned still
 * running, so a test can carry on with them.
 */
#pragma once

// A real library for the backup tests: sox-made tagged files imported, two
// covers, a favourite, a playlist and a watched folder with its ledger, in a
// temporary home whose temporary folder is its own.
#include "platform/user_defaults.h"
#include "tests/library/import_fixtures.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"
#include "velmo/sources/mac_library_package_service.h"
#include "velmo/sources/mac_watched_folders.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velmo::test {

// A second of a tone, tagged with the album and title through sox.
inline QString soxTrack(const QString &album, const QString &title, int hertz)
{
    // The file name comes from the pitch alone, 330 giving backup-330.flac, so tracks with
    // different tags need different pitches.
    return makeSoxMedia(QStringLiteral("backup-%1.flac").arg(hertz),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("--comment"), QStringLiteral("ALBUM=") + album, QStringLiteral("--add-comment"),
            QStringLiteral("ARTIST=Night Owls"), QStringLiteral("--add-comment"), QStringLiteral("TITLE=") + title},
        {QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"), QString::number(hertz)});
}

// The running services of one home.
struct BackupServices {
    // Members are destroyed from last to first. The model is built on references to the library
    // and the defaults, so both must be declared before it. Returning the struct moves the
    // pointers, not the objects, so those references stay valid.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MacLibrary> library;
    std::unique_ptr<MusicLibrary> model;
    std::unique_ptr<MacWatchedFolders> watched;
};

class BackupTest : public TempHomeTest {
protected:
    BackupTest()
    {
        // Work folders land in this home, where the tests look for leftovers.
        m_savedTemp = qgetenv("TMPDIR");
        QDir().mkpath(temporaryFolder);
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder));
    }
    ~BackupTest() override
    {
        // An unset variable was read as an empty array, so empty means removing it again. The
        // environment belongs to the whole process and would otherwise affect later tests.
        if (m_savedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTemp);
    }

    QString temporaryFolder = home.filePath(QStringLiteral("tmp"));
    QString libraryFolder = MacLibraryStore::defaultDirectoryPath();
    QString watchedFolder = MacWatchedFolders::defaultDirectory();
    QString music = home.filePath(QStringLiteral("Music"));

    // The argument places only defaults.json. The library and the watched folders use their
    // default directories, so passing another path does not move them.
    static BackupServices startServices(const QString &home)
    {
        BackupServices services;
        services.defaults = std::make_unique<UserDefaults>(QDir(home).filePath(QStringLiteral("defaults.json")));
        services.library
            = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath()));
        services.model = std::make_unique<MusicLibrary>(*services.library, *services.defaults);
        services.watched = std::make_unique<MacWatchedFolders>();
        return services;
    }

    static void importAndWait(MacLibrary &library, const QStringList &sources)
    {
        library.importFiles(sources, true);
        // This relies on isImporting being true once importFiles returns. A timeout leaves this
        // helper only, not the caller, which is why makeLibrary checks the track count afterwards.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isImporting(); }, 60000));
    }

    // The library of the header comment, saved by its own services.
    BackupServices makeLibrary()
    {
        BackupServices services = startServices(home.path());
        const struct {
            const char *album;
            const char *title;
            int hertz;
        } files[] = {{"Blue Hour", "First Light", 330}, {"Blue Hour", "Dusk", 440}, {"Harbour", "Low Tide", 550}};
        for (const auto &file : files) {
            const QString path = QDir(music).filePath(QStringLiteral("%1/%2.flac").arg(file.album, file.title));
            QDir().mkpath(QFileInfo(path).path());
            // QFile::copy neither creates folders nor overwrites files, so the album folder is
            // made first and each title needs its own path.
            EXPECT_TRUE(QFile::copy(soxTrack(file.album, file.title, file.hertz), path));
        }
        importAndWait(*services.library, {music});
        EXPECT_EQ(services.library->tracks().size(), 3);
        int seed = 0;
        // The loop runs over its own copy of the list, so a change to the library's albums while a
        // cover is saved cannot disturb it. The seed gives the two albums different images.
        for (const MacAlbum &album : QList<MacAlbum>(services.library->albums()))
            EXPECT_TRUE(services.library->saveChosenArtwork(makeImage(64, 64, "JPEG", ++seed), album.key));
        services.library->toggleFavorite(services.library->tracks().constFirst());
        services.model->createPlaylist(QStringLiteral("Road Trip"), services.model->tracks().mid(0, 2));
        // The favourites and the playlists are written off the main thread.
        services.library->waitForFileWrites();

        const QString watchedMusic = home.filePath(QStringLiteral("Watched"));
        QDir().mkpath(watchedMusic);
        EXPECT_TRUE(QFile::copy(soxTrack(QStringLiteral("Watched"), QStringLiteral("Found"), 660),
            QDir(watchedMusic).filePath(QStringLiteral("found.flac"))));
        EXPECT_TRUE(services.watched->addFolder(watchedMusic));
        // The scan is a coroutine; waitFor runs an event loop until it has finished.
        const MacWatchedFolders::ScanResult scanned = QCoro::waitFor(services.watched->scan(*services.library));
        EXPECT_EQ(scanned.added, 1);
        return services;
    }

    QString indexPath() const { return QDir(libraryFolder).filePath(MacLibraryStore::kIndexFileName); }

    // Where a package name lives in this home.
    QString homePath(const QString &name) const
    {
        // The two watched-folder files live in their own directory; any other name is looked up in
        // the library folder.
        const bool watched = name == QLatin1String(MacWatchedFolders::kFoldersFileName)
            || name == QLatin1String(MacWatchedFolders::kLedgerFileName);
        return QDir(watched ? watchedFolder : libraryFolder).filePath(name);
    }

    QStringList leftoverWorkFolders() const
    {
        return QDir(temporaryFolder).entryList({QStringLiteral("velmo-*")}, QDir::AllEntries | QDir::Hidden);
    }

private:
    QByteArray m_savedTemp;
};

} // namespace velmo::test
