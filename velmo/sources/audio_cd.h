#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class CdDriveReader;

// Where a disc's tracks come from: the files of a disc folder, or a drive.
class AudioCDSource {
public:
    virtual ~AudioCDSource() = default;
    // Writes the track at `index` (0-based, in track order) to `destination`,
    // which must not exist yet. The error is the sentence a user is shown.
    virtual Result<void> copyTrack(qsizetype index, const QString &destination) const = 0;
};

// An audio CD: a folder that presents one (".TOC.plist" beside one AIFF file
// per track) or a disc in a drive. Copying works the same for both.
struct AudioCD {
    // What one copy gave: the copied files in track order, or the error.
    struct CopyResult {
        QStringList urls; // empty when the copy failed
        std::optional<QString> error;
    };

    // The disc's identity: a folder's path, or the drive and the disc's id
    // (another disc in the same drive is another disc).
    QString identity;
    // Shown as the disc's title: the folder's name or the disc's CD-Text title.
    QString name;
    // The tracks' file names in track order, never empty.
    QStringList tracks;
    std::shared_ptr<const AudioCDSource> source;

    // The disc in a folder: nothing when the folder holds no ".TOC.plist" or
    // no AIFF file directly inside it.
    static std::optional<AudioCD> fromFolder(const QString &volumePath);
    // The first disc folder among the folders inside the roots, root by
    // root, each in listing order.
    static std::optional<AudioCD> firstMountedDisc(const QStringList &roots);
    // Where the desktop mounts removable volumes: /media/$USER, /run/media/$USER.
    static QStringList defaultVolumeRoots();

    // The audio disc in the drive: nothing without one. Blocks while the
    // drive answers.
    static std::optional<AudioCD> fromDrive(std::shared_ptr<const CdDriveReader> reader, const QString &device);
    // The disc in the first drive that holds an audio disc.
    static std::optional<AudioCD> firstDriveDisc(const std::shared_ptr<const CdDriveReader> &reader);

    // The text as one path component: "/", ":" and "\" become "-", and an
    // empty text is "Audio CD".
    static QString folderSafeName(const QString &name);

    // Copies the tracks into a new folder "<safe name> - <UUID>" in
    // "Imported Music/Audio CDs" of `root`, through a hidden staging folder
    // beside it, so that the disc folder is either whole or absent.
    // `progress` gets the number of files copied so far, on the copying
    // thread. Blocks; never throws.
    CopyResult copyTracks(const QString &root, const std::function<void(qint64)> &progress) const;

    friend bool operator==(const AudioCD &a, const AudioCD &b)
    {
        return a.identity == b.identity && a.name == b.name && a.tracks == b.tracks;
    }
};

} // namespace velmo
