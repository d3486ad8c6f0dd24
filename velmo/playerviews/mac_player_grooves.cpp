/*
 * Paints the player's grooves across the whole item with the shared ambience style, and schedules
 * a repaint when the size changes.
 */
#include "velmo/playerviews/mac_player_grooves.h"

#include "velmo/playerviews/player_ambience_style.h"

namespace velmo {

MacPlayerGrooves::MacPlayerGrooves(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MacPlayerGrooves::paint(QPainter *painter)
{
    paintGrooves(*painter, QSizeF(width(), height()), kPlayerGrooves, playerGrooveStroke());
}

void MacPlayerGrooves::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the painted layer, since the grooves depend on the size alone.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

} // namespace velmo
