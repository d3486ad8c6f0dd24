/*
 * Checks that a bookmark leads back to its file or folder, and that it refuses to resolve rather
 * than name the wrong place. The first tests work in this process, on files in a temporary home
 * and on bookmarks altered field by field. The last two need real mounts, so they run a shell
 * script under unshare that drives the separate bookmark tool, and judge it by exit code and
 * output.
 */
#include "platform/bookmark.h"

#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

using namespace velmo;

class BookmarkTest : public test::TempHomeTest {
protected:
    QString song = home.filePath(QStringLiteral("Music/Album/01 Song.flac"));
    void SetUp() override { test::writeFile(song, "audio"); }
};

TEST_F(BookmarkTest, ResolvesFilesAndFoldersThatAreStillThere)
{
    const QString folder = home.filePath(QStringLiteral("Music"));
    // The third path takes a detour through Album/.., so the expected value is the cleaned path;
    // cleaning leaves the first two as they are.
    for (const QString &path : {song, folder, folder + QStringLiteral("/Album/../Album/01 Song.flac")}) {
        const auto data = Bookmark::create(path);
        ASSERT_TRUE(data) << data.error().message.toStdString();
        const auto resolved = Bookmark::resolve(*data);
        ASSERT_TRUE(resolved) << resolved.error().message.toStdString();
        EXPECT_EQ(*resolved, QDir::cleanPath(path));
    }
    EXPECT_TRUE(Bookmark::startAccessing(song));
    Bookmark::stopAccessing(song);
}

TEST_F(BookmarkTest, CreationFailsForAMissingFile)
{
    const auto data = Bookmark::create(home.filePath(QStringLiteral("Music/missing.flac")));
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().message, QStringLiteral("“missing.flac” could not be found."));
}

TEST_F(BookmarkTest, ResolutionFailsInsteadOfReachingTheWrongPlace)
{
    // The sound bookmark that the cases below copy and alter. It relies on SetUp having written
    // the song, since the result of create is dereferenced at once.
    const auto made = Bookmark::fromData(*Bookmark::create(song));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->path, song);
    EXPECT_EQ(made->mount, Bookmark::mountOf(home.path()));

    struct Case {
        const char *name;
        // A function rather than ready data, so a case touches the disk only when the loop reaches
        // it.
        std::function<QByteArray()> data;
        const char *messageStart;
    };
    const auto changed = [&](std::function<void(Bookmark &)> change) {
        Bookmark bookmark = *made;
        change(bookmark);
        return bookmark.toData();
    };
    const Case cases[] = {
        {"file deleted",
            [&] {
                const QString gone = home.filePath(QStringLiteral("Music/gone.flac"));
                test::writeFile(gone, "x");
                // Creation needs the file to exist, so it is removed only afterwards. Its file
                // system is still mounted, which is why the message speaks of the file and not of
                // a disk.
                const QByteArray data = *Bookmark::create(gone);
                QFile::remove(gone);
                return data;
            },
            "“gone.flac” could not be found in "},
        {"another file system at the mount point",
            [&] { return changed([](Bookmark &b) { b.mount.volumeIdentity = QStringLiteral("ext4 UUID=0 /"); }); },
            "“01 Song.flac” is on a disk or share that is not available"},
        {"mount point no longer mounted",
            [&] { return changed([&](Bookmark &b) { b.mount.mountPoint = home.filePath(QStringLiteral("Music")); }); },
            "“01 Song.flac” is on a disk or share that is not available"},
        {"missing file on a missing mount",
            [&] {
                // Share is never created, so both the file and the mount are missing; the missing
                // mount must decide the message.
                return changed([&](Bookmark &b) {
                    b.path = home.filePath(QStringLiteral("Share/x.flac"));
                    b.mount.mountPoint = home.filePath(QStringLiteral("Share"));
                });
            },
            "“x.flac” is on a disk or share that is not available"},
        {"damaged data", [] { return QByteArrayLiteral("{\"velmoBookmark\":1,\"path\":"); },
            "The saved location of this file is damaged."},
        {"unknown version",
            [&] { return changed([](Bookmark &) {}).replace("\"velmoBookmark\":1", "\"velmoBookmark\":2"); },
            "The saved location of this file is damaged."},
        {"relative path", [&] { return changed([](Bookmark &b) { b.path = QStringLiteral("Music/01 Song.flac"); }); },
            "The saved location of this file is damaged."},
    };
    for (const Case &c : cases) {
        const auto resolved = Bookmark::resolve(c.data());
        ASSERT_FALSE(resolved) << c.name;
        EXPECT_TRUE(resolved.error().message.startsWith(QString::fromUtf8(c.messageStart)))
            << c.name << ": " << resolved.error().message.toStdString();
    }
    // The untouched bookmark still resolves after all the cases, so the refusals of its altered
    // copies came from the alterations.
    EXPECT_TRUE(Bookmark::resolve(made->toData()));
}

