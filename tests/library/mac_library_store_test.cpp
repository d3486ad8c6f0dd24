/*
 * Runs MacLibraryStore against real files in a temporary home. A save writes the primary index,
 * keeps the previous primary as the backup and stores covers in side files named by their digest;
 * a load checks the primary and falls back to the backup. Most tests save through one store, alter
 * the files directly and load through a new one, so that the result comes from the disk and not
 * from what the first store remembers. Where a load or save must refuse, digests of the whole
 * folder before and after show that nothing was touched.
 */
#include "platform/sha256.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/mac_library_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo;
using test::folderDigests;
using test::makeCover;
using test::makeTrack;
using Kind = MacLibraryStore::LoadOutcome::Kind;

namespace {

// Compared word for word with the message of a failed load, so a new wording in the store has to
// be repeated here.
const QString kDamaged = QStringLiteral(
    "The library index is damaged. Velmo preserved it and will not overwrite it; source music is unaffected.");

// Unparsable bytes give an empty object, so a lookup in it yields an undefined value and the
// caller's expectation fails without a crash.
QJsonObject objectOf(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

// Gives each test a store over a library folder that the fixture itself doesn't create; the store
// makes it when needed. The helpers read the disk anew on each call, so they show the state at
// that moment.
class MacLibraryStoreTest : public test::TempHomeTest {
protected:
    // Has to stay above store, because members are initialised in the order of declaration and the
    // store is built from this path.
    QString folder = home.filePath(QStringLiteral("library"));
    MacLibraryStore store {folder};

    QString primaryPath() const { return store.indexPath(); }
    QString backupPath() const { return store.backupPath(); }
    QByteArray primaryBytes() const { return test::readFile(primaryPath()); }
    QStringList coverFiles() const
    {
        return QDir(store.artworkDirectoryPath()).entryList({QStringLiteral("*.cover")}, QDir::Files);
    }
    QStringList damagedCopies() const
    {
        return QDir(folder).entryList({QStringLiteral("library-v1.damaged-*.json")}, QDir::Files);
    }

    // A library whose primary and backup are both good: two saves.
    QList<MacTrack> writeGoodLibrary()
    {
        // Two tracks share a cover and the third has none. The damage cases rely on this: the
        // artwork map is never empty, and record 2 is one without artwork.
        const QByteArray cover = makeCover(1);
        QList<MacTrack> tracks {makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), cover),
            makeTrack(2, QStringLiteral("A"), QStringLiteral("X"), cover), makeTrack(3)};
        // The first save has no predecessor to keep, so only the second produces a backup. Both
        // write the same tracks, hence a recovery from the backup returns the full list.
        // Expectations are used since an assertion can't return from a function with a result.
        EXPECT_TRUE(store.save(tracks));
        EXPECT_TRUE(store.save(tracks));
        return tracks;
    }
};

// The load of a missing library already creates the folder, but reports noIndex. The first save
// then has no earlier primary to preserve, so no backup may appear.
TEST_F(MacLibraryStoreTest, EmptyFolderSavesAnEmptySchema3IndexWithoutBackup)
{
    EXPECT_EQ(store.load().kind, Kind::noIndex);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    ASSERT_TRUE(store.save({}));
    const QJsonObject document = objectOf(primaryBytes());
    EXPECT_EQ(document.value(QStringLiteral("schemaVersion")), 3);
    EXPECT_EQ(document.value(QStringLiteral("records")), QJsonArray());
    EXPECT_EQ(document.value(QStringLiteral("artwork")), QJsonObject());
    EXPECT_FALSE(primaryBytes().contains('\n'));
    EXPECT_FALSE(QFile::exists(backupPath()));
}

