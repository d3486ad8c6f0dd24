#include "platform/atomic_file.h"

#include "tests/support/small_disk.h"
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

// A link stays a link: the file it leads to is the one replaced.
TEST_F(AtomicFileTest, WritingThroughALinkReplacesTheFileItLeadsTo)
{
    const QString target = home.filePath(QStringLiteral("dotfiles/defaults.json"));
    const QString link = home.filePath(QStringLiteral("config/defaults.json"));
    test::writeFile(target, "old");
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(AtomicFile::write(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readFile(target), "new");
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

namespace {

// Sizes that take different paths through the writer: kept in its buffer
// until the end, written past the buffer, and far larger.
const QList<qsizetype> kSizeClasses {100, 40 * 1024, 3 * 1024 * 1024};

QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 13);
    return bytes;
}

// The old bytes, and nothing left beside them.
void expectOnlyTheOldFile(const QString &path, const QByteArray &old)
{
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(
        QDir(QFileInfo(path).path()).entryList({QStringLiteral(".*.new")}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace

// A full disk: each write, whatever its size, fails and the old file stays.
TEST_F(AtomicFileTest, FullDiskFailsAndKeepsTheOldFile)
{
    test::ScopedSmallDisk disk(8 * 1024 * 1024);
    VELMO_SKIP_WITHOUT_SMALL_DISK(disk);
    for (const qsizetype size : kSizeClasses) {
        SCOPED_TRACE(size);
        const QString path = disk.filePath(QStringLiteral("state-%1.json").arg(size));
        const QByteArray old = pattern(size / 2 + 1, 'a');
        ASSERT_TRUE(AtomicFile::write(path, old));
        disk.fill();
        ASSERT_EQ(disk.freeBytes(), 0);
        const auto written = AtomicFile::write(path, pattern(size, 'n'));
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error().message.contains(QStringLiteral("No space left")))
            << written.error().message.toStdString();
        const auto many = AtomicFile::writeAll({{path, pattern(size, 'm')}});
        EXPECT_FALSE(many);
        expectOnlyTheOldFile(path, old);
        disk.release();
    }
}

// The same failure injected beneath the writer: no write may pass a limit.
TEST_F(AtomicFileTest, FailedWriteBeneathIsReportedAndKeepsTheOldFile)
{
    for (const qsizetype size : kSizeClasses) {
        SCOPED_TRACE(size);
        const QString path = home.filePath(QStringLiteral("state-%1.json").arg(size));
        const QByteArray old = pattern(size / 2 + 1, 'a');
        ASSERT_TRUE(AtomicFile::write(path, old));
        {
            test::ScopedFileSizeLimit limit(size / 2);
            EXPECT_FALSE(AtomicFile::write(path, pattern(size, 'n')));
            EXPECT_FALSE(AtomicFile::writeWith(path, [&](QIODevice &file) {
                return file.write(pattern(size / 2, 'w')) >= 0 && file.write(pattern(size / 2, 'x')) >= 0;
            }));
            EXPECT_FALSE(AtomicFile::writeAll({{path, pattern(size, 'm')}}));
        }
        expectOnlyTheOldFile(path, old);
    }
}

// A save killed before its rename leaves its temporary behind: the next good
// save of that file removes it, and never one of a writer still at work.
TEST_F(AtomicFileTest, NextSaveRemovesTemporariesOfKilledSaves)
{
    const QString path = home.filePath(QStringLiteral("index.json"));
    ASSERT_TRUE(AtomicFile::write(path, "old"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stopped for good in the middle of writing.
        (void)AtomicFile::writeWith(path, [](QIODevice &file) {
            file.write(QByteArray(64 * 1024, 'k'));
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const QStringList hidden {QStringLiteral(".index.json.*.new")};
    const QDir folder(home.path());
    ASSERT_EQ(folder.entryList(hidden, QDir::Files | QDir::Hidden).size(), 1);
    // Another file's temporaries and this run's are left alone.
    const QString other = home.filePath(QStringLiteral(".other.json.%1-x.y.new").arg(child));
    test::writeFile(other, "other");

    ASSERT_TRUE(AtomicFile::write(path, "new"));
    EXPECT_EQ(folder.entryList(hidden, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(test::readFile(path), "new");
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
