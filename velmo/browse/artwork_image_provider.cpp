/*
 * Answers QML's image requests for covers, blurred covers and the shadow behind tiles. The first
 * two are passed to the artwork cache and answered through a deferred response whenever its
 * callback runs; the shadow is drawn within the request. The provider names given in install are
 * the hosts of the image addresses, so they must agree with the address that source builds.
 */
#include "velmo/browse/artwork_image_provider.h"

#include "velmo/browse/artwork_blur.h"
#include "velmo/browse/deferred_image_response.h"
#include "velmo/browse/mac_artwork_image_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>

namespace velmo {

namespace {

// A response that `ask` answers through the cache's callback.
QQuickImageResponse *respond(const std::function<void(MacArtworkImageCache::Done)> &ask)
{
    auto *response = new DeferredImageResponse;
    // The callback holds the slot and not the response itself, since Qt Quick owns the returned
    // response and decides when it is deleted.
    ask([slot = response->slot()](const QImage &image) { DeferredImageResponse::deliver(slot, image); });
    return response;
}

} // namespace

QQuickImageResponse *ArtworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    return respond([this, id, edge = MacArtworkImageCache::steppedEdge(requestedSize)](
                       MacArtworkImageCache::Done done) { m_cache.request(id, edge, std::move(done)); });
}

void ArtworkImageProvider::install(QQmlEngine &engine, MacArtworkImageCache &cache)
{
    // The engine takes ownership of the providers.
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(cache));
    engine.addImageProvider(QStringLiteral("artworkblur"), new ArtworkBlurProvider(cache));
    engine.addImageProvider(QStringLiteral("artworkshadow"), new ArtworkShadowProvider);
}

QString ArtworkBlurProvider::source(const QString &digest, const ArtworkBlur &blur)
{
    return QStringLiteral("image://artworkblur/%1/%2").arg(digest, blur.text());
}

QQuickImageResponse *ArtworkBlurProvider::requestImageResponse(const QString &id, const QSize &)
{
    // "<digest>/<edge>-<sigma>-<saturation>"
    const QStringList parts = id.split(QLatin1Char('/'));
    // A missing part reads as an empty string, which fails to parse and so ends as an invalid
    // request.
    const QStringList numbers = parts.value(1).split(QLatin1Char('-'));
    bool edgeRead = false;
    bool sigmaRead = false;
    bool saturationRead = false;
    const ArtworkBlur blur {numbers.value(0).toInt(&edgeRead), numbers.value(1).toDouble(&sigmaRead),
        numbers.value(2).toDouble(&saturationRead)};
    // The limits bound the work an address can ask for. A negative sigma fails already in the
    // split, as its minus sign adds a fourth part.
    const bool valid = parts.size() == 2 && numbers.size() == 3 && edgeRead && sigmaRead && saturationRead
        && blur.edge > 0 && blur.edge <= 1024 && blur.sigma >= 0 && blur.sigma <= 64 && blur.saturation >= 0
        && blur.saturation <= 4;
    return respond([this, digest = parts.value(0), blur, valid](MacArtworkImageCache::Done done) {
        if (valid)
            m_cache.requestBlurred(digest, blur, std::move(done));
        else
            done(QImage());
    });
}

// The id is the corner radius as text; unreadable text counts as 0 and gives square corners.
QImage ArtworkShadowProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    // Black at 0.2 blurred by 12 (a Gaussian of sigma 6 by three box passes).
    const double radius = std::clamp(id.toDouble(), 0.0, 64.0);
    // Corners, and a middle of 8 that the tile stretches.
    const int inner = int(std::ceil(radius)) * 2 + 16;
    // Radius 12 gives an inner square of 24 + 16 = 40. The margin around it takes the blur, which
    // spreads up to 3 × 5 = 15 pixels outwards.
    const int side = inner + 2 * kMargin;
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before drawing.
    shadow.fill(Qt::transparent);
    {
        // The block ends the painter before boxBlur writes to the same image.
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(kMargin, kMargin, inner, inner), radius, radius);
        painter.fillPath(shape, QColor(0, 0, 0, 51));
    }
    boxBlur(shadow, 5, 3); // three passes of width 2 × 5 + 1 ≈ sigma 6
    if (size)
        *size = shadow.size();
    return shadow;
}

} // namespace velmo
