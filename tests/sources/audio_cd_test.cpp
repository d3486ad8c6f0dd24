// Audio CDs: disc folders, drives (through a fake), the copy into the
// library's folder, the sheet's rules and the hand-over to the library.
#include "tests/sources/audio_cd_test_discs.h"
#include "tests/sources/fake_drive_reader.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/library/mac_library.h"
#include "velmo/sources/audio_cd.h"
#include "velmo/sources/audio_cd_hand_over.h"
#include "velmo/sources/mac_audio_cd_import_model.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cstring>

using namespace velmo;
using test::FakeDriveReader;

namespace {

// Only upper-case hex digits are accepted, so a folder named with a lower-case UUID fails the
// match.
const QString kUuid = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

const QStringList kThreeTracks = {
    QStringLiteral("1 Audio Track.aiff"), QStringLiteral("2 Audio Track.aiff"), QStringLiteral("3 Audio Track.aiff")};

// The pattern is anchored at both ends, so text before or after the expected form fails instead of
// being overlooked.
bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

} // namespace

TEST(AudioCDRules, FolderSafeNameReplacesSeparatorsAndNothingElse)
{
    // Each separator becomes one hyphen, so "A/B:C\D" keeps its length. Outer spaces and ".." come
    // back unchanged, and an empty name gets the default because a folder needs one.
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {QStringLiteral("A/B:C\\D"), QStringLiteral("A-B-C-D")},
        {QString(), QStringLiteral("Audio CD")},
        {QStringLiteral("Live: A/B"), QStringLiteral("Live- A-B")},
        {QStringLiteral(" Side A "), QStringLiteral(" Side A ")},
        {QStringLiteral(".."), QStringLiteral("..")},
    };
    for (const auto &each : cases)
        EXPECT_EQ(AudioCD::folderSafeName(each.name), each.safe) << each.name.toStdString();
}

// Before the first file the label names track 1, after the last the last
// one; the bar's total is never 0; the status counts copied files.
TEST(AudioCDRules, TheSheetsTextsFollowTheCopy)
{
    // The number shown is the copied count plus one, capped at the track total: 2 of 3 copied
    // gives 3, and 3 of 3 would give 4 but stays at 3.
    const struct {
        qint64 copied;
        qsizetype tracks;
        QString label;
    } progress[] = {
        {0, 3, QStringLiteral("Copying track 1 of 3…")},
        {2, 3, QStringLiteral("Copying track 3 of 3…")},
        {3, 3, QStringLiteral("Copying track 3 of 3…")},
        {0, 1, QStringLiteral("Copying track 1 of 1…")},
    };
    for (const auto &each : progress)
        EXPECT_EQ(MacAudioCDImportModel::progressLabel(each.copied, each.tracks), each.label);
    EXPECT_EQ(MacAudioCDImportModel::progressTotal(0), 1.0);
    EXPECT_EQ(MacAudioCDImportModel::progressTotal(12), 12.0);
    EXPECT_EQ(MacAudioCDImportModel::discSubtitle(3), QStringLiteral("3 audio tracks · imported as lossless AIFF"));
    EXPECT_EQ(MacAudioCDImportModel::importButtonTitle(false, 3), QStringLiteral("Import 3 Tracks"));
    EXPECT_EQ(MacAudioCDImportModel::importButtonTitle(true, 3), QStringLiteral("Copying…"));
    // The import tests wait for this exact text as the library's status, so a change of wording
    // here makes those waits time out.
    EXPECT_EQ(importedTracksStatus(1), QStringLiteral("Imported 1 CD track."));
    EXPECT_EQ(importedTracksStatus(3), QStringLiteral("Imported 3 CD tracks."));
}

TEST(AudioCDRules, ImportIsEnabledOnlyWithADiscWhileNothingCopiesOrImports)
{
    // Each of the three conditions blocks the button on its own in one row. The last row has two
    // of them at once.
    const struct {
        bool hasDisc;
        bool isCopying;
        bool libraryIsImporting;
        bool enabled;
    } cases[] = {
        {true, false, false, true},
        {false, false, false, false},
        {true, true, false, false},
        {true, false, true, false},
        {true, true, true, false},
    };
    for (const auto &each : cases)
        EXPECT_EQ(
            MacAudioCDImportModel::importEnabled(each.hasDisc, each.isCopying, each.libraryIsImporting), each.enabled)
            << each.hasDisc << each.isCopying << each.libraryIsImporting;
}

