/*
 * Runs the main window's music import, playlist import and playlist export against files on disk
 * and checks the resulting library, playlists, status line and exported bytes. A test first builds
 * its files in the temporary home and loads the panel answers, then starts a command on the model,
 * which asks the scripted panels for paths. The work goes on in the event loop, so a test spins it
 * until the library's status or track count shows the result. The answers are used up in order, so
 * the sequence of commands has to match the sequence of answers.
 */
#include "platform/file_panel_presenter.h"
#include "tests/library/import_fixtures.h"
#include "tests/mainwindow/model_services.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/library/import_file_lister.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_file_operations.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/sources/mac_playlist_file_service.h"

#include <QDateTime>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;

namespace {

// Answers each panel from a script, in order; no answer left is a cancel.
class ScriptedPanels : public FilePanelPresenter {
public:
    // Answers are taken from the front and removed. A test can assign a new list halfway through,
    // once the earlier answers are used up.
    QList<std::optional<QStringList>> openAnswers;
    QList<std::optional<QString>> saveAnswers;
    // Each request is kept, including one that ends as a cancel, so the tests can count how often
    // a panel was asked for and inspect what it would have shown.
    QList<OpenPanel> openAsked;
    QList<SavePanel> saveAsked;

    // Notes the request before answering it. Nothing is awaited inside, so the answer is ready
    // without a turn of the event loop.
    QCoro::Task<std::optional<QStringList>> runOpenPanel(OpenPanel panel) override
    {
        openAsked << panel;
        co_return openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst();
    }
    QCoro::Task<std::optional<QString>> runSavePanel(SavePanel panel) override
    {
        saveAsked << panel;
        co_return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
};

// The model over a service container in a temporary home, with the real
// library and its real file operations; only the panels are scripted.
class FileOperationsTest : public test::TempHomeTest {
protected:
    // The order of these members matters: they are destroyed in reverse, so the model goes first,
    // before the panels it points to and the services it was built from.
    test::RecordingServices recording;
    std::unique_ptr<MacAppServices> services = std::make_unique<MacAppServices>(recording.factories());
    ScriptedPanels panels;
    std::unique_ptr<MainWindowModel> model;

    MacLibrary &library() { return services->library(); }
    MusicLibrary &playlists() { return services->intelligenceLibrary(); }

    // Hands the model the scripted panels by plain pointer and makes opening a window do nothing.
    // A second call would replace the model and leave the earlier reference dangling.
    MainWindowModel &makeModel()
    {
        MainWindowModel::Services s = test::requiredModelServices(*services);
        s.openWindow = [](const QString &) {};
        s.panelPresenter = &panels;
        model = std::make_unique<MainWindowModel>(std::move(s));
        return *model;
    }

    // Creates only the parent folders, not the file itself. The tests rely on that for pipes,
    // links and export targets, whose names must still be free.
    QString file(const QString &relative) const
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return path;
    }

    // A one-second MP3 whose tags make it a track of its own.
    QString mp3(const QString &relative)
    {
        const QString path = file(relative);
        // The title tag is the file name without its last extension, so "a 2.mp3" becomes the
        // track "a 2". The tests use these titles to tell which files were matched.
        test::writeMp3(path, {QFileInfo(path).completeBaseName(), QStringLiteral("Fixture Artist")});
        return path;
    }

    QString write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = file(relative);
        test::writeFile(path, bytes);
        return path;
    }

    // Waits for the text and for the import to be over, since either alone could hold too early.
    // The result of the wait is dropped because the check below reports the actual status on a
    // timeout. A status already showing the expected text ends the wait at once, so callers need a
    // different text beforehand.
    void waitForStatus(const QString &status)
    {
        (void)QTest::qWaitFor([&] { return library().status() == status && !library().isImporting(); }, 60000);
        EXPECT_EQ(library().status(), status);
    }

    // A failed assertion here leaves only this helper, not the test that called it, so the caller
    // still has to check the tracks it needs.
    void importAndWait(const QStringList &paths)
    {
        library().importFiles(paths);
        (void)QTest::qWaitFor([&] { return !library().isImporting(); }, 60000);
        ASSERT_FALSE(library().isImporting());
    }

    // Returns a copy of the first playlist with exactly this name, or nothing. Callers must check
    // the result before they use it.
    std::optional<Playlist> playlistNamed(const QString &name)
    {
        for (const Playlist &playlist : playlists().playlists()) {
            if (playlist.name == name)
                return playlist;
        }
        return std::nullopt;
    }

    static QStringList titles(const QList<Track> &tracks)
    {
        QStringList result;
        for (const Track &track : tracks)
            result << track.title;
        return result;
    }

