/*
 * Turns an item's properties into a list of marks and paints them. Every setter goes through
 * assign(), which stores a changed value, asks for a repaint and signals. On painting, marks()
 * picks the geometry function for the kind and passes it the properties it needs;
 * paintAnalyticsMarks then draws the result in list order, so later marks cover earlier ones. The
 * marks are computed anew at each call and never stored.
 */
#include "velmo/hub/mac_analytics_drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmo {

namespace {

QPen strokePen(const AnalyticsMark &mark)
{
    QPen pen(mark.colour, mark.lineWidth);
    pen.setCapStyle(mark.roundCaps ? Qt::RoundCap : Qt::FlatCap);
    // Joins follow the caps, so a round-capped path also bends without sharp corners.
    pen.setJoinStyle(mark.roundCaps ? Qt::RoundJoin : Qt::MiterJoin);
    return pen;
}

// Laid out in the unit square and stretched over `rect`, so that its lines
// of equal colour run from corner to corner.
QBrush diagonalBrush(const QGradientStops &stops, const QRectF &rect)
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setStops(stops);
    QBrush brush(gradient);
    // The scale acts first, then the translation: for a rect at (10, 20) of 100 by 50, the unit
    // corner (1, 1) lands on (110, 70).
    brush.setTransform(QTransform::fromTranslate(rect.x(), rect.y()).scale(rect.width(), rect.height()));
    return brush;
}

} // namespace

void paintAnalyticsMarks(QPainter &painter, const QList<AnalyticsMark> &marks)
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const AnalyticsMark &mark : marks) {
        // Cleared for each mark, since the painter keeps its state: a filled circle would
        // otherwise get the last stroke's outline, and a stroked one the last fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::NoBrush);
        switch (mark.shape) {
        case AnalyticsMark::Shape::fillCircle:
            painter.setBrush(mark.colour);
            painter.drawEllipse(mark.rect);
            break;
        case AnalyticsMark::Shape::strokeCircle:
            painter.setPen(strokePen(mark));
            painter.drawEllipse(mark.rect);
            break;
        case AnalyticsMark::Shape::strokeArc:
            // QPainter counts sixteenths of a degree anticlockwise from 3 o'clock.
            painter.setPen(strokePen(mark));
            // The quarter turn and the minus sign turn clockwise degrees from 12 o'clock into
            // Qt's. Start 0 with span 90 gives 1440 and -1440, an arc from 12 to 3 o'clock.
            painter.drawArc(mark.rect, qRound((90 - mark.startAngle) * 16), -qRound(mark.spanAngle * 16));
            break;
        case AnalyticsMark::Shape::strokePath:
            painter.setPen(strokePen(mark));
            painter.drawPolyline(mark.points.constData(), int(mark.points.size()));
            break;
        case AnalyticsMark::Shape::strokeSegments:
            painter.setPen(strokePen(mark));
            // Two points make one line, so 14 points draw 7 lines and an odd last point is left
            // out.
            painter.drawLines(mark.points.constData(), int(mark.points.size() / 2));
            break;
        case AnalyticsMark::Shape::fillRoundedRect: {
            // Beyond skipping an invisible shape, this keeps the upper bound of the clamp below
            // positive; std::clamp is undefined when its bounds are reversed.
            if (mark.rect.isEmpty())
                break;
            // At most half the shorter side: a radius of 30 on a 40 by 20 rect becomes 10.
            const double radius
                = std::clamp(mark.cornerRadius, 0.0, std::min(mark.rect.width(), mark.rect.height()) / 2);
            QPainterPath path;
            path.addRoundedRect(mark.rect, radius, radius);
            painter.fillPath(path, diagonalBrush(mark.stops, mark.rect));
            break;
        }
        }
    }
}

MacAnalyticsDrawing::MacAnalyticsDrawing(QQuickItem *parent) : PaintedLayer(parent)
{
    setAntialiasing(true);
}

// The shared body of the setters. Setting an equal value does nothing, so a binding evaluated
// again to the same result causes neither a repaint nor a signal.
template<typename Value> void MacAnalyticsDrawing::assign(Value &field, const Value &value)
{
    if (field == value)
        return;
    field = value;
    update();
    Q_EMIT drawingChanged();
}

void MacAnalyticsDrawing::setKind(Kind kind)
{
    assign(m_kind, kind);
}

void MacAnalyticsDrawing::setTint(const QColor &tint)
{
    assign(m_tint, tint);
}

void MacAnalyticsDrawing::setValues(const QVariantList &values)
{
    assign(m_values, values);
}

void MacAnalyticsDrawing::setCount(int count)
{
    assign(m_count, count);
}

void MacAnalyticsDrawing::setPoints(const QVariantList &points)
{
    assign(m_points, points);
}

void MacAnalyticsDrawing::setProgress(double progress)
{
    assign(m_progress, progress);
}

void MacAnalyticsDrawing::setTints(const QVariantList &tints)
{
    assign(m_tints, tints);
}

void MacAnalyticsDrawing::setCornerRadius(double radius)
{
    assign(m_cornerRadius, radius);
}

void MacAnalyticsDrawing::setBleed(double bleed)
{
    assign(m_bleed, bleed);
}

QList<AnalyticsMark> MacAnalyticsDrawing::marks() const
{
    // The drawing's bounds in item coordinates: an item 60 wide with a bleed of 4 draws from 4 to
    // 56, leaving 4 on each side for strokes.
    const QRectF bounds = QRectF(0, 0, width(), height()).adjusted(m_bleed, m_bleed, -m_bleed, -m_bleed);
    switch (m_kind) {
    case VinylGrooves:
        return vinylGroovesMarks(bounds, m_tint);
    case PulseDial:
        return pulseDialMarks(bounds, m_tint);
    case MiniPulse: {
        QList<int> values;
        values.reserve(m_values.size());
        // An entry that does not convert counts as 0 but keeps its place, so the other days do not
        // shift.
        for (const QVariant &value : m_values)
            values.append(value.toInt());
        return miniPulseMarks(bounds, values, m_tint);
    }
    case RecordStack:
        return recordStackMarks(bounds, m_tint);
    case Constellation: {
        QList<QPointF> points;
        points.reserve(m_points.size());
        for (const QVariant &point : m_points)
            points.append(point.toPointF());
        return constellationMarks(bounds, points, m_count, m_tint);
    }
    case ReachDial:
        return reachDialMarks(bounds, m_progress, m_tint);
    case TintedGlass: {
        QList<QColor> tints;
        for (const QVariant &tint : m_tints)
            tints.append(tint.value<QColor>());
        return tintedGlassMarks(bounds, tints, m_cornerRadius);
    }
    }
    // Reached only by a number that names no kind; nothing is painted then.
    return {};
}

void MacAnalyticsDrawing::paint(QPainter *painter)
{
    paintAnalyticsMarks(*painter, marks());
}

} // namespace velmo
