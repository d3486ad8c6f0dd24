/*
 * Checks the helpers an import uses to find music files, order them, read titles from their names
 * and choose artwork. A temporary folder holds ordinary files, symbolic links and named pipes, so
 * that listing and reading can be tried against things that only look like music or covers.
 * Artwork is accepted by size, decoding and shape, and verdicts can be remembered and shared
 * between threads. The folder search combines that acceptance with a score for each file name.
 */
#include "velmo/library/artwork_acceptance.h"
#include "velmo/library/folder_artwork.h"
#include "velmo/library/import_file_collector.h"
#include "velmo/library/import_file_lister.h"
#include "velmo/library/track_file_name.h"

#include "tests/library/import_fixtures.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;

namespace {

class ImportFileHelpersTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    QString path(const QString &relative) const { return scratch.filePath(relative); }
    void touch(const QString &relative, const QByteArray &bytes = "x") const { test::writeFile(path(relative), bytes); }
    // symlink() does not create folders, so the parent is made first. Targets are passed as
    // absolute paths, since a relative one would be resolved from the link's own folder.
    void link(const QString &target, const QString &relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()), 0);
    }
    void fifo(const QString &relative) const
    {
        // The parent folder must exist already; the tests create it with touch() first.
        ASSERT_EQ(mkfifo(QFile::encodeName(path(relative)).constData(), 0644), 0);
    }
};

} // namespace

TEST_F(ImportFileHelpersTest, ListingKeepsOnlyRegularAudioFilesOutsideHiddenFoldersAndPackages)
{
    // The chosen folder itself lies below a hidden one, like the library's own.
    const QString root = QStringLiteral(".local/music");
    // Folders named like files are told apart from packages: b.flac is entered, Extras.app is not.
    // Only the last suffix counts, whatever its case, so a.MP3 stays and Song.FLAC.txt goes.
    for (const char *name : {"a.MP3", ".hidden.mp3", "notes.txt", "Extras.app/x.mp3", "b.flac/inner.ogg",
             ".cache/d.mp3", "Disc 2/e.opus", "Song.FLAC.txt"})
        touch(root + QLatin1Char('/') + QLatin1String(name));
    link(path(root + QStringLiteral("/a.MP3")), root + QStringLiteral("/c.mp3"));
    touch(QStringLiteral("elsewhere/far.mp3"));
    link(path(QStringLiteral("elsewhere")), root + QStringLiteral("/linked folder"));
    fifo(root + QStringLiteral("/pipe.mp3"));

    QStringList listed = ImportFileLister::listFiles(path(root));
    listed.sort();
    const QString base = path(root) + QLatin1Char('/');
    EXPECT_EQ(listed,
        (QStringList {base + QStringLiteral("Disc 2/e.opus"), base + QStringLiteral("a.MP3"),
            base + QStringLiteral("b.flac/inner.ogg")}));

    EXPECT_TRUE(ImportFileLister::listFiles(path(QStringLiteral("missing"))).isEmpty());
    // A chosen folder reached through a link is listed.
    EXPECT_EQ(ImportFileLister::listFiles(path(root + QStringLiteral("/linked folder"))),
        QStringList {path(root + QStringLiteral("/linked folder/far.mp3"))});
}

// A chosen file is read only when it is a regular file: reading a pipe named
// like music would hold the import forever.
TEST_F(ImportFileHelpersTest, ChosenFilesThatAreNotRegularAddNothing)
{
    touch(QStringLiteral("music/a.mp3"));
    link(path(QStringLiteral("music/a.mp3")), QStringLiteral("music/linked.mp3"));
    fifo(QStringLiteral("music/pipe.mp3"));
    const QStringList sources {path(QStringLiteral("music/pipe.mp3")), path(QStringLiteral("music/linked.mp3")),
        path(QStringLiteral("music/a.mp3"))};
    // The pipe is dropped and the rest comes back in path order. A link to a regular file is
    // accepted when chosen by name, unlike c.mp3 in the folder listing above.
    EXPECT_EQ(ImportFileCollector::collectImportFiles(sources, path(QStringLiteral("library/Imported Music"))),
        (QStringList {path(QStringLiteral("music/a.mp3")), path(QStringLiteral("music/linked.mp3"))}));
}

