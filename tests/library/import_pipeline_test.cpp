/*
 * Runs whole imports against a library in a temporary home and checks the status texts, signals,
 * tracks and files on disk that come of them. The fixture's start() opens a library on its folder
 * and ties its signals to an ImportLog; importAndWait() clears that log, starts one import and
 * turns the event loop until it ends. Tests write their media first, import it, and often call
 * start() again to check what was saved and not merely held in memory. importWithWorkers() follows
 * the same path with a library of its own, so that runs with different worker counts can be
 * compared. The last two tests need no library and check the summary's wording alone.
 */
#include "velmo/library/album_derivation.h"
#include "velmo/library/archive_importer.h"
#include "velmo/library/import_summary.h"
#include "velmo/library/mac_library.h"

#include "tests/library/import_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/permission_override.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

using namespace velmo;
using test::Mp3Tags;

namespace {

// Only the beginning of the message: the failed save test matches it with startsWith, so whatever
// reason follows may differ.
const QString kSaveFailed = QStringLiteral("The library index couldn't be saved and is now protected from overwrite: ");

// What an import showed while it ran.
struct ImportLog {
    // One entry for each statusChanged signal, in order, so a test can check the steps passed
    // through as well as the final text.
    QStringList statuses;
    // Names only; a change to "no current file" is not recorded.
    QStringList names;
    QList<int> completed;
    QList<int> totals;
    // Counts calls, not tracks: three tracks added by one import make it 1, and an import that
    // only upgrades leaves it at 0.
    int newTracksCallbacks = 0;
};

class ImportPipelineTest : public test::TempHomeTest {
protected:
    // Both paths are built from the base class's home, which exists by the time these initialisers
    // run.
    QString libraryFolder = home.filePath(QStringLiteral("library"));
    QString music = home.filePath(QStringLiteral("music"));
    // Replaced by start() and reset by one test, so a pointer taken from it does not outlast
    // either.
    std::unique_ptr<MacLibrary> library;
    ImportLog log;

    void SetUp() override { start(); }

    // Opens the library folder anew, which is how a test plays a restart of the program. The new
    // library is built before the assignment destroys the old one, so call it only once an import
    // has ended. The log is not cleared here; importAndWait() does that. Signals are connected
    // after construction, so nothing emitted while the index is loaded reaches the log.
    void start()
    {
        library = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(libraryFolder));
        // The lambdas read the sender through this pointer and not through the library member,
        // which may by then be empty or point to another library. With no context object given,
        // each connection lasts as long as its sender.
        MacLibrary *l = library.get();
        QObject::connect(l, &MacLibrary::statusChanged, [this, l] { log.statuses.append(l->status()); });
        QObject::connect(l, &MacLibrary::currentImportNameChanged, [this, l] {
            if (l->currentImportName())
                log.names.append(*l->currentImportName());
        });
        QObject::connect(
            l, &MacLibrary::importCompletedChanged, [this, l] { log.completed.append(l->importCompleted()); });
        QObject::connect(l, &MacLibrary::importTotalChanged, [this, l] { log.totals.append(l->importTotal()); });
        library->setOnNewTracksAdded([this] { ++log.newTracksCallbacks; });
    }

    // Runs one import to its end; true when its completion ran.
    bool importAndWait(const QStringList &sources)
    {
        // Cleared for each import, so the log's counts and lists speak of the latest one alone.
        log = {};
        bool completed = false;
        library->importFiles(sources, false, [&] { completed = true; });
        // The wait runs the event loop, which the import needs to deliver its progress. It is
        // bounded at a minute, so an import that hangs fails the test and does not block the run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !library->isImporting(); }, 60000));
        EXPECT_FALSE(library->currentImportName());
        EXPECT_FALSE(library->currentImportIsCloud());
        EXPECT_FALSE(library->importStartedAt());
        // False does not mean that the import is still going: one whose save fails also ends
        // without its completion, which the failed save test relies on.
        return completed;
    }

    // Takes a path relative to the music folder and returns the full one, ready to be passed as a
    // source. Writing to the same relative path again is how a test retags a file in place.
    QString mp3(const QString &relative, const Mp3Tags &tags = {}) const
    {
        const QString path = music + QLatin1Char('/') + relative;
        test::writeMp3(path, tags);
        return path;
    }
};

} // namespace

