// The libcdio reader on a disc image: a CUE sheet and its BIN file, which
// libcdio opens as it opens a drive.
#include "tests/sources/fake_drive_reader.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/sources/audio_cd.h"
#include "velmo/sources/libcdio_drive_reader.h"

#include <QDir>
#include <QtEndian>

using namespace velmo;

namespace {

constexpr int kSectors = 80; // per audio track: 1 s and 5 frames of 75

} // namespace

class LibcdioDriveReaderTest : public test::TempHomeTest {
protected:
    QString folder = home.filePath(QStringLiteral("image"));
    QString cue = QDir(folder).filePath(QStringLiteral("disc.cue"));

    // Three audio tracks of the fake drive's samples, then a data track;
    // `cut` drops the data track and the last sectors of the third track.
    void writeImage(int cut = 0)
    {
        QByteArray bin;
        for (int track = 1; track <= 3; ++track) {
            for (qint64 i = 0; i < qint64(kSectors) * CdDriveReader::kSamplesPerSector; ++i) {
                const qint16 sample = qToLittleEndian(test::FakeDriveReader::sample(track, i));
                bin.append(reinterpret_cast<const char *>(&sample), 2);
            }
        }
        QByteArray sheet = "TITLE \"Live: A/B\"\n"
                           "FILE \"disc.bin\" BINARY\n"
                           "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 01 00:01:05\n"
                           "  TRACK 03 AUDIO\n    INDEX 01 00:02:10\n";
        if (cut == 0) {
            bin.append(QByteArray(20 * 2352, '\0'));
            sheet += "  TRACK 04 MODE1/2352\n    INDEX 01 00:03:15\n";
        }
        bin.chop(cut * 2352);
        QDir().mkpath(folder);
        test::writeFile(QDir(folder).filePath(QStringLiteral("disc.bin")), bin);
        test::writeFile(cue, sheet);
    }

    static Result<QList<qint16>> readTrack(
        const CdDriveReader &reader, const QString &device, const CdToc::Track &track)
    {
        QList<qint16> samples;
        const Result<void> read = reader.readTrack(device, track, [&samples](std::span<const qint16> sector) {
            samples.append(QList<qint16>(sector.begin(), sector.end()));
            return true;
        });
        if (!read)
            return read.error();
        return samples;
    }
};

TEST_F(LibcdioDriveReaderTest, ReadsTheTableTheTitleAndTheExactSamples)
{
    writeImage();
    const auto reader = std::make_shared<LibcdioDriveReader>();
    const std::optional<CdToc> toc = reader->readToc(cue);
    ASSERT_TRUE(toc);
    ASSERT_EQ(toc->tracks.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toc->tracks[i].number, i + 1);
        EXPECT_TRUE(toc->tracks[i].isAudio);
        EXPECT_EQ(toc->tracks[i].firstSector, i * kSectors);
        EXPECT_EQ(toc->tracks[i].sectorCount(), kSectors);
    }
    EXPECT_FALSE(toc->tracks[3].isAudio);
    EXPECT_EQ(toc->cdTextTitle, QByteArrayLiteral("Live: A/B"));

    const Result<QList<qint16>> samples = readTrack(*reader, cue, toc->tracks[1]);
    ASSERT_TRUE(samples.ok()) << samples.error().message.toStdString();
    ASSERT_EQ(samples->size(), kSectors * CdDriveReader::kSamplesPerSector);
    qsizetype mismatches = 0;
    for (qsizetype i = 0; i < samples->size(); ++i)
        mismatches += (*samples)[i] != test::FakeDriveReader::sample(2, i);
    EXPECT_EQ(mismatches, 0);

    const std::optional<AudioCD> disc = AudioCD::fromDrive(reader, cue);
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->name, QStringLiteral("Live: A/B"));
    EXPECT_EQ(disc->tracks.size(), 3);
}

// Another disc, whose third track ends earlier, went into the drive after
// the table was read: paranoia would hand out silence past its end.
TEST_F(LibcdioDriveReaderTest, AnotherDiscInTheDriveFailsTheRead)
{
    writeImage();
    const LibcdioDriveReader reader;
    const std::optional<CdToc> toc = reader.readToc(cue);
    ASSERT_TRUE(toc);
    writeImage(10);
    EXPECT_TRUE(readTrack(reader, cue, toc->tracks[1]).ok());
    const Result<QList<qint16>> samples = readTrack(reader, cue, toc->tracks[2]);
    ASSERT_FALSE(samples.ok());
    EXPECT_EQ(samples.error().message, QStringLiteral("the disc in the drive changed"));
}
