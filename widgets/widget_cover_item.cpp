/*
 * Paints the widgets' album covers and their shadows with QPainter. WidgetCoverItem draws a cover,
 * with a thin light outline if asked, or else the cover's fading mirror image; WidgetShadowItem
 * draws a blurred rounded square in one colour. Both cover modes go through drawCover, which puts
 * a music note in place of a picture it cannot read. Reflection and shadow are first built in an
 * image of their own, because they are masked by alpha before they reach the item. Each item
 * repaints when its appearanceChanged signal comes.
 */
#include "widgets/widget_cover_item.h"

#include "velmo/design/symbol_table.h"
#include "widgets/widget_files.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

QPainterPath roundedSquare(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawPlaceholder(QPainter &painter, const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, widgetSurface);
    gradient.setColorAt(1, widgetBackground);
    painter.fillRect(rect, gradient);
    QFont font(symbolFontFamily());
    font.setPixelSize(28);
    painter.setFont(font);
    QColor note = widgetAccent;
    note.setAlphaF(0.55f);
    painter.setPen(note);
    // The glyph comes from the symbol font set above; a name missing from the table falls back to
    // the placeholder code point.
    painter.drawText(
        rect, Qt::AlignCenter, QString(QChar(symbolCodePoint(u"music.note").value_or(kPlaceholderCodePoint))));
}

// The cover (or the placeholder) filling `rect`, clipped to its rounded square.
void drawCover(QPainter &painter, const QRectF &rect, const QString &file, qreal radius)
{
    // Paired with the restore at the end, so that the clip does not cut off what the caller draws
    // next, such as the outline.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting keeps a clip that the painter already has.
    painter.setClipPath(roundedSquare(rect, radius), Qt::IntersectClip);
    const QImage image = readWidgetCover(file.isEmpty() ? std::nullopt : std::optional<QString>(file));
    if (image.isNull()) {
        drawPlaceholder(painter, rect);
    } else {
        // Scaled to cover the square, not to fit in it: a 600×300 picture in a 100×100 square
        // becomes 200×100, and once centred the clip removes 50 on each side.
        QSizeF size = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), size);
        target.moveCenter(rect.center());
        painter.drawImage(target, image);
    }
    painter.restore();
}

// Three box passes over the alpha: close enough to a Gaussian of `radius`.
void blurAlpha(QImage &image, int radius)
{
    const int width = image.width();
    const int height = image.height();
    // A copy of the line being blurred: results are written straight into the image while the
    // window still needs the old values.
    std::vector<uchar> line(static_cast<size_t>(std::max(width, height)));
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? width : height;
        const int lines = horizontal ? height : width;
        for (int l = 0; l < lines; ++l) {
            // The byte at position i along line l, a row or a column. It counts one byte per
            // pixel, so the image must be in an 8-bit format.
            auto at = [&](int i) -> uchar & { return horizontal ? image.scanLine(l)[i] : image.scanLine(i)[l]; };
            for (int i = 0; i < length; ++i)
                line[static_cast<size_t>(i)] = at(i);
            // The sum of the window around position 0. Positions outside the image count as 0, so
            // the shape fades towards the edges.
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < length) ? line[static_cast<size_t>(i)] : 0;
            for (int i = 0; i < length; ++i) {
                at(i) = static_cast<uchar>(sum / (2 * radius + 1));
                const int out = i - radius;
                const int in = i + radius + 1;
                sum += (in < length ? line[static_cast<size_t>(in)] : 0)
                    - (out >= 0 ? line[static_cast<size_t>(out)] : 0);
            }
        }
    };
    // Each round blurs rows, then columns, so three rounds spread the shape by up to three times
    // the radius.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

} // namespace

WidgetCoverItem::WidgetCoverItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &WidgetCoverItem::appearanceChanged, this, [this] { update(); });
}

void WidgetCoverItem::paint(QPainter *painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (!m_reflection) {
        drawCover(*painter, bounds, m_file, m_cornerRadius);
        if (m_strokeOpacity > 0) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(QColor(255, 255, 255, qRound(255 * m_strokeOpacity)), 1));
            painter->setBrush(Qt::NoBrush);
            // A line of width 1 lies half on either side of its path, so the path moves in by 0.5
            // to keep the whole line within the item. The radius shrinks by the same amount to
            // follow the cover's corner, but not below 0.
            painter->drawPath(
                roundedSquare(bounds.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, m_cornerRadius - 0.5)));
        }
        return;
    }
    // The cover may be narrower than the item; without a side of its own it takes the full width.
    const qreal side = m_coverSide > 0 ? m_coverSide : width();
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Sized in device pixels to stay sharp: a side of 82 at ratio 1.25 is 102.5, rounded up to
    // 103. At least one pixel, since QPainter cannot draw on an empty image.
    const int pixels = std::max(1, qCeil(side * ratio));
    QImage mirrored(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the drawing below can use the item's units.
    mirrored.setDevicePixelRatio(ratio);
    mirrored.fill(Qt::transparent);
    {
        QPainter image(&mirrored);
        // Together the two steps turn y into side - y: the cover's bottom edge lands at the top,
        // where the reflection begins.
        image.translate(0, side);
        image.scale(1, -1);
        drawCover(image, QRectF(0, 0, side, side), m_file, m_cornerRadius);
        // Back to upright coordinates, or the fade would be flipped too and be strongest at the
        // far end.
        image.resetTransform();
        QLinearGradient fade(0, 0, 0, side);
        fade.setColorAt(0, QColor(255, 255, 255, 128));
        fade.setColorAt(1, QColor(255, 255, 255, 0));
        // Keeps what is drawn and multiplies it by the gradient's alpha, about half at the top and
        // nothing at the bottom; the gradient's white never shows.
        image.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        image.fillRect(QRectF(0, 0, side, side), fade);
    }
    // Centred across the item: a side of 82 in a width of 100 starts at x = 9. The painter on the
    // image has ended with its block by now.
    painter->drawImage(QPointF((width() - side) / 2, 0), mirrored);
}

WidgetShadowItem::WidgetShadowItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &WidgetShadowItem::appearanceChanged, this, [this] { update(); });
}

void WidgetShadowItem::paint(QPainter *painter)
{
    const int width = qCeil(this->width());
    const int height = qCeil(this->height());
    if (width <= 0 || height <= 0)
        return;
    // The margin left free around the shape for the blur. With a blur radius of 12 it is 24 on
    // each side, and a box radius of 6 reaches 18 in three passes, so the shadow is not cut off.
    const qreal spread = 2 * m_blurRadius;
    // One byte per pixel, as blurAlpha expects; the shape's colour is irrelevant, only its
    // coverage is kept.
    QImage alpha(width, height, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter shape(&alpha);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(Qt::black);
        shape.drawPath(roundedSquare(QRectF(spread, spread, width - 2 * spread, height - 2 * spread), m_cornerRadius));
    }
    // Runs after the block above has closed its painter, as it writes the image's bytes directly.
    // The lower limit of 1 keeps the edge slightly soft even for a tiny blur radius.
    blurAlpha(alpha, std::max(1, qRound(m_blurRadius / 2)));
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(m_color);
    {
        QPainter mask(&shadow);
        // The image starts as a plain field of the shadow colour and keeps it only as far as the
        // blurred shape covers it, so the colour's own alpha still counts.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, alpha);
    }
    painter->drawImage(0, 0, shadow);
}

} // namespace velmo
