/*
 * Computes the analytics drawings as lists of marks without touching a painter. The lower
 * functions give points, circles and angles; the ones ending in Marks add colours and line widths
 * and put the marks in painting order, back to front. Sizes that do not fit become empty
 * rectangles, which addIfVisible drops. Point helpers that take only a size work from (0, 0), so
 * their results must be moved to the bounds' corner before use.
 */
#include "velmo/hub/mac_analytics_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmo {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// A coordinate that is NaN or infinite falls on the left or top edge, so one bad point cannot
// spoil the lines drawn to it.
QPointF placed(const QPointF &unit, QSizeF size)
{
    return {finiteOrZero(unit.x()) * size.width(), finiteOrZero(unit.y()) * size.height()};
}

QRectF circleAround(const QPointF &centre, double diameter)
{
    return {centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter};
}

AnalyticsMark fill(const QRectF &circle, const QColor &colour)
{
    AnalyticsMark mark;
    mark.shape = AnalyticsMark::Shape::fillCircle;
    mark.rect = circle;
    mark.colour = colour;
    return mark;
}

AnalyticsMark ring(const QRectF &circle, double lineWidth, const QColor &colour)
{
    AnalyticsMark mark;
    mark.shape = AnalyticsMark::Shape::strokeCircle;
    mark.rect = circle;
    mark.lineWidth = lineWidth;
    mark.colour = colour;
    return mark;
}

// Only for marks placed by their rect. Segments and paths carry points instead and would be
// dropped here, so their makers test the points.
void addIfVisible(QList<AnalyticsMark> &marks, const AnalyticsMark &mark)
{
    if (!mark.rect.isEmpty())
        marks.append(mark);
}

QList<QPointF> shifted(QList<QPointF> points, const QPointF &by)
{
    for (QPointF &point : points)
        point += by;
    return points;
}

const QColor kBlack(0, 0, 0);

} // namespace

// Multiplies the colour's own alpha rather than replacing it: alpha 0.5 at opacity 0.2 gives 0.1,
// and a transparent tint stays transparent.
QColor withOpacity(const QColor &colour, double opacity)
{
    QColor result = colour;
    result.setAlphaF(float(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return result;
}

// The largest centred circle, `inset` in from the shorter side: 100 by 60 with inset 10 gives a
// diameter of 40. An inset that leaves nothing gives an empty rect, which callers rely on to skip
// the mark.
QRectF insetCircle(const QRectF &bounds, double inset)
{
    const double diameter = std::min(bounds.width(), bounds.height()) - 2 * inset;
    if (!std::isfinite(diameter) || diameter <= 0)
        return {};
    return circleAround(bounds.center(), diameter);
}

QList<QPointF> miniPulsePoints(const QList<int> &values, QSizeF size)
{
    const QList<int> series = values.isEmpty() ? QList<int> {0} : values;
    // At least 1, so that a series of zeros divides by 1 and lies flat at the bottom.
    double scale = 1;
    for (int value : series)
        scale = std::max(scale, double(value));
    const qsizetype n = series.size();
    // A single value has no gap to divide by; it stays at x = 0.
    const double step = n >= 2 ? size.width() / double(n - 1) : 0.0;
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const double value = std::max(0, series[k]);
        // Negative counts are drawn as 0. The curve keeps 18% of the height free above and below:
        // for 0, 5, 10 in a height of 50, y is 41, 25 and 9.
        points.append({double(k) * step, size.height() * (0.82 - 0.64 * value / scale)});
    }
    return points;
}

QList<QPointF> tileConstellationLayout()
{
    return {{0.14, 0.67}, {0.29, 0.28}, {0.49, 0.52}, {0.66, 0.18}, {0.82, 0.48}, {0.67, 0.82}, {0.37, 0.84}};
}

// The first `count` points are lit, and the first one even when the count is 0 or negative. A
// count of 3 lights points 0 to 2; one beyond the list lights them all. The third star is the
// larger one.
QList<ConstellationStar> constellationStars(const QList<QPointF> &points, int count, QSizeF size)
{
    const qsizetype lit = std::min<qsizetype>(points.size(), count);
    QList<ConstellationStar> stars;
    stars.reserve(points.size());
    for (qsizetype k = 0; k < points.size(); ++k)
        stars.append({placed(points[k], size), k == 2 ? 13.0 : 8.0, k == 0 || (count > 0 && k < lit)});
    return stars;
}

QList<QPointF> constellationLines(const QList<QPointF> &points, QSizeF size)
{
    QList<QPointF> ends;
    for (qsizetype k = 0; k + 1 < points.size(); ++k)
        ends << placed(points[k], size) << placed(points[k + 1], size);
    // Beyond the chain of neighbours, the third point is tied to the sixth, which exists only from
    // six points on. Seven points give six links and this one, 14 ends in all.
    if (points.size() > 5)
        ends << placed(points[2], size) << placed(points[5], size);
    return ends;
}

double reachSpanDegrees(double progress)
{
    // std::clamp passes NaN through, so it is caught first; infinities clamp to an empty or a full
    // turn.
    if (std::isnan(progress))
        return 0;
    return 360.0 * std::clamp(progress, 0.0, 1.0);
}

QList<QPointF> dottedRingDashes(const QRectF &bounds)
{
    const QRectF circle = insetCircle(bounds, 0);
    // Also keeps the radius above 0, by which `at` divides.
    if (circle.isEmpty())
        return {};
    const double radius = circle.width() / 2;
    const QPointF centre = circle.center();
    const double outline = 2 * std::numbers::pi * radius;
    // From 12 o'clock, clockwise on screen.
    const auto at = [&](double length) {
        const double angle = length / radius;
        return QPointF(centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle));
    };
    QList<QPointF> ends;
    // A dash of length 1 every 8 along the outline. A diameter of 80 has an outline of about 251.3
    // and so 32 dashes, the last from 248 to 249. The limit on the end keeps a dash from running
    // past the start of the ring.
    for (double start = 0; start < outline; start += 8)
        ends << at(start) << at(std::min(start + 1, outline));
    return ends;
}