TEST_F(ImportPipelineTest, AFolderImportsInPathOrderWithOneCoverThenCountsAsHeld)
{
    const QString album = music + QStringLiteral("/Blue Hour");
    // Written in the order 3, 1, 2, so that an import following the order of creation would not
    // match the path order expected below.
    for (int track : {3, 1, 2}) {
        mp3(QStringLiteral("Blue Hour/%1 Song.mp3").arg(track),
            {.title = QStringLiteral("Song %1").arg(track),
                .artist = "Night Owls",
                .album = "Blue Hour",
                .track = QString::number(track)});
    }
    // A file that is neither music nor a picture: it must be passed over without being counted,
    // not even as unreadable.
    test::writeFile(album + QStringLiteral("/notes.txt"), "liner notes");
    const QByteArray cover = test::makeImage(600, 600);
    test::writeFile(album + QStringLiteral("/cover.jpg"), cover);

    EXPECT_TRUE(importAndWait({album}));
    EXPECT_EQ(library->status(), "3 added");
    EXPECT_EQ(log.statuses,
        (QStringList {
            "Reading music…", "Importing 1 Song.mp3…", "Importing 2 Song.mp3…", "Importing 3 Song.mp3…", "3 added"}));
    EXPECT_EQ(log.names, (QStringList {"1 Song.mp3", "2 Song.mp3", "3 Song.mp3"}));
    // The total is announced once, already final. Five files lie in the folder, but the notes and
    // the picture do not count.
    EXPECT_EQ(log.totals, QList {3});
    EXPECT_EQ(log.completed, (QList {1, 2, 3}));
    EXPECT_EQ(log.newTracksCallbacks, 1);
    ASSERT_EQ(library->tracks().size(), 3);
    for (const MacTrack &track : library->tracks())
        EXPECT_EQ(track.artworkData, cover);

    // The index names one cover file, named by the image's SHA-256.
    const QString digest = QString::fromLatin1(
        test::runTool(QStringLiteral("sha256sum"), {album + QStringLiteral("/cover.jpg")}).left(64));
    // The digest above is cut to 64 characters because sha256sum prints the file's name after the
    // hex digits. Listing the folder whole shows that three tracks share one file and that nothing
    // else was left there.
    const QDir covers(libraryFolder + QLatin1Char('/') + MacLibraryStore::kArtworkFolderName);
    EXPECT_EQ(covers.entryList(QDir::Files), QStringList {digest + QStringLiteral(".cover")});
    const QJsonObject artwork
        = QJsonDocument::fromJson(test::readFile(libraryFolder + QStringLiteral("/library-v1.json")))
              .object()
              .value(QStringLiteral("artwork"))
              .toObject();
    // The index has an artwork entry for each track, and all three point to the same digest.
    EXPECT_EQ(artwork.size(), 3);
    for (const QJsonValue value : artwork)
        EXPECT_EQ(value.toString(), digest);

    // Again, from a fresh start: nothing new.
    const QList<MacTrack> held = library->tracks();
    // The second import must recognise the files from the saved index, not from what the first
    // library had in memory.
    start();
    EXPECT_TRUE(importAndWait({album}));
    EXPECT_EQ(library->status(), "3 already in library");
    EXPECT_EQ(library->tracks(), held);
    EXPECT_EQ(log.newTracksCallbacks, 0);
}

// Covers past the import's share of memory go to their side files at once
// rather than waiting in memory for the save: what the batch holds stays
// within its half of the budget, and every track still has its own cover,
// saved once.
TEST_F(ImportPipelineTest, CoversPastTheImportsMemoryAreWrittenOutAtOnce)
{
    // Half of this is 12,582,912 bytes. With covers of about 480,000 bytes some 26 fit into that
    // half, so around ten of the 36 have to be written out early.
    constexpr qint64 kBudget = 24 * 1024 * 1024;
    library->setImportMemoryBytes(kBudget);
    library->setImportWorkerCount(1); // so that no other read holds the budget
    QHash<QString, QByteArray> covers;
    // A fixed seed gives the same pixels, and so the same sizes, on each run.
    QRandomGenerator noise(11);
    for (int i = 0; i < 36; ++i) {
        // Noise does not compress: about 480 KB each, 17 MB in all.
        QImage image(400, 400, QImage::Format_RGB32);
        // Filled row by row through scanLine: a pixel of this format takes four bytes, so a row is
        // exactly width() 32-bit values.
        for (int y = 0; y < image.height(); ++y)
            noise.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), image.width());
        const QString title = QStringLiteral("Noise %1").arg(i);
        covers.insert(title, test::encodedImage(image));
        // Padded to two digits, "00" to "35", so that path order and number order agree.
        mp3(QStringLiteral("noise/%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
            {.title = title, .artist = "Static", .cover = covers.value(title)});
    }
    EXPECT_TRUE(importAndWait({music}));
    ASSERT_EQ(library->tracks().size(), 36);

    // Splits the covers into those still held in memory, whose sizes are summed, and those already
    // in their side files, which are only counted.
    qint64 held = 0;
    int writtenOut = 0;
    for (const MacTrack &track : library->tracks()) {
        ASSERT_TRUE(track.artworkData);
        if (track.artworkData->waitsForItsFile())
            ++writtenOut;
        else
            held += track.artworkData->size();
    }
    // The first check gives the limit, the second shows that covers really went out early to keep
    // to it.
    EXPECT_LE(held, kBudget / 2);
    EXPECT_GT(writtenOut, 0);
    // bytes() has to give the right picture for both kinds of cover. Titles are the keys because
    // each was given a picture of its own.
    for (const MacTrack &track : library->tracks())
        EXPECT_EQ(track.artworkData->bytes(), covers.value(track.descriptor.title))
            << track.descriptor.title.toStdString();
    const QDir sideFiles(libraryFolder + QLatin1Char('/') + MacLibraryStore::kArtworkFolderName);
    // All 36 pictures differ, so there is one file for each; a cover written out early must not
    // appear a second time after the save.
    EXPECT_EQ(sideFiles.entryList(QDir::Files).size(), 36);

    // Read back from the index, each track has its cover.
    start();
    ASSERT_EQ(library->tracks().size(), 36);
    // The empty ArtworkData stands in for a lost cover, so that a missing one fails the comparison
    // and does not dereference an empty optional.
    for (const MacTrack &track : library->tracks())
        EXPECT_EQ(track.artworkData.value_or(ArtworkData()).bytes(), covers.value(track.descriptor.title));
}

