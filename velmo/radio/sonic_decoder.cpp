/*
 * Reads a file block by block, averages its channels into one, resamples that to 16 kHz and
 * gathers the result until the limit or the end of the file. At the end the loop goes on without
 * input to drain what the resampler still holds. The cancel token is checked before each block.
 */
#include "velmo/radio/sonic_decoder.h"

#include "platform/media/audio_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

namespace velmo::SonicDecoder {

namespace {

constexpr qint64 kReadFrames = 16384;
constexpr int kStalledPasses = 3;

struct SwrFree {
    void operator()(SwrContext *context) const { swr_free(&context); }
};

} // namespace

std::optional<std::vector<float>> load(const QString &path, const CancellationToken &cancel)
{
    auto file = AudioFile::open(path, AudioFile::Options {.anyChannelCount = true});
    if (!file.ok() || file->lengthFrames() <= 0)
        return std::nullopt;
    const int rate = file->sampleRate(), channels = file->channelCount();

    SwrContext *raw = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Both layouts are mono because the channels are averaged before this step; the resampler
    // changes only the rate.
    if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &mono, AV_SAMPLE_FMT_FLT, rate, 0, nullptr) < 0
        || !raw)
        return std::nullopt;
    std::unique_ptr<SwrContext, SwrFree> resampler(raw);
    if (swr_init(resampler.get()) < 0)
        return std::nullopt;

    std::vector<float> samples;
    samples.reserve(size_t(std::min(kMostSamples, file->lengthFrames() * kSampleRate / rate + 1024)));
    std::vector<float> interleaved(size_t(kReadFrames) * size_t(channels));
    std::vector<float> input(static_cast<size_t>(kReadFrames));
    // Room for one converted block plus a margin: at 44100 Hz, 16384 frames make 5944, so the
    // buffer takes 6200.
    std::vector<float> output(static_cast<size_t>(kReadFrames * kSampleRate / rate + 256));
    int stalled = 0;
    bool ended = false;
    while (qint64(samples.size()) < kMostSamples) {
        if (cancel.isCancelled())
            return std::nullopt;
        const qint64 frames = ended ? 0 : file->read(interleaved.data(), kReadFrames);
        ended = frames <= 0;
        for (qint64 i = 0; i < frames; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += interleaved[size_t(i * channels + c)];
            input[size_t(i)] = sum / float(channels);
        }
        const auto *in = reinterpret_cast<const uint8_t *>(input.data());
        auto *out = reinterpret_cast<uint8_t *>(output.data());
        // A null input tells the resampler to flush its remaining samples; once that yields
        // nothing more, the loop ends.
        const int made = swr_convert(resampler.get(), &out, int(output.size()), ended ? nullptr : &in, int(frames));
        if (made < 0)
            return std::nullopt;
        if (made > 0) {
            const qint64 take = std::min<qint64>(kMostSamples - qint64(samples.size()), made);
            samples.insert(samples.end(), output.begin(), output.begin() + ptrdiff_t(take));
            stalled = 0;
            continue;
        }
        if (ended)
            break;
        // Input that yields no output is tolerated twice in a row, and the third such pass gives
        // up. A pass with output resets the count.
        if (++stalled >= kStalledPasses)
            return std::nullopt;
    }
    if (cancel.isCancelled() || samples.empty())
        return std::nullopt;
    return samples;
}

} // namespace velmo::SonicDecoder