TEST(ImportFilePathOrderTest, DigitRunsCountByValueAndCaseIsIgnored)
{
    // Compared by character, "10" would come before "9" and "Disc 10" before "Disc 2". The folders
    // "Disc 2" and "disc 2" count as equal, so the file number decides between them and 9 precedes
    // 10.
    QStringList paths {"/m/x/2 B.mp3", "/m/x/10 A.mp3", "/m/x/1 C.mp3", "/m/Disc 2/10 Song.mp3", "/m/disc 2/9 Song.mp3",
        "/m/Disc 10/1 Song.mp3"};
    ImportFileLister::sortByPath(paths);
    EXPECT_EQ(paths,
        (QStringList {"/m/disc 2/9 Song.mp3", "/m/Disc 2/10 Song.mp3", "/m/Disc 10/1 Song.mp3", "/m/x/1 C.mp3",
            "/m/x/2 B.mp3", "/m/x/10 A.mp3"}));
}

TEST(TrackFileNameTest, LeadingNumbersBecomeTheTrackNumber)
{
    // One to three leading digits become the number, so 007 gives 7 while 1999 and 1234 stay in
    // the title. When nothing is left after the number, as in "01.", the full name stays as the
    // title and the number is still taken. A name of blanks comes back unchanged.
    const struct {
        QString name;
        QString title;
        std::optional<qint64> track;
    } cases[] {
        {"01 - Intro", "Intro", 1},
        {"7_Song", "Song", 7},
        {"  03.Track", "Track", 3},
        {"1999", "1999", std::nullopt},
        {"2001 Night Drive", "2001 Night Drive", std::nullopt},
        {"99 Lanterns", "Lanterns", 99},
        {"Track 01", "Track 01", std::nullopt},
        {"01.", "01.", 1},
        {"  ", "  ", std::nullopt},
        {"007 -_. Bond  ", "Bond", 7},
        {"1234 Four", "1234 Four", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TrackFileName::titleAndTrackNumber(c.name), (TrackFileName {c.title, c.track}))
            << c.name.toStdString();
    }
}

TEST(ArtworkAcceptanceTest, SizeDecodingAndShapeDecide)
{
    const QByteArray jpeg = test::makeImage(100, 100);
    QByteArray atLimit = jpeg; // bytes after the image's end are ignored by decoders
    atLimit.append(QByteArray(ArtworkAcceptance::kMaxBytes - jpeg.size(), '\0'));
    // Both sides must reach 64 pixels, and width over height must lie from 0.8 to 1.25 inclusive:
    // 64 / 80 is 0.8 and passes, 64 / 81 is 0.79 and fails.
    const struct {
        const char *label;
        QByteArray bytes;
        bool usable;
    } cases[] {
        {"64 x 64", test::makeImage(64, 64), true},
        {"64 x 80, ratio 0.8", test::makeImage(64, 80, "PNG"), true},
        {"64 x 81", test::makeImage(64, 81), false},
        {"80 x 64, ratio 1.25", test::makeImage(80, 64), true},
        {"81 x 64", test::makeImage(81, 64, "PNG"), false},
        {"63 x 63", test::makeImage(63, 63), false},
        {"600 x 600", test::makeImage(600, 600), true},
        {"exactly 32 MiB", atLimit, true},
        {"one byte more", atLimit + '\0', false},
        {"not an image", QByteArray("just some words"), false},
        {"a JPEG header alone", jpeg.left(200), false},
    };
    // One object serves all cases, so a verdict must belong to its own bytes and not to the last
    // ones asked about.
    ArtworkVerdicts verdicts;
    for (const auto &c : cases) {
        EXPECT_EQ(ArtworkAcceptance::isUsableArtwork(c.bytes), c.usable) << c.label;
        // Asked twice: the second answer is the remembered one.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(verdicts.usableArtwork(c.bytes), c.usable ? std::optional(c.bytes) : std::nullopt) << c.label;
    }
    EXPECT_FALSE(ArtworkAcceptance::usableArtwork(std::nullopt));
}