TEST_F(ImportPipelineTest, AnArchiveImportsWithItsCoverAndIsUnpackedOnce)
{
    const QByteArray cover = test::makeImage(500, 500);
    const QString archive = music + QStringLiteral("/album.zip");
    QDir().mkpath(music);
    test::writeZip(
        archive, {{"Disc 1/01 A.mp3", test::plainMp3()}, {"Disc 1/cover.jpg", cover}, {"readme.txt", "hello"}});

    EXPECT_TRUE(importAndWait({archive}));
    EXPECT_EQ(library->status(), "1 added");
    ASSERT_EQ(library->tracks().size(), 1);
    const MacTrack &track = library->tracks().first();
    // The entry is called "01 A.mp3", and title and track number are expected to match the two
    // parts of that name. The cover is the picture lying beside it inside the archive.
    EXPECT_EQ(track.descriptor.title, "A");
    EXPECT_EQ(track.descriptor.trackNumber, 1);
    EXPECT_EQ(track.artworkData, cover);

    // The same bytes under another name: the archive has to be recognised by its content, since
    // neither path nor file name match the first.
    const QString copy = music + QStringLiteral("/same bytes.zip");
    ASSERT_TRUE(QFile::copy(archive, copy));
    EXPECT_TRUE(importAndWait({copy}));
    EXPECT_EQ(library->status(), "1 already in library");
    const QDir archives(library->importFolderPath() + QLatin1Char('/') + ArchiveImporter::kArchivesFolderName);
    // Hidden entries are listed too, so remains of a second unpacking would be counted as well.
    EXPECT_EQ(archives.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

// A chosen folder is imported as a drop of its contents would be: the
// archives inside it are unpacked, and those that cannot be are named.
TEST_F(ImportPipelineTest, AFolderImportsTheArchivesInsideItAndNamesWhatItLeftOut)
{
    mp3(QStringLiteral("a.mp3"), {.title = "Loose"});
    QDir().mkpath(music + QStringLiteral("/Bought"));
    test::writeZip(music + QStringLiteral("/Bought/album.zip"), {{"01 Zipped.mp3", test::plainMp3()}});
    // The capital extension checks that archives are found whatever the case of their suffix; this
    // one is then refused for its content.
    test::writeFile(music + QStringLiteral("/Bought/damaged.ZIP"), "not an archive");
    test::writeFile(music + QStringLiteral("/broken.mp3"), "no audio here");

    EXPECT_TRUE(importAndWait({music}));
    // The refused archive gets a sentence of its own before the counts and is not part of "1
    // unreadable", which is broken.mp3 alone.
    EXPECT_EQ(library->status(), "damaged.ZIP is not a ZIP archive that can be read. 2 added · 1 unreadable");
    QStringList titles;
    for (const MacTrack &track : library->tracks())
        titles << track.descriptor.title;
    // Sorted because this test is about which tracks arrive, not about their order.
    titles.sort();
    EXPECT_EQ(titles, (QStringList {"Loose", "Zipped"}));
    // The list holds both kinds of failure, the refused archive as well as the unreadable file,
    // though the count above covers only the second.
    EXPECT_EQ(library->notImportedFiles(),
        (QStringList {music + QStringLiteral("/Bought/damaged.ZIP"), music + QStringLiteral("/broken.mp3")}));

    // The next import starts with an empty list.
    QStringList seenAtStart;
    // The list is read at the moment the import begins. Looking only afterwards could not tell a
    // list emptied at the start from one replaced at the end.
    QObject::connect(library.get(), &MacLibrary::isImportingChanged, library.get(), [&] {
        if (library->isImporting())
            seenAtStart = library->notImportedFiles();
    });
    EXPECT_TRUE(importAndWait({music + QStringLiteral("/a.mp3")}));
    EXPECT_TRUE(seenAtStart.isEmpty());
    EXPECT_TRUE(library->notImportedFiles().isEmpty());
    EXPECT_TRUE(library->importIsUserStarted());
}

// Each file, or each mention of one, falls under exactly one heading of the summary, and the
// counts add up to the total.
TEST_F(ImportPipelineTest, NewHeldAndUnreadableFilesAreCountedApart)
{
    const QString held = mp3(QStringLiteral("a.mp3"), {.title = "Held"});
    EXPECT_TRUE(importAndWait({held}));
    EXPECT_EQ(library->status(), "1 added");

    mp3(QStringLiteral("b.mp3"), {.title = "New"});
    const QString vanishing = mp3(QStringLiteral("c.mp3"), {.title = "Gone"});
    // The last file disappears between the listing and its reading (once
    // the files are counted, before any is read).
    QObject::connect(library.get(), &MacLibrary::importTotalChanged, library.get(), [&] {
        // A change to zero is let pass: removing the file then could come before the listing, and
        // a file that was never listed would not be counted as unreadable.
        if (library->importTotal() > 0)
            QFile::remove(vanishing);
    });
    // Four items are listed: a, b and c from the folder, then b again by itself. a is held, b is
    // new, c is gone, and the second b is held by then, which gives 1 added, 2 already in library
    // and 1 unreadable.
    EXPECT_TRUE(importAndWait({music, music + QStringLiteral("/b.mp3")}));
    EXPECT_EQ(library->status(), "1 added · 2 already in library · 1 unreadable");
    EXPECT_EQ(library->importTotal(), 4);
    // Completed counts the files dealt with, not the ones added, so it reaches the total even with
    // a file that could not be read.
    EXPECT_EQ(library->importCompleted(), 4);
    EXPECT_EQ(log.newTracksCallbacks, 1);
    EXPECT_EQ(library->tracks().size(), 2);
}

TEST_F(ImportPipelineTest, NothingToImportStillSavesAndSaysSo)
{
    test::writeFile(music + QStringLiteral("/notes.txt"), "words");
    test::writeFile(music + QStringLiteral("/fake.zip"), "not an archive");
    // A refused archive says why, beside the summary.
    const struct {
        QStringList sources;
        QString status;
    } cases[] {{{}, QStringLiteral("No supported music found.")},
        {{music + QStringLiteral("/notes.txt"), music + QStringLiteral("/missing.mp3"),
             music + QStringLiteral("/fake.zip"), music},
            QStringLiteral("fake.zip is not a ZIP archive that can be read. No supported music found.")}};
    // The second case reaches fake.zip twice, by itself and through its folder, yet the text names
    // it once. The missing file is not counted as unreadable, and the total stays 0.
    for (const auto &[sources, status] : cases) {
        // Finding nothing is no failure: the completion still runs.
        EXPECT_TRUE(importAndWait(sources));
        EXPECT_EQ(library->status(), status);
        EXPECT_EQ(library->importTotal(), 0);
        EXPECT_EQ(log.newTracksCallbacks, 0);
    }
    // No track was ever added here, so the index file can only come from the save made at the end
    // of an empty import.
    EXPECT_TRUE(QFileInfo::exists(libraryFolder + QStringLiteral("/library-v1.json")));
}

// A request made while an import runs is neither queued nor merged: it leaves the status alone and
// its completion never runs.
TEST_F(ImportPipelineTest, ASecondRequestDuringAnImportIsDropped)
{
    const QString file = mp3(QStringLiteral("a.mp3"));
    int firstCompletions = 0;
    int secondCompletions = 0;
    // importAndWait() would not do here, since it returns only after the import has ended. Both
    // requests are made before the event loop turns again, so the first is still under way when
    // the second arrives.
    library->importFiles({file}, false, [&] { ++firstCompletions; });
    const QString status = library->status();
    library->importFiles({file}, false, [&] { ++secondCompletions; });
    EXPECT_EQ(library->status(), status);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->isImporting(); }, 60000));
    EXPECT_EQ(library->status(), "1 added");
    EXPECT_EQ(firstCompletions, 1);
    // Still 0 after the first import has finished, which shows that the second was not kept for
    // later.
    EXPECT_EQ(secondCompletions, 0);
}

