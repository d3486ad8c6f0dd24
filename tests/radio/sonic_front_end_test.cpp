// The front end (decoding, spectrogram, patches) and the tempo estimator,
// over files made with sox.
#include "tests/support/temp_home.h"
#include "velmo/radio/sonic_analyzer.h"
#include "velmo/radio/sonic_decoder.h"
#include "velmo/radio/sonic_mel.h"
#include "velmo/radio/tempo_estimator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <complex>
#include <numbers>

using namespace velmo;
namespace Tempo = velmo::TempoEstimator;

namespace {

// Makes a sound file from sox's null input. The first four arguments describe the format and must
// stand before the output path, and whatever follows is the effect chain after it, so a caller has
// to pass at least four.
QString sox(const QTemporaryDir &dir, const QString &name, const QStringList &arguments)
{
    const QString path = dir.filePath(name);
    QProcess process;
    process.start("sox",
        QStringList {"-n"} + QStringList {arguments[0], arguments[1], arguments[2], arguments[3]} + QStringList {path}
            + arguments.mid(4));
    process.waitForFinished(120000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return path;
}

// 30 s of clicks: a short burst then silence, one beat each.
QString clickTrack(const QTemporaryDir &dir, double bpm)
{
    // At 120 BPM a beat lasts 0.5 s: a 0.02 s click and 0.48 s of silence. That makes 60 beats in
    // 30 s, and since "repeat" counts the extra plays, it gets 59.
    const double beat = 60.0 / bpm;
    const int beats = int(30.0 / beat);
    return sox(dir, QString("click%1.wav").arg(bpm),
        {"-r", "44100", "-c", "2", "synth", "0.02", "square", "1500", "pad", "0", QString::number(beat - 0.02),
            "repeat", QString::number(beats - 1)});
}

// The scale is linear up to 15 mel and logarithmic above. Both branches meet at 1000 Hz, and from
// there 27 mel multiply the frequency by 6.4.
double slaneyHz(double mel)
{
    return mel < 15 ? mel * 200.0 / 3.0 : 1000.0 * std::pow(6.4, (mel - 15) / 27.0);
}

// The filterbank straight from its definition.
double expectedWeight(int band, int bin)
{
    // 98 points, 0 to 97, lie evenly on the mel scale from 0 to 8000 Hz. Band b rises from point b
    // to b + 1 and falls to b + 2, so band 95 ends on the last one.
    const auto hz = [](int i) { return slaneyHz(i * 45.245640471924965 / 97); };
    // 16,000 Hz over 512 samples gives bins 31.25 Hz apart.
    const double f = bin * 31.25;
    const double rise = (f - hz(band)) / (hz(band + 1) - hz(band));
    const double fall = (hz(band + 2) - f) / (hz(band + 2) - hz(band + 1));
    // The lower of the two slopes forms the triangle, and values below zero are cut off. Dividing
    // by half the width gives every band the same area, so wide high bands don't outweigh narrow
    // low ones.
    return std::max(0.0, std::min(rise, fall)) * 2 / (hz(band + 2) - hz(band));
}

} // namespace

TEST(SonicFrontEnd, FramesAndPatchesFollowTheLength)
{
    // One frame for every 256 samples plus one: 32,000 / 256 + 1 = 126. Six minutes are 5,760,000
    // samples and give 22,501.
    EXPECT_EQ(SonicMel::frameCount(32000), 126);
    EXPECT_EQ(SonicMel::frameCount(5'760'000), 22501);
    EXPECT_EQ(SonicMel::frameCount(1), 1);

    LogMelSpectrogram mel {22501, std::vector<float>(size_t(96) * 22501, 1.0f)};
    int patches = 0;
    for (int start = 0; start < mel.frames; start += 187)
        ++patches;
    EXPECT_EQ(patches, 121);
    // The last patch starts at frame 22,440, so its row 60 is the last real frame and the rows
    // after it are zeros. A patch holds 96 bands for each frame in turn, while the spectrogram
    // holds all frames of each band in turn.
    const std::vector<float> last = SonicAnalyzer::patch(mel, 120 * 187);
    ASSERT_EQ(last.size(), size_t(187 * 96));
    EXPECT_EQ(last[60 * 96 + 95], 1.0f); // frame 22,500
    EXPECT_EQ(last[61 * 96], 0.0f); // past the end
    EXPECT_EQ(last[186 * 96 + 95], 0.0f);
}

TEST(SonicFrontEnd, TenMinutesAreCutAtSixAndADamagedFileIsReadUpToTheDamage)
{
    QTemporaryDir dir;
    const QString ten = sox(dir, "ten.flac", {"-r", "16000", "-c", "1", "synth", "600", "sine", "440"});
    const auto samples = SonicDecoder::load(ten, {});
    ASSERT_TRUE(samples.has_value());
    // 360 s at 16,000 samples a second.
    EXPECT_EQ(samples->size(), 5'760'000u);

    const QString whole = sox(dir, "whole.wav", {"-r", "44100", "-c", "2", "synth", "10", "sine", "440"});
    QFile file(whole);
    // The header still promises ten seconds while half of the data is gone. What is left has to be
    // read, about 5 s, with one second of leeway.
    ASSERT_TRUE(file.resize(file.size() / 2));
    const auto half = SonicDecoder::load(whole, {});
    ASSERT_TRUE(half.has_value());
    EXPECT_NEAR(double(half->size()), 5 * 16000.0, 16000.0);

    EXPECT_FALSE(SonicDecoder::load(dir.filePath("missing.wav"), {}).has_value());
    CancellationSource cancelled;
    // This file loaded a moment ago, so only the cancelled token can explain the missing result.
    cancelled.cancel();
    EXPECT_FALSE(SonicDecoder::load(whole, cancelled.token()).has_value());
}

TEST(SonicFrontEnd, TheFilterbankFollowsTheSlaneyFormulas)
{
    const SonicMel mel;
    for (int band = 0; band < 96; ++band)
        for (int bin = 0; bin < 257; ++bin) {
            // The tolerance is relative, with a floor of 1e-12 so that weights of zero can be
            // compared as well.
            const double want = expectedWeight(band, bin);
            ASSERT_NEAR(mel.filterbank()[size_t(band * 257 + bin)], want, 1e-9 * std::max(want, 1e-3))
                << band << " " << bin;
        }
    // The window is 0 at its first sample and reaches 1 at 256, the middle of its 512 samples.
    EXPECT_FLOAT_EQ(mel.window()[0], 0.0f);
    EXPECT_FLOAT_EQ(mel.window()[256], 1.0f);
}

TEST(SonicFrontEnd, ASineLightsItsBandsAsTheFormulasSay)
{
    std::vector<float> samples(16000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 16000.0));
    const SonicMel mel;
    const LogMelSpectrogram spectrogram = mel.melSpectrogram(samples, {});
    ASSERT_EQ(spectrogram.frames, 63);

