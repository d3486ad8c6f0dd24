/*
 * Decodes a whole file into an EBU R 128 meter and derives a playback gain from the result.
 * measure() feeds the meter block by block, then asks it for the integrated loudness and each
 * channel's true peak. normalisationGain() is pure arithmetic on those two numbers and needs no
 * file.
 */
#include "velmo/sources/loudness_analyzer.h"

#include "platform/media/audio_file.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace velmo::LoudnessAnalyzer {

namespace {

struct StateDeleter {
    // The library takes the address of the pointer and nulls it; here that is the parameter's own
    // copy.
    void operator()(ebur128_state *state) const { ebur128_destroy(&state); }
};

} // namespace

std::optional<Result> measure(const QString &path, const CancellationToken &cancel)
{
    if (cancel.isCancelled())
        return std::nullopt;
    velmo::Result<AudioFile> opened = AudioFile::open(path, {.anyChannelCount = true});
    if (!opened)
        return std::nullopt;
    AudioFile &file = opened.value();
    const int channels = file.channelCount();
    const int rate = file.sampleRate();
    if (channels <= 0 || rate <= 0 || file.lengthFrames() <= 0)
        return std::nullopt;

    // No channel map: the library's default order (L, R, C, unused, Ls, Rs) applies.
    const std::unique_ptr<ebur128_state, StateDeleter> state(
        ebur128_init(unsigned(channels), static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!state)
        return std::nullopt;

    // The reader delivers interleaved frames, as the meter takes them.
    std::vector<float> block(size_t(kBlockFrames) * size_t(channels));
    for (;;) {
        if (cancel.isCancelled())
            return std::nullopt;
        const qint64 frames = file.read(block.data(), kBlockFrames);
        if (frames <= 0)
            break;
        // A failing meter ends the reading; what it took still counts.
        if (ebur128_add_frames_float(state.get(), block.data(), size_t(frames)) != EBUR128_SUCCESS)
            break;
    }
    // Cancelling may fire during the last read, after the loop's own check.
    if (cancel.isCancelled())
        return std::nullopt;

    double lufs = 0;
    if (ebur128_loudness_global(state.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return std::nullopt;
    double truePeak = 0;
    for (unsigned channel = 0; channel < unsigned(channels); ++channel) {
        double peak = 0;
        // A channel whose peak cannot be had is passed over rather than failing the measurement.
        if (ebur128_true_peak(state.get(), channel, &peak) == EBUR128_SUCCESS && peak >= truePeak)
            truePeak = peak;
    }
    return Result {lufs, truePeak};
}

double normalisationGain(const Result &result) noexcept
{
    constexpr double kReferenceLufs = -14;
    constexpr double kFloor = -24;
    const double target = kReferenceLufs - result.lufs;
    // The gain that lifts the peak to exactly full scale. A peak of 0 has no logarithm, so it sets
    // no limit.
    const double headroom = result.truePeak > 0 ? -20 * std::log10(result.truePeak) : target;
    // At -20 LUFS the target is +6 dB: a peak of 0.5 leaves 6.02 dB and allows it, while 0.9 cuts
    // it to about 0.92.
    return std::max(kFloor, std::min(std::max(kFloor, headroom), target));
}

} // namespace velmo::LoudnessAnalyzer
