/*
 * Exercises the edits a user can make to a library: artwork, titles and artists, album grouping
 * and removal, with the pins and favourites that depend on them. Edits are laid over a record as a
 * metadata override, so its descriptor stays as the source to restore from. The first tests check
 * what each edit yields and when it is refused, often reopening the library to see what was saved.
 * The last two run tables of edits, one against a library protected from the start and one against
 * a folder that stops taking writes.
 */
#include "tests/library/import_fixtures.h"
#include "tests/library/library_fixtures.h"
#include "tests/library/library_service_fixture.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/library/library_overlay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace velmo;
using test::contentHash;
using test::kSaveFailed;
using test::TrackFields;
using Edit = MacTrack::MetadataOverride;

namespace {

const QString kNightOwls = QStringLiteral("Night Owls");
const QString kBlueHour = QStringLiteral("Blue Hour");

// Equal arguments give equal records, identifier included, so the tests call this again to name or
// compare a held track instead of keeping a copy. The number also sets the date added, which keeps
// the dates apart.
MacTrack song(int number, const QString &album = kBlueHour, const QString &artist = kNightOwls)
{
    return test::makeTrack({.title = QStringLiteral("Song %1").arg(number),
        .artist = artist,
        .album = album,
        .albumArtist = artist,
        .number = number,
        .added = double(number)});
}

} // namespace

class LibraryEditsTest : public test::LibraryServiceTest {
protected:
    QString blueHourKey() const { return AlbumDerivation::albumKey(kNightOwls, kBlueHour); }
    // Gives a reference and not a copy, so use it at once and do not keep it across a change to
    // the tracks.
    const MacTrack &trackAt(qsizetype at) const { return library->tracks().at(at); }
};

TEST_F(LibraryEditsTest, ChosenArtworkCoversTheWholeAlbumOnce)
{
    // The shorter side is 64 pixels, which is accepted; the 63 by 63 image below is not.
    const QByteArray cover = test::makeImage(80, 64);
    const QByteArray trackCover = test::makeImage(100, 100, "JPEG", 1);
    MacTrack withCover = song(2);
    // One track of the album already has a picture, to show that a chosen cover replaces it and
    // does not just fill gaps.
    withCover.artworkData = trackCover;
    const MacTrack other = song(1, QStringLiteral("Other"));
    hold({song(1), withCover, other});

    EXPECT_FALSE(library->saveChosenArtwork(cover, QStringLiteral("no such album")));
    EXPECT_FALSE(library->saveChosenArtwork(test::makeImage(63, 63), blueHourKey()));
    // Neither an unknown album nor a picture that is too small leaves a message.
    EXPECT_EQ(library->status(), QString());

    ASSERT_TRUE(library->saveChosenArtwork(cover, blueHourKey()));
    EXPECT_EQ(library->status(), "Saved your chosen artwork in Velmo. The source files were not changed.");
    // The track on the album "Other" has the same artist, and still gets no cover: the whole album
    // key decides, not the artist.
    for (const MacTrack &track : library->tracks())
        EXPECT_EQ(
            library->artworkData(track), track.libraryID == other.libraryID ? std::nullopt : std::optional(cover));
    EXPECT_EQ(start()->tracks(), library->tracks());
    // The same picture a second time returns false, because the album's tracks already hold it and
    // nothing would change.
    EXPECT_FALSE(library->saveChosenArtwork(cover, blueHourKey()));
}

TEST_F(LibraryEditsTest, ATrackWithoutACoverShowsItsAlbums)
{
    MacTrack second = song(2);
    second.artworkData = QByteArrayLiteral("second");
    MacTrack third = song(3);
    third.artworkData = QByteArrayLiteral("third");
    // The third song is put first on purpose. If the cover were borrowed from whichever track
    // comes first in the list, song 1 would show "third"; it has to show "second", from the lower
    // track number.
    hold({third, song(1), second, song(4, QStringLiteral("Bare"))});
    EXPECT_EQ(library->artworkData(song(1)), QByteArrayLiteral("second"));
    EXPECT_EQ(library->artworkData(third), QByteArrayLiteral("third"));
    // No track of this album has a cover, so there is nothing to borrow, and pictures from the
    // artist's other album are not used.
    EXPECT_EQ(library->artworkData(song(4, QStringLiteral("Bare"))), std::nullopt);
}

