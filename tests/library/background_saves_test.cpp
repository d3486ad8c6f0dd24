/*
 * Checks how a library writes its index when many changes come close together. Each test starts
 * with three saved tracks, renames them with background saving switched on, and then compares the
 * tracks in memory, the bytes of the index file or what a second library loads from the same
 * folder. A counter fed by the widget publisher tells how many saves succeeded. Failure,
 * destruction and an immediate save are tried while a save is pending.
 */
#include "tests/library/library_fixtures.h"
#include "tests/support/qt_waits.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/mac_library.h"

#include <QDir>

using namespace velmo;
using test::makeTrack;

namespace {

// Compared as a prefix, so whatever follows the colon is left open.
const QString kSaveFailed = QStringLiteral("The library index couldn't be saved and is now protected from overwrite: ");

class BackgroundSavesTest : public test::TempHomeTest {
protected:
    // Declared before the library, whose initialiser calls start() and needs the folder already
    // set.
    QString folder = home.filePath(QStringLiteral("library"));
    std::unique_ptr<MacLibrary> library = start();
    int saves = 0;

    void SetUp() override
    {
        library->setTracks({makeTrack(1), makeTrack(2), makeTrack(3)});
        // This first save creates the index file and comes before the publisher is set, so it is
        // not counted.
        ASSERT_TRUE(library->persist());
        // The widgets are refreshed once per successful save.
        library->setLibraryWidgetPublisher([this](const QList<MacAlbum> &) { ++saves; });
    }

    std::unique_ptr<MacLibrary> start() const
    {
        return std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(folder));
    }
    QByteArray index() const { return test::readFile(QDir(folder).filePath(MacLibraryStore::kIndexFileName)); }

    // Renames each track, as a run of confident matches would.
    void renameAll(const QString &prefix)
    {
        const MacLibrary::BackgroundSaves inBackground(*library);
        // Iterates over a copy, because each override changes the library's own tracks.
        for (const MacTrack &track : QList<MacTrack>(library->tracks())) {
            ASSERT_TRUE(library->applyMetadataOverride(
                track.libraryID, prefix + track.descriptor.title, QStringLiteral("Artist"), QStringLiteral("Album")));
        }
    }
    static QStringList titlesOf(const QList<MacTrack> &tracks)
    {
        QStringList titles;
        for (const MacTrack &track : tracks)
            titles << (track.metadataOverride ? track.metadataOverride->title : track.descriptor.title);
        titles.sort();
        return titles;
    }
};

const QStringList kRenamed {QStringLiteral("New Song 1"), QStringLiteral("New Song 2"), QStringLiteral("New Song 3")};

// The changes show at once, the file follows a moment later in one save of
// the last state, and a caller awaiting the save hears how it went.
TEST_F(BackgroundSavesTest, ABurstOfChangesIsOneLaterSaveOfTheLastState)
{
    const QByteArray before = index();
    renameAll(QStringLiteral("New "));
    EXPECT_EQ(titlesOf(library->tracks()), kRenamed);
    EXPECT_EQ(index(), before);
    const QFuture<Result<void>> saved = library->persistSoon();

    VELMO_TRY_VERIFY(saved.isFinished(), 5000);
    EXPECT_TRUE(saved.result().ok());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(library->libraryIsWritable());
    EXPECT_EQ(titlesOf(start()->tracks()), kRenamed);
}

TEST_F(BackgroundSavesTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    const QByteArray before = index();
    QFuture<Result<void>> saved;
    {
        // The limit must outlast the write, so the wait is inside this block; leaving it lifts the
        // limit before the checks.
        const test::ScopedFileSizeLimit full(64);
        renameAll(QStringLiteral("New "));
        saved = library->persistSoon();
        VELMO_TRY_VERIFY(saved.isFinished(), 5000);
    }
    EXPECT_FALSE(saved.result().ok());
    EXPECT_FALSE(library->libraryIsWritable());
    EXPECT_TRUE(library->status().startsWith(kSaveFailed)) << library->status().toStdString();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(index(), before);
    // Protected: the next change refuses instead of writing.
    EXPECT_FALSE(library->applyMetadataOverride(
        library->tracks().first().libraryID, QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")));
}

TEST_F(BackgroundSavesTest, QuittingWaitsForTheLastSave)
{
    renameAll(QStringLiteral("New "));
    // No wait comes first: destroying the library has to finish the pending save itself.
    library.reset();
    EXPECT_EQ(titlesOf(start()->tracks()), kRenamed);
}

// A save made at once lands after, never under, one still waiting.
TEST_F(BackgroundSavesTest, ASaveMadeAtOnceWritesTheNewestState)
{
    renameAll(QStringLiteral("New "));
    QList<MacTrack> tracks = library->tracks();
    // Dropping a track tells the two saves apart: the waiting one was asked for with three tracks,
    // the immediate one has two.
    tracks.removeLast();
    library->setTracks(tracks);
    ASSERT_TRUE(library->persist());
    // Gives a save that was still waiting time to run; a stale one would bring the third track
    // back.
    QTest::qWait(400);
    EXPECT_EQ(start()->tracks().size(), 2);
}

} // namespace
