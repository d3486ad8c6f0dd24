// The motion store on real files in a temporary home: what loads, what a
// save writes, the size cap and the failures that keep file and entries.
#include "platform/app_paths.h"
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/artworkmotion/artwork_motion_coding.h"
#include "velmo/artworkmotion/artwork_motion_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;
using test::movingTriangle;
using test::objectRecipe;
using test::textureRecipe;

namespace {

// Runs the store against real files below a temporary home. The store reads its file when
// constructed, holds the entries in memory and writes them all out again on each successful
// change. The tests therefore look from three sides: at the entries in memory, at the bytes on
// disk and at what a second store loads from the same file. `key` builds keys of 64 characters,
// the one length the store accepts.
QString key(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// The messages are compared in full, so a change of wording has to be made here too.
const QString kFull = QStringLiteral("The artwork animation cache is full. Your original artwork is unchanged.");
const QString kInvalid
    = QStringLiteral("A suitable animation could not be prepared. Your original artwork is unchanged.");

class ArtworkMotionStoreTest : public test::TempHomeTest {
protected:
    QString folder() const { return home.filePath(QStringLiteral("motion")); }
    QString file() const { return QDir(folder()).filePath(QStringLiteral("artwork-motion.json")); }

    // Writes past the store, so that a file can hold entries which `save` would refuse.
    void writeEntries(const QList<std::pair<QString, SavedArtworkMotion>> &entries)
    {
        QJsonObject object;
        for (const auto &[name, motion] : entries)
            object.insert(name, ArtworkMotionCoding::toJson(motion));
        test::writeFile(file(), QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // The keys the file holds now.
    QStringList keysInFile() const { return QJsonDocument::fromJson(test::readFile(file())).object().keys(); }
    // Lists the copies the store made of files it could not use. The pattern leaves out the live
    // file.
    QStringList setAside() const
    {
        return QDir(folder()).entryList({QStringLiteral("artwork-motion.damaged-*.json")}, QDir::Files);
    }

    // The basic valid entry. `covered` is valid too but has nothing left to move, and `e` carries
    // a direction, so that its loss would show.
    const SavedArtworkMotion a {objectRecipe({movingTriangle()}), true, std::nullopt, 1};
    // Its only region lies under protection.
    const SavedArtworkMotion covered {
        textureRecipe(ArtworkMotionEffect::water, {{0.2, 0.2, 0.3, 0.3}}, {{0.1, 0.1, 0.5, 0.5}}), true, std::nullopt,
        std::nullopt};
    const SavedArtworkMotion e {
        textureRecipe(ArtworkMotionEffect::clouds, {{0.0, 0.0, 1.0, 0.4}}), true, QStringLiteral("Clouds pass"), 1};
};

} // namespace

TEST_F(ArtworkMotionStoreTest, LoadsOnlyEntriesWithAKeyAValidRecipeAndWhenEnabledAMovableArea)
{
    SavedArtworkMotion disabledCovered = covered;
    disabledCovered.enabled = false;
    // Only the first and the fourth entry may load. The second has a key of 40 characters, and the
    // third is enabled with its whole region protected, which the fourth may be because it is off.
    // The last is off as well, but its recipe is invalid, and that rules it out either way.
    writeEntries({{key('a'), a}, {QString(40, QLatin1Char('b')), a}, {key('c'), covered}, {key('d'), disabledCovered},
        {key('f'),
            {textureRecipe(ArtworkMotionEffect::objects, {{0.1, 0.1, 0.5, 0.5}}), false, std::nullopt, std::nullopt}}});

    ArtworkMotionStore store(file());
    EXPECT_EQ(store.entries(), (ArtworkMotionStore::Entries {{key('a'), a}, {key('d'), disabledCovered}}));

    ASSERT_TRUE(store.save(e, key('e')));
    // The save writes the entries in memory, so those skipped while loading are now gone from the
    // file. Skipping them does not count as damage, hence no copy is set aside.
    EXPECT_EQ(keysInFile(), (QStringList {key('a'), key('d'), key('e')}));
    EXPECT_TRUE(setAside().isEmpty());
    // Saving checks validity only: the covered recipe can be switched on.
    ASSERT_TRUE(store.setEnabled(true, key('d')));
    EXPECT_TRUE(store.entries().value(key('d')).enabled);
    // A fresh load applies the stricter rule, so the entry just switched on is dropped again.
    EXPECT_EQ(ArtworkMotionStore(file()).entries().keys(), (QStringList {key('a'), key('e')}));
}

TEST_F(ArtworkMotionStoreTest, ADamagedFileLoadsEmptyAndIsSetAsideAtTheFirstSave)
{
    // An effect name that cannot be read spoils the whole file, where an entry that can be read
    // but is invalid is skipped alone.
    const QByteArray fire = R"({")" + key('a').toLatin1()
        + R"(":{"recipe":{"version":1,"effect":"fire",)"
          R"("regions":[{"x":0.1,"y":0.1,"width":0.5,"height":0.5}],"protectedRegions":[]},"enabled":true}})";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"unknown effect", fire},
        {"not JSON", QByteArray("{\"")},
        {"not an object", QByteArray("[]")},
    };
    for (const auto &c : cases) {
        // Removes what the previous case set aside, since the copies are counted below.
        QDir(folder()).removeRecursively();
        test::writeFile(file(), c.bytes);
        ArtworkMotionStore store(file());
        EXPECT_TRUE(store.entries().isEmpty()) << c.name;
        // Loading leaves the damaged file as it is. It is moved out of the way only when a save is
        // about to replace it.
        EXPECT_EQ(test::readFile(file()), c.bytes) << c.name;

        ASSERT_TRUE(store.save(a, key('b'))) << c.name;
        EXPECT_EQ(keysInFile(), QStringList {key('b')}) << c.name;
        const QStringList aside = setAside();
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(test::readFile(QDir(folder()).filePath(aside.first())), c.bytes) << c.name;
        // Once replaced, the file is the store's own.
        ASSERT_TRUE(store.save(e, key('e')));
        // Still one copy: the second save finds a file the store wrote itself.
        EXPECT_EQ(setAside().size(), 1) << c.name;
    }
}

TEST_F(ArtworkMotionStoreTest, AFileOverTheCapIsNeitherReadNorTouchedUntilASave)
{
    // Valid JSON padded with spaces to the size.
    const auto padded = [&](qsizetype size) {
        QByteArray bytes = ArtworkMotionStore::encode({{key('a'), a}});
        // Spaces right after the opening brace are legal JSON, so the size is the only thing that
        // differs between the two files.
        bytes.insert(1, QByteArray(size - bytes.size(), ' '));
        return bytes;
    };
    // The cap itself is still allowed; one byte more is not read at all.
    test::writeFile(file(), padded(ArtworkMotionStore::kSizeCap));
    EXPECT_EQ(ArtworkMotionStore(file()).entries().keys(), QStringList {key('a')});

    const QByteArray over = padded(ArtworkMotionStore::kSizeCap + 1);
    test::writeFile(file(), over);
    ArtworkMotionStore store(file());
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(test::readFile(file()), over);
    EXPECT_TRUE(setAside().isEmpty());

    ASSERT_TRUE(store.save(e, key('e')));
    EXPECT_EQ(keysInFile(), QStringList {key('e')});
    // The file was valid JSON, yet it was never loaded, so its content is kept aside as well.
    EXPECT_EQ(setAside().size(), 1);
}

// The cap applies to all entries encoded together, not to the new one alone. A refused save must
// leave the file, the entries in memory and the listeners untouched.
TEST_F(ArtworkMotionStoreTest, ASaveOverTheCapFailsAndKeepsFileAndEntries)
{
    ArtworkMotionStore store(file());
    ASSERT_TRUE(store.save(a, key('a')));
    const QByteArray before = test::readFile(file());

    // A direction that brings the encoded entries to `size` bytes.
    const auto sized = [&](qsizetype size) {
        SavedArtworkMotion large = e;
        large.direction = QString();
        // Measured with an empty direction, so that its name and quotes are already counted. Each
        // "x" then adds exactly one byte, which the check below confirms.
        const qsizetype base = ArtworkMotionStore::encode({{key('a'), a}, {key('e'), large}}).size();
        large.direction = QString(size - base, QLatin1Char('x'));
        EXPECT_EQ(ArtworkMotionStore::encode({{key('a'), a}, {key('e'), large}}).size(), size);
        return large;
    };
    QSignalSpy changes(&store, &ArtworkMotionStore::entriesChanged);
    const Result<void> full = store.save(sized(ArtworkMotionStore::kSizeCap + 1), key('e'));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().message, kFull);
    EXPECT_EQ(test::readFile(file()), before);
    EXPECT_EQ(store.entries().keys(), QStringList {key('a')});
    EXPECT_EQ(changes.count(), 0);

