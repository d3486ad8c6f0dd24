#pragma once

#include "velmo/sources/cd_drive_reader.h"

namespace velmo {

// The machine's CD drives through libcdio; audio is read with
// cdio-paranoia's full checks, without endless retries: a sector that
// paranoia has to skip or cannot read fails the read. Also reads disc
// images that libcdio opens (a CUE sheet with its BIN file).
class LibcdioDriveReader : public CdDriveReader {
public:
    LibcdioDriveReader();

    QStringList drivesWithAudioDisc() const override;
    std::optional<CdToc> readToc(const QString &device) const override;
    Result<void> readTrack(const QString &device, const CdToc::Track &track, const SectorSink &sink) const override;
};

} // namespace velmo