TEST_F(LibraryEditsTest, AMetadataEditIsTrimmedAndKeepsWhatItIsNotGiven)
{
    MacTrack compiled = song(1);
    // An inferred album artist that differs from the tag, so that the check below can tell which
    // of the two an edit falls back on.
    compiled.automaticAlbumArtist = QStringLiteral("Various Artists");
    hold({compiled, song(2)});
    const QString id = compiled.libraryID;

    // Each row has one field that is blank after trimming: spaces, a line break, or nothing at
    // all. A single blank field refuses the whole edit.
    for (const auto &[title, artist, album] :
        {std::tuple {"  ", "A", "B"}, std::tuple {"T", "\n", "B"}, std::tuple {"T", "A", ""}}) {
        EXPECT_FALSE(library->applyMetadataOverride(id, title, artist, album));
    }
    EXPECT_FALSE(library->applyMetadataOverride(QStringLiteral("unknown"), "T", "A", "B"));
    // An album artist that is given but blank is an error, unlike one left out, which is filled
    // in.
    EXPECT_FALSE(library->applyMetadataOverride(id, "T", "A", "B", QStringLiteral(" ")));
    EXPECT_FALSE(trackAt(0).metadataOverride);

    // No album artist is given, so the edit takes the inferred "Various Artists" and not the tag's
    // "Night Owls". The other texts lose their outer spaces and line break, in the status message
    // too.
    ASSERT_TRUE(library->applyMetadataOverride(id, "  Lanterns \n", " Owl ", " Dusk ", std::nullopt, "rec-1"));
    EXPECT_EQ(library->status(), "Updated Lanterns in Velmo. The source file was not changed.");
    EXPECT_EQ(find(id)->metadataOverride, (Edit {"Lanterns", "Owl", "Dusk", "Various Artists", "rec-1"}));

    // This time the album artist is given and the recording identifier left out: "Owls" replaces
    // the inferred name, while "rec-1" carries over from the previous edit.
    ASSERT_TRUE(library->applyMetadataOverride(id, "Lanterns", "Owl", "Dusk", QStringLiteral(" Owls ")));
    EXPECT_EQ(find(id)->metadataOverride, (Edit {"Lanterns", "Owl", "Dusk", "Owls", "rec-1"}));
    EXPECT_EQ(find(id)->automaticAlbumArtist, compiled.automaticAlbumArtist);
    EXPECT_EQ(start()->tracks(), library->tracks());

    ASSERT_TRUE(library->restoreSourceMetadata(id));
    EXPECT_EQ(library->status(), "Restored the source file's metadata.");
    EXPECT_FALSE(find(id)->metadataOverride);
    // Restoring a track that has no edit left still succeeds; only an unknown identifier fails.
    ASSERT_TRUE(library->restoreSourceMetadata(id));
    EXPECT_FALSE(library->restoreSourceMetadata(QStringLiteral("unknown")));
}

TEST_F(LibraryEditsTest, APinFollowsEditedTracksAndComesBackWithThem)
{
    hold({song(1), song(2, QStringLiteral("Other"))});
    // Pins "Blue Hour", whose one track is song 1. The edit below therefore empties the album, and
    // its pin has to move along instead of staying beside a new one.
    library->togglePin(library->albums().at(0));
    const QString id = song(1).libraryID;

    ASSERT_TRUE(library->applyMetadataOverride(id, "Song 1", kNightOwls, "Dawn"));
    const QString dawn = AlbumDerivation::albumKey(kNightOwls, QStringLiteral("Dawn"));
    EXPECT_EQ(library->pinnedAlbumKeys(), QStringList {dawn});
    ASSERT_TRUE(library->restoreSourceMetadata(id));
    // The pin returns without being set again, since restoring the tags sends the track back to
    // its old album.
    EXPECT_EQ(library->pinnedAlbumKeys(), QStringList {blueHourKey()});
    EXPECT_EQ(start()->pinnedAlbumKeys(), QStringList {blueHourKey()});
}

