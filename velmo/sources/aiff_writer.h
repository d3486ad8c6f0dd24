#pragma once

#include "platform/result.h"

#include <QFile>
#include <QString>

#include <span>

namespace velmo {

// Writes CD audio into a new AIFF file: 16-bit stereo at 44.1 kHz, the
// length announced up front so the file is written in one pass.
class AiffWriter {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    // Creates the file, which must not exist yet, for `frames` frames.
    Result<void> open(const QString &path, qint64 frames);
    // Interleaved samples in the machine's byte order; false when the file
    // cannot take them (the reason is in finish()).
    bool write(std::span<const qint16> samples);
    // Closes the file: an error when a write failed or the frames written
    // are not the frames announced.
    Result<void> finish();

private:
    Error writeError() const;

    QFile m_file;
    qint64 m_frames = 0;
    qint64 m_written = 0;
    bool m_failed = false;
};

} // namespace velmo
