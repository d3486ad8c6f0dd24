/*
 * Covers the data passed to widgets: the JSON of the now-playing and recent-album snapshots, and
 * the folder of the app group. Encoding is compared byte for byte and read back, while decoding is
 * tried on input that is odd or wrong. The folder tests set VELMO_APP_GROUP_DIR to see which
 * folder is found, then leave it unset to see the standard one created and found.
 */
#include "shared/widget_snapshots.h"

#include "platform/app_paths.h"
#include "tests/support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmo;

namespace {

// Holds the control character U+001F, which JSON may carry only in escaped form.
const QString kKeyAB = QStringLiteral("a\u001f"
                                      "b");

} // namespace

TEST(WidgetSnapshots, EncodeCompactlyAndRoundTrip)
{
    const NowPlayingSnapshot bare {
        QStringLiteral("T"), QStringLiteral("A"), true, std::nullopt, Date::fromReference(1.5)};
    // Keys come in alphabetical order without spaces, the date is a plain number of seconds from
    // the reference date, and an absent artwork file is left out instead of written as null.
    EXPECT_EQ(bare.toJson(), R"({"artist":"A","isPlaying":true,"title":"T","updated":1.5})");
    EXPECT_EQ(NowPlayingSnapshot::fromJson(bare.toJson()), bare);
    NowPlayingSnapshot covered = bare;
    covered.artworkFile = QStringLiteral("mac-nowplaying-v2.jpg");
    EXPECT_EQ(NowPlayingSnapshot::fromJson(covered.toJson()), covered);

    // The empty snapshot is dated in the distant past, and that extreme date must survive the
    // round trip too.
    const NowPlayingSnapshot empty = NowPlayingSnapshot::empty();
    EXPECT_TRUE(empty.title.isEmpty() && empty.artist.isEmpty() && !empty.isPlaying && !empty.artworkFile);
    EXPECT_EQ(empty.updated, Date::distantPast());
    EXPECT_EQ(NowPlayingSnapshot::fromJson(empty.toJson()), empty);

    // The second album tells empty from absent: its empty strings are written as "", its missing
    // artwork not at all.
    const QList<RecentAlbumSnapshot> albums {
        {kKeyAB, QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("mac-recent-v2-e5eaa319043b0991.jpg")},
        {QString(), QString(), QString(), std::nullopt}};
    const QByteArray list = RecentAlbumSnapshot::listToJson(albums);
    EXPECT_EQ(list,
        R"([{"artist":"a","artworkFile":"mac-recent-v2-e5eaa319043b0991.jpg","id":"a\u001fb","title":"B"},)"
        R"({"artist":"","id":"","title":""}])");
    EXPECT_EQ(RecentAlbumSnapshot::listFromJson(list), albums);
    EXPECT_EQ(RecentAlbumSnapshot::listToJson({}), "[]");
    EXPECT_EQ(RecentAlbumSnapshot::listFromJson("[]"), QList<RecentAlbumSnapshot> {});
}

