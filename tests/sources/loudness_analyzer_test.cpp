/*
 * Holds the loudness meter against ffmpeg's on the same generated files, then checks when it gives
 * no result and which gain follows from a result. The comparison runs once for each MeterCase: the
 * case makes its file, both meters read it, and the two values must agree within a small
 * tolerance. The gain rule is tested on plain numbers, without audio.
 */
#include "tests/sources/source_fixtures.h"
#include "tests/support/test_files.h"

#include "velmo/sources/loudness_analyzer.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;

namespace {

// Both values start as NaN, so a line missing from ffmpeg's summary cannot pass for a measured 0.
struct Reference {
    double integrated = NAN; // LUFS
    double truePeak = NAN; // dBTP
};

// The summary of ffmpeg's own EBU R128 meter ("I:" and the true "Peak:").
Reference ffmpegMeasurement(const QString &path)
{
    QProcess ffmpeg;
    // ffmpeg logs to standard error, the summary included; with the channels merged, one readAll()
    // gets it.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), path, QStringLiteral("-af"),
            QStringLiteral("ebur128=peak=true"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    EXPECT_TRUE(ffmpeg.waitForFinished(120000));
    const QString output = QString::fromUtf8(ffmpeg.readAll());
    // The filter also logs running values in the same form while it works. Searching from the last
    // "Summary:" keeps the patterns off those.
    const QString summary = output.mid(output.lastIndexOf(QStringLiteral("Summary:")));
    Reference reference;
    const QRegularExpressionMatch integrated
        = QRegularExpression(QStringLiteral(R"(I:\s+(-?[\d.]+) LUFS)")).match(summary);
    const QRegularExpressionMatch peak
        = QRegularExpression(QStringLiteral(R"(Peak:\s+(-?[\d.]+) dBFS)")).match(summary);
    if (integrated.hasMatch())
        reference.integrated = integrated.captured(1).toDouble();
    if (peak.hasMatch())
        reference.truePeak = peak.captured(1).toDouble();
    return reference;
}

// `file` is a function, so a fixture is made when its test runs and not while the test cases are
// being registered.
struct MeterCase {
    const char *name;
    QString (*file)();
};

// GoogleTest finds this function by its name and prints the case through it instead of dumping the
// struct's bytes.
void PrintTo(const MeterCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoudnessAgainstFfmpeg : public ::testing::TestWithParam<MeterCase> { };

} // namespace

TEST_P(LoudnessAgainstFfmpeg, MatchesItsIntegratedLoudnessAndTruePeak)
{
    const QString path = GetParam().file();
    const std::optional<LoudnessAnalyzer::Result> measured = LoudnessAnalyzer::measure(path);
    ASSERT_TRUE(measured);
    const Reference reference = ffmpegMeasurement(path);
    ASSERT_FALSE(std::isnan(reference.integrated));
    ASSERT_FALSE(std::isnan(reference.truePeak));
    // ffmpeg prints one decimal, which alone can account for a difference of 0.05.
    EXPECT_NEAR(measured->lufs, reference.integrated, 0.1);
    // The analyzer gives the peak as a linear amplitude and ffmpeg in decibels: 0.5 becomes 20 *
    // log10(0.5), about -6.02.
    EXPECT_NEAR(20 * std::log10(measured->truePeak), reference.truePeak, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LoudnessAgainstFfmpeg,
    ::testing::Values(MeterCase {"SineAtMinus20", &test::quietSine},
        // Band-limited as music mostly is: for noise right up to the Nyquist
        // frequency the two meters' peak interpolators differ by up to 0.25 dB.
        MeterCase {"PinkNoise60s",
            [] {
                return test::soxStereo(QStringLiteral("pink-60s.flac"),
                    {QStringLiteral("synth"), QStringLiteral("60"), QStringLiteral("pinknoise"),
                        QStringLiteral("lowpass"), QStringLiteral("16000"), QStringLiteral("gain"),
                        QStringLiteral("-8")});
            }},
        MeterCase {"Mono48k",
            [] {
                return test::soxMedia(QStringLiteral("mono-48k.flac"), 1, 48000,
                    {QStringLiteral("synth"), QStringLiteral("15"), QStringLiteral("sine"), QStringLiteral("200-4000"),
                        QStringLiteral("gain"), QStringLiteral("-9")});
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LoudnessAnalyzerTest, GivesNothingForSilenceDamageOrCancellation)
{
    const QString notAudio = test::fixtureFolder() + QStringLiteral("/not-audio.flac");
    // The file begins with the genuine FLAC marker, so looking at the first four bytes is not
    // enough to refuse it.
    test::writeFile(notAudio, "fLaC but nothing after");
    CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_FALSE(LoudnessAnalyzer::measure(test::silence()));
    EXPECT_FALSE(LoudnessAnalyzer::measure(notAudio));
    EXPECT_FALSE(LoudnessAnalyzer::measure(test::fixtureFolder() + QStringLiteral("/missing.flac")));
    // The same file gives a result when nothing is cancelled, so the token alone is the reason
    // here.
    EXPECT_FALSE(LoudnessAnalyzer::measure(test::quietSine(), cancelled.token()));
}

TEST(LoudnessAnalyzerTest, GainRuleAimsAtMinus14WithinThePeakAndTheFloor)
{
    struct Case {
        double lufs;
        double truePeak;
        double gain;
    };
    // The gain is the smaller of -14 - lufs and the headroom -20 * log10(truePeak), and not less
    // than -24. For -30 LUFS and a peak of 2.0 the target asks for +16 dB, but the headroom is
    // -6.02 dB, and that wins. A peak of 0 has no finite logarithm and therefore sets no limit.
    const Case cases[] = {
        {-20, 0.5, 6}, // the headroom (6.02 dB) does not limit
        {-8, 1.0, -6},
        {12, 0.5, -24}, // not -26
        {-40, 0.05, 26}, // no upper bound
        {-30, 2.0, -6.0206}, // the peak limit lies under the target
        {-20, 0, 6}, // no peak: the target alone
        {20, 0, -24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lufs << " LUFS, peak " << c.truePeak);
        EXPECT_NEAR(LoudnessAnalyzer::normalisationGain({c.lufs, c.truePeak}), c.gain, 1e-4);
    }
}
