/*
 * Drives a MacLibrary over a real MacLibraryStore in a temporary folder, checking both its state
 * in memory and the files it leaves behind. A test first puts down whatever files it needs, then
 * calls start() to load the folder; calling start() again shows what reached the disk. The index
 * is saved through persist(), which reports success or failure at once, while the favourites' file
 * is read back after waitForFileWrites(). Once an index cannot be used or saved, the library turns
 * protected and later tests of that state expect refusals, exact status texts and untouched files.
 */
#include "tests/library/library_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/mac_library.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using test::folderDigests;
using test::makeCover;
using test::makeTrack;

namespace {

const QString kRecovered = QStringLiteral("Recovered the library index from its last known-good backup.");
const QString kUpdated = QStringLiteral("Updated the local library index safely.");
// A prefix: the tests append MacLibraryStore::description() of the expected error, so the
// comparison checks the error chosen as well as the wording.
const QString kSaveFailed = QStringLiteral("The library index couldn't be saved and is now protected from overwrite: ");

// Writes the records in today's toJson() form whatever the schema number, so an "older" or "newer"
// index differs from a current one in that number alone. The output is compact, and QJsonObject
// keeps its keys sorted, so equal input gives equal bytes that a test can compare with a file.
QByteArray documentOf(qint64 schema, const QList<MacTrack> &tracks)
{
    QJsonArray records;
    for (const MacTrack &track : tracks)
        records.append(track.toJson());
    return QJsonDocument(QJsonObject {{QStringLiteral("schemaVersion"), schema}, {QStringLiteral("records"), records}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class MacLibraryTest : public test::TempHomeTest {
protected:
    // Initialised after the base fixture, whose home it depends on. It is just a path: nothing
    // here creates the folder, so a test that writes no file starts without an index.
    QString folder = home.filePath(QStringLiteral("library"));

    // Builds a new store and a new library over the same folder, which stands for a relaunch of
    // the app. A temporary from start() lives to the end of the full expression, long enough for
    // the EXPECT_EQ calls that read from it.
    std::unique_ptr<MacLibrary> start()
    {
        return std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(folder));
    }
    QString file(const QString &name) const { return QDir(folder).filePath(name); }
    // The pattern is a wildcard matched against bare file names. The results carry no folder, so
    // they go back through file() before being read.
    QStringList damagedCopies(const QString &pattern) const { return QDir(folder).entryList({pattern}, QDir::Files); }
};

// A missing index is not an error: the library is empty, has no status text and may be written.
TEST_F(MacLibraryTest, FirstStartIsAnEmptyWritableLibrary)
{
    const auto library = start();
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_EQ(library->status(), QString());
    EXPECT_TRUE(library->libraryIsWritable());
    EXPECT_TRUE(library->favoriteIDs().isEmpty());
    EXPECT_TRUE(library->pinnedAlbumKeys().isEmpty());
    // On a writable library the guard returns false and must leave the status alone, which the
    // next line checks.
    EXPECT_FALSE(library->refuseWhileProtected(MacLibrary::GuardedOperation::importing));
    EXPECT_EQ(library->status(), QString());

    library->setTracks({makeTrack(1)});
    ASSERT_TRUE(library->persist());
    EXPECT_EQ(start()->tracks(), library->tracks());
}

TEST_F(MacLibraryTest, AnOlderIndexIsRewrittenAtOnceButARecoveredOneIsNot)
{
    const QList<MacTrack> tracks {makeTrack(1), makeTrack(2)};
    // Schema 2 is still readable but older than the 3 that the library writes.
    test::writeFile(file(MacLibraryStore::kIndexFileName), documentOf(2, tracks));
    auto library = start();
    EXPECT_EQ(library->tracks(), tracks);
    EXPECT_EQ(library->status(), kUpdated);
    EXPECT_TRUE(library->libraryIsWritable());
    // No persist() has been called, so the 3 found on disk shows that start() itself did the
    // rewrite.
    EXPECT_EQ(QJsonDocument::fromJson(test::readFile(file(MacLibraryStore::kIndexFileName)))
                  .object()
                  .value(QStringLiteral("schemaVersion")),
        3);

    // A damaged primary with a schema-2 backup: recovered, and nothing saved yet.
    QDir(folder).removeRecursively();
    // Cut off in the middle of a record, so the text cannot be parsed although its schema number
    // is current.
    test::writeFile(file(MacLibraryStore::kIndexFileName), "{\"schemaVersion\":3,\"records\":[{");
    test::writeFile(file(MacLibraryStore::kBackupFileName), documentOf(2, tracks));
    library = start();
    EXPECT_EQ(library->tracks(), tracks);
    EXPECT_EQ(library->status(), kRecovered);
    EXPECT_TRUE(library->libraryIsWritable());
    // The primary now equals the backup byte for byte and so still says schema 2. Recovery puts
    // the good bytes back without upgrading them; the first part of this test would have ended
    // with 3.
    EXPECT_EQ(test::readFile(file(MacLibraryStore::kIndexFileName)), documentOf(2, tracks));
}

// Protection must hold through loading, refused operations and a failed save, with no file in the
// folder changed by any of them.
TEST_F(MacLibraryTest, AnUnusableIndexProtectsTheLibraryAndLeavesEveryFileAlone)
{
    // Schema 4 is newer than the 3 the library writes, so the index is refused even though its one
    // record is well formed.
    test::writeFile(file(MacLibraryStore::kIndexFileName), documentOf(4, {makeTrack(1)}));
    test::writeFile(file(MacLibrary::kFavoritesFileName), "[\"b\",\"a\"]");
    test::writeFile(file(MacLibrary::kPinnedAlbumsFileName), "[\"k2\",\"k1\",\"k2\"]");
    // Taken before start(), so that a write made while loading would also show up in the final
    // comparison.
    const auto before = folderDigests(folder);

    const auto library = start();
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_FALSE(library->libraryIsWritable());
    EXPECT_EQ(library->status(),
        QStringLiteral("This library index uses schema 4, which this version of Velmo will not overwrite."));
    // The favourites and pins load even though the index is refused. Pins keep their order and the
    // first of any repeated key: k2, k1, k2 becomes k2, k1.
    EXPECT_EQ(library->favoriteIDs(), (QSet<QString> {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(library->pinnedAlbumKeys(), (QStringList {QStringLiteral("k2"), QStringLiteral("k1")}));

    const std::vector<std::pair<MacLibrary::GuardedOperation, const char *>> guards {
        {MacLibrary::GuardedOperation::importing,
            "Resolve the protected library-index error before importing. Source music is unaffected."},
        {MacLibrary::GuardedOperation::changingLibrary,
            "Resolve the protected library-index error before changing the library."},
        {MacLibrary::GuardedOperation::changingAlbumGrouping,
            "Resolve the protected library-index error before changing album grouping."},
        {MacLibrary::GuardedOperation::savingArtwork,
            "Resolve the protected library-index error before saving artwork."},
    };
    // While protected, the guard returns true and replaces the status with the text for that
    // operation, so a caller has nothing more to report.
    for (const auto &[operation, text] : guards) {
        EXPECT_TRUE(library->refuseWhileProtected(operation));
        EXPECT_EQ(library->status(), QString::fromUtf8(text));
    }
    EXPECT_FALSE(library->persist());
    // The failed save replaces the last guard text and names the reason, here the unsupported
    // schema.
    EXPECT_EQ(
        library->status(), kSaveFailed + MacLibraryStore::description(MacLibraryStore::StoreError::unsupportedSchema));
    EXPECT_EQ(folderDigests(folder), before);
}

TEST_F(MacLibraryTest, AFailedRewriteAtStartOrAFailedSaveProtectsTheLibrary)
{
    // A bare array may repeat an identifier; the rewrite then refuses.
    QJsonArray repeated {makeTrack(1).toJson(), makeTrack(1).toJson()};
    // The top level is the array itself, with no schemaVersion around it.
    test::writeFile(file(MacLibraryStore::kIndexFileName), QJsonDocument(repeated).toJson());
    auto library = start();
    EXPECT_FALSE(library->libraryIsWritable());
    // The failure during start() shows the store's description alone, without the prefix that a
    // failed persist() adds.
    EXPECT_EQ(library->status(), MacLibraryStore::description(MacLibraryStore::StoreError::corruptPrimary));

    // A library that loaded well, whose index then turns unreadable.
    QDir(folder).removeRecursively();
    library = start();
    library->setTracks({makeTrack(1)});
    ASSERT_TRUE(library->persist());
    test::writeFile(file(MacLibraryStore::kIndexFileName), "garbage");
    // Attached after the good save, so the single signal counted below is the change from writable
    // to protected.
    QSignalSpy writable(library.get(), &MacLibrary::libraryIsWritableChanged);
    library->setTracks({makeTrack(1), makeTrack(2)});
    EXPECT_FALSE(library->persist());
    EXPECT_EQ(writable.count(), 1);
    EXPECT_FALSE(library->libraryIsWritable());
    EXPECT_EQ(
        library->status(), kSaveFailed + MacLibraryStore::description(MacLibraryStore::StoreError::corruptPrimary));
    // A failed save keeps the new tracks in memory: two are held although the last good save had
    // one. The unreadable file is not replaced by them either.
    EXPECT_EQ(library->tracks().size(), 2);
    EXPECT_EQ(test::readFile(file(MacLibraryStore::kIndexFileName)), "garbage");
}

TEST_F(MacLibraryTest, FavouritesToggleAndAreWrittenSorted)
{
    auto library = start();
    const MacTrack first = makeTrack(1);
    const MacTrack second = makeTrack(2);
    // The second track goes first, and the expected list is sorted by the test, since the order of
    // the two computed identifiers is not known in advance.
    library->toggleFavorite(second);
    library->toggleFavorite(first);
    QStringList expected {first.libraryID, second.libraryID};
    expected.sort();
    const QByteArray written = QJsonDocument(QJsonArray::fromStringList(expected)).toJson(QJsonDocument::Compact);
    library->waitForFileWrites();
    EXPECT_EQ(test::readFile(file(MacLibrary::kFavoritesFileName)), written);

    // Two toggles cancel out, so both the set and the bytes on disk must come back to what they
    // were.
    library->toggleFavorite(first);
    library->toggleFavorite(first);
    EXPECT_EQ(library->favoriteIDs(), (QSet<QString> {first.libraryID, second.libraryID}));
    library->waitForFileWrites();
    EXPECT_EQ(test::readFile(file(MacLibrary::kFavoritesFileName)), written);
    EXPECT_EQ(start()->favoriteIDs(), library->favoriteIDs());
}

// A side file that cannot be read counts as empty, and is renamed aside before
// the first write, so nothing the user had is overwritten.
TEST_F(MacLibraryTest, ADamagedSideFileReadsAsEmptyAndIsKeptAsideBeforeTheNextWrite)
{
    // Two kinds of damage: the first text is cut off, the second is valid JSON holding a number
    // among the keys. One bad element voids the whole list, so "a" is not kept in either case.
    const std::vector<std::pair<QString, QByteArray>> damagedFiles {
        {MacLibrary::kFavoritesFileName, "[\"a\","},
        {MacLibrary::kPinnedAlbumsFileName, "[\"a\",3]"},
    };
    for (const auto &[name, damaged] : damagedFiles) {
        SCOPED_TRACE(name.toStdString());
        test::writeFile(file(name), damaged);
        auto library = start();
        EXPECT_TRUE(library->favoriteIDs().isEmpty());
        EXPECT_TRUE(library->pinnedAlbumKeys().isEmpty());

        library->toggleFavorite(makeTrack(1));
        library->setPinnedAlbumKeys({QStringLiteral("k")});
        // toggleFavorite() writes its own file, while pins given through the setter are followed
        // here by an explicit write. Both side files are written in each round, though just one of
        // them was damaged.
        library->writePinnedAlbumKeys();
        library->waitForFileWrites();
        // completeBaseName() drops the last suffix, so a file named name.json is looked for as
        // name.damaged-*.json.
        const QString pattern = QFileInfo(name).completeBaseName() + QStringLiteral(".damaged-*.json");
        ASSERT_EQ(damagedCopies(pattern).size(), 1);
        EXPECT_EQ(test::readFile(file(damagedCopies(pattern).first())), damaged);
        EXPECT_EQ(start()->favoriteIDs(), library->favoriteIDs());
        EXPECT_EQ(start()->pinnedAlbumKeys(), QStringList {QStringLiteral("k")});
        // Clears the set-aside copy and the new side files, so the next round starts with nothing
        // but its own damaged file.
        QDir(folder).removeRecursively();
    }
}

// Setters compare by value before they signal; a repeated value must stay silent.
TEST_F(MacLibraryTest, PropertiesAnnounceOnlyRealChanges)
{
    auto library = start();
    QSignalSpy tracks(library.get(), &MacLibrary::tracksChanged);
    QSignalSpy status(library.get(), &MacLibrary::statusChanged);
    QSignalSpy name(library.get(), &MacLibrary::currentImportNameChanged);
    QSignalSpy completed(library.get(), &MacLibrary::importCompletedChanged);

    library->setTracks({makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), makeCover(1))});
    // Built anew with its own cover, yet equal in value to the track already held, so
    // tracksChanged must not fire again.
    library->setTracks({makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), makeCover(1))});
    library->setStatus(QStringLiteral("Imported 1 song."));
    library->setStatus(QStringLiteral("Imported 1 song."));
    // The name starts absent. Setting it empty is the first change, setting it empty again is
    // none, and making it absent is the second, which gives the count of 2.
    library->setCurrentImportName(QString());
    library->setCurrentImportName(QString());
    library->setCurrentImportName(std::nullopt);
    // Zero is already the starting value, so no signal follows.
    library->setImportCompleted(0);
    EXPECT_EQ(tracks.count(), 1);
    EXPECT_EQ(status.count(), 1);
    // Absent and empty are different values.
    EXPECT_EQ(name.count(), 2);
    EXPECT_EQ(completed.count(), 0);
}

TEST_F(MacLibraryTest, ImportProgressAndTimeRemaining)
{
    auto library = start();
    const Date started = Date::fromReference(800000000);
    // With a total of zero the progress is 0 rather than the result of a division by zero.
    EXPECT_EQ(library->importProgress(), 0);
    library->setImportTotal(40);
    library->setImportStartedAt(started);
    // Nothing is completed yet, so there is no rate to estimate from.
    EXPECT_EQ(library->estimatedImportTimeRemaining(started.addingSeconds(30)), std::nullopt);
    library->setImportCompleted(10);
    EXPECT_DOUBLE_EQ(library->importProgress(), 0.25);
    // Ten songs in 30 seconds is 3 seconds a song; the 30 songs left of 40 then take 90 seconds.
    EXPECT_EQ(library->estimatedImportTimeRemaining(started.addingSeconds(30)), 90.0);
    // No time has passed since the start, so again there is no rate and no estimate.
    EXPECT_EQ(library->estimatedImportTimeRemaining(started), std::nullopt);
    library->setImportCompleted(40);
    // With 40 of 40 done nothing remains, and the answer is absent rather than zero.
    EXPECT_EQ(library->estimatedImportTimeRemaining(started.addingSeconds(30)), std::nullopt);
    library->setImportCompleted(50);
    // Progress is not capped: 50 of 40 gives 1.25, so a caller that needs a value up to 1 has to
    // limit it.
    EXPECT_DOUBLE_EQ(library->importProgress(), 1.25);
}

TEST_F(MacLibraryTest, AnAlbumIsFavouriteOnlyWhenAllItsTracksAre)
{
    auto library = start();
    library->setTracks({makeTrack(1), makeTrack(2), makeTrack(3)});
    const MacAlbum album = library->albums().first();
    ASSERT_EQ(album.tracks.size(), 3);
    // An album without tracks is not a favourite, although "all of none" would be true by plain
    // logic.
    EXPECT_FALSE(library->isFavorite(MacAlbum {}));

    library->toggleFavorite(album.tracks[0]);
    library->toggleFavorite(album.tracks[1]);
    EXPECT_FALSE(library->isFavorite(album));
    // With two of three tracks marked, toggling the album adds the missing one instead of flipping
    // each track. Once all three are marked, the next toggle removes them all.
    library->toggleFavorite(album);
    EXPECT_TRUE(library->isFavorite(album));
    EXPECT_EQ(library->favoriteTracks(), library->tracks());
    library->toggleFavorite(album);
    EXPECT_TRUE(library->favoriteIDs().isEmpty());
    library->waitForFileWrites();
    // Removing the last favourite writes an empty array; the file is not deleted.
    EXPECT_EQ(test::readFile(file(MacLibrary::kFavoritesFileName)), "[]");
}

// Favourites come in library order, matched in any Unicode composition;
// unknown identifiers add nothing.
TEST_F(MacLibraryTest, FavouriteTracksKeepTheLibraryOrder)
{
    auto library = start();
    QList<MacTrack> tracks;
    // The identifiers are deliberately out of alphabetical order, so a result sorted by identifier
    // could not pass for library order.
    for (const QString &id :
        {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Caf\u00e9")}) {
        MacTrack track = makeTrack(int(tracks.size()) + 1);
        track.libraryID = id;
        tracks.append(track);
    }
    library->setTracks(tracks);
    EXPECT_TRUE(library->favoriteTracks().isEmpty());
    // "b" is given before "c" but comes after it in the library. The decomposed "Café" must find
    // the composed one at index 3, and "x" matches no track.
    library->setFavoriteIDs(
        {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("Cafe\u0301"), QStringLiteral("x")});
    EXPECT_EQ(library->favoriteTracks(), (QList<MacTrack> {tracks[0], tracks[2], tracks[3]}));
}

// The favourites' lookup is made on the thread pool a moment after the
// tracks change; one made for older tracks is never used for newer ones.
TEST_F(MacLibraryTest, FavouriteTracksFollowEveryChangeOfTheTracks)
{
    auto library = start();
    const QList<MacTrack> three {makeTrack(1), makeTrack(2), makeTrack(3)};
    library->setTracks(three);
    library->toggleFavorite(three[1]);
    // Read straight after the change, so the answer must be right even if the pooled lookup is not
    // ready.
    EXPECT_EQ(library->favoriteTracks(), QList<MacTrack> {three[1]});

    library->setTracks({three[2], three[1]});
    // Runs the event loop for half a second, giving the pooled lookup time to finish and be
    // delivered before the favourites are read again.
    QTest::qWait(500);
    EXPECT_EQ(library->favoriteTracks(), QList<MacTrack> {three[1]});

    library->setTracks({three[0], three[1], three[2], makeTrack(4)});
    QTest::qWait(500);
    // Read without a wait. The favourite was at row 1 of four, a row that the new one-track list
    // does not have, so a lookup left from the older tracks would show here.
    library->setTracks({three[1]});
    EXPECT_EQ(library->favoriteTracks(), QList<MacTrack> {three[1]});
}

// A record is looked up by its exact identifier: another composition of the
// same text is another record; a repeated identifier gives every row.
TEST_F(MacLibraryTest, RowsOfATrackAreThoseOfItsExactIdentifier)
{
    auto library = start();
    QList<MacTrack> tracks {makeTrack(1), makeTrack(2), makeTrack(3), makeTrack(4)};
    // Rows 0 and 3 share the composed spelling and row 1 has the decomposed one. Unlike the
    // favourites, which match both spellings, this lookup must keep them apart.
    tracks[0].libraryID = QStringLiteral("Caf\u00e9");
    tracks[1].libraryID = QStringLiteral("Cafe\u0301");
    tracks[3].libraryID = tracks[0].libraryID;
    library->setTracks(tracks);
    EXPECT_EQ(library->rowsOfTrack(tracks[0].libraryID), (QList<qsizetype> {0, 3}));
    EXPECT_EQ(library->rowsOfTrack(tracks[1].libraryID), QList<qsizetype> {1});
    EXPECT_EQ(library->rowsOfTrack(tracks[2].libraryID), QList<qsizetype> {2});
    EXPECT_TRUE(library->rowsOfTrack(QStringLiteral("missing")).isEmpty());

    // The same track moves from row 2 to row 0, so rows worked out for the earlier list must be
    // dropped.
    library->setTracks({tracks[2]});
    EXPECT_EQ(library->rowsOfTrack(tracks[2].libraryID), QList<qsizetype> {0});
    EXPECT_TRUE(library->rowsOfTrack(tracks[0].libraryID).isEmpty());
}

TEST_F(MacLibraryTest, PinsPutTheLatestFirstAndOutliveTheirAlbums)
{
    auto library = start();
    library->setTracks({makeTrack(1, QStringLiteral("A")), makeTrack(2, QStringLiteral("B"))});
    const MacAlbum a = library->albums().at(0);
    const MacAlbum b = library->albums().at(1);
    EXPECT_TRUE(library->togglePin(a));
    EXPECT_TRUE(library->togglePin(b));
    EXPECT_EQ(library->pinnedAlbumKeys(), (QStringList {b.key, a.key}));
    EXPECT_EQ(library->pinnedAlbums(), (QList<MacAlbum> {b, a}));
    // The result is true for unpinning as well as pinning, so it does not tell whether the album
    // is now pinned.
    EXPECT_TRUE(library->togglePin(a));
    EXPECT_EQ(library->pinnedAlbumKeys(), QStringList {b.key});
    // Pinning again puts A in front of B, the order that the restarted library must show at the
    // end.
    library->togglePin(a);

    // B's only track leaves: its pin stays, but no album answers to it.
    library->setTracks({makeTrack(1, QStringLiteral("A"))});
    EXPECT_EQ(library->pinnedAlbums(), QList<MacAlbum> {library->albums().first()});
    EXPECT_EQ(start()->pinnedAlbumKeys(), (QStringList {a.key, b.key}));
}

TEST_F(MacLibraryTest, SettingTracksAlwaysForgetsTheDerivedAlbumsAndArtists)
{
    auto library = start();
    library->setTracks({makeTrack(1, QStringLiteral("A"))});
    // Asking for the artists alone fills both caches, as the next line requires.
    EXPECT_EQ(library->artistSummaries().size(), 1);
    ASSERT_TRUE(library->cachedAlbums() && library->cachedArtistSummaries());

    QSignalSpy tracks(library.get(), &MacLibrary::tracksChanged);
    QSignalSpy albums(library.get(), &MacLibrary::cachedAlbumsChanged);
    QSignalSpy artists(library.get(), &MacLibrary::cachedArtistSummariesChanged);
    // Equal tracks raise no tracksChanged, yet both caches are dropped and signalled. Repeating
    // the call finds them already empty, so the count stays at 1.
    library->setTracks(library->tracks());
    EXPECT_EQ(tracks.count(), 0);
    EXPECT_EQ(albums.count(), 1);
    EXPECT_EQ(artists.count(), 1);
    EXPECT_FALSE(library->cachedAlbums() || library->cachedArtistSummaries());
    library->setTracks(library->tracks());
    EXPECT_EQ(albums.count(), 1);

    library->setTracks({makeTrack(1, QStringLiteral("A")), makeTrack(2, QStringLiteral("B"))});
    EXPECT_EQ(library->albums().size(), 2);
    EXPECT_EQ(library->cachedAlbums()->size(), 2);
}

TEST_F(MacLibraryTest, OnlyASuccessfulSaveRefreshesTheWidgets)
{
    auto library = start();
    QList<QList<MacAlbum>> published;
    // The publisher receives the album list; collecting the calls shows how often it runs and with
    // what.
    library->setLibraryWidgetPublisher([&published](const QList<MacAlbum> &albums) { published.append(albums); });
    library->setTracks({makeTrack(1, QStringLiteral("B")), makeTrack(2, QStringLiteral("A"))});
    ASSERT_TRUE(library->persist());
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first(), library->albums());
    // A comes first although B's track was added first: the publisher gets the library's album
    // order, not the track order.
    EXPECT_EQ(published.first().first().title, QStringLiteral("A"));

    // Damaging the index makes the next save refuse, and the publisher must then not be called.
    test::writeFile(file(MacLibraryStore::kIndexFileName), "garbage");
    EXPECT_FALSE(library->persist());
    EXPECT_EQ(published.size(), 1);
}
