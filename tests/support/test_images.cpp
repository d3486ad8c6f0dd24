/*
 * Encodes images into memory through a QBuffer; a failed save marks the test as failed but does
 * not stop it, so the caller still gets an array.
 */
#include "tests/support/test_images.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace velmo::test {

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QByteArray solidImage(QSize size, QColor colour, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodedImage(image, format);
}

} // namespace velmo::test