TEST_F(MacLibraryStoreTest, CoversAreStoredOncePerImageAndTheBackupIsThePreviousPrimary)
{
    const QByteArray shared = makeCover(1);
    const QByteArray single = makeCover(2);
    // Equal bytes in separate buffers count as one image too.
    QList<MacTrack> tracks {makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), shared),
        makeTrack(2, QStringLiteral("A"), QStringLiteral("X"), shared),
        makeTrack(3, QStringLiteral("A"), QStringLiteral("X"), QByteArray(shared.constData(), shared.size())),
        makeTrack(4, QStringLiteral("B"), QStringLiteral("Y"), single), makeTrack(5)};
    ASSERT_TRUE(store.save(tracks));
    EXPECT_FALSE(QFile::exists(backupPath()));

    // The expected file names are computed from the cover bytes. Three tracks with the first image
    // and one with the second must leave exactly two files.
    const QString sharedDigest = sha256HexOfData(shared);
    QStringList expectedCovers {
        sharedDigest + QStringLiteral(".cover"), sha256HexOfData(single) + QStringLiteral(".cover")};
    expectedCovers.sort();
    QStringList covers = coverFiles();
    covers.sort();
    EXPECT_EQ(covers, expectedCovers);
    const QJsonObject first = objectOf(primaryBytes());
    const QJsonObject artwork = first.value(QStringLiteral("artwork")).toObject();
    // One entry for each track that has a cover: four of the five tracks, pointing at two files
    // between them. The map is keyed by libraryID, and the records themselves carry no inline
    // image.
    EXPECT_EQ(artwork.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(artwork.value(tracks[i].libraryID).toString(), sharedDigest);
    for (const QJsonValue &record : first.value(QStringLiteral("records")).toArray())
        EXPECT_FALSE(record.toObject().contains(QStringLiteral("artworkData")));

    // The next save keeps the previous primary byte for byte and does not
    // rewrite covers that are already on disk.
    const QByteArray firstBytes = primaryBytes();
    // The inode tells whether the cover was replaced: writing a new file and renaming it over the
    // old one would change the number even if the bytes were equal.
    struct stat before { };
    ::stat(QFile::encodeName(store.coverPath(sharedDigest)).constData(), &before);
    tracks[4].descriptor.title = QStringLiteral("Renamed");
    // A new store has not written these covers itself, so it has to find them on disk to leave
    // them alone.
    MacLibraryStore fresh(folder);
    ASSERT_TRUE(fresh.save(tracks));
    EXPECT_EQ(test::readFile(backupPath()), firstBytes);
    struct stat after { };
    ::stat(QFile::encodeName(store.coverPath(sharedDigest)).constData(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);

    const auto loaded = MacLibraryStore(folder).load();
    ASSERT_EQ(loaded.kind, Kind::loaded);
    EXPECT_FALSE(loaded.recoveredFromBackup || loaded.needsRewrite);
    EXPECT_EQ(loaded.records, tracks);
}

// Schema 4 is newer and schema 1 older than what the store reads. Such a file is valid but
// foreign, so it is neither treated as damage nor moved aside, and the good backup next to it must
// not take its place.
TEST_F(MacLibraryStoreTest, AnIndexOfAnotherSchemaIsNeverWrittenNorReplacedByTheBackup)
{
    for (const int schema : {4, 1}) {
        SCOPED_TRACE(schema);
        writeGoodLibrary();
        QJsonObject foreign = objectOf(primaryBytes());
        foreign.insert(QStringLiteral("schemaVersion"), schema);
        test::writeFile(primaryPath(), QJsonDocument(foreign).toJson());
        // Taken after the primary was altered, so the comparison at the end covers both the
        // refused load and the refused save.
        const auto before = folderDigests(folder);

        MacLibraryStore fresh(folder);
        const auto outcome = fresh.load();
        EXPECT_EQ(outcome.kind, Kind::failed);
        EXPECT_EQ(outcome.message,
            QStringLiteral("This library index uses schema %1, which this version of Velmo will not overwrite.")
                .arg(schema));
        // The same store that failed to load is asked to save. It has to refuse, or the foreign
        // index would be replaced by a single track.
        const auto saved = fresh.save({makeTrack(9)});
        ASSERT_FALSE(saved);
        EXPECT_EQ(
            saved.error().message, QStringLiteral("This library index was written by an unsupported Velmo version."));
        EXPECT_EQ(folderDigests(folder), before);
        QDir(folder).removeRecursively();
    }
}

// Each way a primary can be unusable; a good backup then takes its place and
// the damaged bytes are kept aside.
TEST_F(MacLibraryStoreTest, AnUndecodablePrimaryIsRecoveredFromTheBackupAndKeptAside)
{
    // Each function turns the bytes of a good primary into a damaged one. The later ones keep the
    // JSON well formed and break one rule each, so they test the checks on content and not the
    // parser.
    const std::vector<std::pair<const char *, std::function<QByteArray(const QByteArray &)>>> damages {
        {"truncated", [](const QByteArray &good) { return good.left(good.size() / 2); }},
        {"not JSON", [](const QByteArray &) { return QByteArrayLiteral("library"); }},
        {"no schemaVersion",
            [](const QByteArray &good) {
                QJsonObject o = objectOf(good);
                o.remove(QStringLiteral("schemaVersion"));
                return QJsonDocument(o).toJson();
            }},
        {"repeated libraryID",
            [](const QByteArray &good) {
                QJsonObject o = objectOf(good);
                QJsonArray records = o.value(QStringLiteral("records")).toArray();
                records.append(records.at(0));
                o.insert(QStringLiteral("records"), records);
                return QJsonDocument(o).toJson();
            }},
        {"artwork of no record",
            [](const QByteArray &good) {
                QJsonObject o = objectOf(good);
                QJsonObject artwork = o.value(QStringLiteral("artwork")).toObject();
                // The digest is borrowed from a real entry, so the cover exists and the unknown
                // key is the only fault.
                artwork.insert(QStringLiteral("nobody"), artwork.begin()->toString());
                o.insert(QStringLiteral("artwork"), artwork);
                return QJsonDocument(o).toJson();
            }},
        {"upper-case digest",
            [](const QByteArray &good) {
                QJsonObject o = objectOf(good);
                QJsonObject artwork = o.value(QStringLiteral("artwork")).toObject();
                // The same digest in capitals. Digests are compared and used as file names in
                // lower case, so the store must reject this spelling and not fold it.
                artwork.insert(artwork.begin().key(), artwork.begin()->toString().toUpper());
                o.insert(QStringLiteral("artwork"), artwork);
                return QJsonDocument(o).toJson();
            }},
        {"record without bookmark",
            [](const QByteArray &good) {
                QJsonObject o = objectOf(good);
                QJsonArray records = o.value(QStringLiteral("records")).toArray();
                // Record 2 has no artwork, which leaves the missing bookmark as the only thing
                // wrong with the document.
                QJsonObject record = records.at(2).toObject();
                record.remove(QStringLiteral("bookmark"));
                records.replace(2, record);
                o.insert(QStringLiteral("records"), records);
                return QJsonDocument(o).toJson();
            }},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        const QList<MacTrack> tracks = writeGoodLibrary();
        const QByteArray damaged = damage(primaryBytes());
        test::writeFile(primaryPath(), damaged);
        // Read before the load, since the recovery copies these bytes to the primary and must
        // leave the backup itself as it was.
        const QByteArray backup = test::readFile(backupPath());

        const auto outcome = MacLibraryStore(folder).load();
        ASSERT_EQ(outcome.kind, Kind::loaded) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.recoveredFromBackup);
        // The recovery has already put a current index in place, so the caller is not asked to
        // write another one.
        EXPECT_FALSE(outcome.needsRewrite);
        EXPECT_EQ(outcome.records, tracks);
        EXPECT_EQ(primaryBytes(), backup);
        EXPECT_EQ(test::readFile(backupPath()), backup);
        // Exactly one copy with the damaged bytes unchanged: nothing of the old primary is lost
        // when the backup replaces it.
        ASSERT_EQ(damagedCopies().size(), 1);
        EXPECT_EQ(test::readFile(QDir(folder).filePath(damagedCopies().first())), damaged);
        // The next round saves through the same store again, so a save must also bring back the
        // folder and covers that this store wrote earlier and that have since vanished.
        QDir(folder).removeRecursively();
    }
}