    // Frame 30 with a plain DFT of the Hann-windowed samples.
    const int t = 30;
    std::vector<double> power(257);
    for (int k = 0; k < 257; ++k) {
        std::complex<double> sum;
        for (int h = 0; h < 512; ++h) {
            const double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * h / 512));
            // Frames are centred: frame 30 covers samples 7,424 to 7,935 around 7,680. It lies
            // well inside the signal, so the treatment of the edges plays no part.
            sum += double(samples[size_t(256 * t + h - 256)]) * w
                * std::polar(1.0, -2 * std::numbers::pi * k * h / 512);
        }
        power[size_t(k)] = std::norm(sum);
    }
    int loudest = 0;
    for (int band = 0; band < 96; ++band) {
        double energy = 0;
        for (int k = 0; k < 257; ++k)
            energy += power[size_t(k)] * expectedWeight(band, k);
        // The 1 added before the logarithm turns an energy of zero into exactly 0, which the
        // silence test relies on.
        const double want = std::log10(energy * 10000 + 1);
        EXPECT_NEAR(spectrogram.at(band, t), want, 1e-3) << band;
        if (spectrogram.at(band, t) > spectrogram.at(loudest, t))
            loudest = band;
    }
    // The loudest band has to be one whose triangle covers the tone.
    EXPECT_GT(expectedWeight(loudest, 32), 0.0); // 1 kHz is bin 32
}

