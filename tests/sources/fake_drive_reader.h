#pragma once

// A CD drive for the tests: a table of contents and generated PCM, with
// gates that keep the drive "answering" until the test lets go.
#include "velmo/sources/cd_drive_reader.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

namespace velmo::test {

class FakeDriveReader : public CdDriveReader {
public:
    static inline const QString kDevice = QStringLiteral("/dev/fakecd0");

    CdToc toc;
    // The track whose first sector fails to read; 0: none.
    int failingTrack = 0;
    // When set, the drive listing waits on it (a drive that takes up to two
    // seconds to answer), and so does each track's read (at most 30 s, so
    // that a failing test ends).
    std::shared_ptr<QSemaphore> listingGate;
    std::shared_ptr<QSemaphore> readGate;
    mutable std::atomic<bool> listedOnMainThread = false;
    mutable std::atomic<int> listings = 0;

    // Three audio tracks of `sectors` sectors each and a data track after
    // them, titled "Live: A/B\n" in CD-Text.
    static std::shared_ptr<FakeDriveReader> liveDisc(qint32 sectors = 3)
    {
        auto reader = std::make_shared<FakeDriveReader>();
        qint32 start = 0;
        for (int number = 1; number <= 4; ++number) {
            const qint32 length = number == 4 ? 300 : sectors;
            reader->toc.tracks << CdToc::Track {number, number != 4, start, start + length - 1};
            start += length;
        }
        reader->toc.cdTextTitle = QByteArrayLiteral("Live: A/B\n");
        return reader;
    }

    // The sample at `index` of a track: distinct for every track and frame.
    static qint16 sample(int track, qint64 index) { return qint16((track * 7919 + index * 131) % 65536 - 32768); }

    QStringList drivesWithAudioDisc() const override
    {
        listedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++listings;
        if (listingGate)
            listingGate->tryAcquire(1, 2000);
        return {kDevice};
    }

    std::optional<CdToc> readToc(const QString &device) const override
    {
        return device == kDevice ? std::optional(toc) : std::nullopt;
    }

    Result<void> readTrack(const QString &device, const CdToc::Track &track, const SectorSink &sink) const override
    {
        if (device != kDevice)
            return Error::failure(QStringLiteral("no such drive"));
        if (readGate)
            readGate->tryAcquire(1, 30000);
        QList<qint16> samples(kSamplesPerSector);
        for (qint32 sector = 0; sector < track.sectorCount(); ++sector) {
            if (track.number == failingTrack)
                return Error::failure(QStringLiteral("sector %1 could not be read").arg(track.firstSector + sector));
            for (int i = 0; i < kSamplesPerSector; ++i)
                samples[i] = sample(track.number, qint64(sector) * kSamplesPerSector + i);
            if (!sink(samples))
                return {};
        }
        return {};
    }
};

} // namespace velmo::test
