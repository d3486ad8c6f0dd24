/*
 * Exercises the C tag bridge, its tl_ calls, against real media files, and bestPicture() directly
 * on pictures built in memory. The helpers at the top have ffmpeg encode a sine with tags and
 * covers, or use TagLib to put chosen fields into a plain FLAC; the tests pass the encoded path to
 * the bridge and compare records, pictures, lyrics and return codes. Tests that write work on
 * copies or on files of their own. The later tests look at how a save ends: killed midway, on a
 * full disk, through a link, and with a picture too large to load. They compare audio digests,
 * file contents and leftover ".velmo-saving-*" copies before and after.
 */
#include "tagbridge/embedded_pictures.h"
#include "tagbridge/tag_bridge.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/permission_override.h"
#include "tests/support/resident_memory.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo;

namespace {

// The bridge takes paths as C strings, so a QString must first become the bytes the file system
// uses. Where constData() is taken straight from the result, the pointer lasts only until the end
// of that expression.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A flat colour at 80x80 compresses to very little, which keeps this cover smaller than
// otherPicture(). Tests rely on that: when this one is chosen, its role must have beaten size.
QString frontCover()
{
    return test::makePicture(QStringLiteral("front.png"), QStringLiteral("color=red:s=80x80"));
}

// Larger in bytes than the front cover.
QString otherPicture()
{
    return test::makePicture(QStringLiteral("other.png"), QStringLiteral("testsrc=s=240x240"));
}

// Track and disc are given with totals, so a reader has to stop at the slash: "3/12" must come
// back as 3 and "2/3" as 2.
const QStringList kTagOptions {"-metadata", "title=Blue Hour", "-metadata", "artist=Night Owls", "-metadata",
    "album=Moths", "-metadata", "album_artist=Various Owls", "-metadata", "track=3/12", "-metadata", "disc=2/3",
    "-metadata", "date=2021", "-metadata", "compilation=1"};

// The "Other" picture first, then the smaller front cover.
QStringList pictureOptions()
{
    // The map numbers count inputs, so exactly one input must come before these options: input 0
    // is the sound, 1 the other picture, 2 the front cover. Among the video streams those two
    // become v:0 and v:1, which is how the comment options reach the right picture.
    return {"-i", otherPicture(), "-i", frontCover(), "-map", "0", "-map", "1", "-map", "2", "-c:v", "copy",
        "-disposition:v", "attached_pic", "-metadata:s:v:0", "comment=Other", "-metadata:s:v:1",
        "comment=Cover (front)"};
}

// Given no metadata and no picture, so it serves both as the base for flacWith() and as the file
// with nothing to find in the picture and lyrics tests.
QString plainFlac()
{
    return test::makeMedia(QStringLiteral("plain.flac"), test::sineInput(4410) + QStringList {"-c:a", "flac"});
}

// A FLAC file whose Xiph comment holds exactly `fields`, in order.
QString flacWith(const QString &name, const QList<QPair<QByteArray, QByteArray>> &fields)
{
    // Callers reuse names such as "numbers.flac" for many cases, so each call must start again
    // from the plain file; fields left by an earlier call would otherwise pile up.
    const QString path = test::fixtureCopy(plainFlac(), name);
    TagLib::FLAC::File file(encoded(path).constData());
    TagLib::Ogg::XiphComment *comment = file.xiphComment(true);
    // The final false tells addField not to replace, so a key listed twice keeps both values.
    for (const auto &[key, value] : fields)
        comment->addField(key.constData(), TagLib::String(value.toStdString(), TagLib::String::UTF8), false);
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(file.save());
    return path;
}

// The return code goes to `result` only when the caller asks for it; otherwise the record alone is
// judged.
TagRecord readRecord(const QString &path, int32_t *result = nullptr)
{
    TagRecord record;
    // Filled with a pattern that is not zero, so a byte the bridge fails to set shows up in
    // allZero() or in a comparison instead of passing as an empty field.
    std::memset(&record, 0xAB, sizeof record);
    const int32_t read = tl_read_tag_record(encoded(path).constData(), &record);
    if (result)
        *result = read;
    return record;
}

bool allZero(const TagRecord &record)
{
    // Compares raw bytes, so the unused tail of a text after its terminator must be zero too, not
    // just its first character.
    const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
    return std::all_of(bytes, bytes + sizeof record, [](unsigned char byte) { return byte == 0; });
}

// Follows the bridge's two-step use: a null buffer asks for the size, then a buffer of exactly
// that size is filled. The second call must return the same number. No picture gives an empty
// array, which equals the default `expected` of a file without one.
QByteArray bestPictureOf(const QString &path)
{
    const int32_t size = tl_read_best_picture(encoded(path).constData(), nullptr, 0);
    if (size <= 0)
        return {};
    QByteArray bytes(size, '\0');
    EXPECT_EQ(tl_read_best_picture(encoded(path).constData(), reinterpret_cast<uint8_t *>(bytes.data()), size), size);
    return bytes;
}

// Files as ffmpeg writes them, tags and pictures included.
struct TaggedFile {
    const char *file;
    QStringList codec;
    // Which pictures go in, and what can be told about them afterwards. ByRole and WithoutRoles
    // build the same command; they differ only in the picture the test expects back, the front
    // cover or the largest.
    enum class Pictures { ByRole, WithoutRoles, FrontOnly, None } pictures;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TaggedFile. It makes a failing parameter print its file name rather than its bytes.
void PrintTo(const TaggedFile &tagged, std::ostream *os)
{
    *os << tagged.file;
}

// Builds the command in the order ffmpeg needs: inputs first, then the options of the output. An
// option applies to the next file named, so tag or codec options placed before a picture's "-i"
// would be taken for that input.
QString makeTagged(const TaggedFile &tagged)
{
    const QString name = QString::fromLatin1(tagged.file);
    const QStringList sine = test::sineInput(22050);
    switch (tagged.pictures) {
    // Both cases share one command, because the container and not the command decides whether
    // roles survive.
    case TaggedFile::Pictures::ByRole:
    case TaggedFile::Pictures::WithoutRoles:
        return test::makeMedia(name, sine + pictureOptions() + kTagOptions + tagged.codec);
    case TaggedFile::Pictures::FrontOnly: {
        // Ogg keeps pictures as FLAC picture blocks in its comments.
        const QString block = QString::fromLatin1(test::flacPictureBlockBase64(3, test::readFile(frontCover())));
        // The picture travels as a tag value and not as a video stream, so no further input or map
        // option is needed here.
        return test::makeMedia(
            name, sine + kTagOptions + QStringList {"-metadata", "METADATA_BLOCK_PICTURE=" + block} + tagged.codec);
    }
    case TaggedFile::Pictures::None:
        break;
    }
    return test::makeMedia(name, sine + kTagOptions + tagged.codec);
}

class TagBridgeFormatTest : public ::testing::TestWithParam<TaggedFile> { };

// Runs once for each format below. The same values are expected from all of them, so a format
// whose tags are read by another route must still fill the record alike.
TEST_P(TagBridgeFormatTest, ReadsTagsAndPicksTheFrontCover)
{
    const TaggedFile &tagged = GetParam();
    const QString path = makeTagged(tagged);
    int32_t result = 0;
    const TagRecord record = readRecord(path, &result);
    ASSERT_EQ(result, 1);
    EXPECT_STREQ(record.title, "Blue Hour");
    EXPECT_STREQ(record.artist, "Night Owls");
    EXPECT_STREQ(record.album, "Moths");
    EXPECT_STREQ(record.album_artist, "Various Owls");
    EXPECT_EQ(record.track, 3);
    EXPECT_EQ(record.disc, 2);
    EXPECT_EQ(record.year, 2021);
    EXPECT_EQ(record.compilation, 1);

    // Left empty for Pictures::None, where bestPictureOf() returns an empty array as well.
    QByteArray expected;
    if (tagged.pictures == TaggedFile::Pictures::ByRole || tagged.pictures == TaggedFile::Pictures::FrontOnly)
        expected = test::readFile(frontCover());
    else if (tagged.pictures == TaggedFile::Pictures::WithoutRoles) // MP4 keeps no roles: the largest wins
        expected = test::readFile(otherPicture());
    EXPECT_EQ(bestPictureOf(path), expected);
}

// The AIFF entry needs "-write_id3v2": ffmpeg does not write that chunk there by default, and the
// pictures are stored in it. The two MP3 entries differ in the quality option, which gives the
// second a variable bit rate.
INSTANTIATE_TEST_SUITE_P(Formats, TagBridgeFormatTest,
    ::testing::Values(TaggedFile {"tagged.mp3", {"-c:a", "libmp3lame"}, TaggedFile::Pictures::ByRole},
        TaggedFile {"tagged-vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, TaggedFile::Pictures::ByRole},
        TaggedFile {"tagged.flac", {"-c:a", "flac"}, TaggedFile::Pictures::ByRole},
        TaggedFile {"tagged-aac.m4a", {"-c:a", "aac"}, TaggedFile::Pictures::WithoutRoles},
        TaggedFile {"tagged-alac.m4a", {"-c:a", "alac"}, TaggedFile::Pictures::WithoutRoles},
        TaggedFile {"tagged.aiff", {"-c:a", "pcm_s16be", "-write_id3v2", "1"}, TaggedFile::Pictures::ByRole},
        TaggedFile {"tagged.ogg", {"-c:a", "libvorbis"}, TaggedFile::Pictures::FrontOnly},
        TaggedFile {"tagged.opus", {"-c:a", "libopus"}, TaggedFile::Pictures::FrontOnly},
        // TagLib cannot read CAF: FFmpeg reads its information chunk instead.
        TaggedFile {"tagged.caf", {"-c:a", "alac"}, TaggedFile::Pictures::None}));

TEST(TagBridgeTest, WavJoinsItsInfoAndId3v2Tags)
{
    // ffmpeg writes RIFF INFO; the pictures and the rest arrive in an ID3v2 chunk.
    const QString path
        = test::fixtureCopy(test::makeMedia(QStringLiteral("info.wav"),
                                test::sineInput(22050)
                                    + QStringList {"-metadata", "title=Blue Hour", "-metadata", "artist=Night Owls",
                                        "-metadata", "album=Moths", "-c:a", "pcm_s16le"}),
            QStringLiteral("tagged.wav"));
    // The fields are split with no overlap: title, artist and album are only in INFO, album
    // artist, disc and compilation only in this chunk, so a reader that stops at one tag fails.
    // The larger type 0 picture comes before the type 3 front cover, so neither order nor size
    // alone would choose the right one.
    test::appendRiffChunk(path, "id3 ",
        test::id3v2Tag({test::id3TextFrame("TPE2", QStringLiteral("Various Owls")),
            test::id3TextFrame("TPOS", QStringLiteral("2/3")), test::id3TextFrame("TCMP", QStringLiteral("1")),
            test::id3PictureFrame(0, test::readFile(otherPicture())),
            test::id3PictureFrame(3, test::readFile(frontCover()))}));
    int32_t result = 0;
    const TagRecord record = readRecord(path, &result);
    ASSERT_EQ(result, 1);
    EXPECT_STREQ(record.title, "Blue Hour");
    EXPECT_STREQ(record.album, "Moths");
    EXPECT_STREQ(record.album_artist, "Various Owls");
    EXPECT_EQ(record.disc, 2);
    EXPECT_EQ(record.compilation, 1);
    EXPECT_EQ(bestPictureOf(path), test::readFile(frontCover()));

    // A write reaches both tags, so no reader sees the old title.
    EXPECT_EQ(tl_write_basic_tags(encoded(path).constData(), "Dawn", "Larks"), 1);
    EXPECT_STREQ(readRecord(path).title, "Dawn");
    // Opened with TagLib directly, because the bridge's joined record cannot show which tag a
    // value came from. The title is checked in INFO and the artist in ID3v2, one in each tag.
    TagLib::RIFF::WAV::File wav(encoded(path).constData());
    EXPECT_EQ(wav.InfoTag()->title(), TagLib::String("Dawn"));
    EXPECT_EQ(wav.ID3v2Tag()->artist(), TagLib::String("Larks"));
}

TEST(TagBridgeTest, AsfPicturesCountByRole)
{
    const QString path = test::fixtureCopy(
        test::makeMedia(QStringLiteral("plain.wma"), test::sineInput(22050) + QStringList {"-c:a", "wmav2"}),
        QStringLiteral("pictures.wma"));
    {
        // The inner block closes this file before the bridge opens the same path.
        TagLib::ASF::File file(encoded(path).constData());
        for (const auto &[type, png] : {std::pair {TagLib::ASF::Picture::Other, otherPicture()},
                 std::pair {TagLib::ASF::Picture::FrontCover, frontCover()}}) {
            TagLib::ASF::Picture picture;
            picture.setType(type);
            picture.setMimeType("image/png");
            const QByteArray bytes = test::readFile(png);
            picture.setPicture(TagLib::ByteVector(bytes.constData(), unsigned(bytes.size())));
            // addAttribute appends to the values under that name, so both pictures stay, the
            // larger "Other" one first.
            file.tag()->addAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
        }
        ASSERT_TRUE(file.save());
    }
    EXPECT_EQ(bestPictureOf(path), test::readFile(frontCover()));
}

// Calls bestPicture() without a file, which allows sizes and role names that would be awkward to
// encode. Role decides first, then byte count, then position: a 10000-byte front cover beats a
// 200000-byte "Other", while "Back Cover" and "Illustration" rank alike, so 2000000 bytes beat
// 1000000.
TEST(TagBridgeTest, BestPictureScoresRoleThenSizeThenOrder)
{
    // Only the length and the role matter to the choice; the bytes are filler. A missing role is
    // std::nullopt, which is not the same input as an empty string.
    const auto picture = [](int bytes, std::optional<std::string> role, char fill = 'x') {
        return EmbeddedPicture {TagLib::ByteVector(unsigned(bytes), fill), std::move(role)};
    };
    struct Case {
        const char *name;
        std::vector<EmbeddedPicture> pictures;
        int chosen; // index, or -1 for none
    };
    const std::vector<Case> cases {
        {"front cover beats a larger other", {picture(200000, "Other"), picture(10000, "Front Cover")}, 1},
        {"other beats a larger back cover", {picture(300, "Back Cover"), picture(20, "Other")}, 1},
        {"equal scores: the largest", {picture(1000000, "Back Cover"), picture(2000000, "Illustration")}, 1},
        {"no role scores like any other", {picture(50, std::nullopt), picture(60, "Back Cover")}, 1},
        {"equal fronts: the first", {picture(500, "Front Cover", 'a'), picture(500, "Front Cover", 'b')}, 0},
        {"empty data never wins", {picture(0, "Front Cover"), picture(5, "Back Cover")}, 1},
        {"roles compare exactly", {picture(10, "front cover"), picture(20, "Band")}, 1},
        {"nothing usable", {picture(0, "Front Cover")}, -1},
        {"nothing at all", {}, -1},
    };
    for (const Case &c : cases) {
        // The result points into the vector it was given, so comparing addresses tells apart two
        // pictures with equal role and size, and the vector must outlive the pointer.
        const EmbeddedPicture *best = bestPicture(c.pictures);
        EXPECT_EQ(best, c.chosen < 0 ? nullptr : &c.pictures[size_t(c.chosen)]) << c.name;
    }
}

// The sign of the result carries the outcome: n when the size was asked for or the picture copied,
// -n when the buffer is too short, 0 when there is no picture or no path.
TEST(TagBridgeTest, PictureBufferRules)
{
    const QByteArray path = encoded(makeTagged({"tagged.flac", {"-c:a", "flac"}, TaggedFile::Pictures::ByRole}));
    const QByteArray front = test::readFile(frontCover());
    const auto n = int32_t(front.size());
    // Ten bytes more than the picture needs, so a write past its end would show in the trailing
    // question marks.
    QByteArray buffer(n + 10, '?');
    auto *bytes = reinterpret_cast<uint8_t *>(buffer.data());

    // A null buffer or a capacity of 0 is a question about size, whatever the other argument says.
    // A real buffer with a capacity from 1 to n - 1, or a negative one, counts as too short.
    EXPECT_EQ(tl_read_best_picture(path.constData(), nullptr, 0), n);
    EXPECT_EQ(tl_read_best_picture(path.constData(), nullptr, 100), n);
    EXPECT_EQ(tl_read_best_picture(path.constData(), bytes, 0), n);
    EXPECT_EQ(tl_read_best_picture(path.constData(), bytes, 1), -n);
    EXPECT_EQ(tl_read_best_picture(path.constData(), bytes, n - 1), -n);
    EXPECT_EQ(tl_read_best_picture(path.constData(), bytes, -5), -n);
    EXPECT_EQ(buffer, QByteArray(n + 10, '?')) << "nothing is copied into a short buffer";
    EXPECT_EQ(tl_read_best_picture(path.constData(), bytes, n + 10), n);
    EXPECT_EQ(buffer.left(n), front);
    EXPECT_EQ(buffer.mid(n), QByteArray(10, '?'));

    EXPECT_EQ(tl_read_best_picture(nullptr, bytes, n), 0);
    EXPECT_EQ(tl_read_best_picture(encoded(plainFlac()).constData(), bytes, n), 0);
}

// Tells apart two kinds of failure: a null argument returns 0 and leaves the caller's record
// alone, while a path that cannot be read returns 0 and clears the record.
TEST(TagBridgeTest, UnreadableFilesGiveNothing)
{
    TagRecord record;
    std::memset(&record, 0xAB, sizeof record);
    const TagRecord untouched = record;
    EXPECT_EQ(tl_read_tag_record(nullptr, &record), 0);
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
    EXPECT_EQ(tl_read_tag_record(encoded(plainFlac()).constData(), nullptr), 0);

    // The extension promises MP3 but the content is plain text, so the name alone must not be
    // enough to give a record.
    const QString text = test::fixtureFolder() + QStringLiteral("/letter.mp3");
    test::writeFile(text, QByteArray("Dear reader, this is not a song.\n").repeated(40));
    for (const QString &path : {text, test::fixtureFolder() + QStringLiteral("/missing.flac")}) {
        int32_t result = -1;
        EXPECT_TRUE(allZero(readRecord(path, &result))) << path.toStdString();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tl_read_best_picture(encoded(path).constData(), nullptr, 0), 0);
        // Starts with text in it, so the check for an empty string proves that the bridge cleared
        // the buffer and did not just leave it.
        char lyrics[8] = "unread";
        EXPECT_EQ(tl_read_lyrics(encoded(path).constData(), lyrics, sizeof lyrics), 0);
        EXPECT_EQ(lyrics[0], '\0');
    }
}

// A cut never splits a character, so the text stays valid UTF-8.
TEST(TagBridgeTest, TextsAreCutAtTheLastWholeCharacterWithin511Bytes)
{
    // One byte of the 512 is for the terminator, leaving 511. Letters of one, three and four bytes
    // give 511 / 1 = 511, 511 / 3 = 170 (510 bytes) and 511 / 4 = 127 (508 bytes); the remaining
    // bytes cannot hold another whole letter.
    const struct {
        QString letter;
        int count;
        int kept;
    } cases[] {
        {QStringLiteral("a"), 600, 511},
        {QStringLiteral("東"), 300, 170},
        {QStringLiteral("🎵"), 300, 127},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter.toStdString());
        const QByteArray text = c.letter.repeated(c.count).toUtf8();
        const TagRecord record = readRecord(flacWith(QStringLiteral("long.flac"), {{"TITLE", text}}));
        const QByteArray title(record.title);
        EXPECT_LE(title.size(), 511);
        EXPECT_EQ(title, c.letter.repeated(c.kept).toUtf8());
        EXPECT_EQ(record.title[511], '\0');
        EXPECT_EQ(record.artist[0], '\0');
    }