TEST_F(ImportPipelineTest, AProtectedLibraryRefusesToImport)
{
    // Has to be in place before start(), as the library decides while opening whether its index
    // may be written.
    test::writeFile(libraryFolder + QStringLiteral("/library-v1.json"), R"({"schemaVersion":4,"records":[]})");
    start();
    ASSERT_FALSE(library->libraryIsWritable());
    bool completed = false;
    library->importFiles({mp3(QStringLiteral("a.mp3"))}, false, [&] { completed = true; });
    // Checked without turning the event loop: the refusal happens within the call itself.
    EXPECT_FALSE(library->isImporting());
    EXPECT_EQ(
        library->status(), "Resolve the protected library-index error before importing. Source music is unaffected.");
    EXPECT_FALSE(completed);
    EXPECT_TRUE(library->tracks().isEmpty());
}

// The tracks in memory must match what is on disk, so a save that fails takes the new track back
// out, reports no new tracks and leaves the library protected.
TEST_F(ImportPipelineTest, AFailedSaveRestoresTheTracksAndKeepsItsMessage)
{
    EXPECT_TRUE(importAndWait({mp3(QStringLiteral("a.mp3"), {.title = "First"})}));
    const QList<MacTrack> before = library->tracks();
    // The index turns unreadable behind the library's back: the save refuses.
    test::writeFile(libraryFolder + QStringLiteral("/library-v1.json"), "garbage");
    // False is expected: the import ends, but its completion does not run, because the save at its
    // end was refused.
    EXPECT_FALSE(importAndWait({mp3(QStringLiteral("b.mp3"), {.title = "Second"})}));
    EXPECT_EQ(library->tracks(), before);
    EXPECT_TRUE(library->status().startsWith(kSaveFailed)) << library->status().toStdString();
    EXPECT_FALSE(library->libraryIsWritable());
    EXPECT_EQ(log.newTracksCallbacks, 0);
}