    // Every file below `folder` with its size and time of change.
    static QStringList snapshot(const QString &folder)
    {
        // The Hidden and System filters bring in dot files, pipes and dangling links too, so a
        // stray file of those kinds would also show up as a difference.
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // A link is entered with size 0, because QFileInfo::size() would give the size of its
            // target.
            entries << QStringLiteral("%1 %2 %3")
                           .arg(info.filePath())
                           .arg(info.isSymLink() ? 0 : info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch());
        }
        // The iterator promises no order, so two snapshots can be compared only once sorted.
        entries.sort();
        return entries;
    }
};

} // namespace

// The chooser takes files, then a folder, each imported; a cancel does
// nothing.
TEST_F(FileOperationsTest, MusicImportTakesWhatThePanelChose)
{
    MainWindowModel &m = makeModel();
    const QString one = mp3(QStringLiteral("Music/One.mp3"));
    const QString two = mp3(QStringLiteral("Music/Two.mp3"));
    // One track lies directly in the folder and one a level deeper, so reaching 2 + 2 = 4 tracks
    // shows that subfolders are searched.
    mp3(QStringLiteral("Folder/Three.mp3"));
    mp3(QStringLiteral("Folder/Deeper/Four.mp3"));
    panels.openAnswers = {QStringList {one, two}, QStringList {home.filePath(QStringLiteral("Folder"))}};

    m.importMusic();
    waitForStatus(QStringLiteral("2 added"));
    EXPECT_EQ(library().tracks().size(), 2);
    // The same import, this time through the menu command. The status may still read "2 added"
    // from the first run, so the wait is for the track count instead.
    m.commandActions().importMusic();
    (void)QTest::qWaitFor([&] { return library().tracks().size() == 4 && !library().isImporting(); }, 60000);
    EXPECT_EQ(library().tracks().size(), 4);

    // Both answers are used up, so the next request is a cancel. The short wait afterwards gives
    // an import that should not happen time to show itself.
    const QSignalSpy imports(&library(), &MacLibrary::isImportingChanged);
    const QString before = library().status();
    m.importMusic();
    QTest::qWait(50);
    EXPECT_EQ(imports.count(), 0);
    EXPECT_EQ(library().status(), before);

    ASSERT_EQ(panels.openAsked.size(), 3);
    const OpenPanel &panel = panels.openAsked[0];
    EXPECT_EQ(panel, MainWindowFileOperations::musicImportPanel());
    EXPECT_EQ(panel.title, QStringLiteral("Import music into Velmo"));
    EXPECT_EQ(panel.message, QStringLiteral("Choose music files or folders to add to your Velmo library."));
    EXPECT_EQ(panel.prompt, QStringLiteral("Import"));
    EXPECT_EQ(panel.chooseFilesTitle, QStringLiteral("Choose Files…"));
    EXPECT_EQ(panel.chooseFolderTitle, QStringLiteral("Choose Folder…"));
    EXPECT_TRUE(panel.canChooseFiles && panel.canChooseDirectories && panel.allowsMultipleSelection);
    ASSERT_EQ(panel.nameFilters.size(), 1);
    for (const char *pattern : {"*.flac *.FLAC", "*.caf *.CAF", "*.zip *.ZIP"})
        EXPECT_TRUE(panel.nameFilters[0].contains(QLatin1String(pattern))) << pattern;
}

