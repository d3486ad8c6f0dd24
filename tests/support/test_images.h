#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace velmo::test {

// The image encoded in `format` ("PNG", "JPEG", …); fails the current test
// when it cannot be encoded.
QByteArray encodedImage(const QImage &image, const char *format = "PNG");

// An image of one colour, encoded.
QByteArray solidImage(QSize size, QColor colour, const char *format = "PNG");

} // namespace velmo::test