// A large index is checked in slices on several threads: the same faults,
// however far apart their records, still make it unusable.
TEST_F(MacLibraryStoreTest, ALargeIndexIsCheckedAsASmallOneIs)
{
    const QByteArray cover = makeCover(1);
    QList<MacTrack> tracks;
    // Each third track has no cover and the others share one, so the artwork map has gaps but a
    // single side file serves the whole library.
    for (int i = 1; i <= 10000; ++i)
        tracks.append(makeTrack(i, QStringLiteral("Album %1").arg(i / 10), QStringLiteral("X"),
            i % 3 == 0 ? std::nullopt : std::optional<QByteArray>(cover)));
    // Takes the document apart, lets the caller change its records and writes it back compactly.
    // withArtwork does the same for the artwork map.
    const auto withRecords = [](const QByteArray &good, const std::function<void(QJsonArray &)> &change) {
        QJsonObject o = objectOf(good);
        QJsonArray records = o.value(QStringLiteral("records")).toArray();
        change(records);
        o.insert(QStringLiteral("records"), records);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    const auto withArtwork = [](const QByteArray &good, const std::function<void(QJsonObject &)> &change) {
        QJsonObject o = objectOf(good);
        QJsonObject artwork = o.value(QStringLiteral("artwork")).toObject();
        change(artwork);
        o.insert(QStringLiteral("artwork"), artwork);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    // The faults lie far apart on purpose. Repeating the first record at the end puts equal ids at
    // positions 0 and 10000, so a check within one slice alone would miss them. Renaming record 4,
    // which has a cover, leaves its artwork entry without an owner.
    const std::vector<std::pair<const char *, std::function<QByteArray(const QByteArray &)>>> damages {
        {"first libraryID repeated last",
            [&](const QByteArray &good) { return withRecords(good, [](QJsonArray &r) { r.append(r.at(0)); }); }},
        {"artwork of no record",
            [&](const QByteArray &good) {
                return withArtwork(
                    good, [](QJsonObject &a) { a.insert(QStringLiteral("nobody"), a.begin()->toString()); });
            }},
        {"artwork of a record's other copy",
            [&](const QByteArray &good) {
                return withRecords(good, [](QJsonArray &r) {
                    QJsonObject record = r.at(4).toObject();
                    record.insert(QStringLiteral("libraryID"), QStringLiteral("elsewhere"));
                    r.replace(4, record);
                });
            }},
        {"one digest upper-case",
            [&](const QByteArray &good) {
                return withArtwork(good, [&](QJsonObject &a) {
                    // Index 9996 is track 9997, and 9997 % 3 is 1, so it has a cover. The
                    // assertion guards this: without an entry the insert would add a new key and
                    // test a different fault.
                    const QString key = tracks.at(9996).libraryID;
                    ASSERT_TRUE(a.contains(key));
                    a.insert(key, a.value(key).toString().toUpper());
                });
            }},
    };
    ASSERT_TRUE(store.save(tracks));
    ASSERT_TRUE(store.save(tracks));
    const QByteArray good = primaryBytes();
    {
        // The undamaged index is loaded first. Otherwise a large index that was always refused
        // would still pass the rounds below, as the backup holds the same tracks.
        const auto outcome = MacLibraryStore(folder).load();
        ASSERT_EQ(outcome.kind, Kind::loaded);
        EXPECT_FALSE(outcome.recoveredFromBackup);
        EXPECT_EQ(outcome.records, tracks);
    }
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        // Each round damages the original good bytes, not the result of the round before. The
        // backup stays usable throughout, because a recovery doesn't change it.
        test::writeFile(primaryPath(), damage(good));
        const auto outcome = MacLibraryStore(folder).load();
        ASSERT_EQ(outcome.kind, Kind::loaded) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.recoveredFromBackup);
        EXPECT_EQ(outcome.records, tracks);
    }
}

