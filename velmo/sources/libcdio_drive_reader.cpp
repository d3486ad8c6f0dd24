/*
 * Reads tables of contents and audio sectors from CD drives through libcdio and its paranoia
 * layer. readToc() and readTrack() each open the drive anew and close it on return, so no handle
 * outlives a call and readTrack() has to check that the disc still matches the track it was given.
 * Paranoia reports lost sectors only through a callback, which leaves its verdict in a
 * thread-local flag that the read loop clears and checks around each sector.
 */
#include "velmo/sources/libcdio_drive_reader.h"

// cdio.h first: the other headers build on its types.
#include <cdio/cdio.h>

#include <cdio/cd_types.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <memory>
#include <mutex>

namespace velmo {

namespace {

// Paranoia's callback takes no context: each reading thread keeps its own
// verdict.
thread_local bool sectorLost = false;

// Only ever sets the flag, as one read can raise many events; readTrack() clears it.
void noteParanoiaEvent(long, paranoia_cb_mode_t event)
{
    if (event == PARANOIA_CB_SKIP || event == PARANOIA_CB_READERR)
        sectorLost = true;
}

// Retries of one sector before paranoia gives it up, as cdparanoia's default.
constexpr int kRetries = 20;

struct DriveCloser {
    void operator()(cdrom_drive_t *drive) const { cdio_cddap_close(drive); }
};
using Drive = std::unique_ptr<cdrom_drive_t, DriveCloser>;

struct ParanoiaFreer {
    void operator()(cdrom_paranoia_t *paranoia) const { cdio_paranoia_free(paranoia); }
};

// Gives an empty handle on failure. A drive that was identified but could not be opened is still
// closed by its owner.
Drive openDrive(const QString &device)
{
    Drive drive(cdio_cddap_identify(device.toLocal8Bit().constData(), CDDA_MESSAGE_FORGETIT, nullptr));
    if (!drive)
        return {};
    cdio_cddap_verbose_set(drive.get(), CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    if (cdio_cddap_open(drive.get()) != 0)
        return {};
    return drive;
}

} // namespace

LibcdioDriveReader::LibcdioDriveReader()
{
    // libcdio sets up its driver table once; not from two threads at a time.
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        cdio_init();
        cdio_loglevel_default = CDIO_LOG_ERROR;
    });
}

QStringList LibcdioDriveReader::drivesWithAudioDisc() const
{
    QStringList drives;
    char **devices = cdio_get_devices_with_cap(nullptr, CDIO_FS_AUDIO, false);
    // The array ends with a null pointer, and the pointer itself may be null.
    for (char **device = devices; device && *device; ++device)
        drives << QString::fromLocal8Bit(*device);
    if (devices)
        cdio_free_device_list(devices);
    return drives;
}

std::optional<CdToc> LibcdioDriveReader::readToc(const QString &device) const
{
    const Drive drive = openDrive(device);
    if (!drive)
        return std::nullopt;
    CdToc toc;
    const track_t first = cdio_get_first_track_num(drive->p_cdio);
    const track_t count = cdio_cddap_tracks(drive.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return std::nullopt;
    // The first track need not be 1: first 3 and count 10 cover tracks 3 to 12.
    for (track_t number = first; number < first + count; ++number) {
        CdToc::Track track;
        track.number = number;
        // An error answer counts as not audio, so such a track is not offered for copying.
        track.isAudio = cdio_cddap_track_audiop(drive.get(), number) == 1;
        track.firstSector = cdio_cddap_track_firstsector(drive.get(), number);
        track.lastSector = cdio_cddap_track_lastsector(drive.get(), number);
        // One implausible track discards the whole table, since the disc id depends on all the
        // offsets.
        if (track.firstSector < 0 || track.lastSector < track.firstSector)
            return std::nullopt;
        toc.tracks << track;
    }
    if (cdtext_t *text = cdio_get_cdtext(drive->p_cdio)) {
        // Track 0 stands for the disc as a whole.
        if (const char *title = cdtext_get_const(text, CDTEXT_FIELD_TITLE, 0))
            toc.cdTextTitle = QByteArray(title);
    }
    return toc;
}

Result<void> LibcdioDriveReader::readTrack(
    const QString &device, const CdToc::Track &track, const SectorSink &sink) const
{
    const Drive drive = openDrive(device);
    if (!drive)
        return Error::failure(QStringLiteral("the drive could not be opened"));
    // Another disc in the drive would give its own audio for these sectors,
    // and paranoia returns silence past a disc's end.
    if (cdio_cddap_track_firstsector(drive.get(), track_t(track.number)) != track.firstSector
        || cdio_cddap_track_lastsector(drive.get(), track_t(track.number)) != track.lastSector)
        return Error::failure(QStringLiteral("the disc in the drive changed"));
    // Declared after the drive so that it is freed first: paranoia works on the open drive.
    const std::unique_ptr<cdrom_paranoia_t, ParanoiaFreer> paranoia(cdio_paranoia_init(drive.get()));
    if (!paranoia)
        return Error::failure(QStringLiteral("the drive could not be opened"));
    // The full mode includes never skipping; clearing that bit lets the retry limit take effect,
    // and a skip then reaches the callback.
    cdio_paranoia_modeset(paranoia.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    cdio_paranoia_seek(paranoia.get(), track.firstSector, SEEK_SET);
    // Paranoia advances by itself with each read; the counter only bounds the loop and names the
    // sector in the error.
    for (qint32 sector = track.firstSector; sector <= track.lastSector; ++sector) {
        sectorLost = false;
        const int16_t *samples = cdio_paranoia_read_limited(paranoia.get(), noteParanoiaEvent, kRetries);
        // A skipped sector still comes back as a buffer, so the pointer alone does not prove a
        // good read.
        if (!samples || sectorLost)
            return Error::failure(QStringLiteral("sector %1 could not be read").arg(sector));
        // The buffer belongs to paranoia and lasts only until the next read, so the sink must use
        // or copy it before returning.
        if (!sink(std::span<const qint16>(samples, kSamplesPerSector)))
            return {};
    }
    return {};
}

} // namespace velmo
