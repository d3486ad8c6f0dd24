/*
 * Encodes sine waves of known length in many containers and checks what AudioFile makes of them:
 * format, exact frame count, samples and seeks. Each Encoding row is turned into a file by
 * makeSine, decoded by readAll and compared with the same sine computed directly, either sample by
 * sample or, for lossy codecs, by the shift that fits best. The later tests leave the table and
 * cover a gapless note, refused inputs, pipes and devices, and damaged bytes. Positions and
 * lengths count frames while buffers hold interleaved floats, so indices are multiplied by the
 * channel count.
 */
#include "platform/media/audio_file.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <cmath>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;

namespace {

// A little over 10 s: long enough that opening counts the length at the tail
// instead of decoding everything.
constexpr qint64 kFrames = 441017;
// Also 10 s and 17 frames, at 48 kHz. The odd 17 keeps the end off the packet grid (500 packets of
// 960 frames make 480000), so untrimmed padding would show in the length.
constexpr qint64 kOpusFrames = 480017;

// One row: how to encode the sine, and what AudioFile must then report. Lossy formats expect 0
// bits. The damage test leaves formatID and bits at 0 because it does not look at them.
struct Encoding {
    const char *file;
    QStringList options; // ffmpeg output options
    int sampleRate;
    int channels;
    quint32 formatID;
    int bits;
    bool lossless;
    // The rate alone selects the length, so a 48000 Hz row gets kOpusFrames whatever its codec.
    qint64 frames() const { return sampleRate == 48000 ? kOpusFrames : kFrames; }
};

void PrintTo(const Encoding &encoding, std::ostream *os)
{
    *os << encoding.file;
}

// The sine input goes before the encoding options, because ffmpeg applies options to the file
// named after them.
QString makeSine(const Encoding &encoding)
{
    return test::makeMedia(QString::fromLatin1(encoding.file),
        test::sineInput(encoding.frames(), encoding.sampleRate, encoding.channels) + encoding.options);
}

// Reads until a call returns 0, so a short read does not end the loop. The default chunk of 4093
// frames matches no common packet size, which makes reads start and stop inside packets. In stereo
// a full chunk adds 8186 floats.
std::vector<float> readAll(AudioFile &file, qint64 chunk = 4093)
{
    std::vector<float> samples;
    std::vector<float> block(size_t(chunk * file.channelCount()));
    for (;;) {
        const qint64 got = file.read(block.data(), chunk);
        if (got == 0)
            break;
        samples.insert(samples.end(), block.begin(), block.begin() + got * file.channelCount());
    }
    return samples;
}

// The shift (in frames) of channel 0 against the reference sine that fits a
// window best; 0 when the encoder delay was trimmed exactly.
int bestShift(const std::vector<float> &samples, int channels, qint64 from, int sampleRate)
{
    int best = 0;
    double bestError = INFINITY;
    // Sums the squared error over 4096 frames for each shift. Audio that comes 10 frames late
    // holds sine(frame - 10), so it gives -10. Delays beyond 64 frames lie outside the search, and
    // the caller must leave 4096 frames after the start of the window.
    for (int shift = -64; shift <= 64; ++shift) {
        double error = 0;
        for (qint64 frame = from; frame < from + 4096; ++frame) {
            const double difference = samples[size_t(frame * channels)] - test::sineSample(frame + shift, sampleRate);
            error += difference * difference;
        }
        if (error < bestError) {
            bestError = error;
            best = shift;
        }
    }
    return best;
}

class AudioFileFormatTest : public ::testing::TestWithParam<Encoding> { };

TEST_P(AudioFileFormatTest, ReportsFormatAndExactLength)
{
    const Encoding &encoding = GetParam();
    auto file = AudioFile::open(makeSine(encoding));
    ASSERT_TRUE(file) << file.error().message.toStdString();
    EXPECT_EQ(file->processingFormat(), (AudioProcessingFormat {encoding.sampleRate, encoding.channels}));
    EXPECT_EQ(file->fileFormat().formatID, encoding.formatID);
    EXPECT_EQ(file->fileFormat().bitsPerChannel, encoding.bits);
    EXPECT_EQ(file->lengthFrames(), encoding.frames());
    EXPECT_DOUBLE_EQ(file->durationSeconds(), double(encoding.frames()) / encoding.sampleRate);
}

TEST_P(AudioFileFormatTest, DeliversEveryFrameFromTheFirst)
{
    const Encoding &encoding = GetParam();
    auto file = AudioFile::open(makeSine(encoding));
    ASSERT_TRUE(file);
    const std::vector<float> samples = readAll(*file);
    const int channels = encoding.channels;
    // Must stop the test on failure, since the checks below index up to the expected length.
    ASSERT_EQ(qint64(samples.size()), encoding.frames() * channels);
    EXPECT_EQ(file->framePosition(), encoding.frames());
    if (encoding.lossless) {
        // Every 97th frame is enough to catch a gap or an offset. The tolerance of 1e-4 leaves
        // room for 16-bit rounding, whose step is about 3e-5.
        for (qint64 frame = 0; frame < encoding.frames(); frame += 97)
            ASSERT_NEAR(samples[size_t(frame * channels)], test::sineSample(frame, encoding.sampleRate), 1e-4)
                << "frame " << frame;
    } else {
        // Encoder delay trimmed: the sine lines up at the start and later on.
        EXPECT_EQ(bestShift(samples, channels, 4096, encoding.sampleRate), 0);
        // The window in the middle shows that no frames went missing or were added after the first
        // one.
        EXPECT_EQ(bestShift(samples, channels, encoding.frames() / 2, encoding.sampleRate), 0);
    }
    if (channels == 2) {
        // Frame 1000 of a stereo file lies at samples 2000 and 2001. Both channels carry the same
        // sine, so they must be equal.
        EXPECT_EQ(samples[size_t(2 * 1000)], samples[size_t(2 * 1000 + 1)]);
    }
}

TEST_P(AudioFileFormatTest, SeeksFrameAccurately)
{
    const Encoding &encoding = GetParam();
    auto whole = AudioFile::open(makeSine(encoding));
    ASSERT_TRUE(whole);
    // The reference is the same file read straight through, so coding loss cancels out and only
    // seek errors remain.
    const std::vector<float> reference = readAll(*whole);
    const qint64 frames = encoding.frames();
    const int channels = encoding.channels;

    // A second AudioFile, so the first seek starts from a freshly opened one and not from the end
    // of the data.
    auto file = AudioFile::open(makeSine(encoding));
    ASSERT_TRUE(file);
    // Backwards and forwards, near and far, both ends.
    for (const qint64 target :
        {frames / 2 + 7, qint64(1), frames - 1, qint64(4095), frames / 3, frames - 5000, frames / 3 + 100, qint64(0)}) {
        ASSERT_TRUE(file->seek(target)) << target;
        EXPECT_EQ(file->framePosition(), target);
        std::vector<float> block(size_t(2000 * channels));
        const qint64 got = file->read(block.data(), 2000);
        // Near the end the read is cut short: from frames - 1 exactly one frame comes, from frames
        // - 5000 the full 2000.
        ASSERT_EQ(got, std::min<qint64>(2000, frames - target)) << "at " << target;
        double worst = 0;
        for (qint64 i = 0; i < got * channels; ++i)
            worst = std::max(worst, double(std::abs(block[size_t(i)] - reference[size_t(target * channels + i)])));
        // A frame off would differ by ~8e-3 on this sine.
        EXPECT_LT(worst, encoding.lossless ? 1e-7 : 1e-3) << "at " << target;
    }
    // The end itself is a valid target that reads nothing. One frame further, or below zero, is
    // refused and leaves the position where it was.
    EXPECT_TRUE(file->seek(frames));
    // Room for one stereo frame, the widest in the table.
    float sample[2];
    EXPECT_EQ(file->read(sample, 1), 0);
    EXPECT_FALSE(file->seek(frames + 1));
    EXPECT_FALSE(file->seek(-1));
    EXPECT_EQ(file->framePosition(), frames);
}

// Uncompressed audio reports this one code whatever its container, sample width or byte order.
const quint32 kLpcm = fourCharCode("lpcm");

// The mono rows keep the frame and sample arithmetic honest, since a mix-up of the two shows only
// when the channel count varies.
INSTANTIATE_TEST_SUITE_P(Encodings, AudioFileFormatTest,
    ::testing::Values(Encoding {"sine.flac", {"-c:a", "flac"}, 44100, 2, fourCharCode("flac"), 16, true},
        Encoding {"sine.wav", {"-c:a", "pcm_s16le"}, 44100, 2, kLpcm, 16, true},
        Encoding {"sine24-mono.wav", {"-c:a", "pcm_s24le"}, 44100, 1, kLpcm, 24, true},
        Encoding {"sine.aiff", {"-c:a", "pcm_s16be"}, 44100, 2, kLpcm, 16, true},
        Encoding {"sine.caf", {"-c:a", "pcm_s16le"}, 44100, 2, kLpcm, 16, true},
        Encoding {"sine-alac.caf", {"-c:a", "alac"}, 44100, 2, fourCharCode("alac"), 16, true},
        Encoding {"sine-alac.m4a", {"-c:a", "alac"}, 44100, 2, fourCharCode("alac"), 16, true},
        // The edit list in sample units carries the exact delay and length.
        Encoding {"sine-aac.m4a", {"-c:a", "aac", "-b:a", "160k", "-movie_timescale", "44100"}, 44100, 2,
            fourCharCode("aac "), 0, false},
        Encoding {"sine-cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100, 2, fourCharCode(".mp3"), 0, false},
        Encoding {"sine-vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}, 44100, 1, fourCharCode(".mp3"), 0, false},
        Encoding {"sine.opus", {"-c:a", "libopus", "-b:a", "128k"}, 48000, 2, fourCharCode("opus"), 0, false},
        Encoding {"sine.ogg", {"-c:a", "libvorbis", "-q:a", "5"}, 44100, 2, fourCharCode("vorb"), 0, false}));

TEST(AudioFileTest, GaplessNoteTrimsAacWithoutEditList)
{
    // iTunes writes the delay and length into "iTunSMPB"; ffmpeg does not.
    const QString path = test::fixtureFolder() + QStringLiteral("/sine-smpb.m4a");
    // The note goes into a copy, so the generated file stays as it was. QFile::copy does not
    // overwrite: a copy left by an earlier run stays, and setItem replaces its note.
    QFile::copy(test::makeMedia(QStringLiteral("sine-no-edit-list.m4a"),
                    test::sineInput(kFrames) + QStringList {"-c:a", "aac", "-use_editlist", "0"}),
        path);
    // The copy takes over the permissions of its source, and saving the tag needs write access.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        TagLib::MP4::File mp4(QFile::encodeName(path).constData());
        ASSERT_TRUE(mp4.isValid());
        // The fields are hexadecimal: 0x400 is the delay of 1024 frames, then comes the padding,
        // then the length in 16 digits. For kFrames that is 000000000006bab9, or 441017.
        const QString note
            = QStringLiteral(" 00000000 00000400 00000000 %1 00000000").arg(kFrames, 16, 16, QLatin1Char('0'));
        mp4.tag()->setItem("----:com.apple.iTunes:iTunSMPB",
            TagLib::MP4::Item(TagLib::StringList(TagLib::String(note.toStdString()))));
        ASSERT_TRUE(mp4.save());
    }
    auto file = AudioFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->lengthFrames(), kFrames);
    const std::vector<float> samples = readAll(*file);
    ASSERT_EQ(qint64(samples.size()), kFrames * 2);
    EXPECT_EQ(bestShift(samples, 2, 4096, 44100), 0);
}

TEST(AudioFileTest, RefusesWhatCannotBePlayed)
{
    const QString surround = test::makeMedia(
        QStringLiteral("sine-3ch.flac"), test::sineInput(44100, 44100, 3) + QStringList {"-c:a", "flac"});
    const auto refused = AudioFile::open(surround);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().message.isEmpty());
    // The limit on channels belongs to the default options; with it lifted, the same file opens
    // and delivers all three channels.
    auto probed = AudioFile::open(surround, {.anyChannelCount = true});
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->channelCount(), 3);
    EXPECT_EQ(probed->lengthFrames(), 44100);
    EXPECT_EQ(qint64(readAll(*probed).size()), 44100 * 3);

    const QString text = test::fixtureFolder() + QStringLiteral("/notes.mp3");
    test::writeFile(text, QByteArray("These are not the sounds you are looking for.\n").repeated(50));
    const QString empty = test::fixtureFolder() + QStringLiteral("/empty.flac");
    test::writeFile(empty, {});
    // Four ways to fail: wrong content under an audio name, no content, no file and no path. Each
    // must give an error, not an empty AudioFile.
    for (const QString &path : {text, empty, test::fixtureFolder() + QStringLiteral("/missing.wav"), QString()})
        EXPECT_FALSE(AudioFile::open(path)) << path.toStdString();
}

