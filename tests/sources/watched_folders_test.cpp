/*
 * Exercises MacWatchedFolders at two levels: its static rules on plain values, and whole scans
 * over real files in a temporary home. The fixture holds one library and one watcher, and scan()
 * runs the watcher against the library until it has finished. The scan tests change files between
 * scans, then compare the reported counts, the ledger of paths to library IDs and the library's
 * tracks. A restart is played by building a new object over the same folder, so what it reports
 * has come from disk.
 */
#include "velmo/sources/mac_watched_folders.h"

#include "platform/bookmark.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/permission_override.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/import_file_lister.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

using namespace velmo;
using ScanResult = MacWatchedFolders::ScanResult;

namespace {

// Untagged FLACs of a second, told apart by their tone.
QString flac(int hertz)
{
    // The frequency is in the file name as well as in the tone, so two frequencies never share a
    // name. Asking for one frequency again gives the same sound, which the test of a watched copy
    // relies on with 550.
    return test::makeSoxMedia(QStringLiteral("watched-%1.flac").arg(hertz),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
            QStringLiteral("1")},
        {QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"), QString::number(hertz)});
}

// Fixture with a library and a watcher over separate folders below the temporary home. Either
// object can be replaced during a test while its folder, and so its saved state, stays.
class WatchedFoldersTest : public test::TempHomeTest {
protected:
    QString libraryFolder = home.filePath(QStringLiteral("library"));
    QString stateFolder = home.filePath(QStringLiteral("state"));
    QString music = home.filePath(QStringLiteral("Music"));
    // Member initialisers run in declaration order, and the two start functions read the folder
    // paths, so the paths must stay declared above these objects.
    std::unique_ptr<MacLibrary> library = startLibrary();
    std::unique_ptr<MacWatchedFolders> watched = startWatched();

    // Opens a new library over the same folder. Assigning the result to `library` makes a test go
    // on with whatever the index file holds at that moment.
    std::unique_ptr<MacLibrary> startLibrary()
    {
        return std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(libraryFolder));
    }
    // Builds a second watcher from the saved state without touching `watched`, so the two can be
    // compared.
    std::unique_ptr<MacWatchedFolders> startWatched() { return std::make_unique<MacWatchedFolders>(stateFolder); }

    // A copy of a made FLAC at `relative` below the home.
    QString place(const QString &relative, int hertz)
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy refuses to overwrite, so placing a file where one already exists fails the
        // test instead of silently keeping the old audio.
        EXPECT_TRUE(QFile::copy(flac(hertz), path)) << qPrintable(path);
        return path;
    }

    // Runs the event loop until the scan's coroutine is done, so status signals sent on the way
    // reach their slots before this returns.
    ScanResult scan() { return QCoro::waitFor(watched->scan(*library)); }

    QStringList ledgerPaths() const
    {
        QStringList paths = watched->ledger().keys();
        paths.sort();
        return paths;
    }
    QString ledgerFile() const
    {
        return QDir(stateFolder).filePath(QString::fromLatin1(MacWatchedFolders::kLedgerFileName));
    }
    QString indexFile() const { return QDir(libraryFolder).filePath(MacLibraryStore::kIndexFileName); }
};

} // namespace

