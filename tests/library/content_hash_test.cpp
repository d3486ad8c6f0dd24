/*
 * Checks SHA-256 hashing of files and of bytes in memory, the test for a well-formed hash text,
 * and the stored switch for artwork lookup. File digests are compared with the sha256sum tool;
 * in-memory ones with fixed values, with each other and with the incremental hasher. The setting
 * is read through a defaults store in a temporary home.
 */
#include "platform/sha256.h"
#include "platform/user_defaults.h"
#include "velmo/library/artwork_lookup_setting.h"
#include "velmo/library/content_hash.h"

#include "tests/support/permission_override.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

using namespace velmo;

namespace {

const QString kEmptyDigest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

} // namespace

class ContentHashFileTest : public test::TempHomeTest { };

TEST_F(ContentHashFileTest, FileHashesMatchSha256sumAcrossChunkEdges)
{
    constexpr qint64 kMiB = 1024 * 1024;
    for (const qint64 size : {qint64(0), qint64(1), kMiB, kMiB + 1, 50 * kMiB}) {
        SCOPED_TRACE(size);
        const QString path = home.filePath(QStringLiteral("random-%1.bin").arg(size));
        // The second sh becomes $0, the size $1 and the path $2, so the path reaches the script as
        // an argument and needs no escaping.
        test::runTool(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("head -c \"$1\" /dev/urandom > \"$2\""), QStringLiteral("sh"),
                QString::number(size), path});
        // sha256sum prints the digest, then the file name; 64 characters keep the digest alone.
        const QByteArray expected = test::runTool(QStringLiteral("sha256sum"), {path}).left(64);
        const std::optional<QString> hash = sha256HexOfFile(path);
        ASSERT_TRUE(hash);
        EXPECT_EQ(hash->toLatin1(), expected);
        EXPECT_TRUE(isValidContentHash(*hash));
        if (size == 0) {
            EXPECT_EQ(*hash, kEmptyDigest);
        }
    }
}

TEST_F(ContentHashFileTest, UnreadableFilesGiveNothing)
{
    EXPECT_EQ(sha256HexOfFile(home.filePath(QStringLiteral("missing.flac"))), std::nullopt);
    EXPECT_EQ(sha256HexOfFile(home.path()), std::nullopt);
    const QString locked = home.filePath(QStringLiteral("locked.flac"));
    test::writeFile(locked, "audio");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    const test::ScopedNoPermissionOverride asUser;
    // Some users can open the file despite its empty permissions; the case cannot be tested then.
    if (QFile(locked).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_EQ(sha256HexOfFile(locked), std::nullopt);
}

TEST(ContentHashTest, DataDigestOfSlicesAndPieces)
{
    EXPECT_EQ(sha256HexOfData(QByteArray()), kEmptyDigest);
    EXPECT_EQ(
        sha256HexOfData("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    QByteArray bytes(100'003, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    const QByteArray middle = bytes.mid(1000, 50'000);
    // The view points into the larger array and has no terminating zero at its end, so the length
    // alone must bound the hash.
    EXPECT_EQ(sha256HexOfData(QByteArrayView(bytes).sliced(1000, 50'000)), sha256HexOfData(QByteArray(middle)));

    // Fed piece by piece, the incremental hasher gives the same text.
    Sha256 hasher;
    // Pieces grow as 1, 4, 13, 40 and so on, so they end at uneven places in the 64-byte blocks of
    // SHA-256. The eleventh would be 88,573 bytes and is cut to the 55,722 left.
    for (qsizetype at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1)
        hasher.update(bytes.constData() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(QString::fromLatin1(hasher.finish().toHex()), sha256HexOfData(bytes));
}

TEST(ContentHashTest, WellFormedHashTest)
{
    const QString valid = QStringLiteral("0123456789abcdef").repeated(4);
    struct Case {
        const char *name;
        QString text;
        // Separate from valid: a text of 63 digits has no wrong character and still is no hash.
        bool nonHex;
        bool valid;
    };
    QString oneCapital = valid;
    oneCapital[10] = QLatin1Char('A');
    // The emoji takes two UTF-16 units, so 62 digits plus it make 64 and only the character check
    // can refuse it.
    const Case cases[] = {
        {"empty", QString(), false, false},
        {"64 lowercase digits", valid, false, true},
        {"one capital", oneCapital, true, false},
        {"all capitals", valid.toUpper(), true, false},
        {"63 digits", valid.left(63), false, false},
        {"65 digits", valid + QLatin1Char('0'), false, false},
        {"trailing newline", valid + QLatin1Char('\n'), true, false},
        {"x", QStringLiteral("x"), true, false},
        {"combining mark", valid.left(63) + QStringLiteral("a\u0301"), true, false},
        {"non-BMP scalar", valid.left(62) + QStringLiteral("\U0001F600"), true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(containsNonLowercaseHexDigit(c.text), c.nonHex) << c.name;
        EXPECT_EQ(isValidContentHash(c.text), c.valid) << c.name;
    }
}

class ArtworkLookupSettingTest : public test::TempHomeTest { };

TEST_F(ArtworkLookupSettingTest, OnUnlessFalseIsStored)
{
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    EXPECT_TRUE(artworkLookupEnabled(defaults));
    // A value of another type does not count as false, even one reading "no".
    defaults.set(kArtworkLookupEnabledKey, QStringLiteral("no"));
    EXPECT_TRUE(artworkLookupEnabled(defaults));
    defaults.set(kArtworkLookupEnabledKey, false);
    EXPECT_FALSE(artworkLookupEnabled(defaults));
    defaults.set(kArtworkLookupEnabledKey, true);
    EXPECT_TRUE(artworkLookupEnabled(defaults));
}
