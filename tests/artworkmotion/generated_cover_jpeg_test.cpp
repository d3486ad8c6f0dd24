// The normaliser of generated covers over images made here: the size it
// decodes to, the orientation it applies and what it refuses.
#include "tests/support/test_images.h"
#include "velmo/artworkmotion/generated_cover_jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

QImage decoded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // What is stored is upright already: no orientation of its own.
    reader.setAutoTransform(false);
    return reader.read();
}

// A JPEG whose stored pixels lie on their side, with an Exif orientation
// (6: turn a quarter clockwise) that stands them upright.
QByteArray sidewaysJPEG(const QImage &stored)
{
    QByteArray jpeg = test::encodedImage(stored, "JPEG");
    const QByteArray tiff = QByteArrayLiteral("MM\x00\x2a\x00\x00\x00\x08" // big-endian, first directory at 8
                                              "\x00\x01" // one entry
                                              "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" // orientation 6
                                              "\x00\x00\x00\x00"); // no next directory
    const QByteArray payload = QByteArrayLiteral("Exif\x00\x00") + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment = QByteArrayLiteral("\xff\xe1");
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    jpeg.insert(2, segment); // right after the start of image
    return jpeg;
}

} // namespace

TEST(GeneratedCoverJPEG, DecodesToAtMost1600PixelsOnTheLongerSideAsAJPEGWithin4MiB)
{
    struct Case {
        QSize input;
        QSize output;
    };
    const Case cases[] = {
        {{4000, 3000}, {1600, 1200}},
        {{1024, 1024}, {1024, 1024}}, // never enlarged
        {{32, 40}, {32, 40}}, // the smallest accepted
        {{3000, 1600}, {1600, 853}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.width() << " x " << c.input.height());
        QImage image(c.input, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 200));
        const std::optional<QByteArray> jpeg = generatedCoverJPEG(test::encodedImage(image, "PNG"));
        ASSERT_TRUE(jpeg);
        EXPECT_TRUE(jpeg->startsWith("\xff\xd8\xff"));
        EXPECT_LE(jpeg->size(), 4'194'304);
        EXPECT_EQ(decoded(*jpeg).size(), c.output);
    }
}

TEST(GeneratedCoverJPEG, RefusesTooLargeInputTooSmallResultsAndWhatIsNoImage)
{
    const QByteArray small = test::solidImage({64, 64}, Qt::red, "PNG");
    // Bytes after a PNG's end do not stop it decoding: only the size refuses.
    QByteArray atCap = small;
    atCap.append(QByteArray(33'554'432 - small.size(), '\0'));
    ASSERT_TRUE(generatedCoverJPEG(atCap));
    const QByteArray overCap = atCap + '\0';

    const std::pair<const char *, QByteArray> refused[] = {
        {"one byte over 32 MiB", overCap},
        {"20 x 2000", test::solidImage({20, 2000}, Qt::red, "PNG")},
        {"31 x 31", test::solidImage({31, 31}, Qt::red, "PNG")},
        {"not an image", QByteArrayLiteral("<html>no picture</html>")},
        {"empty", QByteArray()},
    };
    for (const auto &[name, bytes] : refused)
        EXPECT_FALSE(generatedCoverJPEG(bytes)) << name;
}

TEST(GeneratedCoverJPEG, AppliesTheOrientationSoThePictureStandsUpright)
{
    // Stored: red on the left, blue on the right; upright, red is on top.
    QImage stored(80, 40, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));

    const std::optional<QByteArray> jpeg = generatedCoverJPEG(sidewaysJPEG(stored));
    ASSERT_TRUE(jpeg);
    const QImage upright = decoded(*jpeg);
    ASSERT_EQ(upright.size(), QSize(40, 80));
    EXPECT_GT(qRed(upright.pixel(20, 10)), 200);
    EXPECT_LT(qBlue(upright.pixel(20, 10)), 60);
    EXPECT_GT(qBlue(upright.pixel(20, 70)), 200);
}

TEST(GeneratedCoverJPEG, ATurnedPictureIsScaledByItsUprightSides)
{
    QImage stored(3000, 4000, QImage::Format_RGB32);
    stored.fill(Qt::darkGreen);
    const std::optional<QByteArray> jpeg = generatedCoverJPEG(sidewaysJPEG(stored));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(decoded(*jpeg).size(), QSize(1600, 1200));
}