// Threads that meet one cover at once get one verdict and one copy of its
// bytes, whichever of them judged it.
TEST(ArtworkAcceptanceTest, ThreadsShareOneVerdictAndOneCopy)
{
    const QByteArray cover = test::makeImage(600, 600);
    // Decodes well but is six times as wide as high, so its shape is refused.
    const QByteArray unusable = test::makeImage(600, 100);
    ArtworkVerdicts verdicts;
    std::vector<std::optional<QByteArray>> kept(16);
    std::vector<bool> refused(16);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kept.size(); ++i) {
        threads.emplace_back([&, i] {
            // Each thread holds bytes of its own, equal to the others'.
            kept[i] = verdicts.usableArtwork(QByteArray(cover.constData(), cover.size()));
            refused[i] = !verdicts.usableArtwork(QByteArray(unusable.constData(), unusable.size()));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_TRUE(kept[i]) << i;
        EXPECT_EQ(*kept[i], cover);
        // Equal addresses mean one shared buffer; constData() is used because it never makes a
        // copy of its own.
        EXPECT_EQ(kept[i]->constData(), kept[0]->constData()) << i;
        EXPECT_TRUE(refused[i]) << i;
    }
}

TEST(FolderArtworkTest, NamesScoreAsFrontCovers)
{
    // A name that is exactly a cover word gets 150; the word among others gives 50, and a word
    // such as back takes away 80, so "cover back" is 50 - 80 = -30. Words are matched whole: "CD
    // 2" is penalised, "cd1" is not. Case and accents are ignored.
    const struct {
        QString name;
        int score;
    } cases[] {
        {"cover", 150},
        {"Front", 150},
        {"FOLDER", 150},
        {"album art", 100},
        {"AlbumArt", 100},
        {"album_art", 100},
        {"front cover", 50},
        {"cover-1", 50},
        {"scan01", 0},
        {"cd1", 0},
        {"cover back", -30},
        {"back", -80},
        {"CD 2", -80},
        {"Cóver", 150},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderArtwork::folderArtworkScore(c.name), c.score) << c.name.toStdString();
}

TEST_F(ImportFileHelpersTest, FolderArtworkPicksTheBestUsableImage)
{
    const QByteArray usable = test::makeImage(300, 300, "JPEG", 1);
    const QByteArray other = test::makeImage(300, 300, "PNG", 2);
    // Score comes first, then the name: Front at 150 beats AlbumArt at 100 although it sorts
    // later, and cover.jpg beats folder.png at equal 150. A negative score still counts when
    // nothing better is there. A cover that is too small or broken is passed over for the next
    // candidate.
    const struct {
        const char *label;
        QList<QPair<QString, QByteArray>> files;
        std::optional<QByteArray> expected;
    } cases[] {
        {"equal scores: first name", {{"folder.png", other}, {"cover.jpg", usable}}, usable},
        {"higher score", {{"AlbumArt.png", other}, {"Front.jpg", usable}}, usable},
        {"only a back", {{"back.jpg", usable}}, usable},
        {"no candidates", {{"cover.gif", usable}, {".cover.jpg", usable}, {"cover.txt", usable}}, std::nullopt},
        {"unusable cover", {{"cover.jpg", test::makeImage(40, 40)}, {"scan.jpg", usable}}, usable},
        {"broken cover", {{"cover.jpg", "not an image"}, {"scan.JPEG", usable}}, usable},
    };
    for (const auto &c : cases) {
        const QString folder = path(QString::fromLatin1(c.label));
        for (const auto &[name, bytes] : c.files)
            test::writeFile(folder + QLatin1Char('/') + name, bytes);
        // The song file is never created; its path only names the folder to search.
        EXPECT_EQ(FolderArtwork::folderArtwork(folder + QStringLiteral("/01 Song.mp3")), c.expected) << c.label;
    }
    EXPECT_EQ(FolderArtwork::folderArtwork(path(QStringLiteral("missing/01 Song.mp3"))), std::nullopt);
}

TEST_F(ImportFileHelpersTest, FolderArtworkNeverReadsWhatIsNotASmallRegularFile)
{
    // A FIFO would block a read forever, a huge file would exhaust memory, and
    // a link may lead anywhere: none of them is opened for reading.
    const QByteArray usable = test::makeImage(300, 300);
    // Differs in size and format from the expected image, so following the link would show in the
    // result.
    touch(QStringLiteral("elsewhere/cover.jpg"), test::makeImage(200, 200, "PNG"));
    touch(QStringLiteral("album/scan.jpg"), usable);
    fifo(QStringLiteral("album/cover.jpg"));
    link(path(QStringLiteral("elsewhere/cover.jpg")), QStringLiteral("album/folder.jpg"));
    const QString huge = path(QStringLiteral("album/front.jpg"));
    // Starts as a usable image, so that its later size is what rules it out.
    touch(QStringLiteral("album/front.jpg"), test::makeImage(100, 100));
    ASSERT_EQ(truncate(QFile::encodeName(huge).constData(), 20LL << 30), 0); // sparse: 20 GiB on paper
    // The three others have names worth 150 and scan.jpg scores lower, so it is returned only
    // after all of them are refused.
    EXPECT_EQ(FolderArtwork::folderArtwork(path(QStringLiteral("album/01 Song.mp3"))), usable);
}
