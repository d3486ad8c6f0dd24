#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velmo {

// A detector's box (normalised, origin bottom-left) as a subject rectangle
// (normalised, origin top-left), padded by the larger side × `padding` (at
// least 0.035) and clamped to the image.
QRectF normalizedSubjectRect(const QRectF &box, double padding);

// The size at which an image covers the container, keeping its aspect.
QSizeF aspectFillSize(const QSizeF &image, const QSizeF &container);

// How far the drawn image moves left and up so that the subject stays in
// view: centred across and 38 % down; without a subject, centred across and
// 34 % down the excess.
QPointF subjectOffset(const std::optional<QRectF> &subject, const QSizeF &drawn, const QSizeF &container);

} // namespace velmo
