/*
 * Checks the two functions that turn raw image bytes into artwork: one bounds and re-encodes a
 * single image, the other composes a collage from several. Test images are built and encoded in
 * memory, passed through as bytes, then decoded again so that sizes and pixels can be compared.
 * JPEG output is lossy, so colours are compared with a margin rather than for equality.
 */
#include "tests/support/test_images.h"
#include "velmo/library/artwork_normalisation.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    return test::encodedImage(image, format);
}

QByteArray solid(int width, int height, QColor colour = Qt::gray)
{
    return test::solidImage({width, height}, colour);
}

// A missing or undecodable result becomes a null image of size 0 x 0, so a size assertion fails
// before pixels are read.
QImage decoded(const std::optional<QByteArray> &bytes)
{
    return bytes ? QImage::fromData(*bytes) : QImage();
}

QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).format();
}

// Within JPEG's error of the colour.
bool near(QRgb pixel, QColor colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 24 && std::abs(qGreen(pixel) - colour.green()) < 24
        && std::abs(qBlue(pixel) - colour.blue()) < 24;
}

} // namespace

TEST(ArtworkNormalisationTest, SizesAreBoundedAndKeepTheirShape)
{
    // The longer side is capped at 1600 and the other side is cut down, not rounded: 3000 x 1600 /
    // 4001 is 1199.7 and gives 1199. At least one pixel remains: 32 x 1600 / 100000 is 0.5 and
    // gives 1. A side of 31 is refused while 32 passes.
    const struct {
        int width, height;
        QSize result; // empty: nothing comes back
    } cases[] = {
        {32, 32, {32, 32}},
        {31, 500, {}},
        {500, 31, {}},
        {4000, 3000, {1600, 1200}},
        {3000, 4001, {1199, 1600}},
        {1000, 800, {1000, 800}},
        {100000, 32, {1600, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const auto result = normalizedArtworkData(solid(c.width, c.height));
        EXPECT_EQ(result.has_value(), !c.result.isEmpty());
        if (result) {
            EXPECT_EQ(formatOf(*result), QByteArray("jpeg"));
            EXPECT_EQ(decoded(result).size(), c.result);
        }
    }
    EXPECT_FALSE(normalizedArtworkData(QByteArray("not an image")));
}

TEST(ArtworkNormalisationTest, InputsUpTo32MiBAreRead)
{
    // Bytes after the end of a PNG are ignored by its decoder.
    QByteArray padded = solid(64, 64);
    padded.append(QByteArray(32 * 1024 * 1024 - padded.size(), '\0'));
    ASSERT_EQ(padded.size(), 33554432);
    EXPECT_EQ(decoded(normalizedArtworkData(padded)).size(), QSize(64, 64));
    padded.append('\0');
    EXPECT_FALSE(normalizedArtworkData(padded));
}

TEST(ArtworkNormalisationTest, CollageTilesTheFirstFourDistinctImages)
{
    const QColor red(220, 30, 30), green(30, 200, 30), blue(30, 30, 220), yellow(230, 220, 40), cyan(0, 200, 200);
    const QByteArray a = solid(300, 300, red);

    // A twice counts once: A left, B right.
    const QImage two = decoded(artworkCollageData({a, a, solid(300, 300, green)}));
    ASSERT_EQ(two.size(), QSize(1200, 1200));
    // Each probe is the centre of a 600 x 1200 half, away from the divider.
    EXPECT_TRUE(near(two.pixel(300, 600), red));
    EXPECT_TRUE(near(two.pixel(900, 600), green));

    // The undecodable buffer is skipped and the fifth image never used.
    const QImage four = decoded(artworkCollageData({a, QByteArray("junk"), solid(300, 300, green),
        solid(300, 300, blue), solid(300, 300, yellow), solid(300, 300, cyan)}));
    ASSERT_EQ(four.size(), QSize(1200, 1200));
    EXPECT_TRUE(near(four.pixel(300, 300), red));
    EXPECT_TRUE(near(four.pixel(900, 300), green));
    EXPECT_TRUE(near(four.pixel(300, 900), blue));
    EXPECT_TRUE(near(four.pixel(900, 900), yellow));
    // The dividers darken the tiles where they meet.
    EXPECT_LT(qRed(four.pixel(300, 600)), qRed(four.pixel(300, 560)) - 20);

    // Three: a square first image shows its middle half in the left half.
    QImage bands(400, 400, QImage::Format_RGB32);
    bands.fill(blue);
    // The temporary painter ends with this statement, so the drawing is complete before the image
    // is encoded. The left tile is 600 x 1200: the square scales to 1200 x 1200 and loses 300 on
    // each side, which leaves source columns 100 to 299, exactly the red band.
    QPainter(&bands).fillRect(100, 0, 200, 400, red);
    const QImage three = decoded(artworkCollageData({encoded(bands), solid(300, 300, green), solid(300, 300, yellow)}));
    for (const int x : {12, 300, 585})
        EXPECT_TRUE(near(three.pixel(x, 600), red)) << x;
    EXPECT_TRUE(near(three.pixel(900, 300), green));
    EXPECT_TRUE(near(three.pixel(900, 900), yellow));
}

TEST(ArtworkNormalisationTest, ASingleUsableImageIsNormalised)
{
    EXPECT_FALSE(artworkCollageData({}));
    EXPECT_FALSE(artworkCollageData({QByteArray("junk")}));
    EXPECT_FALSE(artworkCollageData({solid(20, 20)}));
    // Equal inputs collapse to one image, so the 1600 limit applies instead of the 1200 x 1200
    // collage.
    EXPECT_EQ(decoded(artworkCollageData({solid(2000, 2000), solid(2000, 2000)})).size(), QSize(1600, 1600));
}
