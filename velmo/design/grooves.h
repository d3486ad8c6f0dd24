#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace velmo {

// Concentric circles that suggest the grooves of a record: about a point
// placed as fractions of the canvas, from a first radius outwards in equal
// steps, every radius below the canvas's diagonal. The vinyl field and the
// player ambience draw theirs with the same function.
struct GrooveLayout {
    double centreX = 0.5; // fraction of the width
    double centreY = 0.5; // fraction of the height
    double firstRadius = 0; // [points]
    double step = 0; // [points], above 0
};

QPointF grooveCentre(QSizeF size, const GrooveLayout &layout);
// The radii below the diagonal; none when the diagonal is not finite.
std::vector<double> grooveRadii(QSizeF size, const GrooveLayout &layout);
// Strokes the grooves of a canvas of `size` with lines of width 1.
void paintGrooves(QPainter &painter, QSizeF size, const GrooveLayout &layout, const QColor &stroke);

} // namespace velmo