class AudioCDTest : public test::TempHomeTest {
protected:
    // These are paths only; nothing is created here. A test that needs a folder makes it, or
    // leaves that to the copy.
    QString root = home.filePath(QStringLiteral("media"));
    QString libraryFolder = home.filePath(QStringLiteral("library"));
};

// A disc folder holds ".TOC.plist" and AIFF files directly inside it, in the
// file manager's order; nothing else is a track.
TEST_F(AudioCDTest, ADiscFolderIsATableOfContentsBesideAiffTracks)
{
    // The suffix matches in any case, but ".aif" does not count. Numbers sort by value, so 10
    // comes after 2 where a plain text sort would put it first.
    const struct {
        const char *what;
        QStringList files;
        QStringList tracks; // empty: no disc
    } cases[] = {
        {"a disc",
            {".TOC.plist", "10 Audio Track.aiff", "2 Audio Track.aiff", "1 Audio Track.AIFF", "4 Audio Track.aif",
                "notes.txt", ".9 Audio Track.aiff", "Extras/5 Audio Track.aiff"},
            {"1 Audio Track.AIFF", "2 Audio Track.aiff", "10 Audio Track.aiff"}},
        {"no table of contents", {"1 Audio Track.aiff"}, {}},
        {"no AIFF track", {".TOC.plist", "1 Audio Track.aif", "2 Audio Track.wav", "Extras/3 Audio Track.aiff"}, {}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        const QString folder = QDir(root).filePath(QString::fromLatin1(each.what));
        for (const QString &file : each.files) {
            // The parent of the file is made, not just the disc folder, so that "Extras/5 Audio
            // Track.aiff" can be written.
            QDir().mkpath(QFileInfo(QDir(folder).filePath(file)).path());
            // The content is just the file's own name, so a disc is recognised here by file names
            // and not by valid audio.
            test::writeFile(QDir(folder).filePath(file), file.toUtf8());
        }
        const std::optional<AudioCD> disc = AudioCD::fromFolder(folder);
        if (each.tracks.isEmpty()) {
            EXPECT_FALSE(disc);
            continue;
        }
        ASSERT_TRUE(disc);
        EXPECT_EQ(disc->tracks, each.tracks);
        EXPECT_EQ(disc->name, QString::fromLatin1(each.what));
        // A folder disc is identified by its path, whereas a drive disc uses the device and the
        // disc's id.
        EXPECT_EQ(disc->identity, QDir::cleanPath(folder));
    }
}

TEST_F(AudioCDTest, TheFirstMountedDiscIsLookedForRootByRoot)
{
    // The disc sits in the last root, behind a root that does not exist and one holding an
    // ordinary folder and a loose file. None of these may end the search.
    const QString otherRoot = home.filePath(QStringLiteral("run-media"));
    QDir().mkpath(QDir(root).filePath(QStringLiteral("USB Stick")));
    test::writeFile(QDir(root).filePath(QStringLiteral("notes.txt")), "notes");
    test::makeSoxDisc(otherRoot, QStringLiteral("Blue Hour"), {QStringLiteral("1 Audio Track.aiff")});
    const QString missing = home.filePath(QStringLiteral("missing"));

    const std::optional<AudioCD> disc = AudioCD::firstMountedDisc({missing, root, otherRoot});
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->name, QStringLiteral("Blue Hour"));
    // Without the root that holds the disc, the same search has to come back empty.
    EXPECT_FALSE(AudioCD::firstMountedDisc({missing, root}));
}