TEST_F(LibraryEditsTest, GroupingRefusesWhatWouldGoWrongAndSaysWhy)
{
    // Differs from the constants in case only, so it counts as a track of "Blue Hour" by "Night
    // Owls". No case selects it, which sets up the clash in the last one.
    MacTrack third = song(3, QStringLiteral("blue hour"), QStringLiteral("NIGHT OWLS"));
    hold({song(1, QStringLiteral("A")), song(2, QStringLiteral("B")), third});
    const QString first = song(1, QStringLiteral("A")).libraryID;
    const QString second = song(2, QStringLiteral("B")).libraryID;
    const QList<MacTrack> before = library->tracks();

    // Four of the five cases share this message: an empty selection, a blank name of either kind,
    // and a selection with an identifier the library does not hold.
    const QString select = QStringLiteral("Select available tracks and enter an album name and album artist.");
    const struct {
        const char *name;
        QSet<QString> ids;
        QString album;
        QString albumArtist;
        QString status;
    } cases[] {
        {"nothing selected", {}, kBlueHour, kNightOwls, select},
        {"a blank album", {first}, QStringLiteral(" \n"), kNightOwls, select},
        {"a blank album artist", {first}, kBlueHour, QString(), select},
        {"an identifier not in the library", {first, QStringLiteral("unknown")}, kBlueHour, kNightOwls, select},
        {"unselected tracks already there (case and accents folded)", {first, second}, QStringLiteral("Blue Höur"),
            kNightOwls,
            QStringLiteral("Unselected tracks already use this album name and album artist. Include them in your "
                           "selection, or choose a different album artist.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // As cases share a message, one left over from the case before could pass for a new one;
        // clearing it makes each refusal set its own.
        library->setStatus(QString());
        EXPECT_FALSE(library->groupTracksAsAlbum(c.ids, c.album, c.albumArtist));
        EXPECT_EQ(library->status(), c.status);
        EXPECT_EQ(library->tracks(), before);
    }
}

TEST_F(LibraryEditsTest, GroupingAndItsRestoreKeepTitleAndArtistEdits)
{
    MacTrack edited = song(1, QStringLiteral("A"));
    // Has an edited title and artist but no album artist, so the grouping has to fill that field
    // and leave the others alone.
    edited.metadataOverride = Edit {"Edited", "Someone", "A", std::nullopt, "rec-1"};
    MacTrack compiled = song(2, QStringLiteral("B"));
    compiled.automaticAlbumArtist = QStringLiteral("Various Artists");
    hold({edited, compiled});
    library->togglePin(library->albums().at(0));
    const QSet<QString> ids {edited.libraryID, compiled.libraryID};

    // Just the album and album artist are replaced, both trimmed. The pin on album A follows its
    // only track to the new album.
    ASSERT_TRUE(library->groupTracksAsAlbum({edited.libraryID}, QStringLiteral(" Dusk "), QStringLiteral(" Owls ")));
    EXPECT_EQ(library->status(), "Grouped 1 tracks as Dusk. Track artists and source files were not changed.");
    EXPECT_EQ(find(edited.libraryID)->metadataOverride, (Edit {"Edited", "Someone", "Dusk", "Owls", "rec-1"}));
    EXPECT_EQ(library->pinnedAlbumKeys(), QStringList {AlbumDerivation::albumKey("Owls", "Dusk")});

    // Both tracks are selected although the first is already in "Dusk" by "Owls". Left out, it
    // would be an unselected track of that album, and the grouping would be refused.
    ASSERT_TRUE(library->groupTracksAsAlbum(ids, QStringLiteral("Dusk"), QStringLiteral("Owls")));
    EXPECT_EQ(library->status(), "Grouped 2 tracks as Dusk. Track artists and source files were not changed.");
    // This track had no edit, so its title and artist are filled from the tags and it has no
    // recording identifier.
    EXPECT_EQ(find(compiled.libraryID)->metadataOverride, (Edit {"Song 2", kNightOwls, "Dusk", "Owls", std::nullopt}));

    // The files' own album artist decides again, not the inferred one.
    EXPECT_FALSE(library->restoreSourceGrouping({}));
    // One unknown identifier refuses the whole request, even though the other track could be
    // restored.
    EXPECT_FALSE(library->restoreSourceGrouping({edited.libraryID, QStringLiteral("unknown")}));
    ASSERT_TRUE(library->restoreSourceGrouping(ids));
    EXPECT_EQ(library->status(), "Restored source album grouping. Track title and artist edits were retained.");
    // Restoring the grouping does not remove the edit: it writes the tags' album and album artist
    // into it, so the album artist that was unset at first is now "Night Owls".
    EXPECT_EQ(find(edited.libraryID)->metadataOverride, (Edit {"Edited", "Someone", "A", kNightOwls, "rec-1"}));
    EXPECT_EQ(find(compiled.libraryID)->metadataOverride, (Edit {"Song 2", kNightOwls, "B", kNightOwls, std::nullopt}));
    // The inferred "Various Artists" is still on the record, but the album artist in the edit
    // comes before it.
    EXPECT_EQ(AlbumDerivation::effectiveAlbumArtist(*find(compiled.libraryID)), kNightOwls);
    // One pin has become two. It covered both tracks while they were in "Dusk", so when they part
    // again it follows each of them, though only album A was pinned at the start.
    EXPECT_EQ(library->pinnedAlbumKeys(),
        (QStringList {AlbumDerivation::albumKey(kNightOwls, "A"), AlbumDerivation::albumKey(kNightOwls, "B")}));
    EXPECT_EQ(start()->tracks(), library->tracks());
}

TEST_F(LibraryEditsTest, RemovingTracksDropsTheirFavouritesAndEmptyPins)
{
    hold({song(1), song(2), song(3, QStringLiteral("Other")), song(4, QStringLiteral("Other")), song(5, "Last")});
    for (const MacTrack &track : library->tracks())
        library->toggleFavorite(track);
    const QString otherKey = AlbumDerivation::albumKey(kNightOwls, QStringLiteral("Other"));
    library->setPinnedAlbumKeys({blueHourKey(), otherKey});

    // Song 2 is still in "Blue Hour", so that album's pin must stay; a pin goes only when its
    // album has no track left.
    library->removeTracks({song(1).libraryID});
    EXPECT_EQ(library->status(), "Removed 1 item from the library. Source files were not deleted.");
    EXPECT_EQ(library->pinnedAlbumKeys().size(), 2);

    // Whoever hears of the change already finds the albums without the removed one.
    qsizetype albumsHeard = -1;
    // The count starts at -1, which no list of albums can give, so a signal that never comes fails
    // the check as well. The lambda reads the albums while the signal is being handled, so they
    // have to be up to date before it is sent. Two are expected, "Blue Hour" and "Last".
    QObject::connect(library.get(), &MacLibrary::tracksChanged, library.get(),
        [this, &albumsHeard] { albumsHeard = library->albums().size(); });
    library->removeTracks({song(3, QStringLiteral("Other")).libraryID, song(4, QStringLiteral("Other")).libraryID,
        QStringLiteral("unknown")});
    EXPECT_EQ(albumsHeard, 2);
    // The number is that of the identifiers passed in, the unknown one included, while two records
    // actually go.
    EXPECT_EQ(library->status(), "Removed 3 items from the library. Source files were not deleted.");
    EXPECT_EQ(library->tracks(), (QList<MacTrack> {song(2), song(5, "Last")}));
    EXPECT_EQ(library->favoriteIDs(), (QSet<QString> {song(2).libraryID, song(5, "Last").libraryID}));
    EXPECT_FALSE(library->pinnedAlbumKeys().contains(otherKey));
    EXPECT_EQ(library->pinnedAlbumKeys(), QStringList {blueHourKey()});
    const auto restarted = start();
    EXPECT_EQ(restarted->tracks(), library->tracks());
    EXPECT_EQ(restarted->favoriteIDs(), library->favoriteIDs());
    EXPECT_EQ(restarted->pinnedAlbumKeys(), library->pinnedAlbumKeys());
}

TEST_F(LibraryEditsTest, AProtectedLibraryRefusesEveryEdit)
{
    hold({song(1), song(2)});
    test::writeFile(QDir(folder).filePath(MacLibraryStore::kIndexFileName), "garbage");
    library = start();
    // The unreadable index leaves the library empty, so the tracks are put in by hand. Without
    // them an edit could fail for want of its track, and the refusal would say nothing about the
    // protection.
    library->setTracks({song(1), song(2)});
    const QString loadMessage = library->status();
    const QString id = song(1).libraryID;

    const struct {
        const char *name;
        std::function<bool()> edit;
        // Some edits explain the refusal in words of their own; for the others the message from
        // loading has to stay as it is.
        QString status;
    } cases[] {
        {"chosen artwork", [&] { return library->saveChosenArtwork(test::makeImage(64, 64), blueHourKey()); },
            "Resolve the protected library-index error before saving artwork."},
        {"metadata", [&] { return library->applyMetadataOverride(id, "T", "A", "B"); }, loadMessage},
        {"restore metadata", [&] { return library->restoreSourceMetadata(id); }, loadMessage},
        {"grouping", [&] { return library->groupTracksAsAlbum({id}, "B", "A"); },
            "Resolve the protected library-index error before changing album grouping."},
        {"restore grouping", [&] { return library->restoreSourceGrouping({id}); }, loadMessage},
        {"removal",
            [&] {
                library->removeTracks({id});
                // removeTracks is called for its effect alone, so the lambda supplies the expected
                // false itself; the unchanged track list is what proves the refusal.
                return false;
            },
            "Resolve the protected library-index error before changing the library."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        library->setStatus(loadMessage);
        EXPECT_FALSE(c.edit());
        EXPECT_EQ(library->status(), c.status);
        EXPECT_EQ(library->tracks(), (QList<MacTrack> {song(1), song(2)}));
    }
    // The damaged index keeps its bytes: no refused edit may write a new one over it.
    EXPECT_EQ(test::readFile(QDir(folder).filePath(MacLibraryStore::kIndexFileName)), "garbage");
}

// The library folder turns read-only under a running library: every change
// fails to save, puts the previous records back and leaves the library
// protected, and the index on disk stays as it was.
TEST_F(LibraryEditsTest, AFailedSaveRestoresTheTracksForEveryChange)
{
    // The changes need different starting points: the phone overlay finds its track by hash, the
    // two restores need an edit to undo, and the rescan reports the plain track as missing.
    struct Held {
        MacTrack hashed, edited, plain;
    };
    const struct {
        const char *name;
        std::function<bool(MacLibrary &, const Held &)> change;
    } cases[] {
        {"chosen artwork",
            [](MacLibrary &l, const Held &h) {
                return l.saveChosenArtwork(test::makeImage(64, 64), AlbumDerivation::albumKey(h.hashed));
            }},
        {"metadata",
            [](MacLibrary &l, const Held &h) { return l.applyMetadataOverride(h.hashed.libraryID, "T", "A", "B"); }},
        {"restore metadata", [](MacLibrary &l, const Held &h) { return l.restoreSourceMetadata(h.edited.libraryID); }},
        {"grouping",
            [](MacLibrary &l, const Held &h) { return l.groupTracksAsAlbum({h.hashed.libraryID}, "New", "X"); }},
        {"restore grouping",
            [](MacLibrary &l, const Held &h) { return l.restoreSourceGrouping({h.edited.libraryID}); }},
        {"removal",
            [](MacLibrary &l, const Held &h) {
                l.removeTracks({h.hashed.libraryID});
                return false;
            }},
        {"phone overlay",
            [](MacLibrary &l, const Held &) {
                return l.applyLibraryOverlay({.contentSHA256 = contentHash('1'),
                    .title = QStringLiteral("T"),
                    .artist = QStringLiteral("A"),
                    .album = QStringLiteral("B"),
                    .albumArtist = QStringLiteral("A"),
                    .artworkData = std::nullopt});
            }},
        {"folder rescan",
            [&](MacLibrary &l, const Held &h) {
                const MacTrack added
                    = fileTrack(QStringLiteral("new.flac"), {.title = QStringLiteral("New")}, contentHash('5'));
                // Any result other than the default one counts as a success, which turns the scan
                // into the same yes or no as the other changes.
                return l.applyFolderScan({added}, {h.plain.libraryID}) != MacLibrary::FolderScanResult {};
            }},
        {"import",
            [&](MacLibrary &l, const Held &) {
                const QString file = musicPath(QStringLiteral("new.mp3"));
                test::writeMp3(file, {.title = "New"});
                bool completed = false;
                // Importing goes on after this call returns, and the callback writes to a local
                // variable by reference, so the lambda waits for the import to end, for up to a
                // minute. `completed` has to stay false: the callback must not run when the save
                // failed.
                l.importFiles({file}, false, [&] { completed = true; });
                EXPECT_TRUE(QTest::qWaitFor([&] { return !l.isImporting(); }, 60000));
                return completed;
            }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A failed save leaves the library protected, so each case starts over with an empty
        // folder and a newly opened library.
        QDir(folder).removeRecursively();
        library = start();
        Held held {
            fileTrack(QStringLiteral("a.flac"), {.title = QStringLiteral("A"), .number = 1}, contentHash('1')),
            fileTrack(QStringLiteral("b.flac"), {.title = QStringLiteral("B"), .number = 2}),
            fileTrack(QStringLiteral("c.flac"), {.title = QStringLiteral("C"), .number = 3}),
        };
        held.edited.metadataOverride = Edit {"B edit", "X", "Y", std::nullopt, std::nullopt};
        hold({held.hashed, held.edited, held.plain});
        library->toggleFavorite(held.hashed);
        library->togglePin(library->albums().first());
        // Writes still under way have to land before the digests are taken and the folder is
        // closed to writing; a late one would look like damage done by the change.
        library->waitForFileWrites();
        const QList<MacTrack> before = library->tracks();
        const QSet<QString> favorites = library->favoriteIDs();
        const QStringList pins = library->pinnedAlbumKeys();
        const auto files = test::folderDigests(folder);
        // Seeding the library or an earlier case may have raised the count, and the check below is
        // about this change alone.
        newTracksCallbacks = 0;
        {
            // The inner block limits how long the folder is unwritable: it ends before the checks,
            // and before the next case deletes the folder.
            const test::ScopedUnwritableFolder readOnly(folder);
            // Skipping leaves the test altogether, so the remaining cases are not tried either.
            if (!readOnly.active())
                GTEST_SKIP() << "no way to make a folder unwritable here";
            EXPECT_FALSE(c.change(*library, held));
        }
        EXPECT_EQ(library->tracks(), before);
        EXPECT_EQ(library->favoriteIDs(), favorites);
        EXPECT_EQ(library->pinnedAlbumKeys(), pins);
        EXPECT_FALSE(library->libraryIsWritable());
        // Compares the start of the message only, and prints the whole text if that does not
        // match.
        EXPECT_TRUE(library->status().startsWith(kSaveFailed)) << library->status().toStdString();
        EXPECT_EQ(newTracksCallbacks, 0);
        // The digests cover hidden files and are keyed by relative path, so a leftover temporary
        // file would show up here just as a changed index, favourites or pins file would.
        EXPECT_EQ(test::folderDigests(folder), files);
    }
}
