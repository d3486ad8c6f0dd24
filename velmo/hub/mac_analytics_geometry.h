#pragma once

#include <QColor>
#include <QGradientStops>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace velmo {

// One thing an analytics drawing paints, already placed and coloured. The
// drawings are lists of these, so that what they show is a pure function of
// their values and their size.
struct AnalyticsMark {
    enum class Shape {
        fillCircle, // the circle inscribed in `rect`
        strokeCircle,
        strokeArc, // of the circle in `rect`, from `startAngle` over `spanAngle`
        strokePath, // one open line through `points`, in order
        strokeSegments, // a line for each pair of `points`
        fillRoundedRect, // `rect` with `cornerRadius`, filled with `stops`
    };

    Shape shape = Shape::fillCircle;
    QRectF rect;
    QList<QPointF> points;
    // Degrees clockwise from 12 o'clock.
    double startAngle = 0;
    double spanAngle = 0;
    double lineWidth = 0;
    bool roundCaps = false;
    QColor colour;
    // A gradient from the top-leading to the bottom-trailing corner.
    QGradientStops stops;
    double cornerRadius = 0;
};

// `colour` with its opacity multiplied by `opacity`.
QColor withOpacity(const QColor &colour, double opacity);

// The square of the circle inscribed in `bounds` shrunk by `inset` on every
// side, centred; empty once the inset takes all of it.
QRectF insetCircle(const QRectF &bounds, double inset);

// The mini pulse line's points on a canvas of `size`: an empty series draws
// as [0], the scale never falls below 1 and a count below 0 counts as 0.
QList<QPointF> miniPulsePoints(const QList<int> &values, QSizeF size);

// The seven stars of a metric tile's constellation, in unit coordinates.
QList<QPointF> tileConstellationLayout();

struct ConstellationStar {
    QPointF centre;
    double diameter = 0;
    bool lit = false;
};
// Star 0 is always lit; the others up to the smaller of `count` and the
// number of points. Any number of points and any count is safe.
QList<ConstellationStar> constellationStars(const QList<QPointF> &points, int count, QSizeF size);
// The chain through the points in order and the link from star 2 to star 5,
// as pairs of ends; the link only when both stars exist.
QList<QPointF> constellationLines(const QList<QPointF> &points, QSizeF size);

// The reach arc's span in degrees: the share limited to 0…1, and 0 for a
// share that is not a number.
double reachSpanDegrees(double progress);

// The ends of the dotted ring's dashes on the circle of `bounds`: 1 long
// every 8 along the outline, from 12 o'clock clockwise.
QList<QPointF> dottedRingDashes(const QRectF &bounds);

// The centres of the record stack's three records, back to front: offset
// from the centre of `bounds` and tilted 7° counter-clockwise about it.
QList<QPointF> recordStackCentres(const QRectF &bounds);

// The drawings, each in `bounds` and tinted with `tint`.
QList<AnalyticsMark> vinylGroovesMarks(const QRectF &bounds, const QColor &tint);
QList<AnalyticsMark> pulseDialMarks(const QRectF &bounds, const QColor &tint);
QList<AnalyticsMark> miniPulseMarks(const QRectF &bounds, const QList<int> &values, const QColor &tint);
QList<AnalyticsMark> recordStackMarks(const QRectF &bounds, const QColor &tint);
QList<AnalyticsMark> constellationMarks(
    const QRectF &bounds, const QList<QPointF> &points, int count, const QColor &tint);
QList<AnalyticsMark> reachDialMarks(const QRectF &bounds, double progress, const QColor &tint);
// The tinted glass card's wash: the first two tints (the first twice when
// there is one, nothing visible when there is none).
QList<AnalyticsMark> tintedGlassMarks(const QRectF &bounds, const QList<QColor> &tints, double cornerRadius);

} // namespace velmo
