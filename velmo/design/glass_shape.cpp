#include "velmo/design/glass_shape.h"

#include "velmo/design/glass_panel_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmo {

namespace {

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// A gradient from the top-leading to the bottom-trailing corner of `size`,
// laid out in the unit square and stretched, so that its lines of equal
// colour run from corner to corner.
QBrush diagonalBrush(const QGradientStops &stops, QSizeF size)
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setStops(stops);
    QBrush brush(gradient);
    brush.setTransform(QTransform::fromScale(size.width(), size.height()));
    return brush;
}

} // namespace

GlassShape::GlassShape(QQuickItem *parent) : PaintedLayer(parent)
{ }

void GlassShape::setPart(Part part)
{
    if (part == m_part)
        return;
    m_part = part;
    Q_EMIT partChanged();
    update();
}

void GlassShape::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    Q_EMIT cornerRadiusChanged();
    update();
}

void GlassShape::setStyle(GlassPanelStyle *style)
{
    if (style == m_style)
        return;
    disconnect(m_styleConnection);
    m_style = style;
    if (style)
        m_styleConnection = connect(style, &GlassPanelStyle::valuesChanged, this, [this] { update(); });
    Q_EMIT styleChanged();
    update();
}

void GlassShape::paint(QPainter *painter)
{
    if (!m_style || width() <= 0 || height() <= 0)
        return;
    const QSizeF size(width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_part == Surface) {
        const QPainterPath shape = roundedRect(QRectF(QPointF(0, 0), size), m_cornerRadius);
        painter->fillPath(shape, m_style->fill());
        QColor clear = m_style->accent();
        clear.setAlpha(0);
        painter->fillPath(shape,
            diagonalBrush({{0, m_style->tintTopLeading()}, {0.5, clear}, {1, m_style->tintBottomTrailing()}}, size));
        return;
    }
    // The line lies inside the border: its path is inset by half its width.
    QPen pen(diagonalBrush({{0, m_style->rimTopLeading()}, {1, m_style->rimBottomTrailing()}}, size), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->strokePath(roundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), m_cornerRadius - 0.5), pen);
}

} // namespace velmo
