/*
 * Checks which files the widget bridge writes for the now playing, recently added and shelf
 * widgets, and which widget kinds it reloads. Each test publishes through a bridge whose reloader,
 * file writer, container lookup and clock come from the fixture. Writing happens on a worker, so a
 * test calls settle() with the total number of reloads expected so far before it reads files or
 * the recorded lists. Further tests cover the artwork's names and sizes and a container that
 * cannot be made.
 */
#include "velmo/integration/mac_widget_bridge.h"

#include "platform/atomic_file.h"
#include "shared/widget_snapshots.h"
#include "tests/library/track_fixture.h"
#include "tests/support/permission_override.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "tests/support/unwritable_folder.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMutex>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Appends to a list owned by the fixture, because the bridge takes ownership of the reloader and
// the test could not read it afterwards.
class RecordingReloader final : public WidgetTimelineReloader {
public:
    explicit RecordingReloader(QStringList &kinds) : m_kinds(kinds) { }
    void reloadTimelines(const QString &kind) override { m_kinds.append(kind); }

private:
    QStringList &m_kinds;
};

// One track carries the album's added date and cover; the title is the key in upper case.
MacAlbum album(const QString &key, double added, std::optional<QByteArray> artwork = std::nullopt)
{
    return {key, key.toUpper(), QStringLiteral("Artist"),
        {test::makeTrack({.id = key, .title = key, .artwork = std::move(artwork), .added = added})}};
}

class MacWidgetBridgeTest : public test::TempHomeTest {
protected:
    QString container = home.filePath(QStringLiteral("group"));
    QStringList reloads;
    // The files the worker wrote, in order (names only).
    QStringList written;
    // Guards `written`, which the worker appends to while the test thread is running. Tests read
    // it without the lock, after settle() has waited for the writes.
    QMutex writtenLock;
    // A quarter of a second has an exact binary form, so a date read back from JSON can be
    // compared for equality.
    Date clock = Date::fromReference(800000000.25);

    std::unique_ptr<MacWidgetBridge> makeBridge(MacWidgetPersistence::ContainerLookup lookup = {})
    {
        // Without a lookup of its own, a test gets the folder inside its temporary home.
        if (!lookup)
            lookup = [this]() -> std::optional<QString> { return container; };
        return std::make_unique<MacWidgetBridge>(std::make_unique<RecordingReloader>(reloads),
            MacWidgetPersistence(std::move(lookup),
                [this](const QString &path, const QByteArray &data) {
                    {
                        // The lock covers just the list; the file itself is written after it is
                        // released.
                        QMutexLocker locker(&writtenLock);
                        written.append(QFileInfo(path).fileName());
                    }
                    return AtomicFile::write(path, data);
                }),
            [this] { return clock; });
    }
    QByteArray file(const QString &name) const { return AtomicFile::read(QDir(container).filePath(name)).value(); }
    QStringList names(const QString &pattern) const
    {
        return QDir(container).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // Everything handed over is written and its reloads are in.
    void settle(MacWidgetBridge &bridge, qsizetype reloadCount)
    {
        // The worker finishing is not enough: the reloads may reach the list later, so their count
        // is awaited separately. The count runs from the start of the test, not from the last
        // publish.
        bridge.waitForWrites();
        VELMO_TRY_COMPARE(reloads.size(), reloadCount, 5000);
    }
};

} // namespace

TEST_F(MacWidgetBridgeTest, WritesNowPlayingOnlyWhenTheTrackOrItsStateChanges)
{
    auto bridge = makeBridge();
    MacTrack track = test::makeTrack({.id = QStringLiteral("t1"),
        .title = QStringLiteral("Tag Title"),
        .artwork = test::solidImage({3000, 2000}, Qt::red)});
    // The override must appear in the snapshot in place of the tag title.
    track.metadataOverride = MacTrack::MetadataOverride {QStringLiteral("Shown"), QStringLiteral("Someone"), {}};

    // The fourth call repeats the third, so four calls give three writes and three reloads.
    const struct {
        std::optional<MacTrack> track;
        bool playing;
    } calls[] = {{track, true}, {track, false}, {track, true}, {track, true}};
    for (const auto &call : calls)
        bridge->publishNowPlayingWidget(call.track, call.playing);
    ASSERT_NO_FATAL_FAILURE(settle(*bridge, 3));
    EXPECT_EQ(written.count(QStringLiteral("nowplaying.json")), 3);
    EXPECT_EQ(reloads, QStringList(3, QStringLiteral("NowPlaying")));
    const NowPlayingSnapshot playing {
        QStringLiteral("Shown"), QStringLiteral("Someone"), true, QStringLiteral("mac-nowplaying-v2.jpg"), clock};
    EXPECT_EQ(NowPlayingSnapshot::fromJson(file(QStringLiteral("nowplaying.json"))), playing);
    // 2000 × 1024 / 3000 is 682.67, which is rounded to 683.
    EXPECT_EQ(QImage::fromData(file(QStringLiteral("mac-nowplaying-v2.jpg"))).size(), QSize(1024, 683));

    // No track: the empty snapshot once, whatever the flag says.
    bridge->publishNowPlayingWidget(std::nullopt, true);
    // The flag differs from the call before, but without a track it carries no meaning, so nothing
    // more is written.
    bridge->publishNowPlayingWidget(std::nullopt, false);
    ASSERT_NO_FATAL_FAILURE(settle(*bridge, 4));
    EXPECT_EQ(written.count(QStringLiteral("nowplaying.json")), 4);
    EXPECT_EQ(NowPlayingSnapshot::fromJson(file(QStringLiteral("nowplaying.json"))), NowPlayingSnapshot::empty());
}