TEST_F(MacLibraryStoreTest, AMissingCoverMakesItsDocumentUnusable)
{
    // The backup knows nothing of the cover the primary names.
    const QList<MacTrack> before {makeTrack(1)};
    // Saved without a cover, this becomes the backup when the next save names one. Removing that
    // cover then spoils the primary alone, and the load returns the older list of one track.
    ASSERT_TRUE(store.save(before));
    ASSERT_TRUE(store.save({makeTrack(1), makeTrack(2, QStringLiteral("A"), QStringLiteral("X"), makeCover(5))}));
    ASSERT_TRUE(QFile::remove(store.coverPath(sha256HexOfData(makeCover(5)))));
    const auto recovered = MacLibraryStore(folder).load();
    EXPECT_TRUE(recovered.recoveredFromBackup);
    EXPECT_EQ(recovered.records, before);

    // A cover whose bytes no longer match its name counts as missing; when
    // both documents name it, nothing can be loaded and nothing is changed.
    QDir(folder).removeRecursively();
    const QByteArray cover = makeCover(6);
    const QList<MacTrack> tracks {makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), cover)};
    MacLibraryStore writer(folder);
    // Two equal saves, so primary and backup both name the cover that is about to be spoiled and
    // neither can stand in for the other.
    ASSERT_TRUE(writer.save(tracks));
    ASSERT_TRUE(writer.save(tracks));
    test::writeFile(writer.coverPath(sha256HexOfData(cover)), "not the cover");
    const auto before2 = folderDigests(folder);
    const auto failed = MacLibraryStore(folder).load();
    EXPECT_EQ(failed.kind, Kind::failed);
    EXPECT_EQ(failed.message, kDamaged);
    EXPECT_EQ(folderDigests(folder), before2);
}

// Runs once with no backup and once with a broken one. In both the damaged primary is the last
// trace of the library, so it stays in place, no copy is set aside and a later save is refused.
TEST_F(MacLibraryStoreTest, ADamagedPrimaryWithoutAUsableBackupIsPreserved)
{
    for (const bool withDamagedBackup : {false, true}) {
        SCOPED_TRACE(withDamagedBackup);
        writeGoodLibrary();
        test::writeFile(primaryPath(), "{\"schemaVersion\":3,\"records\":[");
        if (withDamagedBackup)
            test::writeFile(backupPath(), "[{]");
        else
            QFile::remove(backupPath());
        const auto before = folderDigests(folder);

        // Load and save go through one store, as in an application that goes on running after the
        // failed load.
        MacLibraryStore fresh(folder);
        const auto outcome = fresh.load();
        EXPECT_EQ(outcome.kind, Kind::failed);
        EXPECT_EQ(outcome.message, kDamaged);
        const auto saved = fresh.save({makeTrack(1)});
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().message, QStringLiteral("The existing library index is unreadable and was preserved."));
        EXPECT_EQ(folderDigests(folder), before);
        QDir(folder).removeRecursively();
    }
}