// A real mount in a private user and mount namespace: while a tmpfs covers
// the folder the bookmark resolves; once it is unmounted, the file that the
// folder beneath holds under the same name must not be taken for it.
TEST_F(BookmarkTest, UnmountedVolumeDoesNotResolve)
{
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no private mount namespaces here";
    // set -e ends the script at a failing command, so the two resolves that have to fail stand in
    // if conditions. Exit 3 means the file beneath was taken for the mounted one, exit 4 that the
    // bookmark resolved with no file there at all.
    const QString script = QStringLiteral(R"(
        set -e
        tool="$1"; mnt="$2"
        mkdir -p "$mnt" && echo beneath > "$mnt/song.flac"
        mount -t tmpfs velmo-test "$mnt" && echo mounted > "$mnt/song.flac"
        data=$("$tool" create "$mnt/song.flac")
        "$tool" resolve "$data"
        umount "$mnt"
        if "$tool" resolve "$data"; then exit 3; fi
        rm "$mnt/song.flac"
        if "$tool" resolve "$data"; then exit 4; fi
    )");
    const QString mnt = home.filePath(QStringLiteral("Volume"));
    QProcess process;
    // -r maps the user to root inside the namespace, which mount needs, and -m keeps the mounts
    // out of the rest of the system. The sh after the script becomes $0, so the tool is $1 and the
    // folder $2.
    process.start(QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
            QStringLiteral(VELMO_BOOKMARK_TOOL), mnt});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    ASSERT_EQ(process.exitCode(), 0) << "step " << process.exitCode() << ": " << err.toStdString();
    EXPECT_EQ(out.trimmed(), mnt + QStringLiteral("/song.flac"));
    // Both failures must blame the disk, even the second, when the file beneath is gone too.
    EXPECT_EQ(err.count(QStringLiteral("“song.flac” is on a disk or share that is not available")), 2)
        << err.toStdString();
}

// A mount table read before a disk was mounted still makes the bookmark of a
// file on that disk: the same one as a fresh reading of the table makes.
TEST_F(BookmarkTest, AMountMadeAfterTheTableWasReadIsFound)
{
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no private mount namespaces here";
    // The tool and the script take turns through the sync folder, which lies outside the mount so
    // that the tmpfs does not hide it. The tool reads the table and makes ready; the script
    // mounts, writes the song and makes go. wait $! passes on the tool's exit status, and cmp
    // fails the script if the two bookmarks differ by a byte.
    const char *script = R"sh(
        set -e
        tool="$1"; mnt="$2"; sync="$3"
        mkdir -p "$mnt" "$sync"
        "$tool" create-later "$mnt/song.flac" "$sync" > "$sync/later" &
        while [ ! -e "$sync/ready" ]; do sleep 0.01; done
        mount -t tmpfs velmo-later "$mnt" && echo mounted > "$mnt/song.flac"
        touch "$sync/go"
        wait $!
        "$tool" create "$mnt/song.flac" > "$sync/fresh"
        cmp "$sync/later" "$sync/fresh"
        "$tool" resolve "$(cat "$sync/later")"
    )sh";
    const QString mnt = home.filePath(QStringLiteral("Volume"));
    QProcess process;
    process.start(QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(script),
            QStringLiteral("sh"), QStringLiteral(VELMO_BOOKMARK_TOOL), mnt, home.filePath(QStringLiteral("sync"))});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << QString::fromUtf8(process.readAllStandardError()).toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), mnt + QStringLiteral("/song.flac"));
}