TEST(WidgetSnapshots, DecodeStrictly)
{
    struct Case {
        const char *json;
        std::optional<NowPlayingSnapshot> expected;
    };
    const NowPlayingSnapshot plain {
        QStringLiteral("T"), QStringLiteral("A"), false, std::nullopt, Date::fromReference(0)};
    // A null artwork file equals an absent one, and unknown keys are ignored. A missing field or a
    // wrong type refuses the whole snapshot: 1 does not pass for true, nor a date text for a
    // number.
    const Case cases[] = {
        {R"({"title":"T","artist":"A","isPlaying":false,"artworkFile":null,"updated":0})", plain},
        {R"({"title":"T","artist":"A","isPlaying":false,"updated":0,"extra":[1]})", plain},
        {R"({"title":"T","artist":"A","isPlaying":1,"updated":0})", std::nullopt},
        {R"({"title":"T","artist":"A","isPlaying":false,"updated":"2024-01-01"})", std::nullopt},
        {R"({"title":"T","isPlaying":false,"updated":0})", std::nullopt},
        {R"({"title":"T","artist":"A","isPlaying":false,"artworkFile":3,"updated":0})", std::nullopt},
        {R"({"title":"T","artist":"A","isPlaying":false})", std::nullopt},
        {R"([])", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NowPlayingSnapshot::fromJson(c.json), c.expected) << c.json;

    struct ListCase {
        const char *json;
        std::optional<qsizetype> count;
    };
    // One bad element refuses the whole list: in the second case the album "k" is complete, but
    // "j" has no artist, so nothing is returned.
    const ListCase lists[] = {
        {R"([{"id":"k","title":"T","artist":"A","artworkFile":null,"more":true}])", 1},
        {R"([{"id":"k","title":"T","artist":"A"},{"id":"j","title":"T"}])", std::nullopt},
        {R"([{"id":1,"title":"T","artist":"A"}])", std::nullopt},
        {R"([{"id":"k","title":"T","artist":"A"},"x"])", std::nullopt},
        {R"({"id":"k","title":"T","artist":"A"})", std::nullopt},
    };
    for (const ListCase &c : lists) {
        const auto decoded = RecentAlbumSnapshot::listFromJson(c.json);
        EXPECT_EQ(decoded ? std::optional(decoded->size()) : std::nullopt, c.count) << c.json;
    }
    // The count alone would not show how null was read, so the first list is decoded again to see
    // that it became "no artwork".
    const auto nullArtwork = RecentAlbumSnapshot::listFromJson(lists[0].json);
    ASSERT_TRUE(nullArtwork);
    EXPECT_FALSE(nullArtwork->first().artworkFile);
}

class AppGroupContainerTest : public test::TempHomeTest {
protected:
    // The environment belongs to the process, so a variable left set would reach the tests that
    // run after this one.
    void TearDown() override { qunsetenv("VELMO_APP_GROUP_DIR"); }
};

TEST_F(AppGroupContainerTest, FollowsTheVariableAndNeedsAReadableFolder)
{
    const QString folder = home.filePath(QStringLiteral("group"));
    const QString file = home.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Case {
        const char *name;
        std::optional<QString> variable;
        std::optional<QString> expected;
    };
    // An empty variable counts as set and gives no folder; it does not fall back to the standard
    // one. In the last case the standard folder is meant, but it does not exist yet.
    const Case cases[] = {
        {"set to a folder", folder, folder},
        {"set to a file", file, std::nullopt},
        {"set to a missing folder", home.filePath(QStringLiteral("missing")), std::nullopt},
        {"set but empty", QString(), std::nullopt},
        {"unset, not made yet", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // QString() still fills the optional, so the "set but empty" case goes through qputenv and
        // not through qunsetenv.
        if (c.variable)
            qputenv("VELMO_APP_GROUP_DIR", c.variable->toUtf8());
        else
            qunsetenv("VELMO_APP_GROUP_DIR");
        EXPECT_EQ(appGroupContainerPath(), c.expected) << c.name;
    }

    // Unset: the data home's group folder, made private by the writer.
    qunsetenv("VELMO_APP_GROUP_DIR");
    // Order matters: the loop above found no folder with the variable unset, so the reader's
    // success here comes from the writer having made it.
    const QString standard = AppPaths::appGroupContainer();
    EXPECT_EQ(makeAppGroupContainer(), standard);
    EXPECT_EQ(appGroupContainerPath(), standard);
    // The word `struct` is needed, as the function stat hides the type of the same name.
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(standard).constData(), &status), 0);
    // The mask drops the file type bits, leaving the permissions: all for the owner, none for
    // others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The writer follows the same rule as the reader: set but empty gives nothing, even though the
    // standard folder now exists.
    qputenv("VELMO_APP_GROUP_DIR", "");
    EXPECT_EQ(makeAppGroupContainer(), std::nullopt);
}
