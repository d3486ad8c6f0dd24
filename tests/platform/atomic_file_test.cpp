#include "platform/atomic_file.h"

#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo;

class AtomicFileTest : public test::TempHomeTest { };

TEST_F(AtomicFileTest, WritesWholeFileAndCreatesFolders)
{
    const QString path = home.filePath(QStringLiteral("a/b/file.json"));
    ASSERT_TRUE(AtomicFile::write(path, "one"));
    ASSERT_TRUE(AtomicFile::write(path, "two"));
    EXPECT_EQ(AtomicFile::read(path).value(), "two");
    EXPECT_EQ(
        QDir(home.filePath(QStringLiteral("a/b"))).entryList(QDir::Files), QStringList {QStringLiteral("file.json")});
}

TEST_F(AtomicFileTest, FailuresAreReportedAsErrors)
{
    // A regular file where the folder should be: no user can write there.
    test::writeFile(home.filePath(QStringLiteral("blocker")), "x");
    const auto blocked = AtomicFile::write(home.filePath(QStringLiteral("blocker/file.json")), "new");
    ASSERT_FALSE(blocked);
    EXPECT_FALSE(blocked.error().message.isEmpty());
    EXPECT_FALSE(AtomicFile::read(home.filePath(QStringLiteral("missing.json"))));
}

TEST_F(AtomicFileTest, WriteAllChangesNothingUntilEveryFileIsWritten)
{
    const QString first = home.filePath(QStringLiteral("a/first.json"));
    const QString second = home.filePath(QStringLiteral("b/c/second.json"));
    test::writeFile(first, "old");
    ASSERT_TRUE(AtomicFile::writeAll({{first, "one"}, {second, "two"}}));
    EXPECT_EQ(AtomicFile::read(first).value(), "one");
    EXPECT_EQ(AtomicFile::read(second).value(), "two");

    // The last file cannot be written: the first keeps its bytes.
    test::writeFile(home.filePath(QStringLiteral("blocker")), "x");
    const auto blocked
        = AtomicFile::writeAll({{first, "three"}, {home.filePath(QStringLiteral("blocker/x.json")), "x"}});
    ASSERT_FALSE(blocked);
    EXPECT_EQ(AtomicFile::read(first).value(), "one");
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("a"))).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("first.json")});
}

TEST_F(AtomicFileTest, UnwritableFolderKeepsTheOldFile)
{
    const QString dir = home.filePath(QStringLiteral("ro"));
    const QString path = dir + QStringLiteral("/file.json");
    ASSERT_TRUE(AtomicFile::write(path, "old"));
    {
        test::ScopedUnwritableFolder unwritable(dir);
        if (!unwritable.active())
            GTEST_SKIP() << "running with rights that ignore folder permissions";
        EXPECT_FALSE(AtomicFile::write(path, "new"));
    }
    EXPECT_EQ(AtomicFile::read(path).value(), "old");
}

// A writer killed at random moments, between any two steps of a write, must
// leave either the old contents or a complete new version.
TEST_F(AtomicFileTest, KilledWriterNeverLeavesAPartialFile)
{
    const QString path = home.filePath(QStringLiteral("state.bin"));
    auto version = [](char fill) { return QByteArray(4 * 1024 * 1024, fill); };
    ASSERT_TRUE(AtomicFile::write(path, version('a')));

    QRandomGenerator random(42);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (char fill = 'b';; fill = fill == 'y' ? 'b' : char(fill + 1))
                (void)AtomicFile::write(path, version(fill));
        }
        ::usleep(useconds_t(random.bounded(1000, 40000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const QByteArray contents = test::readFile(path);
        ASSERT_EQ(contents.size(), 4 * 1024 * 1024) << "round " << round;
        ASSERT_EQ(contents.count(contents.front()), contents.size()) << "round " << round;
    }
}

TEST_F(AtomicFileTest, MoveAsideKeepsTheBytesUnderADamagedName)
{
    const QString path = home.filePath(QStringLiteral("favorites-v1.json"));
    test::writeFile(path, "garbage");
    const auto moved = AtomicFile::moveAside(path);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFileInfo(*moved).fileName().startsWith(QStringLiteral("favorites-v1.damaged-")));
    EXPECT_TRUE(moved->endsWith(QStringLiteral(".json")));
    EXPECT_EQ(test::readFile(*moved), "garbage");
    // A second damaged file in the same second gets its own name.
    test::writeFile(path, "again");
    const auto second = AtomicFile::moveAside(path);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *moved);
}

// A copy may share the file's storage, so it must keep today's bytes when the
// original is replaced afterwards, and replacing a copy by itself is harmless.
TEST_F(AtomicFileTest, CopyKeepsItsBytesWhenTheOriginalIsReplaced)
{
    const QString original = home.filePath(QStringLiteral("index.json"));
    const QString copy = home.filePath(QStringLiteral("index.backup.json"));
    ASSERT_TRUE(AtomicFile::write(original, "first"));
    ASSERT_TRUE(AtomicFile::copy(original, copy));
    ASSERT_TRUE(AtomicFile::copy(original, copy));
    ASSERT_TRUE(AtomicFile::write(original, "second"));
    EXPECT_EQ(test::readFile(copy), "first");
    EXPECT_EQ(test::readFile(original), "second");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_FALSE(AtomicFile::copy(home.filePath(QStringLiteral("missing.json")), copy));
    EXPECT_EQ(test::readFile(copy), "first");
}

// Across file systems there is no hard link: the bytes are copied, in pieces.
TEST_F(AtomicFileTest, CopyAcrossFileSystemsCopiesTheBytes)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/velmo-copy-XXXXXX"));
    if (!elsewhere.isValid())
        GTEST_SKIP() << "no /dev/shm";
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    const QString original = elsewhere.filePath(QStringLiteral("upload.flac"));
    test::writeFile(original, bytes);
    const QString copy = home.filePath(QStringLiteral("Received/upload.flac"));
    ASSERT_TRUE(AtomicFile::copy(original, copy));
    EXPECT_EQ(test::readFile(copy), bytes);
    EXPECT_EQ(QFileInfo(copy).size(), bytes.size());
}