// A library file replaced by a pipe or a device: refused at once, never
// waited on or read without end; a link to a real file still plays.
TEST(AudioFileTest, RefusesPipesAndDevicesWithoutWaiting)
{
    const QString folder = test::fixtureFolder();
    const QString pipe = folder + QStringLiteral("/pipe.mp3");
    const QString zeros = folder + QStringLiteral("/zeros.mp3");
    const QString linked = folder + QStringLiteral("/linked.flac");
    // The folder can hold these names from an earlier run, and both mkfifo and link fail on a name
    // that exists.
    QFile::remove(pipe);
    QFile::remove(zeros);
    QFile::remove(linked);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));
    ASSERT_TRUE(QFile::link(
        test::makeMedia(QStringLiteral("sine-linked.flac"), test::sineInput(4410) + QStringList {"-c:a", "flac"}),
        linked));

    for (const QString &path : {pipe, zeros}) {
        SCOPED_TRACE(path.toStdString());
        // Opens on another thread, so an open that blocks shows as a timeout here and does not
        // hang the test.
        auto opening = std::async(std::launch::async, [path] { return bool(AudioFile::open(path)); });
        const bool finished = opening.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // The future of std::async waits for its thread when destroyed, so a blocked opening would
        // hold the test even after a failed assertion.
        if (!finished) {
            // Frees the opening blocked on the pipe, so the test can end.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        ASSERT_TRUE(finished) << "the opening waited";
        EXPECT_FALSE(opening.get());
    }
    // Shows that the refusal goes by what the link points to: /dev/zero above came through a link
    // too.
    const auto opened = AudioFile::open(linked);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->lengthFrames(), 4410);
}