TEST(WatchedFolderRulesTest, PathsInsideRoots)
{
    // Written as a plain e followed by U+0301, while the matching root below uses the single
    // character U+00E9. Both spell the same folder name and must match.
    const QString decomposed = QStringLiteral("/Music/Cafe\u0301/a.flac");
    // A root matches at whole path components: /Music/Rock does not hold /Music/Rock2/a.flac, with
    // or without a trailing slash. A root counts as inside itself, letter case matters, one
    // matching root of several is enough, and an empty set holds nothing.
    const struct {
        QString path;
        QSet<QString> roots;
        bool inside;
    } cases[] = {
        {QStringLiteral("/Music/Rock2/a.flac"), {QStringLiteral("/Music/Rock")}, false},
        {QStringLiteral("/Music/Rock2/a.flac"), {QStringLiteral("/Music/Rock/")}, false},
        {QStringLiteral("/Music/Rock/a.flac"), {QStringLiteral("/Music/Rock/")}, true},
        {QStringLiteral("/Music/Rock2/a.flac"), {QStringLiteral("/Music")}, true},
        {QStringLiteral("/Music/Rock"), {QStringLiteral("/Music/Rock")}, true},
        {QStringLiteral("/Music/Rock"), {QStringLiteral("/Music/Rock/")}, true},
        {QStringLiteral("/any/where.flac"), {QStringLiteral("/")}, true},
        {QStringLiteral("/music/rock/a.flac"), {QStringLiteral("/Music/Rock")}, false},
        {decomposed, {QStringLiteral("/Music/Caf\u00e9")}, true},
        {QStringLiteral("/Music/a.flac"), {}, false},
        {QStringLiteral("/Other/a.flac"), {QStringLiteral("/Music"), QStringLiteral("/Other")}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MacWatchedFolders::isPath(c.path, c.roots), c.inside) << qPrintable(c.path);
}

TEST(WatchedFolderRulesTest, Summaries)
{
    // Counts of zero or below are left out, and with none left the up-to-date sentence appears.
    // The positional row fills added, removed, unavailable and unreadable in that order, but the
    // text puts unreadable first: 1, 1, 2, 1 ends in "1 unreadable · 2 unavailable".
    const struct {
        ScanResult result;
        const char *summary;
    } cases[] = {
        {{}, "Watched folders are up to date."},
        {{.added = 3, .unreadableFiles = 2}, "3 added · 2 unreadable"},
        {{.unavailableFolders = 1}, "1 unavailable — its music was kept"},
        {{1, 1, 2, 1}, "1 added · 1 removed · 1 unreadable · 2 unavailable — its music was kept"},
        {{.added = -1, .removed = 0}, "Watched folders are up to date."},
    };
    // The expected texts contain a middle dot and a long dash, so they have to be decoded as
    // UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(c.result.summary(), QString::fromUtf8(c.summary));
}

TEST(WatchedFolderRulesTest, LedgerChanges)
{
    const auto record = [](const char *id) { return MacWatchedFolders::LedgerRecord {QString::fromLatin1(id)}; };
    // Two paths share the ID "twice", as after a copy or a rename. Only one of them is listed
    // below, which separates losing a path from losing a track.
    const MacWatchedFolders::Ledger ledger {
        {QStringLiteral("/M/gone.flac"), record("gone")},
        {QStringLiteral("/M/kept.flac"), record("kept")},
        {QStringLiteral("/M/old name.flac"), record("twice")},
        {QStringLiteral("/M/still here.flac"), record("twice")},
        {QStringLiteral("/Unlisted/x.flac"), record("elsewhere")},
        {QStringLiteral("/Unlisted/known.flac"), record("known")},
    };
    // Holds two known paths under /M, three new ones, and a known path outside the root. That last
    // one is already in the ledger, so it must not come back as new.
    const QSet<QString> listed {QStringLiteral("/M/kept.flac"), QStringLiteral("/M/still here.flac"),
        QStringLiteral("/M/track10.flac"), QStringLiteral("/M/Track2.flac"), QStringLiteral("/M/track1.flac"),
        QStringLiteral("/Unlisted/known.flac")};
    const MacWatchedFolders::LedgerChanges changes
        = MacWatchedFolders::ledgerChanges(ledger, listed, {QStringLiteral("/M")});
    // New paths come in natural order without regard to case: 1, 2, 10. Sorting by character code
    // would give Track2, track1, track10.
    EXPECT_EQ(changes.newPaths,
        QStringList(
            {QStringLiteral("/M/track1.flac"), QStringLiteral("/M/Track2.flac"), QStringLiteral("/M/track10.flac")}));
    // "twice" is not removed although "old name.flac" is missing, because "still here.flac" still
    // points to it. "elsewhere" stays too, since /Unlisted is not among the roots passed.
    EXPECT_EQ(changes.removedLibraryIDs, QSet<QString> {QStringLiteral("gone")});
    const auto asSet = [](const QStringList &paths) { return QSet<QString>(paths.cbegin(), paths.cend()); };
    // Missing paths are counted per path, so the old name leaves the ledger even though its track
    // survives.
    EXPECT_EQ(asSet(changes.missingPaths),
        (QSet<QString> {QStringLiteral("/M/gone.flac"), QStringLiteral("/M/old name.flac")}));

    // Nothing listed: only entries of listed roots go.
    const auto none = MacWatchedFolders::ledgerChanges(ledger, {}, {QStringLiteral("/Unlisted")});
    // An empty listing of /Unlisted drops both of its entries, while the /M entries are left alone
    // because that root was not listed.
    EXPECT_TRUE(none.newPaths.isEmpty());
    EXPECT_EQ(none.removedLibraryIDs, (QSet<QString> {QStringLiteral("elsewhere"), QStringLiteral("known")}));
    EXPECT_EQ(asSet(none.missingPaths),
        (QSet<QString> {QStringLiteral("/Unlisted/x.flac"), QStringLiteral("/Unlisted/known.flac")}));
}

TEST_F(WatchedFoldersTest, ListingKeepsTheImportRulesAndFailsOnAnyUnreadablePart)
{
    const QString root = home.filePath(QStringLiteral("Listed"));
    // Only the first two should be listed: the extension matches in any case, subfolders are
    // entered, and hidden files and the contents of hidden folders are skipped.
    for (const char *name : {"Song.MP3", "Sub/deep.flac", "cover.jpg", ".hidden.mp3", ".Hidden/in.flac"})
        test::writeFile(QDir(root).filePath(QString::fromLatin1(name)), "x");
    // A folder with an audio extension must not be taken for a track.
    QDir(root).mkpath(QStringLiteral("x.flac"));
    // A named pipe has a matching name but is no regular file, and opening one for reading can
    // block until a writer appears.
    ASSERT_EQ(mkfifo(QFile::encodeName(QDir(root).filePath(QStringLiteral("pipe.mp3"))).constData(), 0644), 0);
    // The link points to a file that is listed itself, so following it would bring the same song
    // in twice.
    ASSERT_TRUE(
        QFile::link(QDir(root).filePath(QStringLiteral("Song.MP3")), QDir(root).filePath(QStringLiteral("link.mp3"))));

    const auto listed = MacWatchedFolders::audioFiles(root);
    ASSERT_TRUE(std::holds_alternative<QStringList>(listed));
    QStringList files = std::get<QStringList>(listed);
    // Sorted here so that the comparison does not depend on the order in which the folder is
    // walked.
    files.sort();
    EXPECT_EQ(files,
        QStringList(
            {QDir(root).filePath(QStringLiteral("Song.MP3")), QDir(root).filePath(QStringLiteral("Sub/deep.flac"))}));
    // The awaited variant has to find the same two files as the direct call.
    const auto inBackground = QCoro::waitFor(watched->listAudioFiles(root));
    EXPECT_EQ(std::get<QStringList>(inBackground).size(), 2);

    const auto unavailable = [](const QString &folder) {
        return std::holds_alternative<MacWatchedFolders::ListingError>(MacWatchedFolders::audioFiles(folder));
    };
    // A missing folder, or a file in a folder's place, gives an error and not an empty list. An
    // empty list would look as if all the music had been deleted.
    EXPECT_TRUE(unavailable(home.filePath(QStringLiteral("Missing"))));
    EXPECT_TRUE(unavailable(QDir(root).filePath(QStringLiteral("Song.MP3"))));

    const QString locked = QDir(root).filePath(QStringLiteral("Sub/Locked"));
    QDir().mkpath(locked);
    // An empty permission set takes away all access, so the subfolder exists but cannot be listed.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    {
        // A privileged process can read past permission bits, so the checks on the locked folder
        // run inside this scope.
        const test::ScopedNoPermissionOverride asAUser;
        // One unreadable subfolder fails the whole listing. A partial list would make the files
        // below that subfolder look deleted.
        EXPECT_TRUE(unavailable(root));
        // An import passes such a folder over.
        EXPECT_EQ(ImportFileLister::listFiles(root).size(), 2);
    }
    // Access is given back so that the folder can be entered again when the temporary tree is
    // removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(WatchedFoldersTest, FoldersAreAddedOnceRemovedAndKeptInTheirFile)
{
    // Loading writes nothing, not even the folder.
    EXPECT_FALSE(QFileInfo::exists(stateFolder));
    QDir().mkpath(music);
    // Counts the notifications, so that refused calls can be shown to send none.
    QSignalSpy statusChanges(watched.get(), &MacWatchedFolders::statusChanged);

    // The path is cleaned before it is stored: "Music/./" is kept as the plain music path, as the
    // hint below shows.
    EXPECT_TRUE(watched->addFolder(music + QStringLiteral("/./")));
    EXPECT_EQ(watched->status(), QStringLiteral("Watching Music."));
    ASSERT_EQ(watched->folders().size(), 1);
    EXPECT_EQ(watched->folders()[0].pathHint, music);
    EXPECT_EQ(watched->folders()[0].name, QStringLiteral("Music"));
    EXPECT_EQ(Bookmark::fromData(watched->folders()[0].bookmark)->mount, Bookmark::mountOf(music));
    // "x" does not exist, so only cleaning the path as text leads back to Music, which is already
    // watched and therefore refused. A folder that does not exist is refused as well.
    EXPECT_FALSE(watched->addFolder(home.filePath(QStringLiteral("x/../Music"))));
    EXPECT_FALSE(watched->addFolder(home.filePath(QStringLiteral("Nowhere"))));
    EXPECT_EQ(statusChanges.size(), 1);

    const auto again = startWatched();
    EXPECT_EQ(again->folders(), watched->folders());
    // These bytes are kept because the folder is removed below, and the last check needs a file
    // that still has a record.
    const QByteArray file
        = test::readFile(QDir(stateFolder).filePath(QString::fromLatin1(MacWatchedFolders::kFoldersFileName)));
    EXPECT_TRUE(file.contains(watched->folders()[0].id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));

    // An unknown ID changes nothing and sends no signal.
    watched->removeFolder(QUuid::createUuid());
    EXPECT_EQ(statusChanges.size(), 1);
    watched->removeFolder(watched->folders()[0].id);
    EXPECT_TRUE(watched->folders().isEmpty());
    EXPECT_EQ(watched->status(), QStringLiteral("Stopped watching Music. Music remains in your library."));
    EXPECT_TRUE(startWatched()->folders().isEmpty());

    // One record without its path hint: no folders at all.
    test::writeFile(QDir(stateFolder).filePath(QString::fromLatin1(MacWatchedFolders::kFoldersFileName)),
        QByteArray(file).replace("\"pathHint\"", "\"other\""));
    EXPECT_TRUE(startWatched()->folders().isEmpty());
}

TEST_F(WatchedFoldersTest, AutomaticScansKeepTheirInterval)
{
    // The time is passed in as a value, so the interval is tested without waiting.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const auto at
        = [&](int seconds) { return QCoro::waitFor(watched->scanIfDue(*library, start.addSecs(seconds), 30)); };
    // The first call is due because no automatic scan came before it. Its time is recorded even
    // though there is no folder to scan.
    EXPECT_EQ(at(0), ScanResult {});
    EXPECT_EQ(watched->lastAutomaticScan(), start);
    // Ten seconds is less than the interval of 30, so the recorded time stays.
    at(10);
    EXPECT_EQ(watched->lastAutomaticScan(), start);
    // A clock that went backwards does not make a scan due and does not move the recorded time
    // back.
    at(-5);
    EXPECT_EQ(watched->lastAutomaticScan(), start);
    // The limit is inclusive: exactly 30 seconds after the last scan, the next one is due.
    at(30);
    EXPECT_EQ(watched->lastAutomaticScan(), start.addSecs(30));
    // Nothing watched: refused without a trace.
    EXPECT_TRUE(watched->status().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ledgerFile()));
}