    // The same entry one byte shorter fits, which shows that the refusal hung on the size alone.
    ASSERT_TRUE(store.save(sized(ArtworkMotionStore::kSizeCap), key('e')));
    EXPECT_EQ(QFileInfo(file()).size(), ArtworkMotionStore::kSizeCap);
    EXPECT_EQ(ArtworkMotionStore(file()).entries(), store.entries());
    EXPECT_EQ(changes.count(), 1);
}

// Both sides of the key length and an invalid recipe give the same message, and a refused first
// save does not even create the file.
TEST_F(ArtworkMotionStoreTest, KeysOfAnotherLengthAndInvalidRecipesAreRefused)
{
    ArtworkMotionStore store(file());
    const struct {
        const char *name;
        QString key;
        SavedArtworkMotion motion;
    } cases[] = {
        {"63 characters", QString(63, QLatin1Char('a')), a},
        {"65 characters", QString(65, QLatin1Char('a')), a},
        {"objects in a version 1 recipe", key('a'),
            {textureRecipe(ArtworkMotionEffect::objects, {{0.1, 0.1, 0.5, 0.5}}), true, std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases) {
        const Result<void> saved = store.save(c.motion, c.key);
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error().message, kInvalid) << c.name;
    }
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(ArtworkMotionStoreTest, EntriesChangeOnlyWhenTheMapDiffers)
{
    ArtworkMotionStore store(file());
    QSignalSpy changes(&store, &ArtworkMotionStore::entriesChanged);
    ASSERT_TRUE(store.save(a, key('a')));
    EXPECT_EQ(changes.count(), 1);

    // The same entry again rewrites the file without a change.
    QFile::remove(file());
    ASSERT_TRUE(store.save(a, key('a')));
    EXPECT_TRUE(QFileInfo::exists(file()));
    ASSERT_TRUE(store.setEnabled(true, key('a')));
    EXPECT_EQ(changes.count(), 1);

    // Here the map does differ, so the second signal arrives.
    ASSERT_TRUE(store.setEnabled(false, key('a')));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ArtworkMotionStoreTest, SwitchingKeepsDirectionAndRevisionAndAnUnknownKeyWritesNothing)
{
    ArtworkMotionStore store(file());
    // Switching an unknown key counts as success, but there is nothing to write and no file
    // appears.
    ASSERT_TRUE(store.setEnabled(false, key('e')));
    EXPECT_FALSE(QFileInfo::exists(file()));

    ASSERT_TRUE(store.save(e, key('e')));
    ASSERT_TRUE(store.setEnabled(false, key('e')));
    // Comparing the whole entry covers the recipe, direction and revision along with the flag, in
    // memory and after a reload.
    SavedArtworkMotion off = e;
    off.enabled = false;
    EXPECT_EQ(store.entries().value(key('e')), off);
    EXPECT_EQ(ArtworkMotionStore(file()).entries().value(key('e')), off);
}

TEST_F(ArtworkMotionStoreTest, AFailedWriteKeepsFileAndEntries)
{
    ArtworkMotionStore store(file());
    ASSERT_TRUE(store.save(a, key('a')));
    const QByteArray before = test::readFile(file());
    // Set up after the first save, which still has to write, and lifted again at the end of the
    // scope.
    test::ScopedUnwritableFolder unwritable(folder());
    // Permissions do not bind every user, root for example; the writes would then succeed and the
    // test would prove nothing.
    if (!unwritable.active())
        GTEST_SKIP() << "the folder stays writable here";
    QSignalSpy changes(&store, &ArtworkMotionStore::entriesChanged);
    EXPECT_FALSE(store.save(e, key('e')));
    EXPECT_FALSE(store.setEnabled(false, key('a')));
    // The entries in memory may change only after the write has succeeded. Otherwise they would
    // show a state that is lost at the next start.
    EXPECT_EQ(store.entries().keys(), QStringList {key('a')});
    EXPECT_TRUE(store.entries().value(key('a')).enabled);
    EXPECT_EQ(test::readFile(file()), before);
    EXPECT_EQ(changes.count(), 0);
}

// Without a path the store picks the application data folder, which the fixture has moved into the
// temporary home. A second default store has to find the entry there.
TEST_F(ArtworkMotionStoreTest, TheDefaultFileLiesInTheApplicationDataFolder)
{
    ArtworkMotionStore store;
    EXPECT_EQ(store.path(), QDir(AppPaths::applicationSupportDirectory()).filePath("artwork-motion.json"));
    EXPECT_TRUE(store.path().startsWith(home.path()));
    ASSERT_TRUE(store.save(a, key('a')));
    EXPECT_EQ(ArtworkMotionStore().entries().keys(), QStringList {key('a')});
}
