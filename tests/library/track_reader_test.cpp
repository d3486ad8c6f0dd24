/*
 * Checks how an audio file becomes a library track, from its tags, container, name and folder, and
 * how little memory that takes when it holds huge pictures. The first tests encode small files,
 * read them and compare the record. Later ones build tags byte by byte around large holes that
 * stand for the pictures, so the sizes in the enclosing headers are added up by hand. Lists of
 * PictureCase go through one check that resets the peak memory before each read, and Ogg files are
 * also compared page by page with the view that leaves pictures out.
 */
#include "velmo/library/track_reader.h"

#include "platform/bookmark.h"
#include "platform/media/picture_skipping_file.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/parallel_track_reader.h"

#include "tests/library/import_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/permission_override.h"
#include "tests/support/resident_memory.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <variant>

using namespace velmo;
using test::Mp3Tags;
using VelmoTransferContract::TrackDescriptor;

namespace {

// The bitexact flag keeps ffmpeg from writing its own version into the file, so the WAV carries no
// tag at all.
QString wav(qint64 frames, int sampleRate, const char *codec = "pcm_s16le", int channels = 2)
{
    return test::makeMedia(QStringLiteral("reader-%1-%2-%3.wav").arg(frames).arg(sampleRate).arg(codec),
        test::sineInput(frames, sampleRate, channels) + QStringList {"-c:a", codec, "-fflags", "+bitexact"});
}

// GoogleTest makes a new fixture for each test, so a test starts with an empty folder that goes
// away with it. The helpers put each file in a named folder below it, which matters as a cover
// picture is also looked for beside the song.
class TrackReaderTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;

    // `source` copied to `name` in the case's own folder.
    QString place(const QString &source, const QString &folder, const QString &name) const
    {
        const QString path = scratch.filePath(folder + QLatin1Char('/') + name);
        test::writeFile(path, test::readFile(source));
        return path;
    }
    QString mp3(const QString &folder, const QString &name, const Mp3Tags &tags) const
    {
        const QString path = scratch.filePath(folder + QLatin1Char('/') + name);
        test::writeMp3(path, tags);
        return path;
    }
};

// The fields every fresh record carries, whatever the file.
void expectFreshRecord(const MacTrack &track, const QString &path)
{
    const TrackDescriptor &d = track.descriptor;
    EXPECT_EQ(d.schemaVersion, 2);
    EXPECT_EQ(d.id, d.computedIdentifier());
    EXPECT_EQ(track.libraryID, d.id);
    EXPECT_EQ(d.replacementPolicy, VelmoTransferContract::ReplacementPolicy::preferHigherQuality);
    EXPECT_EQ(d.fileName, QFileInfo(path).fileName());
    EXPECT_EQ(d.byteCount, QFileInfo(path).size());
    // Whole-number division, with no bit rate for a length of 0, which also keeps the division
    // from failing.
    EXPECT_EQ(d.bitrateKbps,
        d.durationSeconds > 0 ? std::optional(d.byteCount * 8 / d.durationSeconds / 1000) : std::nullopt);
    // A bookmark that does not resolve gives an empty path, so the comparison fails instead of the
    // access.
    EXPECT_EQ(Bookmark::resolve(track.bookmark).valueOr({}), path);
    EXPECT_TRUE(track.contentSHA256Aliases.isEmpty());
    EXPECT_FALSE(track.metadataOverride);
    EXPECT_FALSE(track.automaticAlbumArtist);
    EXPECT_LE(std::abs(track.dateAdded.secondsSince(Date::now())), 60);
}

} // namespace