QList<QPointF> recordStackCentres(const QRectF &bounds)
{
    // With y growing downwards, a negative angle tilts the stack anticlockwise on screen.
    const double angle = -7 * std::numbers::pi / 180;
    const QPointF centre = bounds.center();
    QList<QPointF> centres;
    for (int i = 0; i < 3; ++i) {
        const double x = (i - 1) * 12.0;
        const double y = (1 - i) * 8.0;
        // Offsets of (-12, 8), (0, 0) and (12, -8) are turned about the centre, the last to about
        // (10.9, -9.4). The records thus climb from lower left to upper right.
        centres.append(
            centre + QPointF(x * std::cos(angle) - y * std::sin(angle), x * std::sin(angle) + y * std::cos(angle)));
    }
    return centres;
}

QList<AnalyticsMark> vinylGroovesMarks(const QRectF &bounds, const QColor &tint)
{
    QList<AnalyticsMark> marks;
    // Small bounds get fewer grooves: at 100 by 100 the insets 0, 15, 30 and 45 fit, and the next,
    // 60, leaves nothing. The disc at inset 92 needs a side above 184.
    for (int i = 0; i < 8; ++i)
        addIfVisible(marks, ring(insetCircle(bounds, 15.0 * i), 1, withOpacity(tint, 0.035 + 0.008 * i)));
    addIfVisible(marks, fill(insetCircle(bounds, 92), withOpacity(tint, 0.05)));
    return marks;
}

QList<AnalyticsMark> pulseDialMarks(const QRectF &bounds, const QColor &tint)
{
    QList<AnalyticsMark> marks;
    addIfVisible(marks, fill(insetCircle(bounds, 0), withOpacity(kBlack, 0.12)));
    addIfVisible(marks, ring(insetCircle(bounds, 6), 1, withOpacity(tint, 0.2)));
    AnalyticsMark dots;
    dots.shape = AnalyticsMark::Shape::strokeSegments;
    dots.points = dottedRingDashes(bounds);
    dots.lineWidth = 2;
    // Round caps on dashes of length 1 and width 2 make them look like dots.
    dots.roundCaps = true;
    dots.colour = withOpacity(tint, 0.54);
    if (!dots.points.isEmpty())
        marks.append(dots);
    return marks;
}

