/*
 * Checks how ImportMerge::mergeImported joins a batch of incoming records with the held ones,
 * through the returned list and its counts of added, upgraded and duplicate records. The first
 * tests use made-up bookmarks, so a match can come from the content hash or from the descriptor.
 * The ImportMergeLocationTest cases put files into a temporary home, which lets the file's place
 * identify a record as well. Several tests feed the result of one merge into the next, because
 * identifiers, aliases and changed descriptors left by one import decide what the next one
 * recognises.
 */
#include "platform/bookmark.h"
#include "tests/library/track_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/import_merge.h"

#include <QRandomGenerator>

using namespace velmo;
using test::makeTrack;
using test::TrackFields;

namespace {

QString hash(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// A copy of "Lanterns" (track 3 of Blue Hour) as read from one file.
MacTrack copy(std::optional<QString> contentHash, bool lossless, std::optional<QByteArray> cover = std::nullopt,
    const QByteArray &bookmark = QByteArrayLiteral("nowhere"))
{
    // The tags are the same for every copy, so copies with different hashes still share a
    // descriptor identity. The date differs by quality, 800 for lossless and 700 for lossy, which
    // shows whose date a merged record kept.
    MacTrack track = makeTrack(TrackFields {.title = QStringLiteral("Lanterns"),
        .artist = QStringLiteral("Night Owls"),
        .album = QStringLiteral("Blue Hour"),
        .albumArtist = QStringLiteral("Night Owls"),
        .number = 3,
        .artwork = cover,
        .added = lossless ? 800.0 : 700.0});
    // These fields are set after makeTrack, and the identifier is not computed again.
    track.descriptor.contentSHA256 = std::move(contentHash);
    track.descriptor.isLossless = lossless;
    track.descriptor.sampleRateHz = 44100;
    track.descriptor.fileName = lossless ? QStringLiteral("Lanterns.flac") : QStringLiteral("Lanterns.mp3");
    track.bookmark = bookmark;
    return track;
}

// Put on held records and not on incoming ones, so finding it in a result shows that the merge
// kept what the user had edited.
const MacTrack::MetadataOverride kEdit {QStringLiteral("Lanterns (edit)"), QStringLiteral("Night Owls"),
    QStringLiteral("Blue Hour"), std::nullopt, std::nullopt};

// Uses EXPECT so that all three counts are reported together. A failure is reported from inside
// this helper, so callers with a table add SCOPED_TRACE to name the case.
void expectCounts(const ImportMerge::Outcome &outcome, int added, int upgraded, int duplicates)
{
    EXPECT_EQ(outcome.added, added);
    EXPECT_EQ(outcome.upgraded, upgraded);
    EXPECT_EQ(outcome.duplicates, duplicates);
}

} // namespace

// One held copy, one incoming file: what the merge makes of them.
TEST(ImportMergeTest, RecognisesAHeldTrackByItsHashOrItsDescriptor)
{
    const QByteArray cover = QByteArrayLiteral("cover");
    const QByteArray heldCover = QByteArrayLiteral("held cover");
    MacTrack lossy = copy(hash('1'), false);
    lossy.metadataOverride = kEdit;
    MacTrack lossless = copy(hash('1'), true);

    // The expected upgrade: the descriptor and bookmark come from the better file, and its cover
    // too if it has one. Whatever is not assigned here, such as the library identifier, the date
    // and the edit, stays as held.
    const auto upgradedFrom = [](MacTrack held, const MacTrack &incoming, QStringList aliases) {
        held.descriptor = incoming.descriptor;
        held.bookmark = incoming.bookmark;
        held.artworkData = incoming.artworkData ? incoming.artworkData : held.artworkData;
        held.contentSHA256Aliases = std::move(aliases);
        return held;
    };
    // Replaces the alias list and the cover as a whole, so passing nullopt states that the record
    // has no cover.
    const auto withAliases = [](MacTrack track, QStringList aliases, std::optional<QByteArray> artwork) {
        track.contentSHA256Aliases = std::move(aliases);
        track.artworkData = std::move(artwork);
        return track;
    };
    MacTrack heldWithCover = lossy;
    heldWithCover.artworkData = heldCover;
    // Both copies have hash 2 against the held hash 1, so they can be recognised by their
    // descriptor but not by their bytes.
    const MacTrack betterCopy = copy(hash('2'), true, cover, "flac");
    const MacTrack worseCopy = copy(hash('2'), false, cover, "mp3");
    MacTrack otherSong = copy(std::nullopt, false);
    otherSong.descriptor.title = QStringLiteral("Harbour");
    // The identifier has to be computed again after the title changed and then copied to the
    // library identifier; otherwise this record would still carry the one of "Lanterns".
    otherSong.descriptor.id = otherSong.descriptor.computedIdentifier();
    otherSong.libraryID = otherSong.descriptor.id;

    // Equal bytes may fill a missing cover but never replace one. With different bytes, the better
    // copy takes over the record and the old hash becomes an alias: held 1 and incoming 2 give
    // hash 2 with alias 1. An equal or poorer copy leaves its hash as an alias and its cover is
    // not taken. A copy without a hash leaves nothing at all. In the last case both bookmarks are
    // equal but lead to no file, and the song is still added.
    const struct {
        const char *name;
        MacTrack held;
        MacTrack incoming;
        int added, upgraded, duplicates;
        QList<MacTrack> expected;
    } cases[] {
        {"the same bytes fill a missing cover", lossy, copy(hash('1'), false, cover), 0, 0, 1,
            {withAliases(lossy, {}, cover)}},
        {"the same bytes keep a cover", heldWithCover, copy(hash('1'), false, cover), 0, 0, 1, {heldWithCover}},
        {"a lossless copy replaces a lossy one", lossy, betterCopy, 0, 1, 0,
            {upgradedFrom(lossy, betterCopy, {hash('1')})}},
        {"a lossy copy beside a lossless one only leaves its hash", lossless, worseCopy, 0, 0, 1,
            {withAliases(lossless, {hash('2')}, std::nullopt)}},
        {"a copy of equal quality only leaves its hash", lossy, worseCopy, 0, 0, 1,
            {withAliases(lossy, {hash('2')}, std::nullopt)}},
        {"a copy without a hash", lossy, copy(std::nullopt, false, cover), 0, 0, 1, {lossy}},
        {"another song", lossy, otherSong, 1, 0, 0, {otherSong, lossy}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportMerge::Outcome outcome = ImportMerge::mergeImported({c.held}, {c.incoming});
        expectCounts(outcome, c.added, c.upgraded, c.duplicates);
        // Compares whole records, so a field changed by mistake fails the case even when the
        // counts are right.
        EXPECT_EQ(outcome.tracks, c.expected);
    }
}

TEST(ImportMergeTest, EveryRecordOfTheBatchCountsOnceAndTheListIsSorted)
{
    const MacTrack first = makeTrack(TrackFields {.title = QStringLiteral("A"), .number = 1});
    const MacTrack second = makeTrack(TrackFields {.title = QStringLiteral("B"), .number = 2});
    // Held records go in out of order with nothing to import; the result must be sorted all the
    // same.
    const ImportMerge::Outcome empty = ImportMerge::mergeImported({second, first}, {});
    expectCounts(empty, 0, 0, 0);
    EXPECT_EQ(empty.tracks, (QList<MacTrack> {first, second}));

    // Two copies of a new file, then the file the library already upgraded.
    const MacTrack mp3 = copy(hash('1'), false);
    const MacTrack flac = copy(hash('2'), true, std::nullopt, "flac");
    // The first FLAC upgrades the held MP3. The second meets the record just upgraded and counts
    // as a duplicate, so records of one batch are also matched against each other.
    const ImportMerge::Outcome upgrade = ImportMerge::mergeImported({mp3}, {flac, flac});
    expectCounts(upgrade, 0, 1, 1);
    // The MP3's hash is now an alias of the upgraded record, so importing it again counts as a
    // duplicate and must not change the list or bring the poorer copy back.
    const ImportMerge::Outcome again = ImportMerge::mergeImported(upgrade.tracks, {mp3});
    expectCounts(again, 0, 0, 1);
    EXPECT_EQ(again.tracks, upgrade.tracks);

    // The first copy is added and the second recognises it: 1 added and 1 duplicate for a batch of
    // two.
    const ImportMerge::Outcome twice = ImportMerge::mergeImported({first}, {second, second});
    expectCounts(twice, 1, 0, 1);
    EXPECT_EQ(twice.tracks, (QList<MacTrack> {first, second}));
}

class ImportMergeLocationTest : public test::TempHomeTest {
protected:
    // Writes a file and returns a bookmark to it. The contents are simply the name; the hashes in
    // the records are set by hand and do not come from them. Asking twice for the same name gives
    // the same place.
    QByteArray fileAt(const QString &name)
    {
        const QString path = home.filePath(name);
        test::writeFile(path, name.toUtf8());
        return Bookmark::create(path).value();
    }
};

// Tags edited by another program: the file at the same place is the truth,
// even when it now reads as the poorer copy; what the user added stays.
TEST_F(ImportMergeLocationTest, AFileChangedInPlaceRefreshesItsRecord)
{
    const QByteArray place = fileAt(QStringLiteral("Lanterns.flac"));
    MacTrack held = copy(hash('1'), true, std::nullopt, place);
    held.metadataOverride = kEdit;
    held.automaticAlbumArtist = QStringLiteral("Various Artists");
    // The hash, the title and the identifier all differ from the held record, and the quality is
    // lower. The shared place is the one thing left to recognise it by.
    MacTrack retagged = copy(hash('2'), false, QByteArrayLiteral("new cover"), place);
    retagged.descriptor.title = QStringLiteral("Lanterns (2024)");
    retagged.descriptor.id = retagged.descriptor.computedIdentifier();
    retagged.libraryID = retagged.descriptor.id;

    const ImportMerge::Outcome outcome = ImportMerge::mergeImported({held}, {retagged});
    // A refresh counts as a duplicate, although the record does change.
    expectCounts(outcome, 0, 0, 1);
    ASSERT_EQ(outcome.tracks.size(), 1);
    const MacTrack &refreshed = outcome.tracks.first();
    // The library identifier stays although the descriptor now has another one. From here on the
    // two differ, which the next test builds on.
    EXPECT_EQ(refreshed.libraryID, held.libraryID);
    EXPECT_EQ(refreshed.dateAdded, held.dateAdded);
    EXPECT_EQ(refreshed.metadataOverride, held.metadataOverride);
    EXPECT_EQ(refreshed.automaticAlbumArtist, held.automaticAlbumArtist);
    EXPECT_EQ(refreshed.descriptor, retagged.descriptor);
    EXPECT_EQ(refreshed.artworkData, QByteArrayLiteral("new cover"));
    // The hash from before the change is kept as an alias, so a copy of the old bytes can still be
    // recognised.
    EXPECT_EQ(refreshed.contentSHA256Aliases, QStringList {hash('1')});
    EXPECT_EQ(ImportMerge::location(place), home.filePath(QStringLiteral("Lanterns.flac")));
    // A bookmark that leads to no file has no location, so two such records cannot pass for the
    // same place.
    EXPECT_EQ(ImportMerge::location(QByteArrayLiteral("nowhere")), std::nullopt);
}

// A file retagged in place keeps the identifier its old tags gave it; an
// untouched copy of the original then arrives with that same identifier.
TEST_F(ImportMergeLocationTest, AnAppendedRecordNeverTakesAnIdentifierInUse)
{
    // Has no hash, which leaves the place and the descriptor as ways to recognise it.
    const MacTrack original = copy(std::nullopt, false, std::nullopt, fileAt(QStringLiteral("a.mp3")));
    MacTrack retagged = original;
    retagged.descriptor.title = QStringLiteral("Lanterns (live)");
    retagged.descriptor.id = retagged.descriptor.computedIdentifier();
    retagged.libraryID = retagged.descriptor.id;
    // Imports the retagged file at the same place, which gives a record with the old library
    // identifier and the new descriptor.
    const MacTrack held = ImportMerge::mergeImported({original}, {retagged}).tracks.first();
    // These two checks secure the starting point: without the mismatch, the untouched copy below
    // would be recognised by its descriptor and not added.
    ASSERT_EQ(held.libraryID, original.libraryID);
    ASSERT_NE(held.descriptor.id, original.descriptor.id);

    const auto &d = original.descriptor;
    // The text the identifier is made from. When the plain one is in use, the merge has to try the
    // same text with "|2" appended, then "|3", so the outcome is the same on every run.
    const QString identity = VelmoTransferContract::identityText(
        d.albumArtist, d.album, d.title, d.artist, d.discNumber, d.trackNumber, d.durationSeconds);
    const QString second = VelmoTransferContract::stableIdentifier(identity + QStringLiteral("|2"));
    const QString third = VelmoTransferContract::stableIdentifier(identity + QStringLiteral("|3"));
    // Occupies the "|2" identifier with an unrelated song, which forces the merge on to "|3".
    MacTrack alsoTaken = makeTrack(TrackFields {.id = second, .title = QStringLiteral("Other")});

    // Carries the original tags at another place: neither the held descriptor nor the held place
    // matches, so it has to be added, while its own identifier is already taken.
    const MacTrack untouched = copy(std::nullopt, false, std::nullopt, fileAt(QStringLiteral("b.mp3")));
    const struct {
        const char *name;
        QList<MacTrack> current;
        QString expected;
    } cases[] {
        {"its identifier is held", {held}, second},
        {"the first fresh one is held too", {held, alsoTaken}, third},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportMerge::Outcome outcome = ImportMerge::mergeImported(c.current, {untouched});
        expectCounts(outcome, 1, 0, 0);
        QStringList ids;
        for (const MacTrack &track : outcome.tracks)
            ids.append(track.libraryID);
        // A set drops repeats, so equal sizes mean that no identifier occurs twice.
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << ids.join(u' ').toStdString();
        EXPECT_TRUE(ids.contains(c.expected));
        // A third copy is the one just added, recognised by its descriptor.
        expectCounts(ImportMerge::mergeImported(outcome.tracks, {untouched}), 0, 0, 1);
    }
}

// Whatever the library holds and whatever arrives, the merge keeps every
// record, counts every incoming one once and never emits an identifier twice.
TEST_F(ImportMergeLocationTest, InvariantsHoldForAnySequenceOfBatches)
{
    // Three places that exist and one bookmark that leads nowhere. The pools of places, titles and
    // hashes are small on purpose of the test: records then often collide by place, by hash and by
    // descriptor.
    const QList<QByteArray> places {fileAt(QStringLiteral("1.mp3")), fileAt(QStringLiteral("2.mp3")),
        fileAt(QStringLiteral("3.mp3")), QByteArrayLiteral("gone")};
    const QStringList titles {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // A fixed seed makes each run draw the same records, so a failing sequence and round can be
    // repeated.
    QRandomGenerator random(8);
    const auto pick = [&random](const auto &list) { return list.at(random.bounded(int(list.size()))); };
    const auto incomingRecord = [&] {
        MacTrack track = makeTrack(TrackFields {.title = pick(titles), .number = random.bounded(2)});
        // Draws 0 to 4: the first four give a hash, and 4 leaves the record without one.
        const int digit = random.bounded(5);
        if (digit < 4)
            track.descriptor.contentSHA256 = hash(char('0' + digit));
        track.descriptor.isLossless = random.bounded(2) == 1;
        track.bookmark = pick(places);
        // Records made from files retagged since their identifier was given.
        if (random.bounded(3) == 0)
            track.libraryID = makeTrack(TrackFields {.title = pick(titles)}).libraryID;
        return track;
    };

    for (int sequence = 0; sequence < 20; ++sequence) {
        QList<MacTrack> tracks;
        for (int round = 0; round < 6; ++round) {
            QList<MacTrack> batch;
            // The upper bound is excluded, so a batch holds 1 to 4 records.
            for (int i = random.bounded(1, 5); i > 0; --i)
                batch.append(incomingRecord());
            const ImportMerge::Outcome outcome = ImportMerge::mergeImported(tracks, batch);
            // Each incoming record falls under exactly one count, and the list grows by the added
            // ones alone. With 5 held and a batch of 4 counted as 2 added, 1 upgraded and 1
            // duplicate, 7 records must come out.
            ASSERT_EQ(outcome.added + outcome.upgraded + outcome.duplicates, batch.size());
            ASSERT_EQ(outcome.tracks.size(), tracks.size() + outcome.added);
            QSet<QString> ids;
            for (const MacTrack &track : outcome.tracks)
                ids.insert(track.libraryID);
            ASSERT_EQ(ids.size(), outcome.tracks.size()) << "sequence " << sequence << ", round " << round;
            // An identifier that was held before the merge must still be there after it, whichever
            // record was refreshed or upgraded.
            for (const MacTrack &track : std::as_const(tracks))
                ASSERT_TRUE(ids.contains(track.libraryID));
            // The result becomes the held list of the next round, so later batches meet upgraded
            // records, aliases and replaced identifiers.
            tracks = outcome.tracks;
        }
    }
}

// Untagged rips: every "Track 01.wav" reads as "Track 01" by "Unknown
// Artist", so its descriptor identity cannot tell one disc from another.
TEST_F(ImportMergeLocationTest, AnIdentityOfFallbacksAloneRecognisesNoOtherFile)
{
    // Makes a record of an untagged rip. The digit sets the bytes, and the folder together with
    // the file name sets the place. The default title equals the file name without its extension,
    // which is what makes it a fallback; passing another title stands for one read from tags.
    const auto rip = [this](const QString &folder, char digit, bool lossless = false,
                         const QString &title = QStringLiteral("Track 01")) {
        MacTrack track = makeTrack(TrackFields {.title = title,
            .artist = QStringLiteral("Unknown Artist"),
            .album = QStringLiteral("Unknown Album"),
            .albumArtist = QStringLiteral("Unknown Artist"),
            .number = 0});
        track.descriptor.fileName = lossless ? QStringLiteral("Track 01.wav") : QStringLiteral("Track 01.mp3");
        track.descriptor.isLossless = lossless;
        track.descriptor.contentSHA256 = hash(digit);
        // Bookmarks the file by folder and name, so two lossy rips from "CD1" share a place, while
        // "CD2" gives another one.
        track.bookmark = fileAt(folder + QLatin1Char('/') + track.descriptor.fileName);
        return track;
    };
    const MacTrack held = rip(QStringLiteral("CD1"), '1');
    // Keeps the unknown artist and album but has a real title, which is enough for the descriptor
    // to identify it again.
    const MacTrack tagged = rip(QStringLiteral("CD1 tagged"), '5', false, QStringLiteral("Lanterns"));
    // With fallbacks alone, a different hash at a different place means another song, even when
    // the new file is lossless. Hash 1 in another folder is still a duplicate by its bytes, and
    // hash 3 in "CD1" by its place. With the title "Lanterns" the descriptor counts again, so the
    // lossless file upgrades the held one.
    const struct {
        const char *name;
        MacTrack held;
        MacTrack incoming;
        int added, upgraded, duplicates;
    } cases[] {
        {"another disc", held, rip(QStringLiteral("CD2"), '2'), 1, 0, 0},
        {"another disc, lossless", held, rip(QStringLiteral("CD2"), '2', true), 1, 0, 0},
        {"the same bytes elsewhere", held, rip(QStringLiteral("Copy"), '1'), 0, 0, 1},
        {"the same file, changed", held, rip(QStringLiteral("CD1"), '3'), 0, 0, 1},
        {"a title from the tags", tagged, rip(QStringLiteral("CD2 tagged"), '6', true, QStringLiteral("Lanterns")), 0,
            1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportMerge::Outcome outcome = ImportMerge::mergeImported({c.held}, {c.incoming});
        expectCounts(outcome, c.added, c.upgraded, c.duplicates);
        // Two records are in the list only when one was added. Both have the same descriptor
        // identity, so the added one must have been given a fresh identifier.
        if (c.added) {
            EXPECT_NE(outcome.tracks.at(0).libraryID, outcome.tracks.at(1).libraryID);
        }
    }
}
