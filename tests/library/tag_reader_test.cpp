/*
 * Checks the tag reader against real audio files built on the spot. Small FLAC and MP3 files
 * without tags are encoded first, then a copy is given Xiph fields or an ID3v2 picture, and the
 * reader's result is compared with the values put in. The cases cover trimming, size limits,
 * missing input and writing back, where the write is waited for before the file is read again.
 */
#include "velmo/library/tag_reader.h"

#include "platform/text_folding.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_files.h"

#include <QFile>

#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

using namespace velmo;

namespace {

QString plainFlac()
{
    return test::makeMedia(QStringLiteral("reader-plain.flac"), test::sineInput(4410) + QStringList {"-c:a", "flac"});
}

QString plainMp3()
{
    // Version 0 makes ffmpeg leave out its own ID3v2 tag, so a tag put before these bytes is the
    // only one at the start.
    return test::makeMedia(QStringLiteral("reader-plain.mp3"),
        test::sineInput(4410) + QStringList {"-c:a", "libmp3lame", "-id3v2_version", "0"});
}

QString flacWith(const QString &name, const QList<QPair<QByteArray, QByteArray>> &fields)
{
    // The fields go into a copy, so the plain file stays without tags for the other tests.
    const QString path = test::fixtureCopy(plainFlac(), name);
    TagLib::FLAC::File file(QFile::encodeName(path).constData());
    // addField replaces a field of the same key, so a key given twice keeps its last value.
    for (const auto &[key, value] : fields)
        file.xiphComment(true)->addField(key.constData(), TagLib::String(value.toStdString(), TagLib::String::UTF8));
    EXPECT_TRUE(file.save());
    return path;
}

// An MP3 whose ID3v2 tag holds one front cover of `size` bytes.
QString mp3WithPicture(const QString &name, qsizetype size)
{
    const QString path = test::fixtureFolder() + QLatin1Char('/') + name;
    test::writeFile(
        path, test::id3v2Tag({test::id3PictureFrame(3, QByteArray(size, 'p'))}) + test::readFile(plainMp3()));
    return path;
}

TEST(TagReaderTest, TurnsTheRecordIntoValues)
{
    // The blank artist and the album that is not given must both come out absent, as expected
    // leaves them at their defaults. The negative disc number is passed on as it stands.
    const QString path = flacWith(QStringLiteral("reader-tags.flac"),
        {{"TITLE", "  Blue Hour \n"}, {"ARTIST", " \t "}, {"ALBUMARTIST", "Night Owls"}, {"TRACKNUMBER", "7"},
            {"DISCNUMBER", "-2"}, {"DATE", "1999"}, {"COMPILATION", "yes"}});
    const auto tags = TagReader::read(QFile::encodeName(path));
    ASSERT_TRUE(tags);
    TagReader::Tags expected;
    expected.title = QStringLiteral("Blue Hour");
    expected.albumArtist = QStringLiteral("Night Owls");
    expected.trackNumber = 7;
    expected.discNumber = -2;
    expected.year = 1999;
    expected.isCompilation = true;
    EXPECT_EQ(*tags, expected);
}

TEST(TagReaderTest, ALongTextIsCutBetweenCharacters)
{
    // The letters take 3, 2 and 4 bytes in UTF-8, so 300 of them pass the limit of 511 bytes.
    // Whole letters then fill 510, 510 and 508 bytes (170, 255 and 127 letters).
    for (const QString &letter : {QStringLiteral("東"), QStringLiteral("ع"), QStringLiteral("🎵")}) {
        const QString title = letter.repeated(300);
        const auto tags = TagReader::read(
            QFile::encodeName(flacWith(QStringLiteral("reader-cut.flac"), {{"TITLE", title.toUtf8()}})));
        ASSERT_TRUE(tags);
        ASSERT_TRUE(tags->title);
        EXPECT_FALSE(tags->title->contains(QChar(QChar::ReplacementCharacter))) << letter.toStdString();
        EXPECT_LE(tags->title->toUtf8().size(), 511);
        // Less than one letter may be missing up to the limit: for the 4-byte one the size must be
        // above 507, and 508 is.
        EXPECT_GT(tags->title->toUtf8().size(), 511 - letter.toUtf8().size());
        EXPECT_TRUE(title.startsWith(*tags->title));
    }
}

TEST(TagReaderTest, NothingWithoutAPathOrTags)
{
    EXPECT_FALSE(TagReader::read(QByteArray()));
    EXPECT_FALSE(TagReader::embeddedArtwork(QByteArray()));
    EXPECT_FALSE(TagReader::embeddedLyrics(QByteArray()));
    const QString text = test::fixtureFolder() + QStringLiteral("/reader-note.flac");
    test::writeFile(text, "just words");
    EXPECT_FALSE(TagReader::read(QFile::encodeName(text)));
    EXPECT_FALSE(TagReader::embeddedArtwork(QFile::encodeName(plainFlac())));
    EXPECT_FALSE(TagReader::embeddedLyrics(QFile::encodeName(plainFlac())));
}

TEST(TagReaderTest, ArtworkIsReadUpTo32MiB)
{
    const qsizetype limit = TagReader::maxArtworkBytes;
    const auto whole
        = TagReader::embeddedArtwork(QFile::encodeName(mp3WithPicture(QStringLiteral("cover-limit.mp3"), limit)));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), limit);
    EXPECT_EQ(*whole, QByteArray(limit, 'p'));
    // One byte more and the picture is dropped whole, not cut to the limit.
    EXPECT_FALSE(
        TagReader::embeddedArtwork(QFile::encodeName(mp3WithPicture(QStringLiteral("cover-over.mp3"), limit + 1))));
}

