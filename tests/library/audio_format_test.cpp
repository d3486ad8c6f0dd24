/*
 * Checks how a file's codec, sample rate, bit depth and bit rate are described. The codec label is
 * tested from plain values; the rest runs against short sine recordings encoded for the test, one
 * per entry in a parameter table. An entry carries encoder options and the expected description,
 * and its bit rate is either fixed, derived from the finished file or compared within a tolerance.
 * Further tests cover the size-based bit rate and files that are no audio or have three channels.
 */
#include "velmo/library/audio_format.h"

#include "platform/media/audio_file.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_files.h"

#include <QFileInfo>

#include <cmath>

namespace velmo {
// GoogleTest finds this through argument-dependent lookup, so it has to sit in the namespace of
// AudioFormat. An absent bit depth prints as 0 and an absent bit rate as -1.
void PrintTo(const AudioFormat &format, std::ostream *os)
{
    *os << format.codec.toStdString() << " " << format.sampleRateKHz << " kHz, " << format.bitDepth.value_or(0)
        << " bits, " << format.bitrateKbps.value_or(-1) << " kbps, " << (format.lossless ? "lossless" : "lossy");
}
} // namespace velmo

using namespace velmo;

namespace {

TEST(AudioFormatTest, CodecLabelsByFormatThenExtension)
{
    struct Case {
        const char *id; // four characters, or "" for an unknown one
        QString extension;
        CodecLabel label;
    };
    // The extension matters when the id leaves the container open: lpcm is AIFF for aif and WAV
    // for caf or no extension. With no id, caf gives CAF and is not counted as lossless, since
    // that container can hold either kind of codec.
    const QList<Case> cases {
        {"alac", "m4a", {"ALAC", true}},
        {"flac", "flac", {"FLAC", true}},
        {"lpcm", "aiff", {"AIFF", true}},
        {"lpcm", "aif", {"AIFF", true}},
        {"lpcm", "wav", {"WAV", true}},
        {"lpcm", "caf", {"WAV", true}},
        {"lpcm", "", {"WAV", true}},
        {"opus", "ogg", {"Opus", false}},
        {"aac ", "m4a", {"AAC", false}},
        {"aace", "m4a", {"AAC", false}},
        {"aach", "m4a", {"AAC", false}},
        {"aacl", "m4a", {"AAC", false}},
        {"aacp", "m4a", {"AAC", false}},
        {".mp3", "wav", {"MP3", false}}, // the format decides first
        {"", "flac", {"FLAC", true}},
        {"", "mp3", {"MP3", false}},
        {"", "wav", {"WAV", true}},
        {"", "aiff", {"AIFF", true}},
        {"", "aif", {"AIFF", true}},
        {"", "opus", {"Opus", false}},
        {"", "m4a", {"AAC", false}},
        {"", "", {"Audio", false}},
        {"vorb", "ogg", {"OGG", false}},
        {"", "caf", {"CAF", false}},
    };
    for (const Case &c : cases) {
        // Packs the four characters with the first in the highest byte, so "alac" becomes
        // 0x616C6163. Going through quint8 keeps a character above 127 from spreading its sign bit
        // over the others. The empty id fails the length test and becomes 0.
        const quint32 id = std::strlen(c.id) == 4 ? (quint32(quint8(c.id[0])) << 24 | quint32(quint8(c.id[1])) << 16
                               | quint32(quint8(c.id[2])) << 8 | quint32(quint8(c.id[3])))
                                                  : 0;
        EXPECT_EQ(codecLabel(id, c.extension), c.label) << c.id << " " << c.extension.toStdString();
    }
}

struct Probed {
    const char *file;
    QStringList options;
    int sampleRate;
    // A bit rate of 0 means: about the file size over the duration.
    AudioFormat expected;
    // Streams state the rate of their audio data alone, near the target or
    // the size-based figure but not at it.
    int kbpsTolerance = 0;
};

void PrintTo(const Probed &probed, std::ostream *os)
{
    *os << probed.file;
}

class AudioFormatProbeTest : public ::testing::TestWithParam<Probed> { };

TEST_P(AudioFormatProbeTest, DescribesTheEncoding)
{
    const Probed &probed = GetParam();
    // Two seconds at 44.1 kHz, about 0.92 seconds at 96 kHz.
    constexpr qint64 frames = 88200;
    const QString path = test::makeMedia(
        QString::fromLatin1(probed.file), test::sineInput(frames, probed.sampleRate) + probed.options);
    AudioFormat expected = probed.expected;
    if (expected.bitrateKbps == 0) {
        const auto file = AudioFile::open(path);
        ASSERT_TRUE(file);
        // The encoded size depends on the encoder, so the expected rate is computed from this very
        // file: bytes x 8 / seconds / 1000, rounded.
        expected.bitrateKbps = int(std::round(double(QFileInfo(path).size()) * 8.0 / file->durationSeconds() / 1000.0));
    }
    auto probedFormat = AudioFormat::probe(path);
    ASSERT_TRUE(probedFormat);
    if (probed.kbpsTolerance > 0) {
        ASSERT_TRUE(probedFormat->bitrateKbps);
        EXPECT_NEAR(*probedFormat->bitrateKbps, *expected.bitrateKbps, probed.kbpsTolerance);
        // The rate has passed its own check; copying it lets the comparison below test the
        // remaining fields exactly.
        expected.bitrateKbps = probedFormat->bitrateKbps;
    }
    EXPECT_EQ(*probedFormat, expected);
    EXPECT_EQ(QCoro::waitFor(AudioFormat::load(path)), probedFormat);
}

INSTANTIATE_TEST_SUITE_P(Files, AudioFormatProbeTest,
    ::testing::Values(Probed {"probe.flac", {"-c:a", "flac"}, 44100, {"FLAC", 44.1, 16, 0, true}},
        Probed {"probe24.flac", {"-c:a", "flac", "-sample_fmt", "s32"}, 96000, {"FLAC", 96.0, 24, 0, true}},
        Probed {"probe-alac.m4a", {"-c:a", "alac"}, 44100, {"ALAC", 44.1, 16, 0, true}, 8},
        Probed {"probe-aac.m4a", {"-c:a", "aac", "-b:a", "128k"}, 44100, {"AAC", 44.1, std::nullopt, 128, false}, 20},
        Probed {"probe.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100, {"MP3", 44.1, std::nullopt, 192, false}},
        Probed {"probe-vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 44100, {"MP3", 44.1, std::nullopt, 0, false}, 2},
        Probed {"probe24.wav", {"-c:a", "pcm_s24le"}, 48000, {"WAV", 48.0, 24, 2304, true}},
        Probed {"probe.aif", {"-c:a", "pcm_s16be"}, 44100, {"AIFF", 44.1, 16, 1411, true}},
        Probed {"probe-pcm.caf", {"-c:a", "pcm_s16le"}, 44100, {"WAV", 44.1, 16, 1411, true}},
        Probed {"probe-alac.caf", {"-c:a", "alac"}, 44100, {"ALAC", 44.1, 16, 0, true}},
        Probed {"probe.opus", {"-c:a", "libopus"}, 48000, {"Opus", 48.0, std::nullopt, 0, false}},
        Probed {"probe.ogg", {"-c:a", "libvorbis", "-b:a", "128k"}, 44100, {"OGG", 44.1, std::nullopt, 128, false}}));

TEST(AudioFormatTest, BitrateFallsBackToTheFileSize)
{
    // Not audio: no data rate is stated, so size and length decide.
    const QString blob = test::fixtureFolder() + QStringLiteral("/blob.bin");
    test::writeFile(blob, QByteArray(7200000, 'b'));
    // 7,200,000 bytes are 57,600,000 bits; over 180 seconds that is 320 kbps.
    EXPECT_EQ(estimatedBitrateKbps(blob, 180 * 44100, 44100), 320);
    const QString half = test::fixtureFolder() + QStringLiteral("/half.bin");
    test::writeFile(half, QByteArray(80125, 'b')); // 320.5 kbps over 2 s: halves round away from zero
    EXPECT_EQ(estimatedBitrateKbps(half, 2 * 44100, 44100), 321);
    // Without frames there is no duration to divide by.
    EXPECT_EQ(estimatedBitrateKbps(blob, 0, 44100), std::nullopt);
    EXPECT_EQ(estimatedBitrateKbps(test::fixtureFolder() + QStringLiteral("/missing.bin"), 44100, 44100), std::nullopt);
}

TEST(AudioFormatTest, NothingForWhatIsNotAudio)
{
    // The name says FLAC, but the content decides.
    const QString text = test::fixtureFolder() + QStringLiteral("/liner-notes.flac");
    test::writeFile(text, "Recorded live.");
    EXPECT_EQ(AudioFormat::probe(text), std::nullopt);
    EXPECT_EQ(AudioFormat::probe(test::fixtureFolder() + QStringLiteral("/missing.flac")), std::nullopt);
}

TEST(AudioFormatTest, DescribesFilesThatCannotBePlayed)
{
    const QString surround = test::makeMedia(
        QStringLiteral("probe-3ch.flac"), test::sineInput(44100, 44100, 3) + QStringList {"-c:a", "flac"});
    // Three channels must not keep the file from being described, even where playback would refuse
    // it.
    const auto format = AudioFormat::probe(surround);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->codec, QStringLiteral("FLAC"));
}

} // namespace
