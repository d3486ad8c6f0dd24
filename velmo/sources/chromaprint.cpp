/*
 * Decodes the start of an audio file and turns it into a chromaprint fingerprint. Blocks of
 * interleaved floats are read, converted to 16-bit samples and fed to one context, which must be
 * started before the first block and finished before the text is fetched. The context lives for a
 * single call, so calls share no state here.
 */
#include "velmo/sources/chromaprint.h"

#include "platform/media/audio_file.h"

#include <chromaprint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace velmo::Chromaprint {

namespace {

struct ContextDeleter {
    void operator()(ChromaprintContext *context) const { chromaprint_free(context); }
};

} // namespace

qint16 sampleToInt16(float sample) noexcept
{
    // A NaN passes any clamp, and converting it to an integer is undefined.
    if (std::isnan(sample))
        return 0;
    // Full scale is symmetric: -1 becomes -32,767, never -32,768, and 0.5 becomes 16,383.
    return qint16(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
}

std::optional<Fingerprint> fingerprint(const QString &path, qint64 maxDuration)
{
    Result<AudioFile> opened = AudioFile::open(path, {.anyChannelCount = true});
    if (!opened)
        return std::nullopt;
    AudioFile &file = opened.value();
    const int rate = file.sampleRate();
    const int channels = file.channelCount();
    const qint64 length = file.lengthFrames();
    if (rate < 1 || channels <= 0 || length < 1)
        return std::nullopt;

    Fingerprint result;
    result.duration = std::llround(double(length) / double(rate));

    // Freed exactly once, on every path, by its owner.
    const std::unique_ptr<ChromaprintContext, ContextDeleter> context(chromaprint_new(CHROMAPRINT_ALGORITHM_DEFAULT));
    if (!context || chromaprint_start(context.get(), rate, channels) != 1)
        return std::nullopt;

    // The limit in frames, never beyond the file: 120 s at 44,100 Hz is 5,292,000. A negative
    // duration counts as 0 and feeds nothing.
    qint64 remaining = std::min(std::max<qint64>(maxDuration, 0) * rate, length);
    std::vector<float> block(size_t(kBlockFrames) * size_t(channels));
    std::vector<qint16> samples;
    samples.reserve(block.size());
    while (remaining > 0) {
        const qint64 frames = file.read(block.data(), std::min(remaining, kBlockFrames));
        if (frames <= 0)
            break;
        const size_t count = size_t(frames) * size_t(channels);
        samples.clear();
        for (size_t i = 0; i < count; ++i)
            samples.push_back(sampleToInt16(block[i]));
        // The count covers the samples of all channels, not frames: a full stereo block is 16,384.
        if (chromaprint_feed(context.get(), samples.data(), int(count)) != 1)
            break;
        remaining -= frames;
    }
    if (chromaprint_finish(context.get()) != 1)
        return std::nullopt;

    char *text = nullptr;
    if (chromaprint_get_fingerprint(context.get(), &text) != 1 || !text)
        return std::nullopt;
    // The text is chromaprint's own allocation, so it is copied before being given back through
    // chromaprint's deallocator.
    result.value = QString::fromUtf8(text);
    chromaprint_dealloc(text);
    return result;
}

} // namespace velmo::Chromaprint
