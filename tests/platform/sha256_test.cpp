/*
 * Compares SHA-256 hex digests of bytes in memory, of a file named by path and of an open
 * descriptor with fixed values, with the sha256sum tool and with each other. The file tests write
 * into a temporary home, and the failure cases expect an error result in place of a digest.
 */
#include "platform/sha256.h"

#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

using namespace velmo;

TEST(Sha256Test, KnownDigests)
{
    EXPECT_EQ(Sha256::hexDigest(QByteArray()),
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(
        Sha256::hexDigest("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

class Sha256FileTest : public test::TempHomeTest { };

TEST_F(Sha256FileTest, FileDigestMatchesSha256sum)
{
    // Several MiB plus a partial chunk, so the streaming crosses chunk edges.
    QByteArray bytes(5 * 1024 * 1024 + 12345, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // The count is in 32-bit words: 5255225 / 4 gives 1313806, which covers all but the last byte.
    // The expected digest comes from the file as written, so that byte's value does not matter.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString path = home.filePath(QStringLiteral("blob.bin"));
    test::writeFile(path, bytes);

    // sha256sum prints the 64 hex digits first and the file name after them.
    const QByteArray expected = test::runTool(QStringLiteral("sha256sum"), {path}).left(64);
    const auto digest = Sha256::hexDigestOfFile(path);
    ASSERT_TRUE(digest) << digest.error().message.toStdString();
    EXPECT_EQ(digest->toLatin1(), expected);
    EXPECT_EQ(*digest, Sha256::hexDigest(bytes));

    // An open file is read from its start, wherever its offset stands.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    const auto open = Sha256::hexDigestOfOpenFile(fd);
    // Seeking by 0 only reports the offset, which the digest call must have left at 1000.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1000);
    ::close(fd);
    ASSERT_TRUE(open) << open.error().message.toStdString();
    EXPECT_EQ(open->toLatin1(), expected);
}

TEST_F(Sha256FileTest, MissingFileAndCancellationAreErrors)
{
    EXPECT_FALSE(Sha256::hexDigestOfFile(home.filePath(QStringLiteral("nope"))));
    const QString path = home.filePath(QStringLiteral("f"));
    test::writeFile(path, "data");
    CancellationSource source;
    source.cancel();
    const auto digest = Sha256::hexDigestOfFile(path, source.token());
    ASSERT_FALSE(digest);
    EXPECT_TRUE(digest.error().isCancelled());
}