TEST(TagReaderTest, LyricsAreTrimmedAndCapped)
{
    EXPECT_EQ(TagReader::embeddedLyrics(
                  QFile::encodeName(flacWith(QStringLiteral("reader-lyrics.flac"), {{"LYRICS", "\n  Sing along\n"}}))),
        QStringLiteral("Sing along"));
    EXPECT_FALSE(TagReader::embeddedLyrics(
        QFile::encodeName(flacWith(QStringLiteral("reader-lyrics.flac"), {{"LYRICS", " \n\t "}}))));
    // 23334 verses make 70002 bytes, cut to 70000. The first 65535 bytes are exactly 21845 verses,
    // so the cap leaves a line break at the end, which the trim then takes off: 65534 characters
    // remain.
    const QByteArray verse = QByteArray("la\n").repeated(70000 / 3 + 1).left(70000);
    const auto capped = TagReader::embeddedLyrics(
        QFile::encodeName(flacWith(QStringLiteral("reader-lyrics.flac"), {{"LYRICS", verse}})));
    ASSERT_TRUE(capped);
    EXPECT_EQ(*capped, Text::trimmedWhitespace(QString::fromUtf8(verse.left(65535))));
}

TEST(TagReaderTest, WritesTitleAndArtistInTheBackground)
{
    const QString path = test::fixtureCopy(plainFlac(), QStringLiteral("reader-write.flac"));
    EXPECT_TRUE(QCoro::waitFor(TagReader::writeTitleAndArtist(
        QStringLiteral("Nuevo título"), QStringLiteral("Künstler"), QUrl::fromLocalFile(path))));
    const auto tags = TagReader::read(QFile::encodeName(path));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, QStringLiteral("Nuevo título"));
    EXPECT_EQ(tags->artist, QStringLiteral("Künstler"));

    // A URL that is not a local file, and a local file that does not exist, make the write report
    // failure.
    EXPECT_FALSE(QCoro::waitFor(TagReader::writeTitleAndArtist(
        QStringLiteral("T"), QStringLiteral("A"), QUrl(QStringLiteral("https://example.invalid/song.flac")))));
    EXPECT_FALSE(QCoro::waitFor(TagReader::writeTitleAndArtist(
        QStringLiteral("T"), QStringLiteral("A"), QUrl::fromLocalFile(test::fixtureFolder() + "/missing.flac"))));
}

// Saves in a row to one file, of titles that grow and shrink the tag, run
// one at a time: the file stays readable and ends with the last values.
TEST(TagReaderTest, WritesInARowEndWithTheLastValues)
{
    const QString path = test::fixtureCopy(plainFlac(), QStringLiteral("reader-writes.flac"));
    std::vector<QCoro::Task<bool>> writes;
    for (int save = 0; save < 16; ++save) {
        // Odd saves write 200 letters and even ones 4; the last, number 15, is 200 times the
        // letter p.
        const QString title = QString(save % 2 ? 200 : 4, QLatin1Char('a' + save));
        writes.push_back(
            TagReader::writeTitleAndArtist(title, QStringLiteral("Artist %1").arg(save), QUrl::fromLocalFile(path)));
    }
    // The waiting starts only after all sixteen writes are asked for.
    for (QCoro::Task<bool> &write : writes)
        EXPECT_TRUE(QCoro::waitFor(std::move(write)));
    const auto tags = TagReader::read(QFile::encodeName(path));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, QString(200, QLatin1Char('a' + 15)));
    EXPECT_EQ(tags->artist, QStringLiteral("Artist 15"));
}

} // namespace