// Both files carry the same tags, which makes the FLAC another encoding of the held song and not a
// new track. The upgrade changes the file and its descriptor, while the identity and all that
// hangs on it stay.
TEST_F(ImportPipelineTest, ABetterEncodingReplacesTheHeldCopyAndKeepsWhatTheUserAdded)
{
    const Mp3Tags tags {.title = "Song", .artist = "Night Owls", .album = "Blue Hour", .track = "1"};
    const QString song = mp3(QStringLiteral("mp3/song.mp3"), tags);
    EXPECT_TRUE(importAndWait({song}));
    ASSERT_EQ(library->tracks().size(), 1);
    // A copy from before the favourite and the edit, used below for the identifier and the date,
    // neither of which the upgrade may change.
    const MacTrack held = library->tracks().first();
    library->toggleFavorite(held);
    ASSERT_TRUE(library->applyMetadataOverride(held.libraryID, "Song (edit)", "Night Owls", "Blue Hour"));
    // Read back from the library because held was copied before the edit and does not carry it.
    const std::optional<MacTrack::MetadataOverride> edit = library->tracks().first().metadataOverride;

    test::writeFlac(music + QStringLiteral("/flac/song.flac"), tags);
    EXPECT_TRUE(importAndWait({music + QStringLiteral("/flac")}));
    EXPECT_EQ(library->status(), "1 upgraded");
    ASSERT_EQ(library->tracks().size(), 1);
    const MacTrack upgraded = library->tracks().first();
    // Favourites are kept by this identifier, so a new one would silently drop the song from them.
    EXPECT_EQ(upgraded.libraryID, held.libraryID);
    EXPECT_EQ(upgraded.dateAdded, held.dateAdded);
    EXPECT_EQ(upgraded.metadataOverride, edit);
    EXPECT_EQ(upgraded.descriptor.fileName, "song.flac");
    EXPECT_EQ(upgraded.descriptor.isLossless, true);
    EXPECT_EQ(library->favoriteIDs(), QSet<QString> {held.libraryID});
    // An upgrade replaces a track the user already had, so it is not announced as new.
    EXPECT_EQ(log.newTracksCallbacks, 0);

    // The lesser copy comes back after the upgrade and must not undo it.
    EXPECT_TRUE(importAndWait({song}));
    EXPECT_EQ(library->status(), "1 already in library");
    EXPECT_EQ(library->tracks(), QList<MacTrack> {upgraded});
    start();
    EXPECT_EQ(library->tracks(), QList<MacTrack> {upgraded});
    EXPECT_EQ(library->favoriteIDs(), QSet<QString> {held.libraryID});
}

// A file retagged in place keeps the identifier of its old tags; an untouched
// copy of the original then brings that identifier again.
TEST_F(ImportPipelineTest, ARetaggedFileAndACopyOfItsOriginalAreTwoTracks)
{
    const Mp3Tags original {.title = "Song", .artist = "Night Owls", .album = "Blue Hour", .track = "1"};
    const QString file = mp3(QStringLiteral("one/song.mp3"), original);
    const QString copy = mp3(QStringLiteral("two/song.mp3"), original);
    EXPECT_TRUE(importAndWait({file}));
    Mp3Tags retagged = original;
    retagged.title = "Song (live)";
    test::writeMp3(file, retagged);
    EXPECT_TRUE(importAndWait({file}));
    // The known path makes it a held file, so nothing is added, but its new title is still taken
    // over, as the check below shows.
    EXPECT_EQ(library->status(), "1 already in library");
    ASSERT_EQ(library->tracks().size(), 1);
    EXPECT_EQ(library->tracks().first().descriptor.title, "Song (live)");

    EXPECT_TRUE(importAndWait({copy}));
    EXPECT_EQ(library->status(), "1 added");
    ASSERT_EQ(library->tracks().size(), 2);
    // The copy needs an identifier other than the one its tags would give, since the retagged file
    // still holds that one.
    EXPECT_NE(library->tracks().at(0).libraryID, library->tracks().at(1).libraryID);
    EXPECT_TRUE(library->libraryIsWritable());
    const QList<MacTrack> tracks = library->tracks();
    // Two records sharing an identifier would show up here at the latest: the saved index must
    // load unchanged, writable and without a message.
    start();
    EXPECT_EQ(library->tracks(), tracks);
    EXPECT_TRUE(library->libraryIsWritable());
    EXPECT_EQ(library->status(), QString());
}