// Two older shapes are accepted: a bare array of records and an envelope of schema 2, both with
// covers inline as artworkData. Loading only sets needsRewrite; the change to schema 3 happens
// with the next save.
TEST_F(MacLibraryStoreTest, OlderShapesLoadWithTheirCoversAndAreRewrittenAsSchema3)
{
    const QByteArray inlineCover = makeCover(3);
    MacTrack withCover = makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), inlineCover);
    const MacTrack plain = makeTrack(2);
    // toJson puts the cover into the record itself, which is what the older shapes contain.
    QJsonArray records {withCover.toJson(), plain.toJson()};
    const std::vector<std::pair<const char *, QByteArray>> shapes {
        {"bare array", QJsonDocument(records).toJson(QJsonDocument::Compact)},
        {"schema 2",
            QJsonDocument(QJsonObject {{QStringLiteral("schemaVersion"), 2}, {QStringLiteral("records"), records}})
                .toJson(QJsonDocument::Compact)},
    };
    for (const auto &[name, document] : shapes) {
        SCOPED_TRACE(name);
        test::writeFile(primaryPath(), document);
        MacLibraryStore old(folder);
        const auto outcome = old.load();
        ASSERT_EQ(outcome.kind, Kind::loaded);
        EXPECT_TRUE(outcome.needsRewrite);
        EXPECT_FALSE(outcome.recoveredFromBackup);
        EXPECT_EQ(outcome.records, (QList<MacTrack> {withCover, plain}));

        ASSERT_TRUE(old.save(outcome.records));
        // The old document becomes the backup byte for byte, so the library as it was before the
        // conversion can still be read.
        EXPECT_EQ(test::readFile(backupPath()), document);
        const QJsonObject rewritten = objectOf(primaryBytes());
        EXPECT_EQ(rewritten.value(QStringLiteral("schemaVersion")), 3);
        EXPECT_EQ(rewritten.value(QStringLiteral("artwork")).toObject().value(withCover.libraryID),
            sha256HexOfData(inlineCover));
        EXPECT_FALSE(rewritten.value(QStringLiteral("records"))
                         .toArray()
                         .at(0)
                         .toObject()
                         .contains(QStringLiteral("artworkData")));
        EXPECT_EQ(MacLibraryStore(folder).load().records, outcome.records);
        QDir(folder).removeRecursively();
    }
}

// The first save names both covers. After the second, only the backup still names the dropped one,
// so its file must stay for a recovery. The third turns the second index into the backup; now
// neither document names the cover and its file goes.
TEST_F(MacLibraryStoreTest, UnusedCoversArePrunedOnceTheBackupNoLongerNamesThem)
{
    const QByteArray kept = makeCover(1);
    const QByteArray dropped = makeCover(2);
    const MacTrack first = makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), kept);
    ASSERT_TRUE(store.save({first, makeTrack(2, QStringLiteral("B"), QStringLiteral("Y"), dropped)}));
    const QString artwork = store.artworkDirectoryPath();
    // None of these names is 64 lower-case hex digits followed by .cover: one is unrelated, one
    // too short, one in capitals and one has another extension. Pruning must pass over files it
    // can't have written.
    const QStringList strangers {QStringLiteral("notes.txt"), QStringLiteral("abc.cover"),
        QString(64, QLatin1Char('A')) + QStringLiteral(".cover"), sha256HexOfData("x") + QStringLiteral(".jpg")};
    for (const QString &name : strangers)
        test::writeFile(QDir(artwork).filePath(name), "keep me");

    ASSERT_TRUE(store.save({first}));
    EXPECT_TRUE(QFile::exists(store.coverPath(sha256HexOfData(dropped))));
    ASSERT_TRUE(store.save({first}));
    EXPECT_FALSE(QFile::exists(store.coverPath(sha256HexOfData(dropped))));
    EXPECT_TRUE(QFile::exists(store.coverPath(sha256HexOfData(kept))));
    for (const QString &name : strangers)
        EXPECT_TRUE(QFile::exists(QDir(artwork).filePath(name))) << name.toStdString();
}

// Loaded covers stay in their side files until used; one damaged after the
// load reads as no artwork and is not written into the next index.
TEST_F(MacLibraryStoreTest, LoadedCoversAreReadOnFirstUseAndADamagedOneIsNone)
{
    const QByteArray kept = makeCover(1);
    const QByteArray damaged = makeCover(2);
    const QList<MacTrack> tracks {makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), kept),
        makeTrack(2, QStringLiteral("A"), QStringLiteral("X"), kept),
        makeTrack(3, QStringLiteral("B"), QStringLiteral("Y"), damaged)};
    ASSERT_TRUE(store.save(tracks));
    MacLibraryStore reader(folder);
    const auto loaded = reader.load();
    ASSERT_EQ(loaded.kind, Kind::loaded);
    for (const MacTrack &track : loaded.records)
        EXPECT_TRUE(track.artworkData->waitsForItsFile());
    // Comparing must not keep the images in memory: the third cover is damaged only after this
    // line, and the later reads still have to notice it.
    EXPECT_EQ(loaded.records, tracks);

    // Overwrites four bytes and keeps the length, so only the digest of the content can reveal the
    // change.
    test::writeFile(reader.coverPath(sha256HexOfData(damaged)), QByteArray(damaged).replace(0, 4, "JUNK"));
    EXPECT_EQ(loaded.records[0].artworkData->bytes(), kept);
    EXPECT_EQ(loaded.records[1].artworkData->checkedBytes(), kept);
    // checkedBytes tells a damaged cover by having no value, while bytes gives an empty array for
    // it.
    EXPECT_FALSE(loaded.records[2].artworkData->checkedBytes());
    EXPECT_TRUE(loaded.records[2].artworkData->bytes().isEmpty());

    // The save goes ahead without the damaged cover. If the new index still named it, the next
    // load would find the primary unusable; so the third track comes back without artwork and the
    // others are unaffected.
    ASSERT_TRUE(reader.save(loaded.records));
    const auto reloaded = MacLibraryStore(folder).load();
    ASSERT_EQ(reloaded.kind, Kind::loaded);
    EXPECT_FALSE(reloaded.recoveredFromBackup);
    EXPECT_EQ(reloaded.records[1].artworkData->bytes(), kept);
    EXPECT_FALSE(reloaded.records[2].artworkData);
}