QList<AnalyticsMark> miniPulseMarks(const QRectF &bounds, const QList<int> &values, const QColor &tint)
{
    const QList<QPointF> points = miniPulsePoints(values, bounds.size());
    // A line needs two points, so an empty series or a single day draws nothing.
    if (points.size() < 2)
        return {};
    AnalyticsMark line;
    line.shape = AnalyticsMark::Shape::strokePath;
    line.points = shifted(points, bounds.topLeft());
    line.lineWidth = 2.5;
    line.roundCaps = true;
    line.colour = tint;
    return {line};
}

QList<AnalyticsMark> recordStackMarks(const QRectF &bounds, const QColor &tint)
{
    QList<AnalyticsMark> marks;
    const QList<QPointF> centres = recordStackCentres(bounds);
    // Each record is complete before the next begins, so the later, darker ones lie over the
    // earlier. The sizes are fixed and do not follow the bounds, so no mark can be empty.
    for (int i = 0; i < centres.size(); ++i) {
        const QRectF record = circleAround(centres[i], 52);
        marks << fill(record, withOpacity(kBlack, 0.18 + 0.06 * i)) << ring(record, 1, withOpacity(tint, 0.3))
              << ring(insetCircle(record, 9), 1, withOpacity(tint, 0.22)) << fill(circleAround(centres[i], 8), tint);
    }
    return marks;
}

QList<AnalyticsMark> constellationMarks(
    const QRectF &bounds, const QList<QPointF> &points, int count, const QColor &tint)
{
    QList<AnalyticsMark> marks;
    AnalyticsMark lines;
    lines.shape = AnalyticsMark::Shape::strokeSegments;
    lines.points = shifted(constellationLines(points, bounds.size()), bounds.topLeft());
    lines.lineWidth = 1;
    lines.colour = withOpacity(tint, 0.22);
    if (!lines.points.isEmpty())
        marks.append(lines);
    // Appended after the lines, so that the stars are painted over the line ends.
    for (const ConstellationStar &star : constellationStars(points, count, bounds.size()))
        marks.append(fill(
            circleAround(star.centre + bounds.topLeft(), star.diameter), withOpacity(tint, star.lit ? 0.92 : 0.18)));
    return marks;
}

QList<AnalyticsMark> reachDialMarks(const QRectF &bounds, double progress, const QColor &tint)
{
    // The ring is 8 wide and so reaches 4 beyond its circle; a padding of 7 keeps it 3 inside the
    // bounds.
    const QRectF padded = bounds.adjusted(7, 7, -7, -7);
    const QRectF circle = insetCircle(padded, 0);
    QList<AnalyticsMark> marks;
    addIfVisible(marks, ring(circle, 8, withOpacity(tint, 0.16)));
    const double span = reachSpanDegrees(progress);
    // Without the test on the span, the round caps could leave a dot at no progress.
    if (span > 0 && !circle.isEmpty()) {
        // The arc copies the track's circle and width, so it covers the track exactly where
        // progress has been made.
        AnalyticsMark arc = ring(circle, 8, tint);
        arc.shape = AnalyticsMark::Shape::strokeArc;
        arc.spanAngle = span;
        arc.roundCaps = true;
        marks.append(arc);
    }
    addIfVisible(marks, ring(insetCircle(padded, 13), 1, withOpacity(tint, 0.24)));
    marks.append(fill(circleAround(bounds.center(), 9), tint));
    return marks;
}

QList<AnalyticsMark> tintedGlassMarks(const QRectF &bounds, const QList<QColor> &tints, double cornerRadius)
{
    const QColor first = tints.value(0, QColor(Qt::transparent));
    // One tint serves for both; with none, the transparent colour makes all the stops invisible.
    // The corner radius goes in as given, and paintAnalyticsMarks limits it to the rect.
    const QColor second = tints.size() >= 2 ? tints[1] : first;
    AnalyticsMark wash;
    wash.shape = AnalyticsMark::Shape::fillRoundedRect;
    wash.rect = bounds;
    wash.cornerRadius = cornerRadius;
    // The last stop fades the second tint rather than towards black.
    wash.stops = {{0.0, withOpacity(first, 0.18)}, {0.5, withOpacity(second, 0.10)}, {1.0, withOpacity(second, 0)}};
    return {wash};
}

} // namespace velmo