TEST_F(MacWidgetBridgeTest, ListsAlbumsNewestFirstTwelveRecentAndEveryOneOnTheShelf)
{
    auto bridge = makeBridge();
    // An empty library still writes both lists, so the widgets have an empty array to read.
    bridge->publishLibraryWidgets({});
    ASSERT_NO_FATAL_FAILURE(settle(*bridge, 2));
    EXPECT_EQ(reloads, QStringList({"RecentlyAdded", "Shelf"}));
    EXPECT_EQ(file(QStringLiteral("recent.json")), "[]");
    EXPECT_EQ(file(QStringLiteral("shelf.json")), "[]");
    EXPECT_TRUE(names(QStringLiteral("*.jpg")).isEmpty());

    // 40 albums added at 0, 1, …, 39 in a scrambled order; "same-a" and
    // "same-b" share the newest date and keep their library order.
    QList<MacAlbum> albums;
    QStringList expected {QStringLiteral("same-a"), QStringLiteral("same-b")};
    for (int i = 37; i >= 0; --i)
        expected.append(QStringLiteral("album-%1").arg(i, 2, 10, QLatin1Char('0')));
    // 7 and 38 share no factor, so i * 7 % 38 takes each value from 0 to 37 once, starting 0, 7,
    // 14, 21, 28, 35, 4. The value is both the number in the key and the added date.
    for (int i = 0; i < 38; ++i)
        albums.append(album(QStringLiteral("album-%1").arg((i * 7) % 38, 2, 10, QLatin1Char('0')), (i * 7) % 38));
    // same-a stands before same-b in the library, with other albums between them, and both have
    // the date 50. The sort must be stable to keep them in that order.
    albums.insert(5, album(QStringLiteral("same-a"), 50));
    albums.insert(20, album(QStringLiteral("same-b"), 50));
    bridge->publishLibraryWidgets(albums);
    ASSERT_NO_FATAL_FAILURE(settle(*bridge, 4));
    const auto ids = [this](const QString &name) {
        QStringList list;
        const QList<RecentAlbumSnapshot> snapshots = RecentAlbumSnapshot::listFromJson(file(name)).value();
        for (const RecentAlbumSnapshot &snapshot : snapshots)
            list.append(snapshot.id);
        return list;
    };
    // The first twelve are the two that share a date, then album-37 down to album-28.
    EXPECT_EQ(ids(QStringLiteral("recent.json")), expected.first(12));
    EXPECT_EQ(ids(QStringLiteral("shelf.json")), expected);
}

TEST_F(MacWidgetBridgeTest, NamesAndScalesTheArtwork)
{
    EXPECT_EQ(widgetArtworkKey(QString()), QStringLiteral("cbf29ce484222325"));
    EXPECT_EQ(widgetArtworkKey(QStringLiteral("a\u001f"
                                              "b")),
        QStringLiteral("e5eaa319043b0991"));

    struct Case {
        QSize source;
        int maximum;
        QSize expected;
    };
    // The longer side is brought down to the maximum and the other follows in proportion. A
    // smaller image is not enlarged, and a side never falls below one pixel: 1 × 1024 / 10000
    // would round to 0.
    const Case cases[] = {
        {{3000, 2000}, 1024, {1024, 683}},
        {{3000, 2000}, 768, {768, 512}},
        {{500, 500}, 1024, {500, 500}},
        {{10000, 1}, 1024, {1024, 1}},
        {{1, 10000}, 768, {1, 768}},
    };
    for (const Case &c : cases) {
        const std::optional<QByteArray> jpeg = widgetThumbnailJPEG(test::solidImage(c.source, Qt::blue), c.maximum);
        ASSERT_TRUE(jpeg) << c.source.width() << "x" << c.source.height();
        // QBuffer takes a pointer to non-const data, but the reader opens it for reading only, so
        // the bytes are not changed.
        QBuffer buffer(const_cast<QByteArray *>(&*jpeg));
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), c.expected) << c.source.width() << "x" << c.source.height() << " to " << c.maximum;
    }
    // Bytes that are not an image and a maximum of zero give no thumbnail rather than an empty
    // one.
    EXPECT_FALSE(widgetThumbnailJPEG("no image", 1024));
    EXPECT_FALSE(widgetThumbnailJPEG(test::solidImage({10, 10}, Qt::blue), 0));
}

