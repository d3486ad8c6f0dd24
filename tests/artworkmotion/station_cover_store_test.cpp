// The station cover store on real files in a temporary home: what loads,
// what a save writes, when observers hear of it, and the failures that keep
// file and covers.
#include "platform/app_paths.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/artworkmotion/station_cover_store.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

using Covers = QHash<QString, QByteArray>;

const QByteArray kJpeg = QByteArrayLiteral("\xff\xd8\xff\xe0 one cover");
const QByteArray kOther = QByteArrayLiteral("\xff\xd8\xff\xe0 another cover");

// The paths are worked out on each call, and fileObject() reads the disk anew, so the tests see
// what was written and not what a store remembers.
class StationCoverStoreTest : public test::TempHomeTest {
protected:
    QString folder() const { return QDir(AppPaths::applicationSupportDirectory()).path(); }
    QString file() const { return StationCoverStore::defaultPath(); }
    QJsonObject fileObject() const { return QJsonDocument::fromJson(test::readFile(file())).object(); }
    // Lists the copies of damaged files. The pattern needs the damaged- part, so
    // station-covers.json itself is not counted.
    QStringList setAside() const
    {
        return QDir(folder()).entryList({QStringLiteral("station-covers.damaged-*.json")}, QDir::Files);
    }
};

} // namespace

TEST_F(StationCoverStoreTest, TheFirstSaveCreatesTheFolderAndACompactObjectOfBase64ThatLoadsAgain)
{
    // The folder must be missing at first, or the save below would not show that it creates it.
    ASSERT_FALSE(QDir(folder()).exists());
    StationCoverStore store(StationCoverStore::defaultPath());
    EXPECT_TRUE(store.covers().isEmpty());

    ASSERT_TRUE(store.save(kJpeg, QStringLiteral("decade:1960")));
    // A key outside ASCII has to come back unchanged from the JSON file.
    ASSERT_TRUE(store.save(kOther, QStringLiteral("artist:Ünïcode ✓")));
    EXPECT_EQ(file(), QDir(folder()).filePath(QStringLiteral("station-covers.json")));
    const QByteArray written = test::readFile(file());
    // Qt's indented JSON puts in line breaks, so their absence shows the compact form.
    EXPECT_FALSE(written.contains('\n'));
    EXPECT_EQ(fileObject().value(QStringLiteral("decade:1960")).toString(), QString::fromLatin1(kJpeg.toBase64()));

    // A second store has only the file to go by, so equal covers prove the round trip through the
    // disk.
    const StationCoverStore again(file());
    EXPECT_EQ(again.covers(),
        (Covers {{QStringLiteral("decade:1960"), kJpeg}, {QStringLiteral("artist:Ünïcode ✓"), kOther}}));
    EXPECT_TRUE(again.hasCover(QStringLiteral("decade:1960")));
    EXPECT_FALSE(again.hasCover(QStringLiteral("decade:1970")));
}

TEST_F(StationCoverStoreTest, ObserversHearOnlyOfRealChangesWhileEverySaveWritesTheFile)
{
    StationCoverStore store(file());
    QSignalSpy changed(&store, &StationCoverStore::coversChanged);
    const QString key = QStringLiteral("theme:focus");

    // Each step: what is saved, whether observers hear of it, the file after.
    struct Step {
        std::optional<QByteArray> bytes;
        bool notifies;
        QByteArray file;
    };
    const QByteArray withCover = "{\"theme:focus\":\"" + kJpeg.toBase64() + "\"}";
    // Each step starts from the covers the one before it left, so the order matters. The signal
    // counts run 0, 1, 0, 1, 1: only a step that alters the covers in memory is heard.
    const Step steps[] = {
        {std::nullopt, false, "{}"}, // removing what is not there still writes
        {kJpeg, true, withCover}, {kJpeg, false, withCover}, // the same bytes again
        {kOther, true, "{\"theme:focus\":\"" + kOther.toBase64() + "\"}"},
        {std::nullopt, true, "{}"}, // the last cover removed
    };
    for (const Step &step : steps) {
        changed.clear();
        // Spoils the file before each save. A save that skipped writing because nothing had
        // changed would leave this text behind and fail the comparison.
        test::writeFile(file(), "stale");
        ASSERT_TRUE(store.save(step.bytes, key));
        EXPECT_EQ(changed.count(), step.notifies ? 1 : 0);
        EXPECT_EQ(test::readFile(file()), step.file);
        EXPECT_EQ(store.hasCover(key), step.bytes.has_value());
    }
}

