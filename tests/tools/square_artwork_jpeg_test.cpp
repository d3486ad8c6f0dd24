// The chosen-cover normaliser on real encoded images: the centred square,
// the bound, no upscaling, the 64-pixel floor and undecodable bytes.
#include "tests/support/test_images.h"
#include "velmo/tools/square_artwork_jpeg.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Red everywhere but a one-pixel green frame around the expected crop, so the
// crop's place shows in the corners of the result.
QImage framed(QSize size, QRect crop)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(crop, Qt::red);
    return image;
}

QImage decodedJPEG(const QByteArray &bytes, QByteArray *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    *format = reader.format();
    return reader.read();
}

} // namespace

TEST(SquareArtworkJPEG, CropsTheCentredSquareAndBoundsIt)
{
    struct Case {
        QSize source;
        int bound;
        QRect crop; // in the source
        int side; // of the result
    };
    const Case cases[] = {
        {{64, 64}, 1600, {0, 0, 64, 64}, 64},
        {{1000, 800}, 1600, {100, 0, 800, 800}, 800},
        {{801, 800}, 1600, {0, 0, 800, 800}, 800},
        {{800, 803}, 1600, {0, 1, 800, 800}, 800},
        {{4000, 3000}, 1600, {500, 0, 3000, 3000}, 1600},
        {{2000, 2000}, 1600, {0, 0, 2000, 2000}, 1600},
        {{1200, 1200}, 1600, {0, 0, 1200, 1200}, 1200},
        {{1000, 600}, 1600, {200, 0, 600, 600}, 600},
        {{300, 200}, 100, {50, 0, 200, 200}, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.source.width()).arg(c.source.height()).toStdString());
        const std::optional<QByteArray> jpeg = squareArtworkJPEG(test::encodedImage(framed(c.source, c.crop)), c.bound);
        ASSERT_TRUE(jpeg);
        QByteArray format;
        const QImage result = decodedJPEG(*jpeg, &format);
        EXPECT_EQ(format, "jpeg");
        EXPECT_EQ(result.size(), QSize(c.side, c.side));
        // Every corner comes from inside the crop: no blue of the outside.
        for (const QPoint corner : {QPoint(0, 0), QPoint(c.side - 1, 0), QPoint(0, c.side - 1),
                 QPoint(c.side - 1, c.side - 1), QPoint(c.side / 2, c.side / 2)}) {
            const QColor colour = result.pixelColor(corner);
            EXPECT_GT(colour.red(), 200) << corner.x() << "," << corner.y();
            EXPECT_LT(colour.blue(), 60) << corner.x() << "," << corner.y();
        }
    }
}

TEST(SquareArtworkJPEG, NothingForSmallOrUndecodableImages)
{
    EXPECT_FALSE(squareArtworkJPEG(test::solidImage({63, 500}, Qt::red), 1600));
    EXPECT_FALSE(squareArtworkJPEG(test::solidImage({500, 63}, Qt::red), 1600));
    EXPECT_FALSE(squareArtworkJPEG(test::solidImage({63, 200}, Qt::red, "JPEG"), 1600));
    EXPECT_FALSE(squareArtworkJPEG(QByteArray(), 1600));
    EXPECT_FALSE(squareArtworkJPEG(QByteArray("not an image at all"), 1600));
    // A PNG cut short after its header.
    EXPECT_FALSE(squareArtworkJPEG(test::solidImage({200, 200}, Qt::red).left(40), 1600));
    EXPECT_FALSE(squareArtworkJPEG(test::solidImage({200, 200}, Qt::red), 0));
}

// Transparent pixels with leftover colour under a zero alpha, and a
// half-transparent white band: the cover is black where nothing was drawn,
// grey under the band, and byte for byte the same on every run.
TEST(SquareArtworkJPEG, TransparentPartsTurnBlack)
{
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(QColor(255, 40, 200, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            image.setPixelColor(x, 90 + y, QColor(255, 255, 255, 128));
    const QByteArray png = test::encodedImage(image);

    const std::optional<QByteArray> first = squareArtworkJPEG(png, 1600);
    const std::optional<QByteArray> second = squareArtworkJPEG(png, 1600);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    QByteArray format;
    const QImage result = decodedJPEG(*first, &format);
    ASSERT_EQ(result.size(), QSize(200, 200));
    for (const QPoint at : {QPoint(0, 0), QPoint(199, 0), QPoint(100, 40), QPoint(0, 199), QPoint(199, 199)}) {
        const QColor colour = result.pixelColor(at);
        EXPECT_LT(std::max({colour.red(), colour.green(), colour.blue()}), 12) << at.x() << "," << at.y();
    }
    const QColor band = result.pixelColor(100, 100);
    EXPECT_NEAR(band.red(), 128, 12);
    EXPECT_NEAR(band.blue(), 128, 12);
}
