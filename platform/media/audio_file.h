#pragma once

#include "platform/result.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace velmo {

// The shape in which an AudioFile delivers audio: 32-bit float samples,
// interleaved (frame 0 channel 0, frame 0 channel 1, frame 1 channel 0 …), at
// the file's own sample rate and channel count. Nothing is resampled or mixed.
struct AudioProcessingFormat {
    int sampleRate = 0; // frames per second
    int channelCount = 0;

    friend bool operator==(const AudioProcessingFormat &, const AudioProcessingFormat &) = default;
};

// How the audio is stored in the file, before decoding.
struct AudioFileFormat {
    // Four-character code of the encoding, as the platform names it: 'lpcm',
    // 'alac', 'flac', 'aac ' (and 'aach', 'aacp', 'aacl', 'aace'), '.mp3',
    // 'opus', 'vorb' …; 0 for an encoding without one.
    quint32 formatID = 0;
    // Bits per sample of the source for PCM and lossless encodings; 0 for lossy
    // encodings and when the file does not say.
    int bitsPerChannel = 0;
    int sampleRate = 0;
    int channelCount = 0;
};

// Builds a four-character code from its text ("lpcm" → 'lpcm').
constexpr quint32 fourCharCode(const char (&code)[5])
{
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) | (quint32(quint8(code[2])) << 8)
        | quint32(quint8(code[3]));
}

// One audio file opened for decoding, over FFmpeg: the stand-in for the
// platform's audio file. It knows its exact length in frames (the encoder
// delay and padding of MP3 and AAC are trimmed, so gapless joins are exact),
// and reads frame-accurately from any position: `seek(frame)` and then
// sequential `read` calls continue exactly where the previous one stopped.
//
// Not thread-safe: one owner reads it at a time (a decoding worker, an
// analyser). Damaged data never throws: a packet that cannot be decoded is
// replaced by silence of its length, and reading ends where the data ends.
class AudioFile {
public:
    struct Options {
        // Opens files of any channel count; playback refuses them, a format
        // probe does not.
        bool anyChannelCount = false;
    };

    // Fails for a file FFmpeg cannot read, one without a decodable audio
    // stream, a sample rate of 0, and (unless asked) 0 or more than 2
    // channels. Opening measures the length: it decodes the last seconds.
    static Result<AudioFile> open(const QString &path, Options options);
    static Result<AudioFile> open(const QString &path) { return open(path, Options {}); }

    AudioFile(AudioFile &&) noexcept;
    AudioFile &operator=(AudioFile &&) noexcept;
    ~AudioFile();

    AudioProcessingFormat processingFormat() const;
    AudioFileFormat fileFormat() const;
    int sampleRate() const { return processingFormat().sampleRate; }
    int channelCount() const { return processingFormat().channelCount; }

    // Number of frames a read from frame 0 to the end delivers.
    qint64 lengthFrames() const;
    double durationSeconds() const;

    // The frame the next read starts at.
    qint64 framePosition() const;
    // Moves to `frame`; false, with the position unchanged, for a frame
    // outside 0 … lengthFrames(). Short moves ahead decode on; others seek
    // the demuxer and decode a pre-roll before the frame.
    bool seek(qint64 frame);
    // Reads up to `frameCount` frames into `destination`, which holds
    // frameCount × channelCount floats. Returns the frames delivered: fewer
    // than asked only at the end of the audio (or where a damaged file's data
    // stops early), 0 once there.
    qint64 read(float *destination, qint64 frameCount);

private:
    struct Impl;
    explicit AudioFile(std::unique_ptr<Impl> impl);
    static Result<AudioFile> openChecked(const QString &path, Options options);
    std::unique_ptr<Impl> d;
};

} // namespace velmo
