/*
 * Puts a library through changes that come from a folder scan or a phone, and checks what becomes
 * of its records, favourites and pinned albums. The tests share the fixture's `library`: they seed
 * it, apply a change, then look at the records, the status text or the saved files. Where a result
 * is compared with a library freshly opened by start(), the point is that the change was stored
 * and not just kept in memory. The pin test replaces the records itself, so there the order of the
 * calls is part of what is tested.
 */
#include "tests/library/import_fixtures.h"
#include "tests/library/library_service_fixture.h"
#include "velmo/library/library_overlay.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace velmo;
using test::contentHash;
using test::TrackFields;

namespace {

// Compact form without line breaks, because the result is compared byte for byte with a saved
// file. The order of the texts counts too: the ids x and y give ["x","y"], which differs from
// ["y","x"].
QByteArray jsonArray(const QStringList &texts)
{
    return QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
}

} // namespace

class LibraryChangesTest : public test::LibraryServiceTest { };

TEST_F(LibraryChangesTest, ARescanRelinksMovedFilesRemovesVanishedOnesAndMergesTheRest)
{
    // Added at 10, while the record scanned after the rename says 99, so the date check further
    // down can tell which of the two survived.
    MacTrack moved = fileTrack(QStringLiteral("a.flac"), {.title = QStringLiteral("A"), .added = 10}, contentHash('1'));
    // A user's edit has to outlive the move, so the old record carries one and the scanned record
    // does not.
    moved.metadataOverride = MacTrack::MetadataOverride {
        QStringLiteral("A (edit)"), QStringLiteral("Artist"), QStringLiteral("Album"), std::nullopt, std::nullopt};
    const MacTrack deleted = fileTrack(QStringLiteral("b.flac"), {.title = QStringLiteral("B")}, contentHash('2'));
    // Held outside the watched folders.
    const MacTrack elsewhere
        = fileTrack(QStringLiteral("elsewhere/c.flac"), {.title = QStringLiteral("C")}, contentHash('3'));
    hold({moved, deleted, elsewhere});
    library->toggleFavorite(moved);
    library->toggleFavorite(deleted);

    // The disk changes before the scan is applied: both old paths are gone by the time their
    // identifiers are reported as missing.
    QFile::rename(musicPath(QStringLiteral("a.flac")), musicPath(QStringLiteral("a renamed.flac")));
    QFile::remove(musicPath(QStringLiteral("b.flac")));
    const MacTrack renamed
        = fileTrack(QStringLiteral("a renamed.flac"), {.title = QStringLiteral("A"), .added = 99}, contentHash('1'));
    // Has the hash of the record held outside the watched folders, so it must merge into that
    // record and not become a fourth track.
    const MacTrack sameAsElsewhere
        = fileTrack(QStringLiteral("c copy.flac"), {.title = QStringLiteral("C")}, contentHash('3'));
    const MacTrack fresh = fileTrack(QStringLiteral("d.flac"), {.title = QStringLiteral("D")}, contentHash('4'));

    // The first list is what the scan found, the second the identifiers whose files it missed.
    // `moved` is in the second list, but hash 1 turns up again in `renamed`, so it is relinked.
    // That leaves `deleted` as the one removal and `fresh` as the one addition.
    const MacLibrary::FolderScanResult result
        = library->applyFolderScan({renamed, sameAsElsewhere, fresh}, {moved.libraryID, deleted.libraryID});
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.removed, 1);
    // Every path leads to the record that now stands for it. The copy of C maps to the held
    // record, whose own path is listed as well although the scan did not report it, so two paths
    // share one identifier.
    EXPECT_EQ(result.pathOwners,
        (QHash<QString, QString> {
            {musicPath(QStringLiteral("a renamed.flac")), moved.libraryID},
            {musicPath(QStringLiteral("elsewhere/c.flac")), elsewhere.libraryID},
            {musicPath(QStringLiteral("c copy.flac")), elsewhere.libraryID},
            {musicPath(QStringLiteral("d.flac")), fresh.libraryID},
        }));
    // One call for the whole scan, not one for each file found.
    EXPECT_EQ(newTracksCallbacks, 1);

    // Three held, minus `deleted`, plus `fresh`, makes three again; the merged copy adds nothing.
    ASSERT_EQ(library->tracks().size(), 3);
    const MacTrack *relinked = find(moved.libraryID);
    ASSERT_TRUE(relinked);
    // A relinked record takes its bookmark from the file just found, since the old name no longer
    // exists, and keeps its date and edit from before.
    EXPECT_EQ(relinked->bookmark, renamed.bookmark);
    EXPECT_EQ(relinked->dateAdded, moved.dateAdded);
    EXPECT_EQ(relinked->metadataOverride, moved.metadataOverride);
    EXPECT_FALSE(find(deleted.libraryID));
    EXPECT_EQ(library->favoriteIDs(), QSet<QString> {moved.libraryID});
    // The favourites file may still be waiting to be written; reading it without this call could
    // show the list from before the scan.
    library->waitForFileWrites();
    EXPECT_EQ(fileOf(MacLibrary::kFavoritesFileName), jsonArray({moved.libraryID}));
    EXPECT_EQ(start()->tracks(), library->tracks());
}