// A pass over every cover (the widgets' thumbnails) reads each side file
// without leaving its bytes with the tracks; a damaged one is none.
TEST_F(MacLibraryStoreTest, APassingReadLeavesTheCoverInItsSideFile)
{
    const QByteArray kept = makeCover(1);
    const QByteArray damaged = makeCover(2);
    ASSERT_TRUE(store.save({makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), kept),
        makeTrack(2, QStringLiteral("B"), QStringLiteral("Y"), damaged)}));
    MacLibraryStore reader(folder);
    const auto loaded = reader.load();
    ASSERT_EQ(loaded.kind, Kind::loaded);
    test::writeFile(reader.coverPath(sha256HexOfData(damaged)), QByteArray(damaged).replace(0, 4, "JUNK"));

    // A copy made before the cover is read. The passing read through it must leave the original
    // still waiting for its file, so that walking over all covers doesn't fill memory.
    const ArtworkData copy = *loaded.records[0].artworkData;
    EXPECT_EQ(copy.passingBytes(), kept);
    EXPECT_TRUE(loaded.records[0].artworkData->waitsForItsFile());
    EXPECT_FALSE(loaded.records[1].artworkData->passingBytes());
    // The failed read is remembered with the track, so a caller can tell a damaged cover from one
    // not read yet.
    EXPECT_TRUE(loaded.records[1].artworkData->isUnreadable());

    // An ordinary read still works after the passing one, and a passing read after that gives the
    // same bytes.
    EXPECT_EQ(loaded.records[0].artworkData->bytes(), kept);
    EXPECT_EQ(copy.passingBytes(), kept);
}

// A cover no index names any more keeps its side file while a loaded track
// still holds it unread, so that it can still be drawn.
TEST_F(MacLibraryStoreTest, ACoverStillHeldKeepsItsSideFileUntilReleased)
{
    const QByteArray old = makeCover(1);
    ASSERT_TRUE(store.save({makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), old)}));
    MacLibraryStore reader(folder);
    // The outcome of the load is a temporary, so once this line is done, held has the only
    // remaining track with the old cover. That makes the reset below the moment of release.
    std::optional<MacTrack> held = reader.load().records.value(0);
    ASSERT_TRUE(held && held->artworkData);
    MacTrack changed = *held;
    changed.artworkData = makeCover(2);
    // Two saves, as the first leaves the old index as the backup. After the second neither
    // document names the old cover, and only the held track keeps its file alive.
    ASSERT_TRUE(reader.save({changed}));
    ASSERT_TRUE(reader.save({changed}));
    EXPECT_TRUE(QFile::exists(reader.coverPath(sha256HexOfData(old))));
    EXPECT_EQ(held->artworkData->bytes(), old);

    // Releasing the track deletes nothing by itself; the file goes with the pruning of the next
    // save.
    held.reset();
    ASSERT_TRUE(reader.save({changed}));
    EXPECT_FALSE(QFile::exists(reader.coverPath(sha256HexOfData(old))));
    EXPECT_EQ(reader.load().records, QList<MacTrack> {changed});
}

// A hash table's order changes with its seed, which changes from run to run.
TEST_F(MacLibraryStoreTest, AnUnchangedLibraryIsSavedAsTheSameBytes)
{
    QList<MacTrack> tracks;
    // Forty tracks over four covers give an artwork map of forty entries, enough for a change of
    // hash order to show.
    for (int i = 1; i <= 40; ++i)
        tracks.append(makeTrack(i, QStringLiteral("A"), QStringLiteral("X"), makeCover(i % 4)));
    ASSERT_TRUE(store.save(tracks));
    const QByteArray first = primaryBytes();
    // Gives hash tables made from here on another iteration order within the same process. An
    // index written in that order would differ from the first, so its entries need an order of
    // their own.
    QHashSeed::resetRandomGlobalSeed();
    const auto loaded = MacLibraryStore(folder).load();
    ASSERT_EQ(loaded.kind, Kind::loaded);
    ASSERT_TRUE(MacLibraryStore(folder).save(loaded.records));
    EXPECT_EQ(primaryBytes(), first);
}