    // The lyrics buffer is cut the same way.
    const QByteArray notes = QStringLiteral("🎵").repeated(20000).toUtf8();
    // The notes take 20000 * 4 = 80000 bytes and the buffer leaves 65535 for text. 65535 / 4 gives
    // 16383 whole characters, which is the 65532 bytes expected below.
    QByteArray buffer(65536, 'x');
    ASSERT_EQ(tl_read_lyrics(encoded(flacWith(QStringLiteral("lyrics.flac"), {{"LYRICS", notes}})).constData(),
                  buffer.data(), int32_t(buffer.size())),
        1);
    EXPECT_EQ(QByteArray(buffer.constData()), notes.left(65532));
}

// Several values of one field are several names, not one.
TEST(TagBridgeTest, SeveralValuesOfAFieldAreJoinedBySlashes)
{
    // The last row is a single value with a space in it, to show that only separate values are
    // joined and that a space does not split one. Version 0 keeps ffmpeg from writing an ID3v2 tag
    // to the MP3s, so TagLib makes the tag itself.
    const struct {
        const char *file;
        QStringList codec;
        QStringList artists;
        const char *expected;
    } cases[] {
        {"multi.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, {"Alpha", "Beta", "Gamma"},
            "Alpha / Beta / Gamma"},
        {"multi.flac", {"-c:a", "flac"}, {"Alpha", "Beta"}, "Alpha / Beta"},
        {"multi.ogg", {"-c:a", "libvorbis"}, {"Alpha", "Beta", "Gamma"}, "Alpha / Beta / Gamma"},
        {"multi.m4a", {"-c:a", "aac"}, {"Alpha", "Beta", "Gamma"}, "Alpha / Beta / Gamma"},
        {"single.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, {"Alpha Beta"}, "Alpha Beta"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = test::fixtureCopy(
            test::makeMedia(QStringLiteral("plain-") + QString::fromLatin1(c.file), test::sineInput(22050) + c.codec),
            QString::fromLatin1(c.file));
        {
            // ID3v2.4 for MP3, Xiph comments for FLAC and Ogg, an item list for MP4.
            TagLib::FileRef file(encoded(path).constData());
            ASSERT_FALSE(file.isNull());
            // setProperties() takes the complete set of properties, so the edit starts from those
            // already in the file; a map with only the two new keys would ask for the others to be
            // removed.
            TagLib::PropertyMap properties = file.file()->properties();
            TagLib::StringList values;
            for (const QString &artist : c.artists)
                values.append(TagLib::String(artist.toStdString(), TagLib::String::UTF8));
            properties.replace("ARTIST", values);
            properties.replace("TITLE", TagLib::StringList(TagLib::String("Song")));
            file.file()->setProperties(properties);
            // Asserted inside the block, whose end also closes the file before readRecord() opens
            // it again.
            ASSERT_TRUE(file.save());
        }
        const TagRecord record = readRecord(path);
        EXPECT_STREQ(record.artist, c.expected);
        EXPECT_STREQ(record.title, "Song");
    }
}

TEST(TagBridgeTest, DiscAndCompilationTexts)
{
    struct Case {
        QByteArray key;
        QByteArray value;
        int32_t disc;
        int32_t compilation;
    };
    // The disc is the leading whole number: blanks and a sign may come before it, and what follows
    // it is ignored, so "+7 of 9" gives 7 and "x" gives 0. 99999999999 is 0x174876E7FF, whose low
    // 32 bits, 0x4876E7FF, are 1215752191. Compilation is set by a number above zero or by "true"
    // or "yes"; the rows show "yes" in two casings and refuse it after a space.
    const QList<Case> cases {
        {"DISCNUMBER", "2/3", 2, 0},
        {"DISCNUMBER", "  4", 4, 0},
        {"DISCNUMBER", "x", 0, 0},
        {"DISCNUMBER", "", 0, 0},
        {"DISCNUMBER", "-1", -1, 0},
        {"DISCNUMBER", "+7 of 9", 7, 0},
        {"DISCNUMBER", "99999999999", int32_t(99999999999LL & 0xffffffff), 0}, // cut to 32 bits
        {"COMPILATION", "1", 0, 1},
        {"COMPILATION", "2", 0, 1},
        {"COMPILATION", "true", 0, 1},
        {"COMPILATION", "Yes", 0, 1},
        {"COMPILATION", "YES", 0, 1},
        {"COMPILATION", "0", 0, 0},
        {"COMPILATION", "-1", 0, 0},
        {"COMPILATION", "no", 0, 0},
        {"COMPILATION", "y", 0, 0},
        {"COMPILATION", " yes", 0, 0},
    };
    // Both fields are checked in each row, so a disc text must not set the compilation flag, nor
    // the other way round.
    for (const Case &c : cases) {
        const TagRecord record = readRecord(flacWith(QStringLiteral("numbers.flac"), {{c.key, c.value}}));
        EXPECT_EQ(record.disc, c.disc) << c.key.constData() << "=" << c.value.constData();
        EXPECT_EQ(record.compilation, c.compilation) << c.key.constData() << "=" << c.value.constData();
    }
}

TEST(TagBridgeTest, AlbumArtistTakesTheFirstFilledKey)
{
    // An ALBUMARTIST without text must not hide a filled "ALBUM ARTIST". When both have text, as
    // in the second check, ALBUMARTIST wins.
    EXPECT_STREQ(readRecord(flacWith(QStringLiteral("aa.flac"), {{"ALBUMARTIST", ""}, {"ALBUM ARTIST", "Night Owls"}}))
                     .album_artist,
        "Night Owls");
    EXPECT_STREQ(
        readRecord(flacWith(QStringLiteral("aa.flac"), {{"ALBUMARTIST", "Owls"}, {"ALBUM ARTIST", "Night Owls"}}))
            .album_artist,
        "Owls");
}

TEST(TagBridgeTest, LyricsTakeTheFirstFilledKeyAndFitTheBuffer)
{
    const auto lyricsOf = [](const QString &path, int32_t capacity, int32_t *result) {
        // Filled with 'x' so that it holds no zero byte of its own: the end of the text that is
        // read back must have been written by the bridge.
        QByteArray buffer(capacity, 'x');
        *result = tl_read_lyrics(encoded(path).constData(), buffer.data(), capacity);
        return buffer;
    };
    int32_t result = 0;
    // The keys are listed against their rank here, so "first" can only win because LYRICS ranks
    // above UNSYNCEDLYRICS, not because it was added earlier.
    QByteArray buffer = lyricsOf(
        flacWith(QStringLiteral("lyrics.flac"), {{"UNSYNCEDLYRICS", "second"}, {"LYRICS", "first"}}), 64, &result);
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(buffer.constData(), "first");
    buffer = lyricsOf(
        flacWith(QStringLiteral("lyrics.flac"), {{"LYRICS", ""}, {"UNSYNCEDLYRICS", "second"}}), 64, &result);
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(buffer.constData(), "second");

    // 70000 / 3 + 1 is 23334 repeats or 70002 bytes, trimmed to 70000. That is more than the 65535
    // bytes that fit beside the terminator, and with one-byte letters the cut falls exactly there.
    const QByteArray verse = QByteArray("la ").repeated(70000 / 3 + 1).left(70000);
    buffer = lyricsOf(flacWith(QStringLiteral("lyrics.flac"), {{"LYRICS", verse}}), 65536, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(QByteArray(buffer.constData()), verse.left(65535));

    // A readable file without lyrics returns 0 and still gets an empty string. The calls after it,
    // with no capacity, no buffer or no path, also return 0 but must write nothing.
    buffer = lyricsOf(plainFlac(), 16, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(buffer[0], '\0');
    char untouched[4] = "abc";
    EXPECT_EQ(tl_read_lyrics(encoded(plainFlac()).constData(), untouched, 0), 0);
    EXPECT_EQ(tl_read_lyrics(encoded(plainFlac()).constData(), nullptr, 16), 0);
    EXPECT_EQ(tl_read_lyrics(nullptr, untouched, 4), 0);
    EXPECT_STREQ(untouched, "abc");

    // MP3 keeps lyrics in an ID3v2 USLT frame.
    const QString mp3 = test::fixtureFolder() + QStringLiteral("/lyrics.mp3");
    // The sound is encoded with no ID3v2 tag of its own, so the tag put in front is the only one
    // at the start of the file.
    test::writeFile(mp3,
        test::id3v2Tag({test::id3LyricsFrame(QStringLiteral("Sing along"))})
            + test::readFile(test::makeMedia(QStringLiteral("plain.mp3"),
                test::sineInput(22050) + QStringList {"-c:a", "libmp3lame", "-id3v2_version", "0"})));
    buffer = lyricsOf(mp3, 64, &result);
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(buffer.constData(), "Sing along");
}

// A null argument leaves that field as it is, while an empty string clears it. The last steps use
// both in one call: the title becomes empty and the artist stays.
TEST(TagBridgeTest, WritesTitleAndArtist)
{
    const QList<TaggedFile> formats {
        {"tagged.mp3", {"-c:a", "libmp3lame"}, TaggedFile::Pictures::ByRole},
        {"tagged.flac", {"-c:a", "flac"}, TaggedFile::Pictures::ByRole},
        {"tagged-aac.m4a", {"-c:a", "aac"}, TaggedFile::Pictures::WithoutRoles},
        {"tagged.aiff", {"-c:a", "pcm_s16be", "-write_id3v2", "1"}, TaggedFile::Pictures::ByRole},
        {"tagged.ogg", {"-c:a", "libvorbis"}, TaggedFile::Pictures::FrontOnly},
        {"tagged.opus", {"-c:a", "libopus"}, TaggedFile::Pictures::FrontOnly},
    };
    for (const TaggedFile &format : formats) {
        SCOPED_TRACE(format.file);
        // Written under another name, since these tests change the file and the generated one
        // should keep its tags and pictures.
        const QString path
            = test::fixtureCopy(makeTagged(format), QStringLiteral("written-") + QString::fromLatin1(format.file));
        EXPECT_EQ(tl_write_basic_tags(encoded(path).constData(), "Nuevo título", "Künstler"), 1);
        TagRecord record = readRecord(path);
        EXPECT_STREQ(record.title, "Nuevo título");
        EXPECT_STREQ(record.artist, "Künstler");
        // The album was not passed to the write, so it shows that the rest of the tag was kept.
        EXPECT_STREQ(record.album, "Moths");
        // Nothing given: nothing changes, the file is still saved.
        EXPECT_EQ(tl_write_basic_tags(encoded(path).constData(), nullptr, nullptr), 1);
        EXPECT_EQ(tl_write_basic_tags(encoded(path).constData(), "", nullptr), 1);
        record = readRecord(path);
        EXPECT_STREQ(record.title, "");
        EXPECT_STREQ(record.artist, "Künstler");
    }
}

// The codes name the step that failed: -1 for no path, -2 for a file that cannot be opened as
// audio, -4 for one that may not be written. The full-disk test below covers -5.
TEST(TagBridgeTest, WriteFailuresHaveTheirCodes)
{
    EXPECT_EQ(tl_write_basic_tags(nullptr, "t", "a"), -1);
    const QString text = test::fixtureFolder() + QStringLiteral("/memo.flac");
    test::writeFile(text, "not audio at all");
    EXPECT_EQ(tl_write_basic_tags(encoded(text).constData(), "t", "a"), -2);
    // TagLib cannot open CAF, so it cannot write it either.
    const QString caf = makeTagged({"tagged.caf", {"-c:a", "alac"}, TaggedFile::Pictures::None});
    EXPECT_EQ(tl_write_basic_tags(encoded(caf).constData(), "t", "a"), -2);

    const QString readOnly = test::fixtureCopy(plainFlac(), QStringLiteral("read-only.flac"));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    test::ScopedNoPermissionOverride asUser;
    // Asks the system instead of trusting the mode bits, because a process with enough privilege
    // can still open the file for writing, and then the failure expected below cannot occur.
    QFile probe(readOnly);
    if (probe.open(QIODevice::ReadWrite))
        GTEST_SKIP() << "this process can write read-only files";
    EXPECT_EQ(tl_write_basic_tags(encoded(readOnly).constData(), "t", "a"), -4);
}

// Hashes the encoded audio packets as they are, without decoding, and leaves pictures out through
// the map. A new tag therefore keeps the digest, while a lost or altered packet changes it.
QByteArray audioDigest(const QString &path)
{
    return test::runTool(
        QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "md5", "-"});
}

// The names start with a dot, so without QDir::Hidden the list would be empty even when a copy was
// left behind.
QStringList savingCopies(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".velmo-saving-*")}, QDir::Files | QDir::Hidden);
}

