// libFuzzer target: the audio-file reader and the media metadata on a hostile
// file: open, read through, seek about, read again.
#include "platform/media/audio_file.h"
#include "platform/media/media_metadata.h"

#include "tests/fuzz/fuzz_input_file.h"

#include <QString>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QString::fromStdString(velmo::fuzz::writeInputFile(data, size));
    // The result is dropped: this call only has to come back without crashing.
    velmo::MediaMetadata::read(path);

    auto file = velmo::AudioFile::open(path, {.anyChannelCount = true});
    if (!file)
        return 0;
    const int channels = file->channelCount();
    const qint64 length = file->lengthFrames();
    if (channels <= 0 || file->sampleRate() <= 0 || length < 0)
        __builtin_trap();
    // A frame holds one sample per channel, so 4096 frames need 4096 × channels floats. The
    // channel check above must come first, as the size rests on it.
    std::vector<float> block(size_t(4096) * size_t(channels));
    // Bounded: a hostile header may claim hours of audio.
    qint64 total = 0;
    // At most 256 × 4096 = 1,048,576 frames are read, so the total may stay below the length but
    // may never pass it.
    for (int i = 0; i < 256; ++i) {
        const qint64 got = file->read(block.data(), 4096);
        if (got < 0 || got > 4096)
            __builtin_trap();
        if (got == 0)
            break;
        total += got;
    }
    if (total > length || file->framePosition() != total)
        __builtin_trap();
    // The last target is drawn from the input's middle byte, so a run can be repeated. Taking it
    // modulo length + 1 keeps it within 0 to length and avoids dividing by zero for an empty file.
    for (const qint64 target :
        {length / 2, qint64(1), length - 1, length, (size > 0 ? qint64(data[size / 2]) : 0) * 997 % (length + 1)}) {
        // With a length of 0, the targets 1 and -1 fall outside and are skipped.
        if (target < 0 || target > length)
            continue;
        if (!file->seek(target) || file->framePosition() != target)
            __builtin_trap();
        const qint64 got = file->read(block.data(), 1024);
        // No more frames may come back than remain after the target, so a seek to the very end
        // must read 0.
        if (got < 0 || got > std::min<qint64>(1024, length - target))
            __builtin_trap();
    }
    return 0;
}
