/*
 * Checks that artwork is made only from bytes that read as an image, and that it keeps those bytes
 * unchanged together with their format and pixel size.
 */
#include "platform/mpris/now_playing_artwork.h"
#include "tests/support/test_images.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

QByteArray encoded(const char *format, QSize size)
{
    return test::solidImage(size, Qt::darkCyan, format);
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
    // Encoded as "JPG", reported as "jpeg".
    EXPECT_EQ(fromJpeg->format, "jpeg");
    EXPECT_EQ(fromJpeg->boundsSize, QSize(16, 64));

    // Empty data, other bytes, and a PNG cut down to its 8-byte signature: the signature alone is
    // not enough.
    for (const QByteArray &notAnImage : {QByteArray(), QByteArray("ID3\x04 not a picture"), png.left(8)})
        EXPECT_FALSE(NowPlayingArtwork::fromImageData(notAnImage)) << notAnImage.toStdString();
}
