#pragma once

#include "platform/cancellation.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// The encoding of one audio file in the terms the track details show.
struct AudioFormat {
    QString codec; // "ALAC", "FLAC", "AIFF", "WAV", "Opus", "AAC", "MP3", "Audio" or the upper-cased extension
    double sampleRateKHz = 0;
    std::optional<int> bitDepth; // lossless files only
    std::optional<int> bitrateKbps;
    bool lossless = false;

    friend bool operator==(const AudioFormat &, const AudioFormat &) = default;

    // Probes the file on the shared background pool; nothing when it does not
    // open as audio or reports no sample rate.
    static QCoro::Task<std::optional<AudioFormat>> load(QString path);
    // The same probe, blocking the calling thread.
    static std::optional<AudioFormat> probe(const QString &path);
    // The probe of the file a bookmark leads to, blocking the calling thread:
    // resolving reads the mount table. Nothing when it does not resolve or
    // once `cancel` is cancelled.
    static std::optional<AudioFormat> probeBookmarked(const QByteArray &bookmark, const CancellationToken &cancel = {});
};

struct CodecLabel {
    QString codec;
    bool lossless = false;

    friend bool operator==(const CodecLabel &, const CodecLabel &) = default;
};

// The label of a four-character format ID, or of the (lower-case) file
// extension when the ID is none of the known ones.
CodecLabel codecLabel(quint32 formatID, const QString &fileExtension);

// The audio track's stated data rate, else the file size over the duration;
// nothing when neither is known. Blocking.
std::optional<int> estimatedBitrateKbps(const QString &path, qint64 frameCount, double sampleRate);

} // namespace velmo