// Two playlists, one fully matched (5 of 5) and one missing 2 of 4: both
// are made from what matched, after their music was imported, and the first
// one's page opens.
TEST_F(FileOperationsTest, PlaylistImportMakesPlaylistsOfWhatMatched)
{
    MainWindowModel &m = makeModel();
    QStringList music;
    // The order is used below: music[0] is a1 and music[6] is b2. The space in "a 2" is there for
    // the percent-encoded entry.
    for (const QString &name : {QStringLiteral("a1"), QStringLiteral("a 2"), QStringLiteral("a3"), QStringLiteral("a4"),
             QStringLiteral("a5"), QStringLiteral("b1"), QStringLiteral("b2")})
        music << mp3(QStringLiteral("Music/%1.mp3").arg(name));
    // Slashes stay unescaped so that the result is still a path inside the file URL.
    const QByteArray encodedHome = QUrl::toPercentEncoding(home.path(), "/");
    // Byte order mark, CRLF line ends, a blank line and comments surround six entries: relative,
    // file URL, absolute, with "./", quoted, and a3 once more. The repeat is dropped, leaving a3,
    // a 2, a1, a5, a4 in that order. The name comes from the #PLAYLIST line, "First", not from the
    // file name "first".
    QByteArray first = "\xEF\xBB\xBF#EXTM3U\r\n#PLAYLIST:First\r\n\r\n# made elsewhere\r\n#EXTINF:-1,x - a3\r\n"
                       "../Music/a3.mp3\r\n"
                       "file://"
        + encodedHome + "/Music/a%202.mp3\r\n" + music[0].toUtf8() + "\r\n"
        + "../Music/./a5.mp3\r\n\"../Music/a4.mp3\"\r\n../Music/a3.mp3\r\n";
    const QString firstFile = write(QStringLiteral("Lists/first.m3u8"), first);
    // The entries are numbered out of order: File3 stands before File1, yet b1 must come before b2
    // in the playlist. File2 and File10 name files that do not exist and give the two missing
    // ones.
    const QString secondFile = write(QStringLiteral("Lists/Second.PLS"),
        "[playlist]\nNumberOfEntries=4\nFile10=/nowhere/gone.mp3\nFile2=C:\\Music\\b9.mp3\nFile3=" + music[6].toUtf8()
            + "\nFile1=../Music/b1.mp3\nTitle=Second\nVersion=2\n");
    // Valid M3U content under a .txt name. It adds neither a playlist nor a missing file to the
    // status, so the extension decides.
    const QString text = write(QStringLiteral("Lists/x.txt"), "#EXTM3U\n../Music/a1.mp3\n");
    panels.openAnswers = {QStringList {firstFile, secondFile, text}};

    m.commandActions().importPlaylist();
    waitForStatus(QStringLiteral("2 playlists imported · 2 missing files"));
    // None of this music was in the library beforehand. The 5 + 2 tracks came in through the
    // playlist entries alone, and the repeated a3 counts once.
    EXPECT_EQ(library().tracks().size(), 7);
    const std::optional<Playlist> one = playlistNamed(QStringLiteral("First"));
    const std::optional<Playlist> two = playlistNamed(QStringLiteral("Second"));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(titles(one->tracks),
        (QStringList {QStringLiteral("a3"), QStringLiteral("a 2"), QStringLiteral("a1"), QStringLiteral("a5"),
            QStringLiteral("a4")}));
    EXPECT_EQ(titles(two->tracks), (QStringList {QStringLiteral("b1"), QStringLiteral("b2")}));
    EXPECT_EQ(m.section(), MacLibrarySection::playlists);
    EXPECT_EQ(m.browseDestination(), MacBrowseDestination::playlist(one->id));

    ASSERT_EQ(panels.openAsked.size(), 1);
    const OpenPanel &panel = panels.openAsked[0];
    EXPECT_EQ(panel.title, QStringLiteral("Import playlists into Velmo"));
    EXPECT_EQ(panel.prompt, QStringLiteral("Import"));
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_EQ(panel.nameFilters, QStringList {QStringLiteral("Playlists (*.m3u *.M3U *.m3u8 *.M3U8 *.pls *.PLS)")});
}

// No playlist made: all entries missing, nothing to match, or no playlist
// chosen at all (which imports nothing).
TEST_F(FileOperationsTest, PlaylistImportReportsWhatCameOfNothing)
{
    MainWindowModel &m = makeModel();
    mp3(QStringLiteral("Music/Folder/a.mp3"));
    // Relative entries are resolved against the playlist's own folder: from Lists, "../gone/3.mp3"
    // becomes gone/3.mp3 in the home.
    const QString lost = write(QStringLiteral("Lists/Lost.m3u"), "/gone/1.mp3\n/gone/2.mp3\n../gone/3.mp3\n");
    const QString empty = write(QStringLiteral("Lists/Empty.m3u"), "#EXTM3U\n#PLAYLIST:Nothing\n");
    const QString text = write(QStringLiteral("Lists/x.txt"), "/gone/1.mp3\n");
    // Compared with later instead of zero, so playlists that were there from the start do not
    // matter.
    const qsizetype playlistCount = playlists().playlists().size();

    panels.openAnswers = {QStringList {lost}, QStringList {empty}};
    m.commandActions().importPlaylist();
    waitForStatus(QStringLiteral("3 missing files"));
    // The missing entries are named where the status line is shown.
    QStringList missing {QStringLiteral("/gone/1.mp3"), QStringLiteral("/gone/2.mp3"), home.filePath("gone/3.mp3")};
    // The library lists missing files in path order, and where the home's path falls relative to
    // "/gone" depends on where the temporary home lies.
    ImportFileLister::sortByPath(missing);
    EXPECT_EQ(library().notImportedFiles(), missing);
    m.commandActions().importPlaylist();
    waitForStatus(QStringLiteral("No playlist tracks matched the library."));
    EXPECT_EQ(playlists().playlists().size(), playlistCount);
    EXPECT_EQ(m.section(), MacLibrarySection::shelf);

    const QSignalSpy imports(&library(), &MacLibrary::isImportingChanged);
    // Neither choice is a playlist. The folder holds a real MP3, so the empty library below shows
    // that a chosen folder is not searched for music here.
    panels.openAnswers = {QStringList {home.filePath(QStringLiteral("Music/Folder")), text}};
    m.commandActions().importPlaylist();
    waitForStatus(QStringLiteral("No readable M3U, M3U8 or PLS playlist was selected."));
    EXPECT_EQ(imports.count(), 0);
    EXPECT_TRUE(library().tracks().isEmpty());
}

