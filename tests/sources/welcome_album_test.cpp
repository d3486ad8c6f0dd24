#include "velmo/sources/welcome_album.h"

#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

using namespace velmo;

namespace {

class WelcomeAlbumTest : public test::TempHomeTest {
protected:
    QString resources = home.filePath(QStringLiteral("resources"));
    QString library = home.filePath(QStringLiteral("library"));
    QString album = QDir(library).filePath(QStringLiteral("Bundled Music/") + WelcomeAlbum::title());

    // A file of `bytes` below the resources.
    QString resource(const QString &relative, const QByteArray &bytes)
    {
        const QString path = QDir(resources).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        test::writeFile(path, bytes);
        return path;
    }

    // Every entry of the album folder, hidden ones too.
    QStringList albumEntries() const
    {
        return QDir(album).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace

// The resource folder's own track wins over "WelcomeAlbum"'s of the same
// name; only m4a files named "welcome-…" count. Seeded in the file manager's
// order, so a failing welcome-2 leaves welcome-10 uncopied.
TEST_F(WelcomeAlbumTest, ListsTheWelcomeTracksAndSeedsThemInFileManagerOrder)
{
    EXPECT_TRUE(bundledWelcomeTrackURLs(resources).isEmpty());
    const QString top = resource(QStringLiteral("welcome-1.m4a"), "top 1");
    resource(QStringLiteral("WelcomeAlbum/welcome-1.m4a"), "nested 1");
    const QString two = resource(QStringLiteral("WelcomeAlbum/welcome-2.m4a"), "2");
    const QString ten = resource(QStringLiteral("WelcomeAlbum/welcome-10.m4a"), "10");
    for (const char *other : {"Welcome-3.m4a", "intro.m4a", "welcome-4.mp3", "WelcomeAlbum/.welcome-5.m4a.partial"})
        resource(QString::fromLatin1(other), "other");
    QDir().mkpath(QDir(resources).filePath(QStringLiteral("welcome-6.m4a")));

    QStringList listed = bundledWelcomeTrackURLs(resources);
    listed.sort();
    EXPECT_EQ(listed, QStringList({ten, two, top}));

    ASSERT_EQ(seedWelcomeAlbum({ten, two, top}, std::nullopt, library), album);
    EXPECT_EQ(albumEntries(), QStringList({"welcome-1.m4a", "welcome-10.m4a", "welcome-2.m4a"}));
    EXPECT_EQ(test::readFile(QDir(album).filePath(QStringLiteral("welcome-1.m4a"))), "top 1");

    QDir(album).removeRecursively();
    const QString missing = QDir(resources).filePath(QStringLiteral("WelcomeAlbum/welcome-2.m4a"));
    ASSERT_TRUE(QFile::remove(missing));
    EXPECT_EQ(seedWelcomeAlbum({ten, missing, top}, std::nullopt, library), std::nullopt);
    EXPECT_EQ(albumEntries(), QStringList({"welcome-1.m4a"}));
}

// What is already in place is kept as it is and completes the album; any
// m4a spelling counts as a track; nothing to seed creates no folder.
TEST_F(WelcomeAlbumTest, SeedingCopiesOnlyWhatIsMissing)
{
    const QString one = resource(QStringLiteral("welcome-1.m4a"), "1");
    const QString two = resource(QStringLiteral("welcome-2.M4A"), "2");
    const QString cover = resource(QStringLiteral("cover.jpg"), "cover");

    EXPECT_EQ(seedWelcomeAlbum({resource(QStringLiteral("welcome-3.mp3"), "3")}, cover, library), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(QDir(library).filePath(QStringLiteral("Bundled Music"))));

    ASSERT_EQ(seedWelcomeAlbum({one, two}, std::nullopt, library), album);
    EXPECT_EQ(albumEntries(), QStringList({"welcome-1.m4a", "welcome-2.M4A"}));

    test::writeFile(QDir(album).filePath(QStringLiteral("welcome-1.m4a")), "edited by the user");
    ASSERT_TRUE(QFile::remove(QDir(album).filePath(QStringLiteral("welcome-2.M4A"))));
    ASSERT_EQ(seedWelcomeAlbum({one, two}, cover, library), album);
    EXPECT_EQ(albumEntries(), QStringList({"folder.jpg", "welcome-1.m4a", "welcome-2.M4A"}));
    EXPECT_EQ(test::readFile(QDir(album).filePath(QStringLiteral("welcome-1.m4a"))), "edited by the user");
    EXPECT_EQ(test::readFile(QDir(album).filePath(QStringLiteral("welcome-2.M4A"))), "2");
    EXPECT_EQ(test::readFile(QDir(album).filePath(QStringLiteral("folder.jpg"))), "cover");
}

// A copy cut short is never taken for a done one: a part left by an
// interrupted run is replaced by a whole copy, and a copy that fails midway
// (the file-size limit), or cannot be made at all (an unwritable folder),
// leaves nothing under the track's name and no part behind.
TEST_F(WelcomeAlbumTest, AnInterruptedCopyIsNeverKept)
{
    const QByteArray bytes(256 * 1024, 'a');
    const QString track = resource(QStringLiteral("welcome-1.m4a"), bytes);
    const QString cover = resource(QStringLiteral("cover.jpg"), "cover");

    QDir().mkpath(album);
    test::writeFile(QDir(album).filePath(QStringLiteral(".welcome-1.m4a.partial")), bytes.left(1000));
    ASSERT_EQ(seedWelcomeAlbum({track}, cover, library), album);
    EXPECT_EQ(albumEntries(), QStringList({"folder.jpg", "welcome-1.m4a"}));
    EXPECT_EQ(test::readFile(QDir(album).filePath(QStringLiteral("welcome-1.m4a"))), bytes);
    QDir(album).removeRecursively();

    {
        rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
        const std::optional<QString> seeded = seedWelcomeAlbum({track}, cover, library);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
        EXPECT_EQ(seeded, std::nullopt);
        EXPECT_EQ(albumEntries(), QStringList());
    }

    QDir().mkpath(album);
    test::ScopedUnwritableFolder unwritable(album);
    if (!unwritable.active())
        GTEST_SKIP() << "the album folder stays writable here";
    EXPECT_EQ(seedWelcomeAlbum({track}, cover, library), std::nullopt);
    EXPECT_EQ(albumEntries(), QStringList());
}

// The application's cover is the resource named after the album, when there
// is one.
TEST_F(WelcomeAlbumTest, TheCoverIsTheResourceNamedAfterTheAlbum)
{
    const WelcomeAlbum welcome(resources);
    EXPECT_EQ(welcome.coverURL(), std::nullopt);
    const QString cover = resource(WelcomeAlbum::title() + QStringLiteral(".jpg"), "cover");
    EXPECT_EQ(welcome.coverURL(), cover);
}
