/*
 * Draws the dots of paperGrainDots as borderless ellipses in faint black; the item only passes its
 * size to the free function, so both give the same grain.
 */
#include "velmo/design/paper_grain.h"

#include "velmo/design/panel_styles.h"

#include <QPainter>

namespace velmo {

void paintPaperGrain(QPainter &painter, QSizeF size)
{
    painter.save();
    // A dot is narrower than one point, so its edges need partial coverage.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const GrainDot &dot : paperGrainDots(size)) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(dot.opacity)));
        painter.drawEllipse(QRectF(dot.origin, QSizeF(kGrainDotSize, kGrainDotSize)));
    }
    painter.restore();
}

PaperGrain::PaperGrain(QQuickItem *parent) : PaintedLayer(parent)
{ }

void PaperGrain::paint(QPainter *painter)
{
    paintPaperGrain(*painter, QSizeF(width(), height()));
}

} // namespace velmo
