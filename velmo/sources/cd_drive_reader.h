#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace velmo {

// The table of contents of the disc in a drive, as the drive reports it.
struct CdToc {
    struct Track {
        int number = 0;
        bool isAudio = true;
        // Logical sector numbers, the last one included.
        qint32 firstSector = 0;
        qint32 lastSector = 0;

        qint64 sectorCount() const { return qint64(lastSector) - firstSector + 1; }
    };

    QList<Track> tracks; // in disc order
    QByteArray cdTextTitle; // the disc's CD-Text title as stored, UTF-8; empty without one
};

// A CD drive, as far as importing audio discs needs one. Every call blocks
// while the drive answers, so none belongs on the main thread; the tests put
// a fake in its place.
class CdDriveReader {
public:
    // The samples of one sector: 588 stereo frames, 16 bits, 44.1 kHz,
    // interleaved left/right in the machine's byte order.
    static constexpr int kFramesPerSector = 588;
    static constexpr int kSamplesPerSector = kFramesPerSector * 2;
    // Takes one sector; false stops the read.
    using SectorSink = std::function<bool(std::span<const qint16> samples)>;

    virtual ~CdDriveReader() = default;

    // The drives that hold an audio disc, by device path.
    virtual QStringList drivesWithAudioDisc() const = 0;
    // The disc's table of contents; nothing when no disc can be read.
    virtual std::optional<CdToc> readToc(const QString &device) const = 0;
    // Hands over every sector of the track in order. Fails when a sector
    // cannot be read exactly; stops quietly when the sink returns false.
    virtual Result<void> readTrack(const QString &device, const CdToc::Track &track, const SectorSink &sink) const = 0;
};

} // namespace velmo