TEST_F(AudioCDTest, ACopyThatCannotMakeItsFolderLeavesNothingAndSaysWhy)
{
    const QString folder = test::makeSoxDisc(root, QStringLiteral("Blue Hour"), kThreeTracks);
    const std::optional<AudioCD> disc = AudioCD::fromFolder(folder);
    ASSERT_TRUE(disc);
    // The library folder must exist before its write permission can be taken away.
    QDir().mkpath(libraryFolder);
    const test::ScopedUnwritableFolder unwritable(libraryFolder);
    // Some accounts, such as root, can write regardless of permissions. The copy would then
    // succeed, so the test is skipped.
    if (!unwritable.active())
        GTEST_SKIP() << "the folder stays writable here";
    QList<qint64> progress;
    const AudioCD::CopyResult result = disc->copyTracks(libraryFolder, [&progress](qint64 n) { progress << n; });
    EXPECT_TRUE(result.urls.isEmpty());
    ASSERT_TRUE(result.error);
    // The expected text comes from strerror itself, so the check does not depend on the system's
    // wording.
    EXPECT_TRUE(result.error->contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << result.error->toStdString();
    EXPECT_TRUE(progress.isEmpty());
    // Hidden entries are listed too, so a half-made work folder with a leading dot would also be
    // found.
    EXPECT_EQ(QDir(libraryFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {});
}

// The name is the CD-Text title without its control characters, the data
// track is not listed, and the identity is the drive and the disc's id.
TEST_F(AudioCDTest, ADriveDiscIsItsCdTextTitleAndItsAudioTracks)
{
    const auto reader = FakeDriveReader::liveDisc();
    const std::optional<AudioCD> disc = AudioCD::firstDriveDisc(reader);
    ASSERT_TRUE(disc);
    // The newline is gone but the colon and slash stay, because separators are replaced only when
    // the name becomes a folder name.
    EXPECT_EQ(disc->name, QStringLiteral("Live: A/B"));
    EXPECT_EQ(disc->tracks, kThreeTracks);
    EXPECT_TRUE(matches(QStringLiteral("/dev/fakecd0#[A-Za-z0-9._]{27}-"), disc->identity))
        << disc->identity.toStdString();
    EXPECT_EQ(AudioCD::fromDrive(reader, FakeDriveReader::kDevice)->identity, disc->identity);
    // Four sectors a track instead of three move the track starts from 0, 3, 6, 9 to 0, 4, 8, 12,
    // which has to give another id on the same device.
    EXPECT_NE(AudioCD::fromDrive(FakeDriveReader::liveDisc(4), FakeDriveReader::kDevice)->identity, disc->identity);

    // The length is given because the title contains a zero byte, where a plain C string would
    // end. With its control characters removed nothing is left, so the default name is used.
    for (const QByteArray &title : {QByteArray(), QByteArray("\x01\n\0\x7f", 4)}) {
        reader->toc.cdTextTitle = title;
        EXPECT_EQ(AudioCD::fromDrive(reader, FakeDriveReader::kDevice)->name, QStringLiteral("Audio CD"));
    }
    // The zero byte is dropped without cutting off what follows it, and the space after it is
    // kept: eight bytes become "Side B".
    reader->toc.cdTextTitle = QByteArray("Side\0 B\t", 8);
    EXPECT_EQ(AudioCD::fromDrive(reader, FakeDriveReader::kDevice)->name, QStringLiteral("Side B"));
}

TEST_F(AudioCDTest, DriveTracksCopyIntoAiffFilesOfExactlyTheDiscsSamples)
{
    constexpr qint32 kSectors = 5;
    const std::optional<AudioCD> disc = AudioCD::firstDriveDisc(FakeDriveReader::liveDisc(kSectors));
    ASSERT_TRUE(disc);
    QList<qint64> progress;
    const AudioCD::CopyResult result = disc->copyTracks(libraryFolder, [&progress](qint64 n) { progress << n; });
    ASSERT_FALSE(result.error) << result.error->toStdString();
    // Progress is reported after a file is finished, so the first value is 1 and not 0.
    EXPECT_EQ(progress, (QList<qint64> {1, 2, 3}));
    ASSERT_EQ(result.urls.size(), 3);
    EXPECT_EQ(test::discFolders(libraryFolder).size(), 1);
    // The folder takes the folder-safe title and a UUID, so the name on disk differs from the
    // disc's displayed name.
    EXPECT_TRUE(
        matches(QStringLiteral("Live- A-B - ") + kUuid, QFileInfo(QFileInfo(result.urls[0]).path()).fileName()));

    for (int track = 1; track <= 3; ++track) {
        const QString file = result.urls[track - 1];
        SCOPED_TRACE(file.toStdString());
        // Both markers are filled with the same number: track 1 becomes "01 1 Audio Track.aiff".
        EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("0%1 %1 Audio Track.aiff").arg(track));
        // Outside tools read the files back, so an error in the AIFF header cannot be hidden by
        // the code that wrote it. The samples are stored big-endian.
        EXPECT_EQ(test::runTool(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=codec_name,sample_rate,channels,bits_per_sample"),
                          QStringLiteral("-of"), QStringLiteral("csv=p=0"), file})
                      .trimmed(),
            QByteArrayLiteral("pcm_s16be,44100,2,16"));
        const QByteArray decoded = test::runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-f"),
                QStringLiteral("s16le"), QStringLiteral("-")});
        QByteArray expected;
        // The constant counts the samples of both channels: 588 stereo frames make 1176 samples a
        // sector.
        for (qint64 i = 0; i < kSectors * CdDriveReader::kSamplesPerSector; ++i) {
            // ffmpeg is asked for little-endian output, so the expected bytes are put in that
            // order whatever the host uses.
            const qint16 sample = qToLittleEndian(FakeDriveReader::sample(track, i));
            expected.append(reinterpret_cast<const char *>(&sample), 2);
        }
        // Five sectors of 588 frames at 4 bytes a frame make 11760 bytes.
        EXPECT_EQ(decoded.size(), kSectors * 588 * 4);
        EXPECT_TRUE(decoded == expected);
    }
}