// A save killed at any moment, while a tag too large for its room is
// written, never changes the audio; the next save clears what it left.
TEST(TagBridgeTest, AKilledSaveNeverChangesTheAudio)
{
    const QString path
        = test::fixtureCopy(test::makeMedia(QStringLiteral("long.mp3"),
                                test::sineInput(44100 * 240)
                                    + QStringList {"-c:a", "libmp3lame", "-b:a", "320k", "-metadata", "title=Long"}),
            QStringLiteral("killed.mp3"));
    const QByteArray audio = audioDigest(path);
    ASSERT_FALSE(audio.isEmpty());
    // A fixed seed gives the same delays on each run, though where in a save the kill lands still
    // depends on the machine.
    QRandomGenerator random(7);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child loops for ever and ends only by the signal, so it never returns into
        // GoogleTest and cannot run the remaining tests a second time.
        if (child == 0) {
            // The title's length follows n % 8 + 1: 80000 bytes for n = 1, 320000 for n = 7, then
            // 40000 for n = 8 before it climbs again. The letter changes with n as well, so no
            // save repeats the title of the one before it.
            for (int n = 1;; ++n) {
                // Longer every time: the tag outgrows the room it had.
                const std::string title(size_t(n % 8 + 1) * 40000, char('a' + n % 26));
                (void)tl_write_basic_tags(encoded(path).constData(), title.c_str(), "Owls");
            }
        }
        ::usleep(useconds_t(random.bounded(20000, 300000)));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone, and its writing with it, before the digest
        // is read; it also keeps dead children from piling up over the rounds.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_EQ(audioDigest(path), audio) << "round " << round;
    }
    // This save runs to its end, so it must both work on what the killed ones left and leave no
    // copy in the folder.
    EXPECT_EQ(tl_write_basic_tags(encoded(path).constData(), "Done", "Owls"), 1);
    EXPECT_STREQ(readRecord(path).title, "Done");
    EXPECT_EQ(audioDigest(path), audio);
    EXPECT_EQ(savingCopies(QFileInfo(path).path()), QStringList());
}