// Another program retags the files of a pinned album: the pin follows the
// album to its new album artist, then into the two albums it is split into.
TEST_F(ImportPipelineTest, APinFollowsItsAlbumThroughRetaggedFiles)
{
    // Rewrites the same three paths on each call, so a later import sees retagged files and not
    // new ones. The list of albums must have an entry for each track: track 1 takes albums.at(0).
    const auto tagAlbum = [this](const QString &albumArtist, const QStringList &albums) {
        for (int track = 1; track <= 3; ++track) {
            mp3(QStringLiteral("Blue Hour/%1.mp3").arg(track),
                {.title = QStringLiteral("Song %1").arg(track),
                    .artist = "Night Owls",
                    .album = albums.at(track - 1),
                    .albumArtist = albumArtist,
                    .track = QString::number(track)});
        }
    };
    // Builds keys with the function from the library's own headers, so the test does not depend on
    // how a key is put together.
    const auto key = [](const char *albumArtist, const char *album) {
        return AlbumDerivation::albumKey(QString::fromUtf8(albumArtist), QString::fromUtf8(album));
    };
    tagAlbum("Night Owls", {"Blue Hour", "Blue Hour", "Blue Hour"});
    mp3(QStringLiteral("Other/1.mp3"), {.title = "Other", .artist = "Night Owls", .album = "Other", .track = "1"});
    EXPECT_TRUE(importAndWait({music}));
    // The second pin is a control: its album is never retagged, so it has to keep both its key and
    // its place at the end.
    library->setPinnedAlbumKeys({key("Night Owls", "Blue Hour"), key("Night Owls", "Other")});

    tagAlbum("The Night Owls", {"Blue Hour", "Blue Hour", "Blue Hour"});
    EXPECT_TRUE(importAndWait({music + QStringLiteral("/Blue Hour")}));
    EXPECT_EQ(library->status(), "3 already in library");
    EXPECT_EQ(
        library->pinnedAlbumKeys(), (QStringList {key("The Night Owls", "Blue Hour"), key("Night Owls", "Other")}));

    // Songs 1 and 3 go to one album and song 2 to the other. The single pin becomes two, which
    // take its place in the order, ahead of "Other".
    tagAlbum("The Night Owls", {"Blue Hour I", "Blue Hour II", "Blue Hour I"});
    EXPECT_TRUE(importAndWait({music + QStringLiteral("/Blue Hour")}));
    const QStringList split {
        key("The Night Owls", "Blue Hour I"), key("The Night Owls", "Blue Hour II"), key("Night Owls", "Other")};
    EXPECT_EQ(library->pinnedAlbumKeys(), split);
    // The followed pins must have been saved too, not just changed in memory.
    start();
    EXPECT_EQ(library->pinnedAlbumKeys(), split);
}

// Three untagged discs: each "Track 01.wav" is "Track 01" by "Unknown
// Artist", of the same length, and each is music of its own.
TEST_F(ImportPipelineTest, UntaggedRipsOfSeveralDiscsAreSeveralTracks)
{
    for (int disc = 1; disc <= 3; ++disc) {
        // The tones are 220, 440 and 660 Hz, each one second long: the audio differs while name,
        // length and format are the same, so only the content can tell the discs apart.
        const QString rip = test::makeMedia(QStringLiteral("pipeline-rip-%1.wav").arg(disc),
            {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=1").arg(220 * disc), "-c:a", "pcm_s16le"});
        test::writeFile(music + QStringLiteral("/CD%1/Track 01.wav").arg(disc), test::readFile(rip));
    }
    EXPECT_TRUE(importAndWait({music}));
    EXPECT_EQ(library->status(), "3 added");
    ASSERT_EQ(library->tracks().size(), 3);
    for (const MacTrack &track : library->tracks()) {
        EXPECT_EQ(track.descriptor.title, "Track 01");
        EXPECT_EQ(track.descriptor.artist, "Unknown Artist");
    }

    // The other half of the rule: the same three files met again must each find their own track
    // and not be added once more.
    const QList<MacTrack> held = library->tracks();
    start();
    EXPECT_TRUE(importAndWait({music}));
    EXPECT_EQ(library->status(), "3 already in library");
    EXPECT_EQ(library->tracks(), held);
}

// What one import into a fresh library folder showed and left on disk, with
// the times of adding (the clock's) taken out.
struct ImportRecord {
    ImportLog log;
    QList<MacTrack> tracks;
    // The whole saved index as JSON, with dateAdded removed from each record, so that a difference
    // in any other field is noticed.
    QJsonObject index;
    QStringList covers;
};

// Expects a folder with no library in it yet, as tracks already held would change the counts. The
// worker count is set before the import starts.
ImportRecord importWithWorkers(const QString &folder, const QStringList &sources, int workers)
{
    // Declared before the library and so destroyed after it: the connected lambdas write into the
    // record for as long as the library can emit.
    ImportRecord record;
    MacLibrary library(std::make_shared<MacLibraryStore>(folder));
    library.setImportWorkerCount(workers);
    QObject::connect(&library, &MacLibrary::statusChanged, [&] { record.log.statuses.append(library.status()); });
    QObject::connect(&library, &MacLibrary::currentImportNameChanged, [&] {
        if (library.currentImportName())
            record.log.names.append(*library.currentImportName());
    });
    QObject::connect(
        &library, &MacLibrary::importCompletedChanged, [&] { record.log.completed.append(library.importCompleted()); });
    QObject::connect(
        &library, &MacLibrary::importTotalChanged, [&] { record.log.totals.append(library.importTotal()); });
    library.importFiles(sources);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !library.isImporting(); }, 60000));
    // Taken by value, so that the date can be cleared in the copy without touching the library's
    // own track.
    for (MacTrack track : library.tracks()) {
        track.dateAdded = {};
        record.tracks.append(std::move(track));
    }
    record.index = QJsonDocument::fromJson(test::readFile(folder + QStringLiteral("/library-v1.json"))).object();
    QJsonArray records = record.index.value(QStringLiteral("records")).toArray();
    // toArray() and toObject() return copies. Each changed object is therefore written back
    // through the reference into the array, and the array is put back into the index after the
    // loop.
    for (QJsonValueRef value : records) {
        QJsonObject track = value.toObject();
        track.remove(QStringLiteral("dateAdded"));
        value = track;
    }
    record.index.insert(QStringLiteral("records"), records);
    record.covers = QDir(folder + QLatin1Char('/') + MacLibraryStore::kArtworkFolderName).entryList(QDir::Files);
    return record;
}

