#pragma once

#include "platform/media/media_input.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class PictureSkippingFile;

// A picture stored in a media file.
struct AttachedPicture {
    QByteArray data;
    // The picture's role as FFmpeg names it ("Cover (front)", "Other" …);
    // empty where the container keeps none (MP4).
    QString kind;
};

// What the platform's media asset tells of a file: its common metadata
// (title, artist, album, artwork), its duration, and its audio track's sample
// rate and data rate. Read in one go with FFmpeg; every part may be missing.
// The duration is the one the container states, unless it only estimates it
// from the bit rate or states none: then it is measured from the stream.
struct MediaMetadata {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    QList<AttachedPicture> pictures; // in the file's order
    std::optional<double> durationSeconds;
    std::optional<int> sampleRateHz;
    std::optional<qint64> audioDataRate; // bits per second, as the audio track states it
    // Every tag of the container and then of its audio stream, keys as FFmpeg
    // names them ("album_artist", "track", "lyrics" …).
    QList<QPair<QString, QString>> tags;

    // The first value under `key`, compared without case.
    std::optional<QString> tag(const QString &key) const;
    // The first picture that holds data.
    std::optional<QByteArray> artwork() const;

    // Nothing when FFmpeg cannot open the file or read a packet of audio
    // from it (not audio, empty, unreadable, damaged past its header).
    static std::optional<MediaMetadata> read(const QString &path);
    // The same through a view of a file already open, which is never opened
    // again, for an import: the stream is probed by its first packets only,
    // so `audioDataRate` may be theirs rather than the whole stream's.
    static std::optional<MediaMetadata> read(const PictureSkippingFile &view);

private:
    // `open` gives a fresh input of the file each time it is called, probed
    // as asked; the first is probed as `probe` asks.
    using InputOpener = std::function<std::unique_ptr<MediaInput>(MediaInput::Probe)>;
    static std::optional<MediaMetadata> readChecked(const InputOpener &open, MediaInput::Probe probe);
};

} // namespace velmo