TEST(SonicFrontEnd, EnergiesAreRoundedToHalfPrecision)
{
    const double inf = INFINITY;
    // Half precision has 10 fraction bits, so the step just above 1 is 2^-10 and 1 + 2^-11 lies
    // midway. The largest finite value is 65,504; from 65,520, midway to 2^16, the result is
    // infinite.
    const std::vector<std::pair<double, double>> cases {
        {std::ldexp(1.0, -14), std::ldexp(1.0, -14)}, // the smallest normal
        {1e-7, std::ldexp(2.0, -24)}, // a subnormal: a multiple of 2^-24
        {std::ldexp(1.5, -24), std::ldexp(2.0, -24)}, // a subnormal tie goes to even
        {std::ldexp(1.0, -26), 0.0},
        {1 + std::ldexp(1.0, -11), 1.0}, // a tie goes to even
        {1 + std::ldexp(3.0, -11), 1 + std::ldexp(1.0, -9)},
        {0.1, 0.0999755859375},
        {65504, 65504},
        {65519.9, 65504},
        {65520, inf}, // rounds to 2^16
        {-65520, -inf},
        {1e9, inf},
        {0, 0},
    };
    for (const auto &[value, want] : cases)
        EXPECT_EQ(SonicMel::roundToHalf(value), want) << value;
    // Checked apart from the table because NaN is not equal to itself.
    EXPECT_TRUE(std::isnan(SonicMel::roundToHalf(NAN)));
}

TEST(SonicFrontEnd, SilenceGivesExactZerosAndACancelNothing)
{
    const SonicMel mel;
    const LogMelSpectrogram silent = mel.melSpectrogram(std::vector<float>(32000, 0.0f), {});
    ASSERT_EQ(silent.frames, 126);
    EXPECT_TRUE(std::all_of(silent.values.begin(), silent.values.end(), [](float v) { return v == 0.0f; }));
    CancellationSource cancelled;
    cancelled.cancel();
    // A cancelled run gives an empty spectrogram, the same result as no samples at all, so a
    // caller who needs to tell them apart must look at the token.
    EXPECT_TRUE(mel.melSpectrogram(std::vector<float>(32000, 0.1f), cancelled.token()).isEmpty());
    EXPECT_TRUE(mel.melSpectrogram({}, {}).isEmpty());
}

TEST(TempoEstimator, ClickTracksGiveTheirTempo)
{
    QTemporaryDir dir;
    const SonicMel mel;
    for (const double bpm : {120.0, 100.0}) {
        const auto samples = SonicDecoder::load(clickTrack(dir, bpm), {});
        ASSERT_TRUE(samples.has_value());
        // There are 16,000 / 256 = 62.5 frames a second, so a beat comes every 31.25 frames at 120
        // BPM and every 37.5 at 100.
        const Tempo::Estimate estimate = Tempo::estimateTempo(mel.melSpectrogram(*samples, {}));
        // Sharp clicks at 100 BPM fall between lags 37 and 38, so the
        // double period can win; the displayed (folded) tempo is the same.
        EXPECT_NEAR(Tempo::fold(estimate.bpm), bpm, 2.0);
        EXPECT_GE(estimate.confidence, 0.5f) << bpm;
    }
}

TEST(TempoEstimator, WindowsSitAtTheQuarters)
{
    // A window is 3,780 frames long and centred on a quarter of the length: 22,501 / 4 = 5,625,
    // less 1,890, gives 3,735.
    EXPECT_EQ(Tempo::windowStarts(22501), (std::vector<int> {3735, 9360, 14985}));
    // Starts are held between 0 and 4,000 - 3,780 = 220, so the outer windows move inwards. With
    // just 3,780 frames all three fall on 0 and count once.
    EXPECT_EQ(Tempo::windowStarts(4000), (std::vector<int> {0, 110, 220}));
    EXPECT_EQ(Tempo::windowStarts(3780), (std::vector<int> {0}));
}

