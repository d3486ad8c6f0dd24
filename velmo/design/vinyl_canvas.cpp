/*
 * Paints the vinyl field in two stages: a cached image of everything below the glow, then the
 * accent's glow over it on each paint. The setters ignore equal values, otherwise signal and
 * request a repaint. A new scheme also makes the cache stale, which grooveLayers() notices at the
 * next paint.
 */
#include "velmo/design/vinyl_canvas.h"

#include "velmo/design/mac_accent.h"
#include "velmo/design/panel_styles.h"
#include "velmo/design/paper_grain.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>

namespace velmo {

VinylCanvas::VinylCanvas(QQuickItem *parent)
    : PaintedLayer(parent), m_accent(accentColor(MacAccent::peregrine, ColorScheme::light))
{
    setOpaquePainting(true);
}

void VinylCanvas::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
    update();
}

void VinylCanvas::setAccent(const QColor &accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    Q_EMIT accentChanged();
    update();
}

// Returns the cached image, redrawn first if its pixel size, pixel ratio or scheme no longer fits.
// The reference is to the member, so the next call may change what it shows.
const QImage &VinylCanvas::grooveLayers(QSizeF size, qreal devicePixelRatio)
{
    // 300 × 200 at ratio 2 gives 600 × 400 pixels, the same as 600 × 400 at ratio 1; hence the
    // ratio is compared too.
    const QSize pixels = (size * devicePixelRatio).toSize();
    if (m_grooveLayers.size() == pixels && m_grooveLayers.devicePixelRatio() == devicePixelRatio
        && m_grooveLayersDark == m_dark)
        return m_grooveLayers;

    const VinylFieldValues values = vinylFieldValues(m_dark ? ColorScheme::dark : ColorScheme::light);
    m_grooveLayers = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that all drawing below is in the item's logical units.
    m_grooveLayers.setDevicePixelRatio(devicePixelRatio);
    m_grooveLayersDark = m_dark;
    QPainter painter(&m_grooveLayers);
    painter.setRenderHint(QPainter::Antialiasing);
    // A new QImage has undefined pixels; this fill has to come before anything is blended over
    // them.
    painter.fillRect(QRectF(QPointF(0, 0), size), values.background);
    // Laid out in the unit square and stretched: the lines of equal colour
    // run from corner to corner.
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, values.gradientTopLeading);
    gradient.setColorAt(1, values.gradientBottomTrailing);
    QBrush brush(gradient);
    brush.setTransform(QTransform::fromScale(size.width(), size.height()));
    painter.fillRect(QRectF(QPointF(0, 0), size), brush);
    if (values.paperGrain)
        paintPaperGrain(painter, size);
    paintGrooves(painter, size, kVinylGrooves, values.groove);
    return m_grooveLayers;
}

void VinylCanvas::paint(QPainter *painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    const QSizeF size(width(), height());
    // Outside a window there is no pixel ratio to ask for, so 1 is used.
    painter->drawImage(QPointF(0, 0), grooveLayers(size, window() ? window()->effectiveDevicePixelRatio() : 1.0));

    const VinylFieldValues values = vinylFieldValues(m_dark ? ColorScheme::dark : ColorScheme::light);
    QColor centre = m_accent;
    centre.setAlphaF(float(values.glowOpacity));
    // The edge is the accent at alpha 0, so the glow fades out without a change of hue.
    QColor edge = m_accent;
    edge.setAlpha(0);
    // Centred on the middle of the top edge: an item 800 wide has it at (400, 0).
    QRadialGradient glow(QPointF(0.5 * size.width(), 0), kVinylGlowRadius);
    glow.setColorAt(0, centre);
    glow.setColorAt(1, edge);
    painter->setCompositionMode(
        values.glowPlusLighter ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver);
    painter->fillRect(QRectF(QPointF(0, 0), size), glow);
}

} // namespace velmo
