#include "tests/playback/offline_rig.h"

#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmo;
using velmo::test::OfflineRig;

namespace {

// One sine, whole and cut in two at a frame that is no multiple of any block
// size (decoding, rendering, the output's or the encoder's).
struct SplitSine {
    QString whole;
    QString first;
    QString second;
};

SplitSine splitSine(qint64 frames, qint64 cut, int sampleRate, const QString &extension)
{
    const QStringList codec
        = extension == QLatin1String("flac") ? QStringList {"-c:a", "flac"} : QStringList {"-c:a", "pcm_s16le"};
    const QString stem = QStringLiteral("split-%1-%2-%3").arg(frames).arg(sampleRate).arg(cut);
    SplitSine sine;
    sine.whole
        = test::makeMedia(stem + QStringLiteral("-whole.") + extension, test::sineInput(frames, sampleRate, 2) + codec);
    sine.first = test::makeMedia(stem + QStringLiteral("-1.") + extension,
        QStringList {"-i", sine.whole, "-af", QStringLiteral("atrim=end_sample=%1").arg(cut)} + codec);
    sine.second = test::makeMedia(stem + QStringLiteral("-2.") + extension,
        QStringList {"-i", sine.whole, "-af", QStringLiteral("atrim=start_sample=%1,asetpts=PTS-STARTPTS").arg(cut)}
            + codec);
    return sine;
}

// 2 s at 44.1 kHz, cut after 50,021 frames.
constexpr qint64 kShortFrames = 88200;
constexpr qint64 kShortCut = 50021;

SplitSine shortSine()
{
    return splitSine(kShortFrames, kShortCut, 44100, QStringLiteral("wav"));
}

struct GaplessCase {
    const char *name;
    QString extension;
    int sampleRate;
};

void PrintTo(const GaplessCase &c, std::ostream *os)
{
    *os << c.name;
}

class GaplessHandOff : public ::testing::TestWithParam<GaplessCase> { };

} // namespace

TEST_P(GaplessHandOff, TwoHalvesPlayAsTheWholeSampleForSample)
{
    const GaplessCase c = GetParam();
    const qint64 frames = 20 * qint64(c.sampleRate);
    const SplitSine sine = splitSine(frames, 418961, c.sampleRate, c.extension);
    const qint64 renderFrames = frames + c.sampleRate / 2;

    // The output runs at the files' rate: nothing is converted.
    OfflineRig whole(c.sampleRate);
    ASSERT_TRUE(whole.play(sine.whole));
    whole.output.render(renderFrames);

    OfflineRig halves(c.sampleRate);
    ASSERT_TRUE(halves.play(sine.first));
    ASSERT_TRUE(halves.engine.prepareGapless(sine.second, 0));
    halves.output.render(renderFrames);

    EXPECT_EQ(halves.lastFormat.sampleRate, c.sampleRate);
    ASSERT_EQ(halves.rendered.size(), whole.rendered.size());
    for (size_t i = 0; i < whole.rendered.size(); ++i)
        ASSERT_EQ(halves.rendered[i], whole.rendered[i]) << "frame " << i / 2;

    // The hand-off is reported after the block holding the cut, the end after
    // the block holding the last frame: as for the whole file.
    ASSERT_EQ(halves.finished.size(), 2u);
    EXPECT_TRUE(halves.finished[0].handedOver);
    EXPECT_GE(halves.finished[0].renderedFrames, 418961);
    EXPECT_LT(halves.finished[0].renderedFrames, 418961 + 4096);
    EXPECT_FALSE(halves.finished[1].handedOver);
    ASSERT_EQ(whole.finished.size(), 1u);
    EXPECT_EQ(halves.finished[1].renderedFrames, whole.finished[0].renderedFrames);
}

