/*
 * Shows the composer's current card as a Quick item, clipped to rounded corners. Each setter
 * stores a changed value, signals it and schedules a repaint, and the composer's cardChanged
 * schedules one too. No picture is kept between paints: paint asks the composer for a card and
 * renders it anew.
 */
#include "velmo/playerviews/mac_now_playing_share_card_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <cmath>

namespace velmo {

MacNowPlayingShareCardPreview::MacNowPlayingShareCardPreview(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MacNowPlayingShareCardPreview::setComposer(MacNowPlayingShareComposer *composer)
{
    if (m_composer == composer)
        return;
    // Drops the previous composer's connection first, or its card changes would go on repainting
    // this item.
    disconnect(m_cardChanged);
    m_composer = composer;
    if (composer)
        m_cardChanged = connect(composer, &MacNowPlayingShareComposer::cardChanged, this, [this] { update(); });
    Q_EMIT composerChanged();
    update();
}

void MacNowPlayingShareCardPreview::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
    update();
}

void MacNowPlayingShareCardPreview::setCornerRadius(double radius)
{
    if (m_cornerRadius == radius)
        return;
    m_cornerRadius = radius;
    Q_EMIT cornerRadiusChanged();
    update();
}

void MacNowPlayingShareCardPreview::paint(QPainter *painter)
{
    const std::optional<MacNowPlayingShareCard> card = m_composer ? m_composer->card() : std::nullopt;
    if (!card || width() <= 0 || height() <= 0)
        return;
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rendered in device pixels, rounded up, then fitted into the item's logical bounds: 270.5
    // wide at a ratio of 2 asks for 541 pixels.
    const QImage image = card->render(m_dark, QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))));
    if (image.isNull())
        return;
    const QRectF bounds(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setClipPath(shape);
    painter->drawImage(bounds, image);
}

} // namespace velmo