TEST_F(AudioCDTest, AReadFailureLeavesNothingBehindAndNamesTheTrack)
{
    const auto reader = FakeDriveReader::liveDisc();
    // Track 1 is read successfully before this failure, so there is a finished file that has to be
    // removed again.
    reader->failingTrack = 2;
    const std::optional<AudioCD> disc = AudioCD::firstDriveDisc(reader);
    ASSERT_TRUE(disc);
    // An empty progress callback is allowed and must not be called.
    const AudioCD::CopyResult result = disc->copyTracks(libraryFolder, {});
    EXPECT_TRUE(result.urls.isEmpty());
    ASSERT_TRUE(result.error);
    // Only the start is compared, as the reader's own reason may follow the track number.
    EXPECT_TRUE(result.error->startsWith(QStringLiteral("Track 2 could not be read from the disc")))
        << result.error->toStdString();
    EXPECT_EQ(test::discFolders(libraryFolder), QStringList {});
}

// The sheet's model over a real library in the temporary home.
class AudioCDImportTest : public AudioCDTest {
protected:
    // The base class sets up the paths first, so the folder's path is ready when the store is
    // built.
    MacLibrary library {std::make_shared<MacLibraryStore>(libraryFolder)};

    bool waitForStatus(const QString &status)
    {
        // Waiting this way keeps the event loop running, so work handed back to the main thread
        // can complete.
        return QTest::qWaitFor([&] { return library.status() == status; }, 30000);
    }
};

TEST_F(AudioCDImportTest, ASlowDriveDoesNotHoldUpTheMainThread)
{
    const auto reader = FakeDriveReader::liveDisc();
    // The semaphore starts with no permits, so the listing blocks until the test releases one or
    // the fake's two seconds run out.
    reader->listingGate = std::make_shared<QSemaphore>();
    MacAudioCDImportModel model(library, {{root}, reader});
    model.detectDiscIfNeeded();
    EXPECT_FALSE(model.hasDisc()); // back before the drive answered
    // The fake notes the thread and then raises the counter before it waits at the gate, so both
    // can be read while the listing is still blocked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->listings == 1; }));
    EXPECT_FALSE(reader->listedOnMainThread);
    model.detectDiscIfNeeded(); // shown again meanwhile: the drive is asked once

    reader->listingGate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasDisc(); }));
    EXPECT_EQ(model.discName(), QStringLiteral("Live: A/B"));
    EXPECT_EQ(model.trackList()->rowCount(), 3);
    EXPECT_EQ(reader->listings, 1);
}

// "Done" while a drive is ripping: the sheet's model goes, the copy and
// the import go on.
TEST_F(AudioCDImportTest, TheCopyGoesOnAfterTheSheetCloses)
{
    // 75 sectors of 588 frames are 44100 frames, one second of audio a track.
    const auto reader = FakeDriveReader::liveDisc(75);
    // With no permits the copy stops at its first track, which ensures it is unfinished when the
    // model is destroyed.
    reader->readGate = std::make_shared<QSemaphore>();
    auto model = std::make_unique<MacAudioCDImportModel>(library, AudioCDDiscovery {{}, reader});
    model->detectDiscIfNeeded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasDisc(); }));
    model->importDisc();
    EXPECT_TRUE(model->isCopying());
    EXPECT_EQ(model->importButtonTitle(), QStringLiteral("Copying…"));
    EXPECT_FALSE(model->importEnabled());
    model.reset();

    // Each track's read takes one permit, so three let the whole disc through.
    reader->readGate->release(3);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Imported 3 CD tracks.")));
    EXPECT_EQ(library.tracks().size(), 3);
}