// song.mp3 gave way to song.flac with the same tags, so the new record has
// the old one's identifier: it stays a favourite.
TEST_F(LibraryChangesTest, ATrackThatCameBackInAnotherFormatStaysAFavourite)
{
    // Both formats are built from the same fields, which is what gives them one identifier. Their
    // hashes differ, so content cannot link them.
    const TrackFields song {.title = QStringLiteral("Song"), .number = 4};
    const MacTrack mp3 = fileTrack(QStringLiteral("song.mp3"), song, contentHash('1'));
    // Stays out of the missing list below, to show that the swap leaves an unrelated favourite
    // alone.
    const MacTrack other = fileTrack(QStringLiteral("other.mp3"), {.title = QStringLiteral("Other")});
    hold({mp3, other});
    library->toggleFavorite(mp3);
    library->toggleFavorite(other);

    QFile::remove(musicPath(QStringLiteral("song.mp3")));
    const MacTrack flac = fileTrack(QStringLiteral("song.flac"), song, contentHash('2'));
    // The rest of the test means nothing unless the identifiers agree, hence an assertion that
    // stops here.
    ASSERT_EQ(flac.libraryID, mp3.libraryID);
    const MacLibrary::FolderScanResult result = library->applyFolderScan({flac}, {mp3.libraryID});
    // The swap counts as one removal and one addition, not as a relink. The same identifier is
    // thus on both sides, and its favourite may be dropped only if no record has it once the scan
    // is done.
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(result.pathOwners.value(musicPath(QStringLiteral("song.flac"))), mp3.libraryID);
    EXPECT_EQ(library->favoriteIDs(), (QSet<QString> {mp3.libraryID, other.libraryID}));
    EXPECT_EQ(start()->favoriteIDs(), library->favoriteIDs());
}

TEST_F(LibraryChangesTest, AProtectedLibraryTakesNoRescanAndNoOverlay)
{
    const MacTrack held = fileTrack(QStringLiteral("a.flac"), {}, contentHash('1'));
    hold({held});
    // An index that cannot be parsed makes the next start open the library as protected, with
    // nothing loaded.
    test::writeFile(QDir(folder).filePath(MacLibraryStore::kIndexFileName), "garbage");
    library = start();
    ASSERT_FALSE(library->libraryIsWritable());
    // Kept so that the refusals below can be shown to leave the message from loading in place.
    const QString status = library->status();

    // A refused scan returns a default result, with no counts and no path owners, though the list
    // holds a new track.
    EXPECT_EQ(library->applyFolderScan({fileTrack(QStringLiteral("b.flac"), {.title = QStringLiteral("B")})}, {}),
        MacLibrary::FolderScanResult {});
    VelmoTransferContract::LibraryOverlay overlay {.contentSHA256 = contentHash('1'),
        .title = QStringLiteral("T"),
        .artist = QStringLiteral("A"),
        .album = QStringLiteral("B"),
        .albumArtist = QStringLiteral("A"),
        .artworkData = std::nullopt};
    EXPECT_FALSE(library->applyLibraryOverlay(overlay));
    EXPECT_EQ(library->status(), status);
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_EQ(newTracksCallbacks, 0);
}

