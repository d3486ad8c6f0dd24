#include "velmo/design/grooves.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace velmo {

QPointF grooveCentre(QSizeF size, const GrooveLayout &layout)
{
    return {layout.centreX * size.width(), layout.centreY * size.height()};
}

namespace {

// No canvas reaches this far [points]; beyond it a radius plus a step would
// at last stop growing.
constexpr double kFarthestGroove = 65536;

} // namespace

std::vector<double> grooveRadii(QSizeF size, const GrooveLayout &layout)
{
    // hypot neither overflows nor underflows on the way.
    const double diagonal = std::hypot(size.width(), size.height());
    std::vector<double> radii;
    if (!std::isfinite(diagonal) || !(layout.step > 0))
        return radii;
    const double reach = std::min(diagonal, kFarthestGroove);
    for (double radius = layout.firstRadius; radius < reach; radius += layout.step)
        radii.push_back(radius);
    return radii;
}

void paintGrooves(QPainter &painter, QSizeF size, const GrooveLayout &layout, const QColor &stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = grooveCentre(size, layout);
    for (double radius : grooveRadii(size, layout))
        painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

} // namespace velmo