TEST_F(MacWidgetBridgeTest, WritesEachBatchsArtworkBeforeItsRecords)
{
    auto bridge = makeBridge();
    const QByteArray cover = test::solidImage({40, 30}, Qt::green);
    // The dates 3, 2, 1 match the list order, so the snapshots can be checked by index. The three
    // albums have a real cover, bytes that do not decode, and no cover.
    const QList<MacAlbum> albums {
        album(QString(), 3, cover), album(QStringLiteral("broken"), 2, "no image"), album(QStringLiteral("bare"), 1)};
    bridge->publishLibraryWidgets(albums);
    bridge->publishNowPlayingWidget(albums[1].tracks.first(), true);
    ASSERT_NO_FATAL_FAILURE(settle(*bridge, 3));
    const QString recent = QStringLiteral("mac-recent-v2-cbf29ce484222325.jpg");
    const QString shelf = QStringLiteral("mac-shelf-v2-cbf29ce484222325.jpg");
    // Artwork comes before the lists that name it, so a widget reading a new list finds the file
    // in place. The later now playing batch does not mix into this one.
    EXPECT_EQ(written, QStringList({recent, shelf, "recent.json", "shelf.json", "nowplaying.json"}));
    const QList<RecentAlbumSnapshot> listed
        = RecentAlbumSnapshot::listFromJson(file(QStringLiteral("shelf.json"))).value();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].artworkFile, shelf);
    // A cover that cannot be decoded leaves the album listed, just without a file name.
    EXPECT_EQ(listed[1].artworkFile, std::nullopt);
    EXPECT_EQ(listed[2].artworkFile, std::nullopt);
    EXPECT_EQ(RecentAlbumSnapshot::listFromJson(file(QStringLiteral("recent.json"))).value()[0].artworkFile, recent);
    EXPECT_FALSE(NowPlayingSnapshot::fromJson(file(QStringLiteral("nowplaying.json")))->artworkFile);

    // Unchanged covers are not made again; a changed one is.
    written.clear();
    // The same albums again still rewrite both lists and reload both widgets; just the two
    // thumbnails are skipped.
    bridge->publishLibraryWidgets(albums);
    ASSERT_NO_FATAL_FAILURE(settle(*bridge, 5));
    EXPECT_EQ(written, QStringList({"recent.json", "shelf.json"}));
    EXPECT_EQ(file(QStringLiteral("shelf.json")), RecentAlbumSnapshot::listToJson(listed));
    written.clear();
    QList<MacAlbum> changed = albums;
    // The key and so the file names stay the same; only the bytes differ, so the bridge must
    // compare the artwork itself.
    changed[0].tracks[0].artworkData = test::solidImage({40, 30}, Qt::yellow);
    bridge->publishLibraryWidgets(changed);
    ASSERT_NO_FATAL_FAILURE(settle(*bridge, 7));
    EXPECT_EQ(written, QStringList({recent, shelf, "recent.json", "shelf.json"}));
    // Yellow has full red where the earlier green had none. The check is a threshold because JPEG
    // does not keep colours exactly.
    EXPECT_GT(QImage::fromData(file(shelf)).pixelColor(20, 15).red(), 200);
}

TEST_F(MacWidgetBridgeTest, WithoutAContainerWritesNothingAndStillReloads)
{
    const QString locked = home.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // The container lies inside a folder that is about to lose its write permission, so creating
    // it has to fail.
    container = QDir(locked).filePath(QStringLiteral("group"));
    qputenv("VELMO_APP_GROUP_DIR", container.toUtf8());
    // Clears the variable on each way out, including the skip and a failed assertion, so later
    // tests in the process do not see it.
    const struct Unset {
        ~Unset() { qunsetenv("VELMO_APP_GROUP_DIR"); }
    } unset;
    test::ScopedUnwritableFolder unwritable(locked);
    // With such rights the container could be created after all, and the test would prove nothing.
    if (!unwritable.active())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    {
        // The container is made and written on the worker, which gives up
        // root's power over permissions as this thread did.
        auto bridge = makeBridge([] {
            test::ScopedNoPermissionOverride noOverride;
            return makeAppGroupContainer();
        });
        // The cover is a valid image, so it would be written if there were a container.
        bridge->publishLibraryWidgets({album(QStringLiteral("a"), 1, test::solidImage({20, 20}, Qt::red))});
        bridge->publishNowPlayingWidget(std::nullopt, false);
        ASSERT_NO_FATAL_FAILURE(settle(*bridge, 3));
    }
    // The widgets are still told to reload, though there is nothing new on disk for them.
    EXPECT_EQ(reloads, QStringList({"RecentlyAdded", "Shelf", "NowPlaying"}));
    EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(container));
}