// No room for the changed copy: the save fails and the file stays as it was.
TEST(TagBridgeTest, AFullDiskFailsTheSaveAndKeepsTheFile)
{
    test::ScopedSmallDisk disk(16 * 1024 * 1024);
    VELMO_SKIP_WITHOUT_SMALL_DISK(disk);
    const QString path = disk.filePath(QStringLiteral("song.mp3"));
    test::writeFile(
        path, test::readFile(makeTagged({"tagged.mp3", {"-c:a", "libmp3lame"}, TaggedFile::Pictures::None})));
    // Read before the disk is filled, as the reference for a byte-for-byte comparison: tags and
    // padding must be unchanged too, not only the sound.
    const QByteArray before = test::readFile(path);
    disk.fill();
    EXPECT_EQ(tl_write_basic_tags(encoded(path).constData(), "Nuevo", "Owls"), -5);
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_EQ(savingCopies(disk.path()), QStringList());
    // The same call succeeds once there is room, which shows that the failure came from the lack
    // of space and left the file writable.
    disk.release();
    EXPECT_EQ(tl_write_basic_tags(encoded(path).constData(), "Nuevo", "Owls"), 1);
    EXPECT_STREQ(readRecord(path).title, "Nuevo");
}

// The saved file keeps its permissions and access time, and a link still
// leads to it.
TEST(TagBridgeTest, ASaveKeepsPermissionsTimesAndLinks)
{
    const QString path = test::fixtureCopy(plainFlac(), QStringLiteral("kept.flac"));
    const QString link = test::fixtureFolder() + QStringLiteral("/kept-link.flac");
    // A link left by an earlier run would make QFile::link fail, since it does not replace an
    // existing name.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_EQ(::chmod(encoded(path).constData(), 0640), 0);
    // Access and modification time both get the same old value. After the save the first must
    // still be 1000000000, while the second must be later, because the content did change.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, encoded(path).constData(), times, 0), 0);

    // The write goes through the link and the checks look at its target. Putting a new file in
    // place under the link's own name would fail both the link check and the title check.
    ASSERT_EQ(tl_write_basic_tags(encoded(link).constData(), "Kept", nullptr), 1);
    struct stat status { };
    // Taken before readRecord() opens the file, because reading can move the access time that is
    // being checked.
    ASSERT_EQ(::stat(encoded(path).constData(), &status), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_atim.tv_sec, 1000000000);
    EXPECT_GT(status.st_mtim.tv_sec, 1000000000);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_STREQ(readRecord(path).title, "Kept");
}