// Adding, scanning, renaming, deleting and losing the folder, on real files.
TEST_F(WatchedFoldersTest, RescansFollowTheFolder)
{
    place(QStringLiteral("Music/A/1.flac"), 220);
    // The quotes and the backslash must survive being written to the ledger file and read back,
    // which the comparison with a fresh watcher's ledger checks.
    place(QStringLiteral("Music/B/Live1999/2 \"x\" \\ y.flac"), 330);
    place(QStringLiteral("Music/B/Live1999/3.flac"), 440);
    test::writeFile(home.filePath(QStringLiteral("Music/cover.jpg")), "jpeg");
    test::writeFile(home.filePath(QStringLiteral("Music/.hidden.mp3")), "x");
    QDir().mkpath(home.filePath(QStringLiteral("Music/B/x.flac")));

    ASSERT_TRUE(watched->addFolder(music));
    EXPECT_EQ(watched->status(), QStringLiteral("Watching Music."));
    QStringList statuses;
    QStringList readingIn;
    // Connected after addFolder, so the list starts with the first status of the scan and not with
    // "Watching Music.".
    QObject::connect(watched.get(), &MacWatchedFolders::statusChanged, [&] {
        statuses << watched->status();
        if (watched->status().startsWith(QStringLiteral("Reading")))
            readingIn << watched->scanningFolderNameText();
    });

    EXPECT_EQ(scan(), (ScanResult {.added = 3}));
    EXPECT_EQ(statuses,
        QStringList({QStringLiteral("Checking watched folders…"), QStringLiteral("Searching Music (1 of 1)…"),
            QStringLiteral("Reading music details (1 of 3)…"), QStringLiteral("Reading music details (2 of 3)…"),
            QStringLiteral("Reading music details (3 of 3)…"), QStringLiteral("3 added")}));
    // The name shown is that of the folder directly holding the file being read: Live1999 and not
    // B or Music.
    EXPECT_EQ(readingIn, QStringList({QStringLiteral("A"), QStringLiteral("Live1999"), QStringLiteral("Live1999")}));
    // The phase and folder name are cleared at the end of a scan, but the file counts keep their
    // last values.
    EXPECT_FALSE(watched->scanning());
    EXPECT_FALSE(watched->scanPhase());
    EXPECT_FALSE(watched->scanningFolderName());
    EXPECT_EQ(watched->scanCompletedFiles(), 3);
    EXPECT_EQ(watched->scanTotalFiles(), 3);
    EXPECT_EQ(library->tracks().size(), 3);
    ASSERT_EQ(watched->ledger().size(), 3);
    EXPECT_EQ(startWatched()->ledger(), watched->ledger());

    const QString old = home.filePath(QStringLiteral("Music/A/1.flac"));
    const QString renamed = home.filePath(QStringLiteral("Music/A/01 First.flac"));
    const QString id = watched->ledger().value(old).libraryID;
    ASSERT_TRUE(QFile::rename(old, renamed));
    // To the ledger a rename is one missing path and one new path. Nothing is reported because the
    // new path takes over the old library ID, so the track is neither added nor removed.
    EXPECT_EQ(scan(), ScanResult {});
    EXPECT_EQ(watched->status(), QStringLiteral("Watched folders are up to date."));
    EXPECT_FALSE(watched->ledger().contains(old));
    EXPECT_EQ(watched->ledger().value(renamed).libraryID, id);
    EXPECT_EQ(library->tracks().size(), 3);

    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("Music/B/Live1999/3.flac"))));
    EXPECT_EQ(scan(), (ScanResult {.removed = 1}));
    EXPECT_EQ(watched->status(), QStringLiteral("1 removed"));
    EXPECT_EQ(library->tracks().size(), 2);
    EXPECT_EQ(watched->ledger().size(), 2);

    ASSERT_TRUE(QDir().rename(music, home.filePath(QStringLiteral("Elsewhere"))));
    // With the file gone, the two entries exist only in memory. The scan has to write them out
    // again even though it changes nothing.
    QFile::remove(ledgerFile());
    EXPECT_EQ(scan(), (ScanResult {.unavailableFolders = 1}));
    EXPECT_EQ(watched->status(), QStringLiteral("1 unavailable — its music was kept"));
    EXPECT_EQ(library->tracks().size(), 2);
    EXPECT_EQ(watched->ledger().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(ledgerFile()));
}