// Read on one worker or on several, an import shows the same steps in the
// same order and ends with the same records, index and covers.
TEST_F(ImportPipelineTest, OneWorkerAndSeveralShowAndSaveTheSame)
{
    // One picture embedded in six files, with a different one beside the untagged rips: two cover
    // files are expected in the end.
    const QByteArray front = test::makeImage(300, 300, "JPEG", 1);
    for (int track = 1; track <= 6; ++track) {
        mp3(QStringLiteral("Blue Hour/%1 Song.mp3").arg(track),
            {.title = QStringLiteral("Song %1").arg(track),
                .artist = "Night Owls",
                .album = "Blue Hour",
                .track = QString::number(track),
                .cover = front});
    }
    for (int track = 1; track <= 4; ++track)
        mp3(QStringLiteral("Rips/0%1 Untitled.mp3").arg(track));
    test::writeFile(music + QStringLiteral("/Rips/cover.jpg"), test::makeImage(200, 200, "JPEG", 2));
    // One song twice, the better copy later in path order: which of the two
    // is met first decides between "upgraded" and "already in library".
    const Mp3Tags lanterns {.title = "Lanterns", .artist = "Night Owls", .album = "Blue Hour", .track = "7"};
    // "Blue Hour" comes before "Lossless" in path order, so the MP3 is met first and the FLAC then
    // upgrades it. Were results taken as the workers finish, the order could turn round and the
    // status would change.
    mp3(QStringLiteral("Blue Hour/7 Lanterns.mp3"), lanterns);
    test::writeFlac(music + QStringLiteral("/Lossless/1 Lanterns.flac"), lanterns);
    test::writeFile(music + QStringLiteral("/Rips/05 Broken.mp3"), "not audio");
    mp3(QStringLiteral("Singles/Compilation.mp3"), {.title = "Together", .artist = "Various", .compilation = true});
    // A file listed twice: once in its folder, once by itself.
    const QStringList sources {music, music + QStringLiteral("/Blue Hour/3 Song.mp3")};

    const ImportRecord one = importWithWorkers(home.filePath(QStringLiteral("one")), sources, 1);
    // Added are 6 songs, 4 rips, the Lanterns MP3 and the compilation, 12 in all. The FLAC is the
    // upgrade, the second mention of song 3 is the held one, and the broken rip is unreadable.
    EXPECT_EQ(one.log.statuses.last(), "12 added · 1 upgraded · 1 already in library · 1 unreadable");
    ASSERT_EQ(one.tracks.size(), 12);
    EXPECT_EQ(one.covers.size(), 2);
    // The run with one worker is the measure; each larger count has to match it in every list, not
    // just in the final result.
    for (const int workers : {3, 8}) {
        const ImportRecord several = importWithWorkers(home.filePath(QStringLiteral("several")), sources, workers);
        EXPECT_EQ(several.log.statuses, one.log.statuses) << workers;
        EXPECT_EQ(several.log.names, one.log.names) << workers;
        EXPECT_EQ(several.log.completed, one.log.completed) << workers;
        EXPECT_EQ(several.log.totals, one.log.totals) << workers;
        EXPECT_EQ(several.tracks, one.tracks) << workers;
        EXPECT_EQ(several.index, one.index) << workers;
        EXPECT_EQ(several.covers, one.covers) << workers;
        // Both runs use the same folder, so it is removed after each; otherwise the run with 8
        // workers would find everything already in the library.
        QDir(home.filePath(QStringLiteral("several"))).removeRecursively();
    }
}

