#include "platform/mpris/now_playing_artwork.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

QByteArray encoded(const char *format, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return data;
}

} // namespace

TEST(NowPlayingArtwork, OnlyImagesMakeArtwork)
{
    const QByteArray png = encoded("PNG", {40, 30});
    const auto fromPng = NowPlayingArtwork::fromImageData(png);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->data, png);
    EXPECT_EQ(fromPng->format, "png");
    EXPECT_EQ(fromPng->boundsSize, QSize(40, 30));

    const auto fromJpeg = NowPlayingArtwork::fromImageData(encoded("JPG", {16, 64}));
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->format, "jpeg");
    EXPECT_EQ(fromJpeg->boundsSize, QSize(16, 64));

    for (const QByteArray &notAnImage : {QByteArray(), QByteArray("ID3\x04 not a picture"), png.left(8)})
        EXPECT_FALSE(NowPlayingArtwork::fromImageData(notAnImage)) << notAnImage.toStdString();
}