// Damage that real files suffer: cut short, or bytes overwritten.
TEST(AudioFileTest, DamagedFilesReadWithoutCrashing)
{
    const QList<Encoding> encodings {
        {"damage.flac", {"-c:a", "flac"}, 44100, 2, 0, 0, true},
        {"damage.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, 0, 0, false},
        {"damage.m4a", {"-c:a", "aac"}, 44100, 2, 0, 0, false},
        {"damage.ogg", {"-c:a", "libvorbis"}, 44100, 2, 0, 0, false},
        {"damage.opus", {"-c:a", "libopus"}, 48000, 2, 0, 0, false},
        {"damage.wav", {"-c:a", "pcm_s16le"}, 44100, 2, 0, 0, true},
    };
    // The fixed seed repeats the same random bytes on each run, so a failure can be reproduced.
    QRandomGenerator random(2024);
    for (const Encoding &encoding : encodings) {
        const QByteArray original = test::readFile(makeSine(encoding));
        // Keeps the first 60 percent, so a container that stores its index at the end loses it.
        QByteArray truncated = original.left(original.size() * 6 / 10);
        QByteArray scribbled = original;
        // Starts a third of the way in, which leaves the headers at the front intact, and
        // overwrites 4000 bytes in a row.
        for (qsizetype i = scribbled.size() / 3; i < scribbled.size() / 3 + 4000; ++i)
            scribbled[i] = char(random.bounded(256));
        for (const auto &[kind, bytes] : {std::pair {"truncated", truncated}, std::pair {"scribbled", scribbled}}) {
            SCOPED_TRACE(std::string(encoding.file) + " " + kind);
            const QString path = test::fixtureFolder() + QStringLiteral("/%1-%2").arg(kind, encoding.file);
            test::writeFile(path, bytes);
            auto file = AudioFile::open(path);
            // Refusing a damaged file is a valid outcome; the checks below apply to those that
            // open.
            if (!file)
                continue;
            // Damage may upset the count at the tail, so the length gets some slack, but it must
            // not grow far beyond the real one.
            EXPECT_LE(file->lengthFrames(), encoding.frames() + 4096);
            const qint64 read = qint64(readAll(*file).size()) / file->channelCount();
            // A truncated file may run out before its stated length, though it must never deliver
            // more.
            EXPECT_LE(read, file->lengthFrames());
            if (kind == std::string("scribbled")) { // lost packets become silence of their length
                EXPECT_EQ(read, file->lengthFrames());
            }
            for (const qint64 target : {file->lengthFrames() / 2, qint64(10), file->lengthFrames() - 10}) {
                // A length under 10 frames makes the last target negative, and a seek into lost
                // data may fail; neither counts as an error.
                if (target < 0 || !file->seek(target))
                    continue;
                // Holds 512 frames of two channels, which fits each encoding in the list above.
                float block[2 * 512];
                EXPECT_LE(file->read(block, 512), 512);
            }
        }
    }
}

} // namespace