// An unmounted share leaves its empty mount point behind: that is no folder
// whose music has gone.
TEST_F(WatchedFoldersTest, AFolderOnAMissingMountIsUnavailable)
{
    place(QStringLiteral("Music/1.flac"), 220);
    place(QStringLiteral("Music/2.flac"), 330);
    ASSERT_TRUE(watched->addFolder(music));
    ASSERT_EQ(scan(), (ScanResult {.added = 2}));

    // The folder exists again but is empty. Taken at face value, that would mean both tracks were
    // deleted.
    QDir(music).removeRecursively();
    QDir().mkpath(music);
    auto bookmark = *Bookmark::fromData(watched->folders()[0].bookmark);
    bookmark.mount.mountPoint = music; // mounted there once; now nothing is
    const QString foldersFile = QDir(stateFolder).filePath(QString::fromLatin1(MacWatchedFolders::kFoldersFileName));
    QByteArray folders = test::readFile(foldersFile);
    // Only the encoded bookmark is exchanged in the saved file, so the folder's ID, name and path
    // hint stay as they were.
    folders.replace(watched->folders()[0].bookmark.toBase64(), bookmark.toData().toBase64());
    test::writeFile(foldersFile, folders);

    // The running watcher still holds the old bookmark; a new one reads the edited file.
    watched = startWatched();
    ASSERT_EQ(watched->folders().size(), 1);
    EXPECT_EQ(scan(), (ScanResult {.unavailableFolders = 1}));
    EXPECT_EQ(library->tracks().size(), 2);
    EXPECT_EQ(watched->ledger().size(), 2);
}

