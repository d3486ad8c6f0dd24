/*
 * Requests a repaint when the width or height differs; a move alone requests none here, so the
 * painted content is reused.
 */
#include "velmo/design/painted_layer.h"

namespace velmo {

PaintedLayer::PaintedLayer(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PaintedLayer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

} // namespace velmo