// Writes the lowest byte last and moves towards the front: bigEndian(258, 4) gives 00 00 01 02.
// ID3v2.3 stores its frame sizes this way.
QByteArray bigEndian(qint64 value, int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[count - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Puts seven bits in each byte and leaves the top bit clear, as ID3v2 does for the tag size and,
// from version 2.4, for frame sizes. 257 becomes 00 00 02 01. Four bytes hold 28 bits, so values
// must stay below 256 MiB.
QByteArray synchsafe(qint64 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char((value >> (7 * i)) & 0x7F);
    return bytes;
}

// The bytes with a zero after every 0xFF, as an unsynchronised tag stores them.
QByteArray unsynchronised(const QByteArray &bytes)
{
    // FF D8 becomes FF 00 D8. The step is not repeatable: a second pass over bytes with an 0xFF in
    // them would add another zero.
    QByteArray stored;
    for (const char byte : bytes) {
        stored += byte;
        if (byte == '\xFF')
            stored += '\0';
    }
    return stored;
}

// The digest of the body of each `id` frame of the ID3v2.4 tag at the start
// of `path`, read a piece at a time.
QList<QByteArray> frameDigests(const QString &path, const QByteArray &id)
{
    // Returns an empty list if the file cannot be opened, has no version 2.4 tag or ends inside a
    // wanted frame, so the comparison with an expected digest fails in those cases.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(10);
    if (!head.startsWith("ID3\x04"))
        return {};
    // Undoes synchsafe(). The bytes of such a size stay below 0x80, so a signed char does not turn
    // them negative.
    const auto size = [](const QByteArray &bytes) {
        return (qint64(bytes[0]) << 21) | (qint64(bytes[1]) << 14) | (qint64(bytes[2]) << 7) | qint64(bytes[3]);
    };
    // The size in the header does not count the header's own ten bytes, hence the 10 added to
    // reach the end of the tag.
    const qint64 end = 10 + size(head.mid(6, 4));
    QList<QByteArray> digests;
    while (file.pos() + 10 <= end) {
        const QByteArray frame = file.read(10);
        // No frame name starts with a zero byte, so this is the padding after the last frame.
        if (frame[0] == '\0')
            break;
        qint64 left = size(frame.mid(4, 4));
        if (frame.left(4) != id) {
            file.seek(file.pos() + left);
            continue;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        while (left > 0) {
            // At most 1 MiB is read at once, so the check itself does not hold the huge picture
            // either.
            const QByteArray piece = file.read(std::min<qint64>(left, 1 << 20));
            if (piece.isEmpty())
                return {};
            hash.addData(piece);
            left -= piece.size();
        }
        digests.append(hash.result());
    }
    return digests;
}

// A title and artist written to an MP3 with a 200 MB picture: the picture is
// never held in memory, and the saved file has it, byte for byte, as an
// ID3v2.4 frame, whether the tag was version 2.4 or an unsynchronised 2.3.
TEST(TagBridgeTest, AWriteKeepsAHugePictureWithoutLoadingIt)
{
    // 209715200 bytes, a whole number of MiB, so the loop below hashes exactly 200 blocks. It also
    // leaves the tag under the 256 MiB that a synchsafe size can express.
    constexpr qint64 kHuge = 200 * 1024 * 1024;
    const QByteArray audio = test::readFile(test::makeMedia(QStringLiteral("untagged.mp3"),
        test::sineInput(44100) + QStringList {"-c:a", "libmp3lame", "-id3v2_version", "0"}));
    // The frame's start: text encoding, MIME type with its terminator, picture type 3 and an empty
    // description, 14 bytes, then four bytes of image. The explicit length is needed because the
    // text contains zero bytes. The two 0xFF bytes give unsynchronisation something to change.
    const QByteArray pictureHead = QByteArray("\0image/jpeg\0\x03\0", 14) + "\xFF\xD8\xFF\xE0";
    const QByteArray pictureTail("\xFF\xD9");
    QCryptographicHash expected(QCryptographicHash::Sha256);
    expected.addData(pictureHead);
    for (qint64 left = kHuge; left > 0; left -= 1 << 20)
        expected.addData(QByteArray(1 << 20, '\0'));
    expected.addData(pictureTail);
    // 18 + 209715200 + 2 = 209715220 bytes. As a synchsafe size that is 64 00 00 14 in
    // hexadecimal.
    const qint64 body = pictureHead.size() + kHuge + pictureTail.size();

    const struct {
        const char *name;
        int version;
        bool unsync;
    } cases[] {{"huge-v4.mp3", 4, false}, {"huge-v3-unsynchronised.mp3", 3, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a small frame whole. The size field counts the content before unsynchronisation,
        // also in the version 2.3 case, because there the scheme is laid over the finished tag.
        const auto frame = [&](const char *id, const QByteArray &content) {
            const QByteArray bytes = id + (c.version == 4 ? synchsafe(content.size()) : bigEndian(content.size(), 4))
                + QByteArray(2, '\0') + content;
            return c.unsync ? unsynchronised(bytes) : bytes;
        };
        const QByteArray before = frame("TIT2", QByteArray(1, '\0') + "Old Title");
        // Only the frame header and the first bytes of the picture are built here; the declared
        // size already covers the zeros and the tail that follow in the file.
        QByteArray pictureStart
            = "APIC" + (c.version == 4 ? synchsafe(body) : bigEndian(body, 4)) + QByteArray(2, '\0') + pictureHead;
        QByteArray after = pictureTail + frame("TPE1", QByteArray(1, '\0') + "Old Artist");
        // The zeros in the middle need no change, since they hold no 0xFF and none stands right
        // before them. The artist frame inside `after` has been through the function once already,
        // but it contains no 0xFF, so this pass alters only the picture's tail.
        if (c.unsync) {
            pictureStart = unsynchronised(pictureStart);
            after = unsynchronised(after);
        }
        // Counts bytes as stored, with the inserted zeros and without the ten-byte header: 20 + 28
        // + 209715200 + 23 = 209715271 for version 2.4, and three more for the unsynchronised tag.
        const qint64 tagSize = before.size() + pictureStart.size() + kHuge + after.size();
        const QString path = test::fixtureFolder() + QStringLiteral("/") + QLatin1String(c.name);
        // The middle value is a length and not data: the file gets that many zeros there without
        // the test holding them in memory, and `expected` was hashed to match.
        test::writeSparse(path,
            {QByteArray("ID3") + char(c.version) + '\0' + (c.unsync ? '\x80' : '\0') + synchsafe(tagSize) + before
                    + pictureStart,
                kHuge, after + audio});
        const QByteArray sound = audioDigest(path);
        ASSERT_FALSE(sound.isEmpty());

        // Measured just before the peak is reset, so the difference taken after the write covers
        // that call alone and not the memory used to build the file.
        const qint64 resident = test::residentBytes();
        ASSERT_TRUE(test::resetPeakResident());
        ASSERT_EQ(tl_write_basic_tags(encoded(path).constData(), "New Title", "New Artist"), 1);
        const qint64 peak = test::peakResidentBytes();
        // The 64 MiB limit leaves room for ordinary buffers but lies far below the 200 MiB that
        // loading the picture would add.
        EXPECT_LT(peak - resident, 64 * 1024 * 1024) << "held " << (peak - resident) / (1024 * 1024) << " MiB";

        const TagRecord record = readRecord(path);
        EXPECT_STREQ(record.title, "New Title");
        EXPECT_STREQ(record.artist, "New Artist");
        // The list must hold exactly one digest, so a lost or doubled picture fails as well.
        // `expected` was made from the bytes without inserted zeros, so the version 2.3 tag must
        // come out as 2.4 with its unsynchronisation undone.
        EXPECT_EQ(frameDigests(path, "APIC"), QList<QByteArray> {expected.result()});
        EXPECT_EQ(audioDigest(path), sound);
        EXPECT_EQ(savingCopies(QFileInfo(path).path()), QStringList());
        // Removed at once, because the saved file may take its full 200 MB on disk and the second
        // case needs as much again.
        QFile::remove(path);
    }
}

} // namespace