// The ids are checked before the folder is even created, so a refused save leaves no trace on
// disk.
TEST_F(MacLibraryStoreTest, RepeatedLibraryIDsAreRefusedBeforeAnythingIsWritten)
{
    const auto saved = store.save({makeTrack(1), makeTrack(1)});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, MacLibraryStore::description(MacLibraryStore::StoreError::corruptPrimary));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The whole text has to parse as an object, so an unclosed one has no version even though the
// number is readable. 2.0 counts as the integer 2; 2.5 and the string "3" don't. The records are
// not examined: a string in their place still gives 4.
TEST(MacLibraryStorePeekTest, ReadsAnIntegerSchemaVersionOnly)
{
    const std::vector<std::pair<QByteArray, std::optional<qint64>>> cases {
        {"{\"schemaVersion\":3}", 3},
        {"{\"schemaVersion\":4,\"records\":\"anything\"}", 4},
        {"{\"schemaVersion\":2.0}", 2},
        {"{\"schemaVersion\":2.5}", std::nullopt},
        {"{\"schemaVersion\":\"3\"}", std::nullopt},
        {"{\"records\":[]}", std::nullopt},
        {"[{\"schemaVersion\":3}]", std::nullopt},
        {"{\"schemaVersion\":3", std::nullopt},
    };
    for (const auto &[bytes, expected] : cases)
        EXPECT_EQ(MacLibraryStore::peekSchemaVersion(bytes), expected) << bytes.toStdString();
}

// A saving process killed at any moment leaves a primary that loads by itself.
TEST_F(MacLibraryStoreTest, ASaveKilledAtAnyMomentLeavesALoadablePrimary)
{
    // Twenty albums of ten tracks, each album with its own cover.
    QList<MacTrack> current;
    for (int i = 0; i < 200; ++i)
        current.append(makeTrack(i, QStringLiteral("Album %1").arg(i / 10), QStringLiteral("X"), makeCover(i / 10)));
    ASSERT_TRUE(store.save(current));

    // The fixed seed repeats the chosen covers, save counts and delays from run to run; where
    // exactly a kill falls still depends on scheduling.
    QRandomGenerator random(20240501);
    // In about two thirds of the rounds at least one save is awaited before the kill, so some 200
    // of 300 should end with a new index. The bound of 150 below leaves room for chance.
    int roundsWithNewIndex = 0;
    QByteArray previous = primaryBytes();
    for (int round = 0; round < 300; ++round) {
        // The pipe carries one byte from the child for each finished save, which lets the parent
        // place its kill relative to them.
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        // Drawn before the fork, so that the parent's generator moves on. A number drawn in the
        // child would change only its own copy, and later rounds would start from the same state.
        const int firstCover = random.bounded(1000);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves until killed, each save changing the titles and one
            // album's cover, so covers are written and pruned as well. The
            // store comes from the parent's last load, as in a running app.
            ::close(saved[0]);
            // The loop has no exit, so the child never returns into the test runner; only the kill
            // ends it. Save 0 gives a new cover to tracks 0 to 9, save 1 to tracks 10 to 19, and
            // after save 19 the first album comes round again.
            for (int save = 0;; ++save) {
                const QByteArray cover = makeCover(firstCover + save);
                for (int i = 0; i < current.size(); ++i) {
                    current[i].descriptor.title = QStringLiteral("Take %1").arg(save);
                    if (i / 10 == save % 20)
                        current[i].artworkData = cover;
                }
                (void)store.save(current);
                [[maybe_unused]] const auto written = ::write(saved[1], "s", 1);
            }
        }
        ::close(saved[1]);
        // Let none, one or two saves finish, then kill at a random moment of
        // the next one.
        const int savesBefore = random.bounded(3);
        // Each read blocks until a save has finished. As the parent has closed its own writing
        // end, a child that died early makes the read return 0, and the assertion fails instead of
        // waiting for ever.
        char byte;
        for (int i = 0; i < savesBefore; ++i)
            ASSERT_EQ(::read(saved[0], &byte, 1), 1);
        ::usleep(useconds_t(random.bounded(20000)));
        ::kill(child, SIGKILL);
        // Waiting for the child to end makes sure that nothing writes to the folder any more when
        // the load below begins.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(saved[0]);

        const auto outcome = store.load();
        ASSERT_EQ(outcome.kind, Kind::loaded) << "round " << round << ": " << outcome.message.toStdString();
        // A recovery would mean that the primary was caught half written. It has to be complete at
        // each moment, either the old one or the new one.
        ASSERT_FALSE(outcome.recoveredFromBackup) << "round " << round;
        ASSERT_EQ(outcome.records.size(), current.size());
        // The next child starts from what was loaded, with covers still in their side files, so
        // pruning and lazy reading are exercised across rounds as well.
        current = outcome.records;
        const QByteArray now = primaryBytes();
        roundsWithNewIndex += now != previous;
        previous = now;
    }
    // Kills fell after finished saves as well as inside them.
    EXPECT_GT(roundsWithNewIndex, 150);
}