// A copy that ends while the library imports something else waits for that
// import and is imported afterwards; the sheet closes meanwhile.
TEST_F(AudioCDImportTest, ACopyEndingDuringAnotherImportIsImportedWhenThatImportEnds)
{
    test::makeSoxDisc(root, QStringLiteral("Blue Hour"), kThreeTracks);
    // With no drive reader, the disc folder is found before detectDiscIfNeeded returns, so the
    // next check needs no wait.
    MacAudioCDImportModel model(library, {{root}, nullptr});
    model.detectDiscIfNeeded();
    ASSERT_TRUE(model.hasDisc());
    QSignalSpy dismissed(&model, &MacAudioCDImportModel::dismissRequested);
    library.setIsImporting(true); // another import, running when the copy ends
    library.setStatus(QStringLiteral("Reading music…"));
    EXPECT_FALSE(model.importEnabled());
    // Called directly, this starts the copy although the button is disabled; a running import
    // holds back the hand-over, not the copy.
    model.importDisc();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isCopying(); }, 30000));
    EXPECT_EQ(model.copyErrorText(), QString());
    // The sheet is dismissed when the copy ends, without waiting for the tracks to be imported.
    EXPECT_EQ(dismissed.count(), 1);
    const QStringList folders = test::discFolders(libraryFolder);
    ASSERT_EQ(folders.size(), 1);
    // The files are already on disk, but the library and the other import's status text must stay
    // untouched until that import ends.
    EXPECT_TRUE(library.tracks().isEmpty());
    EXPECT_EQ(library.status(), QStringLiteral("Reading music…"));

    // Clearing the flag is what starts the waiting import; nothing else is called for it.
    library.setIsImporting(false);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Imported 3 CD tracks.")));
    EXPECT_EQ(library.tracks().size(), 3);
    EXPECT_FALSE(library.isImporting());
    EXPECT_TRUE(model.importEnabled());
}

// "Choose Another Disc…" during a copy changes what the sheet shows, and the
// progress's total, but not what is copied.
TEST_F(AudioCDImportTest, ADiscChosenDuringACopyChangesTheSheetNotTheCopy)
{
    const auto reader = FakeDriveReader::liveDisc();
    reader->readGate = std::make_shared<QSemaphore>();
    MacAudioCDImportModel model(library, {{}, reader});
    model.detectDiscIfNeeded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasDisc(); }));
    QSignalSpy dismissed(&model, &MacAudioCDImportModel::dismissRequested);
    model.importDisc();
    EXPECT_EQ(model.progressLabel(), QStringLiteral("Copying track 1 of 3…"));
    // One permit lets track 1 finish and leaves the copy blocked at track 2, which makes the count
    // of 1 a stable state to test.
    reader->readGate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.copiedTracks() == 1; }));
    EXPECT_EQ(model.progressLabel(), QStringLiteral("Copying track 2 of 3…"));

    model.chooseDisc(QUrl::fromLocalFile(
        test::makeSoxDisc(root, QStringLiteral("Blue Hour"), {QStringLiteral("1 Audio Track.aiff")})));
    EXPECT_EQ(model.discName(), QStringLiteral("Blue Hour"));
    // One file is copied, but the new disc has one track, so the label's number is capped at 1
    // instead of reaching 2.
    EXPECT_EQ(model.progressLabel(), QStringLiteral("Copying track 1 of 1…"));
    EXPECT_EQ(model.progressTotal(), 1.0);
    EXPECT_EQ(model.importButtonTitle(), QStringLiteral("Copying…"));
    EXPECT_FALSE(model.importEnabled());

    // These are the permits for tracks 2 and 3 of the first disc.
    reader->readGate->release(2);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Imported 3 CD tracks.")));
    EXPECT_EQ(dismissed.count(), 1);
    const QStringList folders = test::discFolders(libraryFolder);
    ASSERT_EQ(folders.size(), 1);
    // The folder carries the first disc's title, which shows that the copy kept the disc it began
    // with.
    EXPECT_TRUE(matches(QStringLiteral("Live- A-B - ") + kUuid, folders[0])) << folders[0].toStdString();
    EXPECT_EQ(model.importButtonTitle(), QStringLiteral("Import 1 Tracks"));
    EXPECT_TRUE(model.importEnabled());
}
