/*
 * Works out how to place a picture that covers its container: the padded subject rectangle, the
 * drawn size, and the shift that keeps the subject visible. The shift is solved for each axis
 * alone and stays between 0 and the excess, so no gap opens at an edge.
 */
#include "velmo/browse/subject_layout.h"

#include <algorithm>

namespace velmo {

namespace {

// One axis of the offset: the subject spans `low` to `high` (normalised).
double axisOffset(double low, double high, double drawn, double view, double anchor)
{
    const double limit = std::max(drawn - view, 0.0);
    if (limit == 0)
        return 0;
    const double target = (low + high) / 2 * drawn - anchor * view;
    // An offset of at least `lower` shows the subject's far end, and one of at most `upper` its
    // near end. Drawn 1500, view 1000, subject 0.6 to 0.8, anchor 0.5: the target 550 is held to
    // 200 to 500, giving 500.
    const double lower = std::max(high * drawn - view, 0.0);
    const double upper = std::min(low * drawn, limit);
    // A subject longer than the view leaves `lower` above `upper`, which std::clamp does not
    // allow, so the plain target is used.
    const double offset = upper >= lower ? std::clamp(target, lower, upper) : target;
    return std::clamp(offset, 0.0, limit);
}

} // namespace

QRectF normalizedSubjectRect(const QRectF &box, double padding)
{
    const double topEdge = 1 - (box.y() + box.height());
    const double pad = std::max(std::max(box.width(), box.height()) * padding, 0.035);
    const double left = std::max(box.x() - pad, 0.0);
    const double top = std::max(topEdge - pad, 0.0);
    const double right = std::min(box.x() + box.width() + pad, 1.0);
    const double bottom = std::min(topEdge + box.height() + pad, 1.0);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QSizeF aspectFillSize(const QSizeF &image, const QSizeF &container)
{
    double aspect = image.width() / std::max(image.height(), 1.0);
    // The floor keeps a zero-width image from causing a division by zero below.
    if (aspect <= 0.01)
        aspect = 0.01;
    const double containerAspect = container.width() / std::max(container.height(), 1.0);
    if (containerAspect > aspect)
        return {container.width(), container.width() / aspect};
    return {aspect * container.height(), container.height()};
}

QPointF subjectOffset(const std::optional<QRectF> &subject, const QSizeF &drawn, const QSizeF &container)
{
    const double excessX = drawn.width() - container.width();
    const double excessY = drawn.height() - container.height();
    if (!subject)
        return {excessX < 0 ? 0 : 0.5 * excessX, excessY < 0 ? 0 : 0.34 * excessY};
    return {axisOffset(subject->left(), subject->right(), drawn.width(), container.width(), 0.5),
        axisOffset(subject->top(), subject->bottom(), drawn.height(), container.height(), 0.38)};
}

} // namespace velmo