// A full disk: the first save leaves no index behind, a later one the index
// as it was; both say they failed.
TEST_F(MacLibraryStoreTest, AFullDiskFailsTheSaveAndKeepsTheIndex)
{
    test::ScopedSmallDisk disk(8 * 1024 * 1024);
    VELMO_SKIP_WITHOUT_SMALL_DISK(disk);
    MacLibraryStore onDisk(disk.filePath(QStringLiteral("library")));
    const QList<MacTrack> first {makeTrack(1), makeTrack(2)};
    // The disk is filled before the first save, so there is no earlier index to fall back on and
    // no partial one may remain.
    disk.fill();
    EXPECT_FALSE(onDisk.save(first));
    EXPECT_FALSE(QFileInfo::exists(onDisk.indexPath()));

    disk.release();
    ASSERT_TRUE(onDisk.save(first));
    const QByteArray saved = test::readFile(onDisk.indexPath());
    disk.fill();
    // The failed save would have replaced two tracks by one. The unchanged bytes here and the two
    // records loaded afterwards show that it had no effect.
    EXPECT_FALSE(onDisk.save({makeTrack(3)}));
    EXPECT_EQ(test::readFile(onDisk.indexPath()), saved);

    disk.release();
    const auto loaded = MacLibraryStore(onDisk.directoryPath()).load();
    ASSERT_EQ(loaded.kind, Kind::loaded);
    EXPECT_EQ(loaded.records.size(), 2);
}

// A start where no cover changed reads none of them. A cover touched, or any
// cover once the stamps are lost, is hashed again (once); one damaged behind
// an unchanged stamp loads, and its check fails when its bytes are read.
TEST_F(MacLibraryStoreTest, UnchangedCoversAreTrustedAtLoadByTheirStamps)
{
    const QByteArray first = makeCover(1);
    const QByteArray second = makeCover(2);
    const QList<MacTrack> tracks {makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), first),
        makeTrack(2, QStringLiteral("B"), QStringLiteral("Y"), second)};
    ASSERT_TRUE(store.save(tracks));
    // Loads through a new store, checks the records against the saved ones and returns how many
    // covers had to be hashed. The count is read after the comparison, so comparing records must
    // not hash anything either.
    const auto hashedByALoad = [&] {
        MacLibraryStore reader(folder);
        const auto loaded = reader.load();
        EXPECT_EQ(loaded.kind, Kind::loaded);
        EXPECT_EQ(loaded.records, tracks);
        return reader.coversHashed();
    };
    // The save itself has recorded the stamps, so even the first load hashes nothing.
    EXPECT_EQ(hashedByALoad(), 0);

    const QByteArray firstPath = QFile::encodeName(store.coverPath(sha256HexOfData(first)));
    struct stat before { };
    ASSERT_EQ(::stat(firstPath.constData(), &before), 0);
    // Moves only the modification time, by five seconds, with the content unchanged. The first
    // load hashes that one cover and records its new stamp; the second finds it current.
    const timespec later[2] {before.st_atim, {before.st_mtim.tv_sec + 5, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, firstPath.constData(), later, 0), 0);
    EXPECT_EQ(hashedByALoad(), 1);
    EXPECT_EQ(hashedByALoad(), 0);

    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(MacLibraryStore::kCoverStampsFileName)));
    EXPECT_EQ(hashedByALoad(), 2);
    // Stamps that can't be read count as lost ones: both covers are hashed, the load succeeds, and
    // a usable stamp file is written for the next load.
    test::writeFile(QDir(folder).filePath(MacLibraryStore::kCoverStampsFileName), "not stamps\n\n1 2 3\n");
    EXPECT_EQ(hashedByALoad(), 2);
    EXPECT_EQ(hashedByALoad(), 0);

    struct stat stamped { };
    ASSERT_EQ(::stat(firstPath.constData(), &stamped), 0);
    {
        // Opened for reading and writing, so the file is not truncated and keeps its length and
        // inode. The block closes it before the times are restored; a buffered write landing
        // afterwards would move the modification time again.
        QFile inPlace(QString::fromUtf8(firstPath));
        ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
        ASSERT_EQ(inPlace.write("JUNK"), 4);
    }
    const timespec restored[2] {stamped.st_atim, stamped.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, firstPath.constData(), restored, 0), 0);
    MacLibraryStore reader(folder);
    const auto loaded = reader.load();
    ASSERT_EQ(loaded.kind, Kind::loaded);
    // The load believes the unchanged stamp and reports success without reading the cover. The
    // damage shows only at checkedBytes, which compares the content when it is used, and the
    // second cover is unaffected.
    EXPECT_EQ(reader.coversHashed(), 0);
    EXPECT_FALSE(loaded.records[0].artworkData->checkedBytes());
    EXPECT_EQ(loaded.records[1].artworkData->checkedBytes(), second);
}