// The order of sources is tried with files that leave out different tags: what is tagged wins, and
// the file name and the fixed texts fill the gaps. Each case makes its file only inside the loop,
// under its own trace label.
TEST_F(TrackReaderTest, TagsThenContainerThenFileNameThenFixedTexts)
{
    const struct {
        const char *label;
        std::function<QString()> make;
        std::function<void(const TrackDescriptor &)> check;
    } cases[] {
        {"untagged WAV", [&] { return place(wav(44100, 44100), "wav", "03 - Intro.wav"); },
            [](const TrackDescriptor &d) {
                // Title and track number come from the name 03 - Intro; artist and album have no
                // source and get the fixed texts.
                EXPECT_EQ(d.title, "Intro");
                EXPECT_EQ(d.trackNumber, 3);
                EXPECT_EQ(d.discNumber, 1);
                EXPECT_EQ(d.year, 0);
                EXPECT_EQ(d.artist, "Unknown Artist");
                EXPECT_EQ(d.album, "Unknown Album");
                EXPECT_EQ(d.albumArtist, "Unknown Artist");
                EXPECT_EQ(d.durationSeconds, 1);
                EXPECT_EQ(d.sampleRateHz, 44100);
                EXPECT_EQ(d.isLossless, true);
                EXPECT_EQ(d.contentSHA256, std::nullopt);
            }},
        {"tagged MP3",
            [&] {
                // The name says track 1 and title Wrong, so a value taken from it over the tags
                // would show.
                return mp3("mp3", "01 - Wrong.mp3",
                    {.title = " Blue Hour ",
                        .artist = "Night Owls",
                        .album = "Dusk",
                        .albumArtist = "The Owls",
                        .track = "5/12",
                        .disc = "2/2",
                        .year = "1999"});
            },
            [](const TrackDescriptor &d) {
                EXPECT_EQ(d.title, "Blue Hour");
                EXPECT_EQ(d.artist, "Night Owls");
                EXPECT_EQ(d.album, "Dusk");
                EXPECT_EQ(d.albumArtist, "The Owls");
                // Of 5/12 and 2/2 only the part before the slash counts.
                EXPECT_EQ(d.trackNumber, 5);
                EXPECT_EQ(d.discNumber, 2);
                EXPECT_EQ(d.year, 1999);
                EXPECT_EQ(d.durationSeconds, 1);
                EXPECT_EQ(d.isLossless, false);
            }},
        {"compilation without album artist",
            [&] {
                return mp3("compilation", "9 x.mp3",
                    {.title = "Song", .artist = "Someone", .album = "Hits", .disc = "1", .compilation = true});
            },
            [](const TrackDescriptor &d) {
                // The compilation flag fills the missing album artist, and the track number, not
                // in the tags, is taken from the name.
                EXPECT_EQ(d.albumArtist, AlbumDerivation::kVariousArtists);
                EXPECT_EQ(d.trackNumber, 9);
                EXPECT_EQ(d.discNumber, 1);
            }},
        {"no album artist, no compilation",
            [&] { return mp3("plain", "x.mp3", {.title = "Song", .artist = "Someone", .track = "0", .disc = "0"}); },
            [](const TrackDescriptor &d) {
                EXPECT_EQ(d.albumArtist, "Someone");
                EXPECT_EQ(d.album, "Unknown Album");
                // A tagged track 0 stays 0, but disc 0 becomes 1.
                EXPECT_EQ(d.trackNumber, 0);
                EXPECT_EQ(d.discNumber, 1);
            }},
        {"200 s in 4,000,000 bytes",
            [&] {
                // 1,600,000 frames at 8000 a second last 200 s and take a byte each, far below the
                // 4,000,000 wanted.
                const QString path = place(wav(1'600'000, 8000, "pcm_u8", 1), "rate", "long.wav");
                // The 8 taken off are the new chunk's own header. 4,000,000 * 8 / 200 / 1000 gives
                // 160 kbit/s, though the samples alone need 64: the rate is that of the whole
                // file.
                test::appendRiffChunk(path, "pads", QByteArray(4'000'000 - QFileInfo(path).size() - 8, '\0'));
                return path;
            },
            [](const TrackDescriptor &d) {
                EXPECT_EQ(d.byteCount, 4'000'000);
                EXPECT_EQ(d.durationSeconds, 200);
                EXPECT_EQ(d.bitrateKbps, 160);
                EXPECT_EQ(d.sampleRateHz, 8000);
            }},
        {"0.4 s", [&] { return place(wav(3200, 8000), "short", "a.wav"); },
            [](const TrackDescriptor &d) {
                // 3200 frames are 0.4 s, which rounds to 0 and leaves no length to divide by; the
                // next case, 0.5 s, rounds up to 1.
                EXPECT_EQ(d.durationSeconds, 0);
                EXPECT_EQ(d.bitrateKbps, std::nullopt);
            }},
        {"0.5 s", [&] { return place(wav(4000, 8000), "half", "a.wav"); },
            [](const TrackDescriptor &d) { EXPECT_EQ(d.durationSeconds, 1); }},
        {"AIFF in capitals",
            [&] {
                return place(test::makeMedia("reader.aiff", test::sineInput(4410) + QStringList {"-c:a", "pcm_s16be"}),
                    "aiff", "Song.AIFF");
            },
            [](const TrackDescriptor &d) { EXPECT_EQ(d.isLossless, true); }},
        {"lossless audio in M4A",
            [&] {
                return place(test::makeMedia("reader-alac.m4a", test::sineInput(4410) + QStringList {"-c:a", "alac"}),
                    "m4a", "Song.m4a");
            },
            [](const TrackDescriptor &d) { EXPECT_EQ(d.isLossless, false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = c.make();
        const auto track = TrackReader::read(path, false);
        ASSERT_TRUE(track);
        expectFreshRecord(*track, path);
        c.check(track->descriptor);
    }
}

TEST_F(TrackReaderTest, ContentHashOnlyWhenAsked)
{
    const QString path = place(wav(4410, 44100), "hash", "a.wav");
    // sha256sum prints the digest, then the file's name; the first 64 characters are the digest.
    const QString digest = QString::fromLatin1(test::runTool(QStringLiteral("sha256sum"), {path}).left(64));
    EXPECT_EQ(TrackReader::read(path, true)->descriptor.contentSHA256, digest);
    EXPECT_EQ(TrackReader::read(path, false)->descriptor.contentSHA256, std::nullopt);
    EXPECT_FALSE(TrackReader::read(scratch.filePath("hash/missing.wav"), true));
}

TEST_F(TrackReaderTest, ArtworkComesFromTheFileElseFromItsFolderAndMustBeUsable)
{
    const QByteArray embedded = test::makeImage(200, 200, "JPEG", 1);
    const QByteArray beside = test::makeImage(300, 300, "JPEG", 2);
    // The third case sets a rule: an embedded picture of 40 by 40 is too small to use, yet the
    // search does not go on to the folder, so the track has no artwork.
    const struct {
        const char *folder;
        QByteArray embedded;
        bool coverBeside;
        std::optional<QByteArray> expected;
    } cases[] {
        {"embedded", embedded, true, embedded},
        {"beside", {}, true, beside},
        {"too small embedded", test::makeImage(40, 40), true, std::nullopt},
        {"none", {}, false, std::nullopt},
    };
    for (const auto &c : cases) {
        const QString path
            = mp3(c.folder, "song.mp3", {.title = "Song", .artist = "Someone", .album = "Album", .cover = c.embedded});
        if (c.coverBeside)
            test::writeFile(scratch.filePath(QString::fromLatin1(c.folder) + "/cover.jpg"), beside);
        EXPECT_EQ(TrackReader::read(path, false)->artworkData, c.expected) << c.folder;
    }

    // An AAC stream behind an ID3v2 tag holds tags TagLib cannot read: the
    // container's reading stands in for them, its picture too.
    const QByteArray tagged = test::readFile(mp3("aac", "tag.mp3", {.title = "Song", .cover = embedded}));
    // An ID3v2 size holds 7 bits in each of its four bytes and leaves out the 10-byte header:
    // bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the tag ends at 267.
    const qsizetype tagEnd
        = 10 + ((tagged[6] & 0x7F) << 21) + ((tagged[7] & 0x7F) << 14) + ((tagged[8] & 0x7F) << 7) + (tagged[9] & 0x7F);
    const QString stream = scratch.filePath(QStringLiteral("aac/song.aac"));
    test::writeFile(stream,
        tagged.left(tagEnd)
            + test::readFile(test::makeMedia(QStringLiteral("reader-adts.aac"),
                test::sineInput(44100) + QStringList {"-c:a", "aac", "-f", "adts"})));
    // A cover in the folder too, so that the embedded one has to win.
    test::writeFile(scratch.filePath(QStringLiteral("aac/cover.jpg")), beside);
    const auto track = TrackReader::read(stream, false);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->descriptor.title, "Song");
    EXPECT_EQ(track->artworkData, embedded);
}

namespace {

// Ten seconds of the sine as FLAC.
QString tenSecondFlac()
{
    return test::makeMedia(QStringLiteral("reader-10s.flac"), test::sineInput(441000) + QStringList {"-c:a", "flac"});
}

// The FLAC's signature and metadata blocks, without a single frame of audio.
QByteArray flacHeaderOnly()
{
    const QByteArray flac = test::readFile(tenSecondFlac());
    qsizetype at = 4;
    // Each block has a 4-byte header: the top bit of the first byte marks the last block, the
    // other three bytes give the length. From offset 4 a stream information block of 34 bytes
    // leads to 42.
    for (bool last = false; !last && at + 4 <= flac.size();) {
        last = quint8(flac[at]) & 0x80;
        at += 4 + ((quint8(flac[at + 1]) << 16) | (quint8(flac[at + 2]) << 8) | quint8(flac[at + 3]));
    }
    return flac.left(at);
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(18);
    // The generator fills whole 4-byte words, so the size has to be a multiple of 4, as 200000 is;
    // the array is not initialised beforehand.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

// An extension, or even well-formed FLAC metadata, is not enough for a record: without audio
// frames the read gives nothing.
TEST_F(TrackReaderTest, AFileWithoutAudioGivesNoRecord)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] {
        {"empty.mp3", {}},
        {"letter.mp3", QByteArray("Dear reader, this is not a song.\n").repeated(40)},
        {"noise.flac", randomBytes(200000)},
        {"header only.flac", flacHeaderOnly()},
    };
    for (const auto &c : cases) {
        const QString path = scratch.filePath(QStringLiteral("junk/") + QString::fromLatin1(c.name));
        test::writeFile(path, c.bytes);
        EXPECT_FALSE(TrackReader::read(path, false)) << c.name;
    }

    // Good audio this user may not read.
    const QString locked = place(tenSecondFlac(), "locked", "song.flac");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    {
        const test::ScopedNoPermissionOverride asUser;
        EXPECT_FALSE(TrackReader::read(locked, false));
    }
    // The same audio cut short still plays as far as it goes.
    const QString half = scratch.filePath(QStringLiteral("cut/song.flac"));
    test::writeFile(half, test::readFile(tenSecondFlac()).chopped(QFileInfo(tenSecondFlac()).size() / 2));
    EXPECT_TRUE(TrackReader::read(half, false));
}

// Where the container states no length, or only estimates one from its bit
// rate, the length is measured from the stream; the bit rate follows.
TEST_F(TrackReaderTest, LengthsTheContainerDoesNotStateAreMeasured)
{
    // 8 s of silence then 4 s of noise, without a VBR header: the bit rate of
    // the first frames would make it 40 s and more.
    const QString vbr = test::makeMedia(QStringLiteral("reader-headerless-vbr.mp3"),
        {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=8", "-f", "lavfi", "-i",
            "anoisesrc=d=4:c=white:a=0.5:seed=7", "-filter_complex", "[0][1]concat=n=2:v=0:a=1", "-c:a", "libmp3lame",
            "-q:a", "0", "-write_xing", "0"});
    // A FLAC written to a pipe states no total in its stream information.
    QByteArray flac = test::readFile(tenSecondFlac());
    // The total sample count has 36 bits: the low half of byte 21 and bytes 22 to 25, counted from
    // the file's start. The upper half of byte 21 belongs to the sample size and is kept. A total
    // of 0 means unknown.
    flac[21] = char(quint8(flac[21]) & 0xF0);
    for (int i = 22; i < 26; ++i)
        flac[i] = 0;
    const QString piped = scratch.filePath(QStringLiteral("piped/song.flac"));
    test::writeFile(piped, flac);

    // 8 s of silence and 4 s of noise make 12; the FLAC keeps its ten seconds of frames.
    const struct {
        QString path;
        double seconds;
    } cases[] {{place(vbr, "vbr", "song.mp3"), 12.0}, {piped, 10.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto track = TrackReader::read(c.path, false);
        ASSERT_TRUE(track);
        const TrackDescriptor &d = track->descriptor;
        EXPECT_LE(std::abs(double(d.durationSeconds) - c.seconds), 1.0);
        EXPECT_EQ(d.bitrateKbps, d.byteCount * 8 / d.durationSeconds / 1000);
    }
}

namespace {

// Four bytes of 7 bits each, the top bit clear, as ID3v2.4 stores sizes: 257 becomes 0, 0, 2, 1.
// The most that fits is 268,435,455.
QByteArray synchsafe(qint64 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char((value >> (7 * i)) & 0x7F);
    return bytes;
}

// The low count bytes of the value, highest first: 9 in four bytes is 0, 0, 0, 9.
QByteArray bigEndian(qint64 value, int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[count - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// 209,715,200 bytes, below what a synchsafe size can state and above the memory bound that the
// single reads are held to.
constexpr qint64 kHugePicture = 200 * 1024 * 1024;

// A file and what its record must say; artwork without a value means that no picture may be taken.
struct PictureCase {
    QString path;
    QString title;
    QString artist;
    std::optional<QByteArray> artwork;
};

// Each file reads with its tags, its audio and the artwork given, while the
// memory held never comes near its huge pictures.
void expectReadWithoutHugePictures(const QList<PictureCase> &cases)
{
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Makes sure that the file really holds the bulk, or the memory check would prove nothing.
        ASSERT_GT(QFileInfo(c.path).size(), kHugePicture);
        // The order matters: the level is noted, the peak reset, the file read and the peak taken
        // at once, before the comparisons below use memory of their own.
        const qint64 before = test::residentBytes();
        ASSERT_TRUE(test::resetPeakResident());
        const auto track = TrackReader::read(c.path, false);
        const qint64 peak = test::peakResidentBytes();
        ASSERT_TRUE(track);
        EXPECT_EQ(track->descriptor.title, c.title);
        EXPECT_EQ(track->descriptor.artist, c.artist);
        EXPECT_EQ(track->descriptor.durationSeconds, 1);
        EXPECT_EQ(track->artworkData, c.artwork);
        // Up to 32 MB of pictures are kept, each held a few times.
        EXPECT_LT(peak - before, 150 * 1024 * 1024) << "held " << (peak - before) / (1024 * 1024) << " MiB";
    }
}

} // namespace

// Pictures far above the artwork limit (one of 200 MB in an MP3, thirteen of
// 16 MB in a FLAC) are never loaded: the audio and the other tags import,
// with a smaller picture of the file as its cover where there is one.
TEST_F(TrackReaderTest, PicturesTooLargeToKeepAreNeverLoaded)
{
    const QByteArray cover = test::readFile(test::makePicture(QStringLiteral("reader-cover.png"), "testsrc=s=200x200"));
    const QByteArray pictureHead("\0image/png\0\x03\0", 13); // front cover, no description
    // The small picture is of kind 0 and comes first; the huge front cover is only a frame header
    // here, and its bytes follow as a hole. The reader has to give up the front cover and take the
    // small one.
    const QByteArray frames = test::id3TextFrame("TIT2", QStringLiteral("Big Picture"))
        + test::id3PictureFrame(0, cover) + "APIC" + synchsafe(pictureHead.size() + kHugePicture) + QByteArray(2, '\0')
        + pictureHead;
    // Stands behind the huge picture, so the artist is found only if the reader carries on after
    // it.
    const QByteArray after = test::id3TextFrame("TPE1", QStringLiteral("After The Picture"));
    // The same tag as written plainly, with an extended header, with a
    // footer, and marked unsynchronised (whose frames keep their sizes).
    const struct {
        const char *name;
        char flags;
        QByteArray extended;
    } tags[] {{"cover.mp3", 0, {}}, {"extended.mp3", 0x40, QByteArray("\0\0\0\x06\x01\0", 6)}, {"footer.mp3", 0x10, {}},
        {"unsynchronised.mp3", char(0x80), {}}};
    QStringList mp3s;
    for (const auto &tag : tags) {
        const QString mp3 = scratch.filePath(QStringLiteral("huge/") + QLatin1String(tag.name));
        // The tag size counts the extended header, the frames and the hole, but neither the
        // 10-byte header nor the footer.
        const QByteArray size = synchsafe(tag.extended.size() + frames.size() + kHugePicture + after.size());
        const QByteArray footer
            = (tag.flags & 0x10) ? QByteArray("3DI\x04\0", 5) + char(tag.flags) + size : QByteArray();
        // A number among the pieces is a hole of that many bytes.
        test::writeSparse(mp3,
            {QByteArray("ID3\x04\0", 5) + char(tag.flags) + size + tag.extended + frames, kHugePicture,
                after + footer + test::plainMp3()});
        mp3s.append(mp3);
    }

    // FLAC blocks are at most 16 MiB: many of them.
    const QString flac = scratch.filePath(QStringLiteral("huge/many.flac"));
    test::writeFlac(flac, {.title = QStringLiteral("Many Pictures")});
    QByteArray stream = test::readFile(flac);
    ASSERT_EQ(stream.left(4), "fLaC");
    // The stream information is no longer the last block once pictures follow it. Its flags are
    // kept so that the mark can be passed on.
    const char streamInfoFlags = stream[4];
    stream[4] = char(streamInfoFlags & 0x7F);
    // The picture block's fields before the data take 41 bytes, so the block is 16,777,214 long,
    // just within the 24 bits of its length. Thirteen of them come to 218 MB; twelve would stay
    // below kHugePicture.
    constexpr qint64 kBlockData = 0xFFFFFF - 42;
    const QByteArray blockHead = bigEndian(3, 4) + bigEndian(9, 4) + "image/png" + bigEndian(0, 4)
        + QByteArray(16, '\0') + bigEndian(kBlockData, 4);
    QList<std::variant<QByteArray, qint64>> pieces {stream.left(4 + 4 + 34)};
    for (int i = 0; i < 13; ++i) {
        // The last picture takes over the stream information's mark. If other blocks followed that
        // one, they still follow, and the last of them ends the list.
        const char last = i == 12 ? char(streamInfoFlags & 0x80) : char(0);
        pieces.append(QByteArray(1, char(0x06 | last)) + bigEndian(blockHead.size() + kBlockData, 3) + blockHead);
        pieces.append(kBlockData);
    }
    pieces.append(stream.mid(4 + 4 + 34));
    test::writeSparse(flac, pieces);

    // Only the title was tagged and all the pictures are too large, so the artist falls back and
    // there is no artwork.
    QList<PictureCase> cases {{flac, QStringLiteral("Many Pictures"), TrackReader::kUnknownArtist, std::nullopt}};
    for (const QString &mp3 : mp3s)
        cases.append({mp3, QStringLiteral("Big Picture"), QStringLiteral("After The Picture"), cover});
    expectReadWithoutHugePictures(cases);
}

// An import of eight such files on eight workers holds far less than one of
// their pictures a file.
TEST_F(TrackReaderTest, AnImportOfFilesWithHugePicturesStaysSmall)
{
    const QByteArray cover = test::readFile(test::makePicture(QStringLiteral("reader-cover.png"), "testsrc=s=200x200"));
    const QByteArray frames = test::id3TextFrame("TIT2", QStringLiteral("Big Picture"))
        + test::id3PictureFrame(3, cover) + "APIC" + synchsafe(13 + kHugePicture) + QByteArray(2, '\0')
        + QByteArray("\0image/png\0\0\0", 13);
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        files.append(scratch.filePath(QStringLiteral("eight/%1.mp3").arg(i)));
        test::writeSparse(files.last(),
            {QByteArray("ID3\x04\0\0", 6) + synchsafe(frames.size() + kHugePicture) + frames, kHugePicture,
                test::plainMp3()});
    }
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    TrackReader::Batch batch;
    const qint64 before = test::residentBytes();
    // Reset before the reader exists, so work it starts on its own falls within the measured span.
    ASSERT_TRUE(test::resetPeakResident());
    {
        // The braces end the reader before the peak is read, and before the batch and pool that it
        // uses.
        ParallelTrackReader reader(
            files,
            [&batch](const QString &path, const CancellationToken &cancel) {
                return TrackReader::read(path, false, batch, cancel);
            },
            pool);
        for (const QString &path : files) {
            SCOPED_TRACE(path.toStdString());
            const std::optional<MacTrack> track = QCoro::waitFor(reader.next());
            ASSERT_TRUE(track);
            EXPECT_EQ(track->descriptor.title, QStringLiteral("Big Picture"));
            EXPECT_EQ(track->descriptor.durationSeconds, 1);
            EXPECT_EQ(track->artworkData, cover);
        }
    }
    const qint64 peak = test::peakResidentBytes();
    // All eight pictures at once would be 1600 MiB; the bound allows 75 MiB a file.
    EXPECT_LT(peak - before, 600 * 1024 * 1024) << "held " << (peak - before) / (1024 * 1024) << " MiB";
}

namespace {

QByteArray littleEndian(qint64 value, int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The bytes as an unsynchronised ID3v2.2 or 2.3 tag stores them: a zero
// after every 0xFF.
QByteArray unsynchronised(const QByteArray &bytes)
{
    // FF D8 FF E0 is stored as FF 00 D8 FF 00 E0, so the stored length can exceed the size a frame
    // states.
    QByteArray stored;
    for (const char byte : bytes) {
        stored += byte;
        if (byte == '\xFF')
            stored += '\0';
    }
    return stored;
}

QByteArray id3v22Frame(const char *id, const QByteArray &body)
{
    return id + bigEndian(body.size(), 3) + body;
}

// The size is a plain 32-bit number here, unlike the 7-bit bytes of version 2.4; two flag bytes
// follow.
QByteArray id3v23Frame(const char *id, const QByteArray &body)
{
    return id + bigEndian(body.size(), 4) + QByteArray(2, '\0') + body;
}

// The size counts the value alone, not the key or its closing zero. Flags of 0 mean text, 2 binary
// data.
QByteArray apeItem(const char *key, const QByteArray &value, int flags)
{
    return littleEndian(value.size(), 4) + littleEndian(flags, 4) + key + '\0' + value;
}

// Where the atom `type` starts among those from `from` to `to` of an MP4's
// `bytes`; -1 when it is not there.
qsizetype findAtom(const QByteArray &bytes, qsizetype from, qsizetype to, const char *type)
{
    while (from >= 0 && from + 8 <= to) {
        if (bytes.mid(from + 4, 4) == type)
            return from;
        const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + from);
        // A size below 8 cannot cover the atom's own header. Stopping there also keeps a size of 0
        // from looping for ever; the special sizes 0 and 1 of MP4 are not followed.
        if (size < 8)
            return -1;
        from += size;
    }
    return -1;
}

using Pieces = QList<std::variant<QByteArray, qint64>>;

// Ogg's page checksum over `bytes`, or over `zeros` zero bytes.
quint32 oggCrc(quint32 crc, const QByteArray &bytes, qint64 zeros = 0)
{
    // One entry for each value of the top byte, built on the first call only. The sum runs from
    // the highest bit with no reflection, so entry 1 is the polynomial itself.
    static const auto table = [] {
        std::array<quint32, 256> values {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            values[i] = r;
        }
        return values;
    }();
    for (const char byte : bytes)
        crc = (crc << 8) ^ table[((crc >> 24) ^ quint8(byte)) & 0xFF];
    // A zero byte leaves nothing to mix in, so a hole is summed without any bytes in memory.
    for (qint64 i = 0; i < zeros; ++i)
        crc = (crc << 8) ^ table[(crc >> 24) & 0xFF];
    return crc;
}

// An Ogg page of `head`'s stream and kind, numbered `sequence`, with its
// lacing values and checksum over `data`.
QByteArray oggPageHeader(const QByteArray &head, quint32 sequence, const QByteArray &lacing, const Pieces &data)
{
    // 27 bytes are the fixed part of a page header. The lacing values come after it, at most 255,
    // as their count has one byte.
    QByteArray page = head.left(27);
    page.replace(18, 4, littleEndian(sequence, 4));
    // The checksum is taken with its own field at zero and put in afterwards.
    page.replace(22, 4, QByteArray(4, '\0'));
    page[26] = char(lacing.size());
    page += lacing;
    quint32 crc = oggCrc(0, page);
    for (const auto &piece : data) {
        if (const auto *bytes = std::get_if<QByteArray>(&piece))
            crc = oggCrc(crc, *bytes);
        else
            crc = oggCrc(crc, {}, std::get<qint64>(piece));
    }
    page.replace(22, 4, littleEndian(crc, 4));
    return page;
}

// `ogg` (a small file made by ffmpeg) with `packets` in place of its header
// packets after the first, laid over full pages; holes stay holes.
Pieces withOggHeaders(const QByteArray &ogg, int headerPackets, const QList<Pieces> &packets)
{
    // The pages where the first `headerPackets` packets end.
    qsizetype at = 0;
    int ended = 0;
    QList<qsizetype> pages;
    // Walks whole pages until enough packets have ended. A lacing value below 255 ends a packet,
    // so a value of 255 at the end of a page means that the packet goes on.
    while (ended < headerPackets) {
        pages.append(at);
        const int segments = quint8(ogg[at + 26]);
        qsizetype length = 0;
        for (int i = 0; i < segments; ++i) {
            length += quint8(ogg[at + 27 + i]);
            ended += quint8(ogg[at + 27 + i]) < 255 ? 1 : 0;
        }
        at += 27 + segments + length;
    }
    // The first page is kept as it is, so the new pages count from 1. The second page lends its
    // fixed header to the new ones, which keeps the stream's serial number; the headers therefore
    // have to span at least two pages.
    Pieces file {ogg.left(pages[1])};
    const QByteArray head = ogg.mid(pages[1], 27);
    quint32 sequence = 1;
    QByteArray lacing;
    Pieces data;
    for (const Pieces &packet : packets) {
        qint64 length = 0;
        for (const auto &piece : packet)
            length += std::holds_alternative<QByteArray>(piece) ? std::get<QByteArray>(piece).size()
                                                                : std::get<qint64>(piece);
        // A packet of 600 bytes gets the values 255, 255, 90. One of 510 gets 255, 255, 0: without
        // the closing zero the packet would run into the next.
        lacing += QByteArray(length / 255, '\xFF') + char(length % 255);
        data += packet;
    }
    // Cut the packets' bytes into pages of 255 segments.
    qsizetype segment = 0;
    qsizetype piece = 0;
    qint64 within = 0;
    while (segment < lacing.size()) {
        const QByteArray values = lacing.mid(segment, 255);
        qint64 left = 0;
        for (const char value : values)
            left += quint8(value);
        Pieces page;
        while (left > 0) {
            const auto *bytes = std::get_if<QByteArray>(&data[piece]);
            const qint64 size = bytes ? bytes->size() : std::get<qint64>(data[piece]);
            // Takes what the page still needs or what the piece still has, whichever is less, so
            // one huge hole is shared out over many pages.
            const qint64 take = std::min(left, size - within);
            if (bytes)
                page.append(bytes->mid(within, take));
            else
                page.append(take);
            left -= take;
            within += take;
            if (within == size) {
                ++piece;
                within = 0;
            }
        }
        QByteArray kind = head;
        // Marks the page as a continuation when the last value before it was 255.
        kind[5] = char(segment > 0 && lacing[segment - 1] == '\xFF' ? 0x01 : 0x00);
        // The granule position is -1 on a page whose last value is 255 and 0 on the others.
        // Neither is above 0, which is how the first audio page is told apart later.
        kind.replace(6, 8, QByteArray(8, quint8(values.back()) == 255 ? '\xFF' : '\0'));
        file.append(oggPageHeader(kind, sequence++, values, page));
        file += page;
        segment += values.size();
    }
    // The audio pages follow, numbered on.
    while (at < ogg.size()) {
        const int segments = quint8(ogg[at + 26]);
        qsizetype length = 0;
        for (int i = 0; i < segments; ++i)
            length += quint8(ogg[at + 27 + i]);
        const QByteArray body = ogg.mid(at + 27 + segments, length);
        // Flags, granule position, lacing and body stay; the new number changes the checksum, so
        // the header is made again.
        file.append(oggPageHeader(ogg.mid(at, 27), sequence++, ogg.mid(at + 27, segments), {body}) + body);
        at += 27 + segments + length;
    }
    return file;
}

// The first `count` packets of a small Ogg file.
QList<QByteArray> oggPackets(const QByteArray &ogg, int count)
{
    // The last entry is the packet still being filled, so the list is one longer than the packets
    // that have ended; the cut to count drops the surplus.
    QList<QByteArray> packets {QByteArray()};
    for (qsizetype at = 0; packets.size() <= count && at + 27 <= ogg.size();) {
        const int segments = quint8(ogg[at + 26]);
        qsizetype data = at + 27 + segments;
        for (int i = 0; i < segments; ++i) {
            const int length = quint8(ogg[at + 27 + i]);
            packets.last() += ogg.mid(data, length);
            data += length;
            if (length < 255)
                packets.append(QByteArray());
        }
        at = data;
    }
    return packets.mid(0, count);
}

// Where a page starts, the length of its header and body together, and its granule position.
struct OggPageInfo {
    qint64 offset = 0;
    qint64 length = 0;
    qint64 granule = 0;
};

// The pages of the Ogg bytes `read` gives from an offset, each checked: it
// follows the one before and, if `checksums`, its checksum holds.
QList<OggPageInfo> checkedOggPages(qint64 size, const std::function<QByteArray(qint64, qint64)> &read, bool checksums)
{
    QList<OggPageInfo> pages;
    for (qint64 at = 0; at < size;) {
        const QByteArray head = read(at, 27 + 255);
        EXPECT_EQ(head.left(4), "OggS") << "at " << at;
        // Without the signature there is no length to go on by. The short list also fails the
        // caller's count.
        if (head.left(4) != "OggS")
            break;
        const int segments = quint8(head[26]);
        qint64 length = 27 + segments;
        for (int i = 0; i < segments; ++i)
            length += quint8(head[27 + i]);
        if (checksums) {
            QByteArray page = read(at, length);
            const quint32 crc = qFromLittleEndian<quint32>(page.constData() + 22);
            page.replace(22, 4, QByteArray(4, '\0'));
            EXPECT_EQ(oggCrc(0, page), crc) << "page " << pages.size();
        }
        EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 18), quint32(pages.size()));
        pages.append({at, length, qFromLittleEndian<qint64>(head.constData() + 6)});
        at += length;
    }
    return pages;
}

// The view of an Ogg file with pictures left out has as many pages as the
// file, numbered on and with checksums that hold, and the same audio pages:
// ffmpeg takes the same audio packets from it as from `source`, the small
// file it was made from.
void expectOggViewKeepsPagesAndAudio(const QString &path, const QString &source, const QString &viewPath)
{
    SCOPED_TRACE(path.toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PictureSkippingFile view = PictureSkippingFile::inspect(file.handle());
    ASSERT_TRUE(view.skipsAnything());
    // Far below the file's 200 MB and more, and checked before the whole view is taken into
    // memory.
    ASSERT_LT(view.size(), 40 * 1024 * 1024);
    QByteArray shown(view.size(), Qt::Uninitialized);
    ASSERT_EQ(view.read(0, shown.data(), shown.size()), shown.size());
    // Checksums of the file itself are left out, as they would mean reading all of its picture
    // data.
    const auto pagesOfFile = checkedOggPages(
        file.size(),
        [&](qint64 at, qint64 length) {
            file.seek(at);
            return file.read(length);
        },
        false);
    const auto pagesOfView = checkedOggPages(
        shown.size(), [&](qint64 at, qint64 length) { return shown.mid(at, length); }, true);
    ASSERT_EQ(pagesOfView.size(), pagesOfFile.size());
    // Header pages have a granule position of 0 or -1, so the first above 0 is audio.
    const auto firstAudio = std::find_if(pagesOfFile.begin(), pagesOfFile.end(), [](const OggPageInfo &page) {
        return page.granule > 0;
    }) - pagesOfFile.begin();
    ASSERT_LT(firstAudio, pagesOfFile.size());
    const qint64 audioBytes = file.size() - pagesOfFile[firstAudio].offset;
    // Only what lies before the audio has shrunk, so the distance to the end is the same.
    EXPECT_EQ(pagesOfView[firstAudio].offset, shown.size() - audioBytes);
    file.seek(pagesOfFile[firstAudio].offset);
    // A plain truth check keeps the raw bytes out of the message on failure.
    EXPECT_TRUE(shown.right(audioBytes) == file.read(audioBytes));
    test::writeFile(viewPath, shown);
    // With copy the packets are not decoded; the sum is over them as stored.
    const QStringList md5 {"-v", "error", "-map", "0:a", "-c", "copy", "-f", "md5", "-"};
    EXPECT_EQ(test::runTool("ffmpeg", QStringList {"-i", viewPath} + md5),
        test::runTool("ffmpeg", QStringList {"-i", source} + md5));
}

QByteArray vorbisComment(const QByteArray &text)
{
    return littleEndian(text.size(), 4) + text;
}

} // namespace

// The same holds for ID3v2.2 and 2.3 tags unsynchronised as a whole, MP4,
// ASF and APEv2 covers and ID3v2 tags in WAV and AIFF chunks: an oversized
// picture before or among the tag's other values is left out unread.
TEST_F(TrackReaderTest, PicturesTooLargeToKeepAreNeverLoadedInAnyTagKind)
{
    const QByteArray cover = test::readFile(test::makePicture(QStringLiteral("reader-cover.png"), "testsrc=s=200x200"));
    // Without an FF byte the cover would be the same after unsynchronisation and would test
    // nothing.
    ASSERT_TRUE(cover.contains('\xFF'));
    const QString title = QStringLiteral("Big Picture");
    const QString artist = QStringLiteral("After The Picture");
    QList<PictureCase> cases;
    const auto add = [&](const char *name, const QList<std::variant<QByteArray, qint64>> &pieces) {
        const QString path = scratch.filePath(QStringLiteral("kinds/") + QLatin1String(name));
        test::writeSparse(path, pieces);
        cases.append({path, title, artist, cover});
    };

    {
        // The picture's own bytes start with a sync the tag must break.
        const QByteArray frames = unsynchronised(id3v23Frame("TIT2", '\0' + title.toLatin1())
            + id3v23Frame("APIC", QByteArray("\0image/png\0\x03\0", 13) + cover));
        // The frame's size counts 13 bytes of picture fields, 4 of image data and the hole,
        // without the zeros that are put in later. The hole is all zeros, so it needs none.
        const QByteArray huge = unsynchronised(
            "APIC" + bigEndian(13 + 4 + kHugePicture, 4) + QByteArray("\0\0\0image/png\0\0\0\xFF\xD8\xFF\xE0", 19));
        const QByteArray after = unsynchronised(id3v23Frame("TPE1", '\0' + artist.toLatin1()));
        // The tag's own size counts the bytes as stored, inserted zeros included.
        add("unsynchronised-v3.mp3",
            {QByteArray("ID3\x03\0\x80", 6) + synchsafe(frames.size() + huge.size() + kHugePicture + after.size())
                    + frames + huge,
                kHugePicture, after + test::plainMp3()});
    }
    {
        // Version 2.2 frames hold at most 16 MB: many of them, their sizes
        // full of 0xFF.
        constexpr qint64 kPicture = 0xBFFFFF - 6;
        const QByteArray frames = unsynchronised(
            id3v22Frame("TT2", '\0' + title.toLatin1()) + id3v22Frame("PIC", QByteArray("\0PNG\x03\0", 6) + cover));
        // The size comes to BF FF FF, so two zeros go in and the 12 bytes become 14.
        const QByteArray head = unsynchronised("PIC" + bigEndian(6 + kPicture, 3) + QByteArray("\0JPG\0\0", 6));
        ASSERT_GT(head.size(), 12);
        QList<std::variant<QByteArray, qint64>> pieces {frames};
        qint64 size = frames.size();
        for (int i = 0; i < 18; ++i) {
            pieces.append(head);
            pieces.append(kPicture);
            size += head.size() + kPicture;
        }
        const QByteArray after = unsynchronised(id3v22Frame("TP1", '\0' + artist.toLatin1()));
        pieces.append(after + test::plainMp3());
        pieces.prepend(QByteArray("ID3\x02\0\x80", 6) + synchsafe(size + after.size()));
        add("unsynchronised-v2.mp3", pieces);
    }
    {
        // A cover after the huge one, in an MP4 whose moov ends the file.
        QByteArray m4a = test::readFile(test::makeMedia(QStringLiteral("reader-tagged.m4a"),
            test::sineInput(44100)
                + QStringList {
                    "-c:a", "aac", "-b:a", "64k", "-metadata", "title=" + title, "-metadata", "artist=" + artist}));
        const auto end = [&](qsizetype at) { return at + qsizetype(qFromBigEndian<quint32>(m4a.constData() + at)); };
        const qsizetype moov = findAtom(m4a, 0, m4a.size(), "moov");
        const qsizetype udta = findAtom(m4a, moov + 8, end(moov), "udta");
        const qsizetype meta = findAtom(m4a, udta + 8, end(udta), "meta");
        // meta has four bytes of version and flags after its 8-byte header, hence 12.
        const qsizetype ilst = findAtom(m4a, meta + 12, end(meta), "ilst");
        ASSERT_GE(ilst, 0);
        // With moov last, no media data moves when it grows, and the chunk offsets in it still
        // hold.
        ASSERT_EQ(end(moov), m4a.size());
        // Noted before the sizes change, or the end would already include the new cover atom.
        const qsizetype ilstEnd = end(ilst);
        const QByteArray hugeHead = bigEndian(16 + kHugePicture, 4) + "data" + bigEndian(13, 4) + bigEndian(0, 4);
        const QByteArray small = bigEndian(16 + cover.size(), 4) + "data" + bigEndian(14, 4) + bigEndian(0, 4) + cover;
        const qint64 covr = 8 + hugeHead.size() + kHugePicture + small.size();
        // The new atom lies in all four, so each has to grow by its full length.
        for (const qsizetype at : {moov, udta, meta, ilst})
            qToBigEndian(quint32(end(at) - at + covr), m4a.data() + at);
        add("cover.m4a",
            {m4a.left(ilstEnd) + bigEndian(covr, 4) + "covr" + hugeHead, kHugePicture, small + m4a.mid(ilstEnd)});
    }
    {
        const QByteArray items = apeItem("Title", title.toUtf8(), 0)
            + apeItem("Cover Art (Front)", QByteArray("cover.png\0", 10) + cover, 2);
        const QByteArray huge
            = littleEndian(2 + kHugePicture, 4) + littleEndian(2, 4) + QByteArray("Cover Art (Back)\0x\0", 19);
        const QByteArray after = apeItem("Artist", artist.toUtf8(), 0);
        // The size covers the items and the 32 bytes of the footer, not the header.
        const qint64 size = items.size() + huge.size() + kHugePicture + after.size() + 32;
        // Header and footer share one form and differ in the flags: both say that a header is
        // present, and bit 29 marks the header itself. The 4 before the flags is the number of
        // items.
        const auto apeHeader = [&](quint32 flags) {
            return "APETAGEX" + littleEndian(2000, 4) + littleEndian(size, 4) + littleEndian(4, 4)
                + littleEndian(flags, 4) + QByteArray(8, '\0');
        };
        add("ape.mp3",
            {test::plainMp3() + apeHeader(0xA0000000) + items + huge, kHugePicture, after + apeHeader(0x80000000)});
        // The same after a leading ID3v2 tag that holds a huge picture too.
        const QByteArray id3Huge
            = "APIC" + synchsafe(13 + kHugePicture) + QByteArray(2, '\0') + QByteArray("\0image/png\0\0\0", 13);
        // The ID3v2 tag offers nothing but the huge picture, so title, artist and cover have to
        // come from the APE tag.
        add("id3-and-ape.mp3",
            {QByteArray("ID3\x04\0\0", 6) + synchsafe(id3Huge.size() + kHugePicture) + id3Huge, kHugePicture,
                test::plainMp3() + apeHeader(0xA0000000) + items + huge, kHugePicture, after + apeHeader(0x80000000)});
    }
    {
        // Large ASF values live in the metadata library of the header's
        // extension, the cover after the huge picture.
        QByteArray wma = test::readFile(test::makeMedia(QStringLiteral("reader-tagged.wma"),
            test::sineInput(44100)
                + QStringList {"-c:a", "wmav2", "-metadata", "title=" + title, "-metadata", "artist=" + artist}));
        const auto number = [&](qsizetype at, int count) {
            qint64 value = 0;
            for (int i = count - 1; i >= 0; --i)
                value = (value << 8) | quint8(wma[at + i]);
            return value;
        };
        const QByteArray extensionId = QByteArray::fromHex("b503bf5f2ea9cf118ee300c00c205365");
        // The header's objects begin after 30 bytes. Each has its length at offset 16, and the
        // walk ends at the header's own length.
        qsizetype extension = 30;
        while (extension < number(16, 8) && wma.mid(extension, 16) != extensionId)
            extension += number(extension + 16, 8);
        ASSERT_LT(extension, number(16, 8));
        const QByteArray name = QByteArray("W\0M\0/\0P\0i\0c\0t\0u\0r\0e\0\0\0", 22);
        const QByteArray mime = QByteArray("i\0m\0a\0g\0e\0/\0p\0n\0g\0\0\0", 20);
        const auto record = [&](qint64 dataLength) {
            return littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(name.size(), 2) + littleEndian(1, 2)
                + littleEndian(dataLength, 4) + name;
        };
        const QByteArray smallPicture = '\x03' + littleEndian(cover.size(), 4) + mime + QByteArray(2, '\0') + cover;
        const QByteArray hugeHead = '\0' + littleEndian(kHugePicture, 4) + mime + QByteArray(2, '\0');
        const QByteArray library = QByteArray::fromHex("941c23449894d149a1411d134e457054");
        // 16 bytes of identifier, 8 of size and 2 for the record count make 26; both records have
        // the same length before their data.
        const qint64 size = 26 + record(0).size() * 2 + hugeHead.size() + kHugePicture + smallPicture.size();
        const QByteArray head
            = library + littleEndian(size, 8) + littleEndian(2, 2) + record(hugeHead.size() + kHugePicture) + hugeHead;
        // The end of the extension, taken before its size is changed.
        const qsizetype at = extension + number(extension + 16, 8);
        // Three lengths enclose the new object: the header's, the extension's and that of the
        // extension's data. The header's object count stays, as the object is added inside the
        // extension.
        wma.replace(16, 8, littleEndian(number(16, 8) + size, 8));
        wma.replace(extension + 42, 4, littleEndian(number(extension + 42, 4) + size, 4));
        wma.replace(extension + 16, 8, littleEndian(number(extension + 16, 8) + size, 8));
        add("library.wma",
            {wma.left(at) + head, kHugePicture, record(smallPicture.size()) + smallPicture + wma.mid(at)});
    }
    // An odd-sized tag in a chunk of its own after the audio, in a WAV and in
    // an AIFF.
    for (const bool riff : {true, false}) {
        QByteArray file = test::readFile(riff ? wav(44100, 44100)
                                              : test::makeMedia(QStringLiteral("reader-44100.aiff"),
                                                  test::sineInput(44100) + QStringList {"-c:a", "pcm_s16be"}));
        const auto number = [&](qint64 value) { return riff ? littleEndian(value, 4) : bigEndian(value, 4); };
        const QByteArray frames = test::id3TextFrame("TIT2", title) + test::id3PictureFrame(3, cover);
        const QByteArray huge
            = "APIC" + synchsafe(13 + kHugePicture) + QByteArray(2, '\0') + QByteArray("\0image/png\0\0\0", 13);
        const QByteArray after = test::id3TextFrame("TPE1", artist);
        qint64 size = 10 + frames.size() + huge.size() + kHugePicture + after.size();
        const QByteArray tagHead = QByteArray("ID3\x04\0\0", 6) + synchsafe(size - 10) + frames + huge;
        // Chunks start at even offsets; the filling byte is not counted in the chunk's size but is
        // in the file's.
        const QByteArray pad = size % 2 ? QByteArray(1, '\0') : QByteArray();
        ASSERT_EQ(file.left(4), riff ? "RIFF" : "FORM");
        // The first 8 bytes are not counted, and the new chunk brings 8 of its own.
        file.replace(4, 4, number(file.size() - 8 + 8 + size + pad.size()));
        add(riff ? "chunk.wav" : "chunk.aiff",
            {file + (riff ? "id3 " : "ID3 ") + number(size) + tagHead, kHugePicture, after + pad});
        if (riff) {
            // A second tag after it, of a huge picture only.
            const QByteArray second = QByteArray("ID3\x04\0\0", 6) + synchsafe(huge.size() + kHugePicture) + huge;
            const qint64 secondSize = second.size() + kHugePicture;
            // The replacement above kept the length of file, so the size is added up from the
            // start again, now with both chunks.
            file.replace(4, 4, number(file.size() - 8 + 8 + size + pad.size() + 8 + secondSize + secondSize % 2));
            add("two-tags.wav",
                {file + "id3 " + number(size) + tagHead, kHugePicture,
                    after + pad + "id3 " + number(secondSize) + second, kHugePicture,
                    QByteArray(secondSize % 2, '\0')});
        }
    }
    // A picture comment of Ogg Vorbis and Opus spans thousands of pages.
    QList<std::pair<QString, QString>> oggs; // each file and the one it was made from
    for (const bool opus : {false, true}) {
        const QString source = opus ? test::makeMedia(QStringLiteral("reader-48000.opus"),
                                   test::sineInput(48000, 48000) + QStringList {"-c:a", "libopus"})
                                    : test::makeMedia(QStringLiteral("reader-44100.ogg"),
                                        test::sineInput(44100) + QStringList {"-c:a", "libvorbis"});
        const QByteArray ogg = test::readFile(source);
        const QByteArray pictureKey = "METADATA_BLOCK_PICTURE=";
        // Four comments are announced: title, huge picture, cover and artist. The huge one is
        // opened here with its length and key only, and the hole stands for its value.
        const QByteArray comments = (opus ? QByteArray("OpusTags") : QByteArray("\x03vorbis")) + vorbisComment("test")
            + littleEndian(4, 4) + vorbisComment("TITLE=" + title.toUtf8())
            + littleEndian(pictureKey.size() + kHugePicture, 4) + pictureKey;
        // Vorbis closes the packet with a byte of 1, Opus does not.
        const QByteArray after = vorbisComment(pictureKey + test::flacPictureBlockBase64(3, cover))
            + vorbisComment("ARTIST=" + artist.toUtf8()) + (opus ? QByteArray() : QByteArray(1, '\x01'));
        QList<Pieces> headers {{comments, kHugePicture, after}};
        // Opus has two header packets and Vorbis three; the first stays, so one or two are
        // replaced.
        if (!opus)
            headers.append({oggPackets(ogg, 3).last()}); // the set-up header
        const QString path = scratch.filePath(QStringLiteral("kinds/comment.") + (opus ? "opus" : "ogg"));
        test::writeSparse(path, withOggHeaders(ogg, opus ? 2 : 3, headers));
        cases.append({path, title, artist, cover});
        oggs.append({path, source});
    }
    {
        // FLAC in Ogg: a block a packet, the cover, then thirteen pictures of
        // 16 MB.
        const QString source = test::makeMedia(QStringLiteral("reader-tagged-flac.ogg"),
            test::sineInput(44100)
                + QStringList {
                    "-c:a", "flac", "-f", "ogg", "-metadata", "title=" + title, "-metadata", "artist=" + artist});
        QByteArray ogg = test::readFile(source);
        const QList<QByteArray> packets = oggPackets(ogg, 2);
        QByteArray comment = packets[1];
        ASSERT_EQ(comment[0], '\x84');
        // More blocks follow now, so the mark for the last one comes off and only the type 4
        // stays.
        comment[0] = '\x04';
        constexpr qint64 kBlockData = 0xFFFFFF - 42;
        const QByteArray pictureHead = bigEndian(0, 4) + bigEndian(9, 4) + "image/png" + bigEndian(0, 4)
            + QByteArray(16, '\0') + bigEndian(kBlockData, 4);
        const QByteArray blockHead = '\x06' + bigEndian(pictureHead.size() + kBlockData, 3) + pictureHead;
        const QByteArray coverBlock = QByteArray::fromBase64(test::flacPictureBlockBase64(3, cover));
        QList<Pieces> headers {{comment}, {'\x06' + bigEndian(coverBlock.size(), 3) + coverBlock}};
        // The thirteenth picture gets the mark instead: 86 is type 6 with the top bit set.
        for (int i = 0; i < 13; ++i)
            headers.append({(i == 12 ? '\x86' + blockHead.mid(1) : blockHead), kBlockData});
        // The first page counts the header packets after it.
        ASSERT_EQ(ogg[26], 1);
        // The page has a single lacing value, so the packet starts at 28.
        QByteArray id = ogg.mid(28, quint8(ogg[27]));
        // Comment, cover and thirteen pictures make 15 packets. The new count needs a new
        // checksum, while the page's length stays.
        id.replace(7, 2, bigEndian(headers.size(), 2));
        ogg.replace(0, 28 + id.size(), oggPageHeader(ogg, 0, ogg.mid(27, 1), {id}) + id);
        const QString path = scratch.filePath(QStringLiteral("kinds/flac.ogg"));
        test::writeSparse(path, withOggHeaders(ogg, 2, headers));
        // TagLib takes the covers of FLAC in Ogg from its comments only.
        cases.append({path, title, artist, std::nullopt});
        oggs.append({path, source});
    }
    expectReadWithoutHugePictures(cases);
    for (const auto &[path, source] : oggs)
        expectOggViewKeepsPagesAndAudio(path, source, scratch.filePath(QStringLiteral("view.ogg")));
}