// The library goes while its import reads: the reading stops, and the index,
// its backup and the covers stay as they were.
TEST_F(ImportPipelineTest, ALibraryGoneDuringAnImportLeavesItsFilesAsTheyWere)
{
    EXPECT_TRUE(
        importAndWait({mp3(QStringLiteral("held.mp3"), {.title = "Held", .cover = test::makeImage(100, 100)})}));
    // A second import, so that a backup stands beside the index before the files are compared.
    EXPECT_TRUE(importAndWait({mp3(QStringLiteral("held too.mp3"), {.title = "Held too"})}));
    // Maps each path to its content. Hidden files and subfolders are included, so a leftover
    // temporary file would show as a difference too.
    const auto filesOf = [this] {
        QMap<QString, QByteArray> files;
        QDirIterator entries(libraryFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            files.insert(path, test::readFile(path));
        }
        return files;
    };
    const QMap<QString, QByteArray> before = filesOf();
    ASSERT_EQ(before.size(), 4); // the index, its backup, one cover and the covers' stamps

    // Enough files that plenty are still unread when the library goes after the second, each with
    // a picture made from its own number so that a cover written too early would add a file.
    for (int i = 0; i < 60; ++i) {
        mp3(QStringLiteral("Many/%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
            {.title = QStringLiteral("Song %1").arg(i), .cover = test::makeImage(100, 100, "JPEG", i)});
    }
    library->setImportWorkerCount(3);
    QObject::connect(library.get(), &MacLibrary::importCompletedChanged, library.get(), [this] {
        // The reset is put off to the next turn of the event loop, because destroying the library
        // here would delete it in the middle of its own signal.
        if (library->importCompleted() == 2)
            QTimer::singleShot(0, [this] { library.reset(); });
    });
    library->importFiles({music + QStringLiteral("/Many")});
    // Waits for the pointer to become empty, since there is no library left to ask whether it is
    // importing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !library; }, 60000));
    // Whatever was being read ends, and nothing is written after it.
    QTest::qWait(500);
    EXPECT_EQ(filesOf(), before);
}

// Threads made while this thread has given up root's rights give them up
// too: the shared pool's are made anew, and a fresh library's import threads
// are made by its first import.
class ReadingAsUser {
public:
    // The member below is constructed before this body runs, so the rights are already given up.
    // waitForDone() then removes the pool's existing threads, which were made with the old rights
    // and would otherwise be used again.
    ReadingAsUser() { QThreadPool::globalInstance()->waitForDone(); }
    // This body runs before the member is destroyed, so threads made without the rights are gone
    // by the time they are restored and none is left for a later test.
    ~ReadingAsUser() { QThreadPool::globalInstance()->waitForDone(); }

private:
    test::ScopedNoPermissionOverride m_asUser;
};

TEST_F(ImportPipelineTest, FilesWithoutAudioAreUnreadableAndMakeNoRecord)
{
    const QString good = mp3(QStringLiteral("good.mp3"), {.title = "Good"});
    test::writeFile(music + QStringLiteral("/empty.mp3"), {});
    test::writeFile(music + QStringLiteral("/letter.mp3"), QByteArray("Dear reader, not a song.\n").repeated(40));
    QByteArray noise(100000, Qt::Uninitialized);
    // 100,000 bytes are 25,000 32-bit values, so the uninitialised array is filled to its end; the
    // fixed seed gives the same noise each time.
    QRandomGenerator(18).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    test::writeFile(music + QStringLiteral("/noise.flac"), noise);
    const QString locked = music + QStringLiteral("/locked.mp3");
    QFile::copy(good, locked);
    // The locked file is a copy of the good one, so only its missing read permission can make it
    // unreadable.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    // Comes after the files are prepared and before the first import, which makes the import
    // threads. Run as root without it, the locked file could be read despite its permissions.
    const ReadingAsUser asUser;
    EXPECT_TRUE(importAndWait({music}));
    // The four are the empty file, the text named as an MP3, the noise named as a FLAC, and the
    // locked copy. Their names are listed in path order below.
    EXPECT_EQ(library->status(), "1 added · 4 unreadable");
    ASSERT_EQ(library->tracks().size(), 1);
    EXPECT_EQ(library->tracks().first().descriptor.title, "Good");
    // The names the summary counts are kept for the user to look at.
    EXPECT_EQ(library->notImportedFiles(),
        (QStringList {music + QStringLiteral("/empty.mp3"), music + QStringLiteral("/letter.mp3"), locked,
            music + QStringLiteral("/noise.flac")}));
}

// Zero gives an empty text, so there is nothing to show when all went well, and one file takes the
// singular.
TEST(ImportSummaryTest, NotImportedTextCountsFiles)
{
    EXPECT_EQ(ImportSummary::notImportedText(0), QString());
    EXPECT_EQ(ImportSummary::notImportedText(1), "1 file not imported");
    EXPECT_EQ(ImportSummary::notImportedText(4), "4 files not imported");
}

TEST(ImportSummaryTest, CountsAboveZeroInTheirOrder)
{
    // The four numbers are added, upgraded, already in library and unreadable, in the order of the
    // text. A zero drops its part and its separator: {3, 0, 1, 2} has no "upgraded". With all four
    // at zero the text is the message for no music found.
    const struct {
        ImportSummary summary;
        const char *text;
    } cases[] {
        {{3, 0, 1, 2}, "3 added · 1 already in library · 2 unreadable"},
        {{0, 1, 0, 0}, "1 upgraded"},
        {{12, 3, 4, 5}, "12 added · 3 upgraded · 4 already in library · 5 unreadable"},
        {{0, 0, 0, 7}, "7 unreadable"},
        {{0, 0, 0, 0}, "No supported music found."},
    };
    // The texts contain "·", which is not ASCII, so they are decoded explicitly as UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(c.summary.text(), QString::fromUtf8(c.text));
}