TEST(TempoEstimator, TooShortOrFlatGivesNoTempo)
{
    // Unless flat, the values change from frame to frame, so in the short cases only the length
    // can be the reason for finding no tempo. The flat case is long enough but has no change to
    // follow.
    const auto ramp = [](int frames, bool flat) {
        LogMelSpectrogram mel {frames, std::vector<float>(size_t(96) * size_t(frames))};
        for (int b = 0; b < 96; ++b)
            for (int t = 0; t < frames; ++t)
                mel.values[size_t(b * frames + t)] = flat ? 1.0f : float((t * 7919) % 13);
        return mel;
    };
    EXPECT_EQ(Tempo::estimateTempo(ramp(8, false)), (Tempo::Estimate {0, 0}));
    EXPECT_EQ(Tempo::estimateTempo(ramp(102, false)), (Tempo::Estimate {0, 0}));
    EXPECT_EQ(Tempo::estimateTempo(ramp(4000, true)), (Tempo::Estimate {0, 0}));
    EXPECT_EQ(Tempo::estimateTempo(LogMelSpectrogram {}), (Tempo::Estimate {0, 0}));
}

TEST(TempoEstimator, WindowsThatDisagreeHalveTheConfidence)
{
    // 90 and 120 disagree: the median (120) at half its confidence.
    const Tempo::Estimate disagreeing = Tempo::combine({{180, 90, 0.8f}, {120, 120, 0.6f}});
    // Each window is given as raw tempo, folded tempo and confidence, so 180 counts as 90. The
    // median of two is the upper one, here 120, whose 0.6 is halved.
    EXPECT_FLOAT_EQ(disagreeing.bpm, 120);
    EXPECT_FLOAT_EQ(disagreeing.confidence, 0.3f);
    // 86 and 168 sit 3 apart across the ends of the range: they agree.
    const Tempo::Estimate agreeing = Tempo::combine({{86, 86, 0.9f}, {168, 168, 0.5f}});
    EXPECT_FLOAT_EQ(agreeing.bpm, 168);
    // When the windows agree the highest confidence is taken, not the 0.5 of the window that gave
    // the tempo.
    EXPECT_FLOAT_EQ(agreeing.confidence, 0.9f);
    // None confident enough: the most confident window, as it is.
    const Tempo::Estimate weak = Tempo::combine({{100, 100, 0.1f}, {140, 140, 0.2f}, {70, 140, 0.2f}});
    EXPECT_FLOAT_EQ(weak.bpm, 140);
    EXPECT_FLOAT_EQ(weak.confidence, 0.2f);
    EXPECT_EQ(Tempo::combine({}), (Tempo::Estimate {0, 0}));
}

TEST(TempoEstimator, APulseEvery31AndAQuarterFramesIs120)
{
    std::vector<float> envelope(3780, 0.0f);
    // Cutting off the fraction puts pulses at 0, 31, 62, 93 and 125, so the gaps are 31 or 32
    // frames and the tempo has to come from their average.
    for (double t = 0; t < 3780; t += 31.25)
        envelope[size_t(t)] = 1.0f;
    const auto window = Tempo::estimateWindowTempo(envelope);
    ASSERT_TRUE(window.has_value());
    EXPECT_NEAR(window->raw, 120, 2);
    EXPECT_NEAR(window->folded, 120, 2);
    EXPECT_FALSE(Tempo::estimateWindowTempo(std::vector<float>(102, 1.0f)).has_value());
    EXPECT_EQ(Tempo::detrend(std::vector<float> {1, 5, 2}, 1), (std::vector<float> {1, 5, 2}));
    // Folding doubles or halves into the range from 85 up to, but not including, 170: 42.5 doubles
    // to 85, and 340 is halved twice, since 170 itself is already outside.
    EXPECT_FLOAT_EQ(Tempo::fold(42.5f), 85.0f);
    EXPECT_FLOAT_EQ(Tempo::fold(340.0f), 85.0f);
}