TEST_F(LibraryChangesTest, AnOverlayEditsTheTrackHoldingItsHash)
{
    const QByteArray cover = test::makeImage(100, 100);
    MacTrack plain = test::makeTrack({.title = QStringLiteral("Song"),
        .artist = QStringLiteral("X"),
        .album = QStringLiteral("Y"),
        .albumArtist = QStringLiteral("X")});
    plain.descriptor.contentSHA256 = contentHash('1');
    MacTrack edited = plain;
    edited.metadataOverride = MacTrack::MetadataOverride {
        QStringLiteral("Old edit"), QStringLiteral("X"), QStringLiteral("Y"), std::nullopt, QStringLiteral("rec-1")};
    // Its present hash is 2 and hash 1 is only an alias, so an overlay made for the earlier copy
    // can find it through the alias alone.
    MacTrack upgraded = plain;
    upgraded.descriptor.contentSHA256 = contentHash('2');
    upgraded.contentSHA256Aliases = {contentHash('1')};
    // Tags in composed form; the phone sends them decomposed.
    MacTrack accented = test::makeTrack({.title = QStringLiteral("Caf\u00e9"),
        .artist = QStringLiteral("Bj\u00f6rk"),
        .album = QStringLiteral("D\u00e9j\u00e0 Vu"),
        .albumArtist = QStringLiteral("Bj\u00f6rk")});
    accented.descriptor.contentSHA256 = contentHash('1');
    const VelmoTransferContract::LibraryOverlay decomposed {.contentSHA256 = contentHash('1'),
        .title = QStringLiteral("Cafe\u0301"),
        .artist = QStringLiteral("Bjo\u0308rk"),
        .album = QStringLiteral("De\u0301ja\u0300 Vu"),
        .albumArtist = QStringLiteral("Bjo\u0308rk"),
        .artworkData = std::nullopt};

    using Edit = MacTrack::MetadataOverride;
    // Matches `plain` in all but the title, so passing "Song" describes the file's own tags and
    // passing "New" is a real change.
    const auto overlay = [&](const QString &title, std::optional<QByteArray> artwork = std::nullopt) {
        return VelmoTransferContract::LibraryOverlay {.contentSHA256 = contentHash('1'),
            .title = title,
            .artist = QStringLiteral("X"),
            .album = QStringLiteral("Y"),
            .albumArtist = QStringLiteral("X"),
            .artworkData = std::move(artwork)};
    };
    const struct {
        const char *name;
        MacTrack held;
        VelmoTransferContract::LibraryOverlay overlay;
        // The edit expected afterwards, where nullopt means that none is stored. Texts equal to
        // the tags leave no edit, even when artwork comes along. The last field is the recording
        // identifier: an earlier edit's "rec-1" stays, and without one the track's descriptor id
        // is used.
        std::optional<Edit> edit;
        std::optional<QByteArray> artwork;
        const char *title;
    } cases[] {
        {"new texts", plain, overlay(QStringLiteral("New")),
            Edit {"New", "X", "Y", QStringLiteral("X"), plain.descriptor.id}, std::nullopt, "New"},
        {"the file's own tags with artwork", plain, overlay(QStringLiteral("Song"), cover), std::nullopt, cover,
            "Song"},
        {"the file's own tags in another normal form", accented, decomposed, std::nullopt, std::nullopt, "Caf\u00e9"},
        {"an edit's recording identifier stays", edited, overlay(QStringLiteral("New")),
            Edit {"New", "X", "Y", QStringLiteral("X"), QStringLiteral("rec-1")}, std::nullopt, "New"},
        {"the hash of a replaced copy", upgraded, overlay(QStringLiteral("New"), cover),
            Edit {"New", "X", "Y", QStringLiteral("X"), plain.descriptor.id}, cover, "New"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hold({c.held});
        ASSERT_TRUE(library->applyLibraryOverlay(c.overlay));
        ASSERT_EQ(library->tracks().size(), 1);
        EXPECT_EQ(library->tracks().first().metadataOverride, c.edit);
        EXPECT_EQ(library->tracks().first().artworkData, c.artwork);
        // The wording is the same whether or not artwork was sent. For the accented case the title
        // is expected in composed form, as in the file's tags and not as the phone sent it.
        EXPECT_EQ(library->status(),
            QStringLiteral("Applied transferred metadata and artwork for ") + QString::fromUtf8(c.title)
                + QLatin1Char('.'));
        EXPECT_EQ(start()->tracks(), library->tracks());
    }

    hold({plain});
    // Clears the message of the last applied overlay, so that any text set by a refusal would
    // show.
    library->setStatus(QString());
    VelmoTransferContract::LibraryOverlay badHash = overlay(QStringLiteral("New"));
    // One element short of a full hash, so it is refused for its form; the next one is well formed
    // but belongs to no track.
    badHash.contentSHA256.chop(1);
    VelmoTransferContract::LibraryOverlay unknown = overlay(QStringLiteral("New"));
    unknown.contentSHA256 = contentHash('9');
    // The third overlay has a matching hash and a usable title but artwork that is no image. It is
    // refused as a whole: the new title must not be applied without the picture.
    for (const auto &refused : {badHash, unknown, overlay(QStringLiteral("New"), QByteArrayLiteral("not an image"))}) {
        EXPECT_FALSE(library->applyLibraryOverlay(refused));
        EXPECT_EQ(library->tracks(), QList<MacTrack> {plain});
        EXPECT_EQ(library->status(), QString());
    }
}

// Albums A (three tracks) and B by X, and C by Y; the pins follow what a
// change did to their tracks.
TEST_F(LibraryChangesTest, PinsFollowTheirAlbumsThroughAChange)
{
    // The number is also the place in `before`, counted from 1; moved() relies on this when it
    // looks up tracks[number - 1].
    const auto track = [](int number, const char *album, const char *albumArtist = "X") {
        return test::makeTrack({.title = QStringLiteral("Song %1").arg(number),
            .album = QString::fromUtf8(album),
            .albumArtist = QString::fromUtf8(albumArtist),
            .number = number});
    };
    const QList<MacTrack> before {track(1, "A"), track(2, "A"), track(3, "A"), track(4, "B"), track(5, "C", "Y")};
    const auto key = [](const char *album, const char *albumArtist = "X") {
        return AlbumDerivation::albumKey(QString::fromUtf8(albumArtist), QString::fromUtf8(album));
    };
    // Returns a copy of `before` in which the listed songs have an edit naming another album. The
    // edit also sets the album artist to X, which changes nothing for songs 1 to 4 but would for
    // song 5, by Y.
    const auto moved = [&](QList<std::pair<int, const char *>> albums) {
        QList<MacTrack> tracks = before;
        for (const auto &[number, album] : albums) {
            tracks[number - 1].metadataOverride = MacTrack::MetadataOverride {tracks[number - 1].descriptor.title,
                QStringLiteral("X"), QString::fromUtf8(album), QStringLiteral("X"), std::nullopt};
        }
        return tracks;
    };
    // Each pin is replaced by the albums its tracks are in now, in track order and without
    // repeats. In the split, songs 1, 2 and 3 go to A1, A2 and A1, so pin A becomes A1, A2. In the
    // merge, A becomes M, C stays, and B would give M again, so the result is M, C.
    const struct {
        const char *name;
        QStringList pins;
        QList<MacTrack> after;
        QStringList expected;
    } cases[] {
        {"album renamed", {key("A"), key("B")}, moved({{1, "A2"}, {2, "A2"}, {3, "A2"}}), {key("A2"), key("B")}},
        {"album split in the order of its tracks", {key("A"), key("B")}, moved({{1, "A1"}, {2, "A2"}, {3, "A1"}}),
            {key("A1"), key("A2"), key("B")}},
        {"part of the album left", {key("A"), key("B")}, moved({{2, "A2"}}), {key("A"), key("A2"), key("B")}},
        {"two pinned albums merged, listed at the first one's place", {key("A"), key("C", "Y"), key("B")},
            moved({{1, "M"}, {2, "M"}, {3, "M"}, {4, "M"}}), {key("M"), key("C", "Y")}},
        {"an album gone before is dropped", {key("gone"), key("A")}, before, {key("A")}},
        {"an album removed is dropped", {key("B"), key("A")}, before.mid(0, 3), {key("A")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        library->setTracks(before);
        library->setPinnedAlbumKeys(c.pins);
        library->setTracks(c.after);
        // Runs after the new records are in place and is handed the old ones: those tell which
        // tracks a pin covered, the library tells where these tracks are now.
        library->remapPinnedAlbumKeys(before);
        EXPECT_EQ(library->pinnedAlbumKeys(), c.expected);
        EXPECT_EQ(fileOf(MacLibrary::kPinnedAlbumsFileName), jsonArray(c.expected));
    }
}