// A watched copy of a track the user imported from elsewhere points the
// ledger at that track; deleting the copy must not take the track.
TEST_F(WatchedFoldersTest, DeletingAWatchedCopyKeepsTheTrackImportedFromElsewhere)
{
    const QString own = place(QStringLiteral("Albums/own.flac"), 550);
    bool imported = false;
    // The import finishes later and reports through the callback, so the test waits for the flag,
    // for 30 seconds at most.
    library->importFiles({own}, true, [&] { imported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 30000));
    ASSERT_EQ(library->tracks().size(), 1);
    // Copied by value, because the library's track list changes in the scans below.
    const MacTrack held = library->tracks()[0];
    library->toggleFavorite(held);

    const QString copy = place(QStringLiteral("Music/copy.flac"), 550);
    place(QStringLiteral("Music/other.flac"), 660);
    ASSERT_TRUE(watched->addFolder(music));
    // Two files are found but one is added: copy.flac has the same audio as the imported track and
    // is recorded under that track's ID.
    EXPECT_EQ(scan(), (ScanResult {.added = 1}));
    EXPECT_EQ(watched->ledger().value(copy).libraryID, held.libraryID);

    ASSERT_TRUE(QFile::remove(copy));
    // The ledger entry goes, but the count of removed tracks stays at zero and the favorite
    // survives.
    EXPECT_EQ(scan(), ScanResult {});
    EXPECT_FALSE(watched->ledger().contains(copy));
    ASSERT_EQ(library->tracks().size(), 2);
    EXPECT_TRUE(library->favoriteIDs().contains(held.libraryID));
    EXPECT_TRUE(std::any_of(library->tracks().cbegin(), library->tracks().cend(),
        [&](const MacTrack &track) { return track.libraryID == held.libraryID; }));
}