// Hostile entries and files: the import ends, takes nothing from a folder or
// an archive named in a playlist, touches nothing outside the library and
// counts every stray as missing.
TEST_F(FileOperationsTest, PlaylistImportSurvivesHostileEntriesAndFiles)
{
    MainWindowModel &m = makeModel();
    // These two tracks and the one in the archive can be imported, so any expansion of the folder
    // or archive entry would show up as a track.
    mp3(QStringLiteral("Hostile/Tracks/t1.mp3"));
    mp3(QStringLiteral("Hostile/Tracks/t2.mp3"));
    test::writeZip(file(QStringLiteral("Hostile/music.zip")), {{"z.mp3", test::plainMp3()}});
    // Opening a pipe for reading blocks until someone writes to it. An import that opened this one
    // would hang and run into the wait's time limit.
    const QString pipe = file(QStringLiteral("Hostile/pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Seven entries, which is the 7 in the expected count below. From Hostile/Lists, "../../.."
    // leads to the folder above the home.
    const QString hostile = write(QStringLiteral("Hostile/Lists/hostile.m3u"),
        "/\n../../..\n../Tracks\n../music.zip\n../pipe.mp3\n/dev/zero\n/etc/passwd\n");

    const QString big = file(QStringLiteral("Hostile/Lists/big.m3u"));
    {
        // Resizing makes a file of 1 GiB without writing its contents. The enclosing block closes
        // it before the import starts.
        QFile sparse(big);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(1) << 30));
    }
    const QString fifo = file(QStringLiteral("Hostile/Lists/f.m3u"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A playlist whose contents have no end: reading it to the end would not finish.
    const QString zero = file(QStringLiteral("Hostile/Lists/zero.pls"));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    // The fixed seed gives the same 64 KiB of noise in each run, so a failure can be repeated.
    std::mt19937 random(26);
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random());
    const QString junk = write(QStringLiteral("Hostile/Lists/junk.pls"), bytes);
    // The noise may happen to contain lines that parse as entries. Asking the parser itself gives
    // the number to expect.
    const Result<MacPlaylistFileService::Parsed> junkParsed = MacPlaylistFileService::importPlaylist(junk);
    ASSERT_TRUE(junkParsed);

    // Taken after the last fixture is written and before the command runs, so any difference comes
    // from the import.
    const QStringList before = snapshot(home.filePath(QStringLiteral("Hostile")));
    panels.openAnswers = {QStringList {hostile, big, fifo, zero, junk}};
    m.commandActions().importPlaylist();
    // The seven entries of the first playlist plus those of the noise. The huge file, the pipe and
    // the endless link add nothing.
    waitForStatus(QStringLiteral("%1 missing files").arg(7 + junkParsed->entries.size()));

    EXPECT_TRUE(library().tracks().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(library().importFolderPath()));
    EXPECT_EQ(snapshot(home.filePath(QStringLiteral("Hostile"))), before);
}

// "Road Trip" exported byte for byte, its gone track as a lone "#EXTINF:"
// line; into an unwritable folder nothing is written; a bare name gets the
// extension; a cancel does nothing.
TEST_F(FileOperationsTest, ExportWritesThePlaylistOrSaysWhyNot)
{
    const QString sol = file(QStringLiteral("Music/Ana/Sol.mp3"));
    // A tone of 215 seconds, to give the exported #EXTINF line a known length. Mono at 8 kbit/s
    // keeps it small: 8000 × 215 / 8 is about 215,000 bytes.
    ASSERT_TRUE(
        QFile::copy(test::makeMedia(QStringLiteral("playlist-export-sol.mp3"),
                        QStringList {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=8000:duration=215"), QStringLiteral("-ac"),
                            QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                            QStringLiteral("-b:a"), QStringLiteral("8k"), QStringLiteral("-metadata"),
                            QStringLiteral("artist=Ana"), QStringLiteral("-metadata"), QStringLiteral("title=Sol")}),
            sol));
    const QString gone = mp3(QStringLiteral("Music/Gone.mp3"));
    importAndWait({sol, gone});
    ASSERT_EQ(library().tracks().size(), 2);
    QList<Track> tracks;
    // Picks the tracks by title so that the playlist order is Sol, Gone, whatever order the
    // library keeps them in.
    for (const QString &title : {QStringLiteral("Sol"), QStringLiteral("Gone")}) {
        for (const MacTrack &track : library().tracks()) {
            if (track.descriptor.title == title)
                tracks << Track::fromMacTrack(track);
        }
    }
    ASSERT_EQ(tracks.size(), 2);
    ASSERT_EQ(tracks[0].durationSeconds, 215);
    // Removed only after the import, so the library still has the track's title and length while
    // its file is gone.
    ASSERT_TRUE(QFile::remove(gone));
    const Playlist roadTrip = playlists().createPlaylist(QStringLiteral("Road Trip"), tracks);

    MainWindowModel &m = makeModel();
    m.setSection(MacLibrarySection::playlists);
    // The export command is offered only while a playlist is open, so this has to come before
    // commandActions() is asked for it.
    m.openPlaylist(roadTrip);
    const QString target = file(QStringLiteral("Exports/Road Trip.m3u8"));
    const QString bare = file(QStringLiteral("Exports/bare"));
    // The file "x" is not created; the call is there to make the folder "Locked".
    const QString lockedFolder = file(QStringLiteral("Locked/x"));
    // Three answers for four exports, which leaves the last one as a cancel.
    panels.saveAnswers = {target, QFileInfo(lockedFolder).absolutePath() + QStringLiteral("/Road Trip.m3u8"), bare};

    m.commandActions().exportPlaylist();
    waitForStatus(QStringLiteral("Exported Road Trip."));
    // The length of Gone is read from its track, since it is whatever the import measured. No path
    // line follows its #EXTINF line.
    EXPECT_EQ(test::readFile(target),
        "#EXTM3U\n#PLAYLIST:Road Trip\n#EXTINF:215,Ana - Sol\n" + sol.toUtf8()
            + "\n#EXTINF:" + QByteArray::number(tracks[1].durationSeconds) + ",Fixture Artist - Gone\n");
    ASSERT_EQ(panels.saveAsked.size(), 1);
    EXPECT_EQ(panels.saveAsked[0].title, QStringLiteral("Export Road Trip"));
    EXPECT_EQ(panels.saveAsked[0].prompt, QStringLiteral("Export"));
    EXPECT_EQ(panels.saveAsked[0].proposedFileName, QStringLiteral("Road Trip.m3u8"));
    EXPECT_EQ(panels.saveAsked[0].nameFilters, QStringList {QStringLiteral("M3U8 playlists (*.m3u8)")});

    {
        const test::ScopedUnwritableFolder locked(QFileInfo(lockedFolder).absolutePath());
        // Permissions may not bind the user running the test. The skip leaves the whole test, so
        // the exports after this block are not run either.
        if (!locked.active())
            GTEST_SKIP() << "the folder stays writable here";
        m.commandActions().exportPlaylist();
        (void)QTest::qWaitFor([&] { return library().status().startsWith(QStringLiteral("Could not export")); }, 10000);
        // Only the start is compared, because the text after the colon is the reason for the
        // failure.
        EXPECT_TRUE(library().status().startsWith(QStringLiteral("Could not export Road Trip: ")))
            << library().status().toStdString();
        // Hidden files are listed too, so a temporary file left by the failed write would be
        // noticed.
        EXPECT_EQ(QDir(QFileInfo(lockedFolder).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList {});
    }

    // The failure message has replaced the earlier success text, so the wait below cannot be
    // satisfied by the first export.
    m.commandActions().exportPlaylist();
    waitForStatus(QStringLiteral("Exported Road Trip."));
    EXPECT_TRUE(QFileInfo::exists(bare + QStringLiteral(".m3u8")));

    // A text that no export produces, so even a repeated success message after the cancel would be
    // seen.
    library().setStatus(QStringLiteral("before"));
    m.commandActions().exportPlaylist();
    QTest::qWait(50);
    EXPECT_EQ(library().status(), QStringLiteral("before"));
    EXPECT_EQ(panels.saveAsked.size(), 4);

    // A slash cannot be part of a file name, so the proposal replaces it: "A/B" becomes
    // "A-B.m3u8".
    Playlist slashed;
    slashed.name = QStringLiteral("A/B");
    EXPECT_EQ(MainWindowFileOperations::exportPanel(slashed).proposedFileName, QStringLiteral("A-B.m3u8"));
}
