/*
 * Writes tagged audio into several containers and checks that MediaMetadata reads back the title,
 * artist, album, picture, duration and sample rate. Each file is then read a second time through a
 * PictureSkippingFile, and the two results must agree in everything but the pictures. One Tagged
 * row steers both sides: its fields select the encoding arguments as well as the values expected.
 * A last test covers inputs that hold no audio.
 */
#include "platform/media/media_metadata.h"

#include "platform/media/picture_skipping_file.h"
#include "platform/regular_file.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_files.h"

#include <QFile>

using namespace velmo;

namespace {

// An empty album stands for a container that yields none, so the test then expects no value and
// not an empty text.
struct Tagged {
    const char *file;
    QStringList options;
    bool picture; // the container keeps an attached picture
    QString album;
};

void PrintTo(const Tagged &tagged, std::ostream *os)
{
    *os << tagged.file;
}

class MediaMetadataTest : public ::testing::TestWithParam<Tagged> { };

TEST_P(MediaMetadataTest, ReadsCommonMetadataPictureAndTimes)
{
    const Tagged &tagged = GetParam();
    const QString cover = test::makePicture(QStringLiteral("meta-cover.png"), QStringLiteral("color=blue:s=100x100"));
    // 88200 frames at 48000 Hz last 1.8375 s, which the duration check below rounds to 1.84.
    QStringList arguments = test::sineInput(88200, 48000);
    if (tagged.picture) {
        // The cover must follow the sine input, since the maps count inputs from 0 and take it as
        // number 1. Copying the stream keeps the PNG bytes unchanged, so the artwork can be
        // compared with the file byte for byte.
        arguments += {"-i", cover, "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v", "attached_pic",
            "-metadata:s:v", "comment=Cover (front)"};
    }
    arguments
        += {"-metadata", "title=Blue Hour", "-metadata", "artist=Night Owls", "-metadata", "album=" + tagged.album};
    const QString path = test::makeMedia(QString::fromLatin1(tagged.file), arguments + tagged.options);
    const auto metadata = MediaMetadata::read(path);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->title, QStringLiteral("Blue Hour"));
    EXPECT_EQ(metadata->artist, QStringLiteral("Night Owls"));
    EXPECT_EQ(metadata->album, tagged.album.isEmpty() ? std::nullopt : std::optional(tagged.album));
    EXPECT_EQ(metadata->artwork(), tagged.picture ? std::optional(test::readFile(cover)) : std::nullopt);
    ASSERT_TRUE(metadata->durationSeconds);
    EXPECT_NEAR(*metadata->durationSeconds, 1.84, 0.06); // containers may count padding
    EXPECT_EQ(metadata->sampleRateHz, 48000);

    // A view without the pictures reads the same but for them.
    const OpenRegularFile file(QFile::encodeName(path));
    ASSERT_TRUE(file.isOpen());
    const PictureSkippingFile view = PictureSkippingFile::inspectWithoutPictures(file.descriptor());
    // Without an attached picture there must be nothing to skip; otherwise the view would be
    // hiding other data.
    EXPECT_EQ(view.skipsAnything(), tagged.picture);
    const auto withoutPictures = MediaMetadata::read(view);
    ASSERT_TRUE(withoutPictures);
    EXPECT_TRUE(withoutPictures->pictures.isEmpty());
    EXPECT_EQ(withoutPictures->tags, metadata->tags);
    EXPECT_EQ(withoutPictures->durationSeconds, metadata->durationSeconds);
    EXPECT_EQ(withoutPictures->sampleRateHz, metadata->sampleRateHz);
}

INSTANTIATE_TEST_SUITE_P(Containers, MediaMetadataTest,
    ::testing::Values(Tagged {"meta.mp3", {"-c:a", "libmp3lame"}, true, "Moths"},
        Tagged {"meta.m4a", {"-c:a", "aac"}, true, "Moths"}, Tagged {"meta.flac", {"-c:a", "flac"}, true, "Moths"},
        Tagged {"meta.ogg", {"-c:a", "libvorbis"}, false, "Moths"},
        Tagged {"meta.wav", {"-c:a", "pcm_s16le"}, false, "Moths"},
        // CAF keeps title and artist in its information chunk, and no album here.
        Tagged {"meta.caf", {"-c:a", "alac"}, false, ""}));

TEST(MediaMetadataReadTest, NothingForWhatIsNotAudio)
{
    const QString text = test::fixtureFolder() + QStringLiteral("/readme.m4a");
    test::writeFile(text, "plain text, not a movie");
    // A real media file, but one with a picture and no sound.
    const QString picture = test::makePicture(QStringLiteral("only-picture.png"), QStringLiteral("color=red:s=8x8"));
    for (const QString &path : {text, picture, test::fixtureFolder() + QStringLiteral("/missing.mp3")})
        EXPECT_FALSE(MediaMetadata::read(path)) << path.toStdString();
}

} // namespace
