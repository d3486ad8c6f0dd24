// Audio discs read from a drive.
#include "velmo/sources/aiff_writer.h"
#include "velmo/sources/audio_cd.h"
#include "velmo/sources/cd_drive_reader.h"

#include <discid/discid.h>

#include <array>

namespace velmo {

namespace {

// Rips a track of the disc into an AIFF file.
class DriveDiscSource : public AudioCDSource {
public:
    DriveDiscSource(std::shared_ptr<const CdDriveReader> reader, QString device, QList<CdToc::Track> tracks)
        : m_reader(std::move(reader)), m_device(std::move(device)), m_tracks(std::move(tracks))
    { }

    // The index is a position in m_tracks, not a track number. Samples go from the drive into the
    // file one sector at a time, so the track is not held in memory here.
    Result<void> copyTrack(qsizetype index, const QString &destination) const override
    {
        const CdToc::Track &track = m_tracks.at(index);
        AiffWriter writer;
        // The length is passed before any sample is read, in stereo frames: 10 sectors give 10 *
        // 588 = 5,880.
        if (Result<void> opened = writer.open(destination, track.sectorCount() * CdDriveReader::kFramesPerSector);
            !opened)
            return opened;
        // readTrack() stops without an error when the sink returns false, so this flag tells a
        // failed write from a failed read.
        bool writeFailed = false;
        const Result<void> read = m_reader->readTrack(m_device, track, [&](std::span<const qint16> samples) {
            writeFailed = !writer.write(samples);
            return !writeFailed;
        });
        // Called after a failed read too. Its result is returned unless the disc itself was the
        // cause.
        Result<void> written = writer.finish();
        if (!read && !writeFailed)
            return Error::failure(QStringLiteral("Track %1 could not be read from the disc: %2.")
                                      .arg(track.number)
                                      .arg(read.error().message));
        return written;
    }

private:
    std::shared_ptr<const CdDriveReader> m_reader;
    QString m_device;
    // In the same order as AudioCD::tracks, so that one index names the same track in both.
    QList<CdToc::Track> m_tracks;
};

// The title as it may be shown and put into a folder name: outside input,
// so control characters (NUL among them) go.
QString discTitle(const QByteArray &cdText)
{
    QString title;
    // Halves of a surrogate pair have a category of their own, so characters beyond 16 bits
    // survive this filter.
    for (const QChar character : QString::fromUtf8(cdText)) {
        if (character.category() != QChar::Other_Control)
            title += character;
    }
    return title;
}

// The MusicBrainz disc id of the audio session: trailing data tracks are
// left out. Nothing for a table libdiscid refuses.
std::optional<QString> discId(const CdToc &toc)
{
    qsizetype lastAudio = toc.tracks.size() - 1;
    while (lastAudio >= 0 && !toc.tracks[lastAudio].isAudio)
        --lastAudio;
    if (lastAudio < 0)
        return std::nullopt;
    // Offsets count from the disc's start, 150 sectors before sector 0.
    constexpr int kPregap = 150;
    // Indexed by track number; slot 0 holds the end of the audio. A last sector of 9,999 gives
    // 9,999 + 1 + 150 = 10,150 there, and a track that starts at sector 0 gets 150.
    std::array<int, 100> offsets {};
    offsets[0] = toc.tracks[lastAudio].lastSector + 1 + kPregap;
    for (qsizetype i = 0; i <= lastAudio; ++i) {
        const int number = toc.tracks[i].number;
        if (number < 1 || number > 99)
            return std::nullopt;
        offsets[number] = toc.tracks[i].firstSector + kPregap;
    }
    DiscId *disc = discid_new();
    std::optional<QString> id;
    // Data tracks before the last audio track still count here, although fromDrive() offers none
    // of them for copying.
    if (discid_put(disc, toc.tracks.first().number, toc.tracks[lastAudio].number, offsets.data()))
        id = QString::fromLatin1(discid_get_id(disc));
    discid_free(disc);
    return id;
}

} // namespace

std::optional<AudioCD> AudioCD::fromDrive(std::shared_ptr<const CdDriveReader> reader, const QString &device)
{
    const std::optional<CdToc> toc = reader->readToc(device);
    if (!toc)
        return std::nullopt;
    QList<CdToc::Track> audioTracks;
    for (const CdToc::Track &track : toc->tracks) {
        if (track.isAudio && track.sectorCount() > 0)
            audioTracks << track;
    }
    // Computed from the whole table, not from audioTracks: leaving out a leading data track would
    // change the id.
    const std::optional<QString> id = discId(*toc);
    if (audioTracks.isEmpty() || !id)
        return std::nullopt;

    AudioCD disc;
    disc.identity = device + u'#' + *id;
    disc.name = discTitle(toc->cdTextTitle);
    if (disc.name.isEmpty())
        disc.name = QStringLiteral("Audio CD");
    // Names keep the disc's own numbers: with data on track 1, the first name is "2 Audio
    // Track.aiff" and copyTrack(0) reads track 2. This loop must come before the list is moved
    // into the source.
    for (const CdToc::Track &track : std::as_const(audioTracks))
        disc.tracks << QStringLiteral("%1 Audio Track.aiff").arg(track.number);
    disc.source = std::make_shared<DriveDiscSource>(std::move(reader), device, std::move(audioTracks));
    return disc;
}

std::optional<AudioCD> AudioCD::firstDriveDisc(const std::shared_ptr<const CdDriveReader> &reader)
{
    // A listed drive can still yield no disc, for instance when its table cannot be read; the next
    // one is then tried.
    for (const QString &device : reader->drivesWithAudioDisc()) {
        if (std::optional<AudioCD> disc = fromDrive(reader, device))
            return disc;
    }
    return std::nullopt;
}

} // namespace velmo