TEST_F(StationCoverStoreTest, ADamagedFileLoadsEmptyAndIsPutAsideBeforeASaveReplacesIt)
{
    // The last entry has one good value and one bad. A single bad value makes the whole file count
    // as damaged, so the good cover is not loaded either.
    const QByteArray damaged[] = {
        "{\"decade:1960\": ", // not JSON
        "[\"decade:1960\"]", // another shape
        "{\"decade:1960\": 42}", // a value that is no string
        "{\"a\": \"" + kJpeg.toBase64() + "\", \"b\": \"not base64 !\"}", // one value that is not Base64
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // Clears away the copy set aside by the case before, so the count of one belongs to this
        // case alone.
        QDir(folder()).removeRecursively();
        test::writeFile(file(), bytes);
        StationCoverStore store(file());
        EXPECT_TRUE(store.covers().isEmpty());

        // The first save moves the unreadable file aside and then writes a new one. The copy must
        // match the old bytes exactly, so nothing in it is lost.
        ASSERT_TRUE(store.save(kJpeg, QStringLiteral("decade:1960")));
        EXPECT_EQ(store.covers(), (Covers {{QStringLiteral("decade:1960"), kJpeg}}));
        const QStringList aside = setAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(test::readFile(QDir(folder()).filePath(aside.first())), bytes);
        // Once replaced, the file is the store's own: no second copy aside.
        ASSERT_TRUE(store.save(std::nullopt, QStringLiteral("decade:1960")));
        EXPECT_EQ(setAside().size(), 1);
        EXPECT_EQ(test::readFile(file()), "{}");
    }
}

TEST_F(StationCoverStoreTest, AFailedWriteKeepsCoversAndFileAndTellsNoOne)
{
    StationCoverStore store(file());
    ASSERT_TRUE(store.save(kJpeg, QStringLiteral("decade:1960")));
    const QByteArray before = test::readFile(file());
    // Attached after the first save, so the count of 0 at the end speaks of the failed saves only.
    QSignalSpy changed(&store, &StationCoverStore::coversChanged);
    {
        test::ScopedUnwritableFolder unwritable(folder());
        if (!unwritable.active())
            GTEST_SKIP() << "the folder stays writable here";
        const Result<void> removed = store.save(std::nullopt, QStringLiteral("decade:1960"));
        // Fatal, because the next line reads the error, which only a failed result has.
        ASSERT_FALSE(removed);
        EXPECT_FALSE(removed.error().message.isEmpty());
        // Adding fails just as removing does. Covers in memory change only when the write
        // succeeds: 1960 stays and 1970 does not appear.
        EXPECT_FALSE(store.save(kOther, QStringLiteral("decade:1970")));
    }
    EXPECT_EQ(store.covers(), (Covers {{QStringLiteral("decade:1960"), kJpeg}}));
    EXPECT_EQ(test::readFile(file()), before);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(StationCoverStoreTest, WithoutAPathCoversLiveInMemoryOnly)
{
    // Braces are needed here: with round brackets, C++ would read the line as the declaration of a
    // function.
    StationCoverStore store {QString()};
    QSignalSpy changed(&store, &StationCoverStore::coversChanged);
    ASSERT_TRUE(store.save(kJpeg, QStringLiteral("decade:1960")));
    EXPECT_TRUE(store.hasCover(QStringLiteral("decade:1960")));
    // Saving still succeeds and observers are still told, though no folder is made on disk.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QDir(folder()).exists());
}