INSTANTIATE_TEST_SUITE_P(Files, GaplessHandOff,
    ::testing::Values(
        GaplessCase {"Flac44k", QStringLiteral("flac"), 44100}, GaplessCase {"Wav48k", QStringLiteral("wav"), 48000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GaplessHandOff, TheNextFileTakesOverWhenTheMainThreadHearsOfTheBoundary)
{
    // As with a real-time output, the boundary reaches the main thread late.
    const SplitSine sine = shortSine();
    OfflineRig rig;
    rig.output.setDeliversAtOnce(false);
    ASSERT_TRUE(rig.play(sine.first, -3));
    ASSERT_TRUE(rig.engine.prepareGapless(sine.second, -6));
    EXPECT_TRUE(rig.engine.pendingFile());
    rig.output.render(kShortCut + 1000);

    // Until then the position stays at the first file's end, at its gain.
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), double(kShortCut) / 44100);
    EXPECT_FLOAT_EQ(rig.engine.normalizerGain(), -3);
    EXPECT_TRUE(rig.finished.empty());

    test::deliverLateEvents();
    ASSERT_EQ(rig.finished.size(), 1u);
    EXPECT_TRUE(rig.finished[0].handedOver);
    EXPECT_EQ(rig.engine.currentFile()->path, sine.second);
    EXPECT_FALSE(rig.engine.pendingFile());
    EXPECT_FLOAT_EQ(rig.engine.normalizerGain(), -6);
    // Counted on the node's clock, which ran on across the boundary.
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 1000.0 / 44100);

    // The second file's own end carries the same generation.
    rig.output.render(kShortFrames);
    test::deliverLateEvents();
    ASSERT_EQ(rig.finished.size(), 2u);
    EXPECT_FALSE(rig.finished[1].handedOver);
    EXPECT_FALSE(rig.engine.currentFile());
}

TEST(GaplessHandOff, CancellingThePendingFileGoesOnWithTheCurrentOne)
{
    const SplitSine sine = shortSine();
    for (const bool resume : {true, false}) {
        OfflineRig whole;
        ASSERT_TRUE(whole.play(sine.whole));
        whole.output.render(kShortCut);

        OfflineRig rig;
        ASSERT_TRUE(rig.play(sine.first));
        ASSERT_TRUE(rig.engine.prepareGapless(sine.second, 0));
        rig.output.render(22050);
        const qint64 generation = rig.engine.playGeneration();
        EXPECT_TRUE(rig.engine.cancelPendingFile(resume));
        EXPECT_GT(rig.engine.playGeneration(), generation);
        EXPECT_FALSE(rig.engine.pendingFile());
        EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 0.5);
        EXPECT_FALSE(rig.engine.cancelPendingFile(resume)); // nothing pending any more

        if (!resume) {
            rig.output.render(4410);
            EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 0.5);
            for (size_t i = 22050 * 2; i < rig.rendered.size(); ++i)
                ASSERT_EQ(rig.rendered[i], 0.0f);
            ASSERT_TRUE(rig.engine.resume());
            rig.rendered.resize(22050 * 2);
        }
        rig.output.render(kShortFrames);
        // The first file to its last frame, then silence: no hand-off.
        for (size_t i = 0; i < size_t(kShortCut) * 2; ++i)
            ASSERT_EQ(rig.rendered[i], whole.rendered[i]) << "frame " << i / 2;
        EXPECT_EQ(rig.rendered[size_t(kShortCut) * 2], 0.0f);
        ASSERT_EQ(rig.finished.size(), 1u);
        EXPECT_FALSE(rig.finished[0].handedOver);
    }
}

TEST(GaplessHandOff, DroppingTheNextFileAfterTheBoundaryEndsTheTrack)
{
    // Past the boundary the pending file already plays on the node, but the
    // main thread has not heard of it: the current file has nothing left.
    // Dropping the pending file then leaves no current file, and the player
    // must still hear that the track ended, exactly once.
    const std::function<void(AudioEngine &)> drops[] = {
        [](AudioEngine &engine) { EXPECT_FALSE(engine.cancelPendingFile(true)); },
        [](AudioEngine &engine) { engine.setCrossfadeEnabled(true); },
    };
    const SplitSine sine = shortSine();
    for (const auto &drop : drops) {
        OfflineRig rig;
        rig.output.setDeliversAtOnce(false);
        ASSERT_TRUE(rig.play(sine.first));
        ASSERT_TRUE(rig.engine.prepareGapless(sine.second, 0));
        rig.output.render(kShortCut + 500);
        drop(rig.engine);
        EXPECT_FALSE(rig.engine.currentFile());
        EXPECT_FALSE(rig.engine.pendingFile());
        EXPECT_TRUE(rig.finished.empty()); // never inside the call

        rig.output.render(4410);
        test::deliverLateEvents();
        ASSERT_EQ(rig.finished.size(), 1u);
        EXPECT_FALSE(rig.finished[0].handedOver);
        const size_t before = rig.frames();
        rig.output.render(4410);
        test::deliverLateEvents();
        EXPECT_EQ(rig.finished.size(), 1u);
        for (size_t i = before * 2; i < rig.rendered.size(); ++i)
            ASSERT_EQ(rig.rendered[i], 0.0f);
    }
}
