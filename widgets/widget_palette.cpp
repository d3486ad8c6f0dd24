/*
 * Paints a widget's background as a flat fill with an optional radial glow over it; a change of
 * the glow property schedules the repaint.
 */
#include "widgets/widget_palette.h"

#include <QPainter>
#include <QRadialGradient>

namespace velmo {

WidgetBackgroundItem::WidgetBackgroundItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &WidgetBackgroundItem::glowChanged, this, [this] { update(); });
}

void WidgetBackgroundItem::paint(QPainter *painter)
{
    const QRectF bounds(0, 0, width(), height());
    painter->fillRect(bounds, widgetBackground);
    if (!m_glow)
        return;
    const QPointF top(width() / 2, 0);
    // Focal radius 8, outer radius 320: the glow fades to the plain background 320 from the top
    // middle.
    QRadialGradient glow(top, 320, top, 8);
    QColor surface = widgetSurface;
    surface.setAlphaF(0.9f);
    glow.setColorAt(0, surface);
    glow.setColorAt(1, widgetBackground);
    painter->fillRect(bounds, glow);
}

} // namespace velmo