// A library that takes nothing keeps the records of vanished files, so their
// ledger entries stay until a scan can remove them.
TEST_F(WatchedFoldersTest, AProtectedLibraryLeavesTheLedgerAsItWas)
{
    place(QStringLiteral("Music/1.flac"), 220);
    const QString gone = place(QStringLiteral("Music/2.flac"), 330);
    ASSERT_TRUE(watched->addFolder(music));
    ASSERT_EQ(scan(), (ScanResult {.added = 2}));
    const QByteArray ledgerBefore = test::readFile(ledgerFile());

    ASSERT_TRUE(QFile::remove(gone));
    place(QStringLiteral("Music/3.flac"), 440);
    const QByteArray index = test::readFile(indexFile());
    QJsonObject newer = QJsonDocument::fromJson(index).object();
    // A schema version of 4 makes the library open without allowing writes, which the assertion
    // below confirms before the scan.
    newer.insert(QStringLiteral("schemaVersion"), 4);
    test::writeFile(indexFile(), QJsonDocument(newer).toJson());
    library = startLibrary();
    ASSERT_FALSE(library->libraryIsWritable());

    // One deletion and one new file are waiting, yet neither is reported. The ledger is compared
    // byte for byte, because dropping the entry now would lose the link needed to remove the track
    // later.
    EXPECT_EQ(scan(), ScanResult {});
    EXPECT_EQ(test::readFile(ledgerFile()), ledgerBefore);
    EXPECT_EQ(watched->ledger().size(), 2);

    test::writeFile(indexFile(), index);
    library = startLibrary();
    ASSERT_TRUE(library->libraryIsWritable());
    // Once the library is writable, both waiting changes are made in one scan, leaving 1.flac and
    // 3.flac.
    EXPECT_EQ(scan(), (ScanResult {.added = 1, .removed = 1}));
    EXPECT_EQ(library->tracks().size(), 2);
    EXPECT_EQ(watched->ledger().size(), 2);
    EXPECT_FALSE(watched->ledger().contains(gone));
}
