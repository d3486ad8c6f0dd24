/*
 * Serves two QML image sources: covers fetched through the shared cache, and one generated shadow
 * tile. A cover request returns its response at once and leaves the cache a callback holding a
 * shared slot. When the image arrives, the callback posts it to the response's thread, where
 * deliver() stores it and signals finished(). The shadow is drawn and blurred within the request
 * itself.
 */
#include "velmo_mac_direct/browse/artwork_image_provider.h"

#include "velmo_mac_direct/browse/mac_artwork_image_cache.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <cmath>
#include <memory>

namespace velmo {

namespace {

class ArtworkImageResponse;

// Where a decode hands its image back: cleared when the response goes, so
// that a late decode never reaches a deleted response.
struct ResponseSlot {
    QMutex mutex;
    ArtworkImageResponse *response = nullptr;
};

class ArtworkImageResponse : public QQuickImageResponse {
public:
    ArtworkImageResponse() : m_slot(std::make_shared<ResponseSlot>()) { m_slot->response = this; }
    ~ArtworkImageResponse() override
    {
        // Waits for a callback that holds the lock: it has either posted its image already or will
        // find null.
        QMutexLocker lock(&m_slot->mutex);
        m_slot->response = nullptr;
    }

    std::shared_ptr<ResponseSlot> slot() const { return m_slot; }

    // On the response's own thread, after the engine has connected to it.
    void deliver(const QImage &image)
    {
        m_image = image;
        Q_EMIT finished();
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    std::shared_ptr<ResponseSlot> m_slot;
    QImage m_image;
};

} // namespace

QQuickImageResponse *ArtworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new ArtworkImageResponse;
    m_cache.request(
        id, MacArtworkImageCache::steppedEdge(requestedSize), [slot = response->slot()](const QImage &image) {
            QMutexLocker lock(&slot->mutex);
            if (ArtworkImageResponse *alive = slot->response) {
                // Queued, so finished() cannot fire before requestImageResponse() has returned,
                // even if the cache answers at once. Qt drops the posted call if the response is
                // deleted first.
                QMetaObject::invokeMethod(
                    alive, [alive, image] { alive->deliver(image); }, Qt::QueuedConnection);
            }
        });
    return response;
}

void ArtworkImageProvider::install(QQmlEngine &engine, MacArtworkImageCache &cache)
{
    // The engine takes ownership of both providers.
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(cache));
    engine.addImageProvider(QStringLiteral("artworkshadow"), new ArtworkShadowProvider);
}

QImage ArtworkShadowProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    // Black at 0.2 blurred by 12 (a Gaussian of sigma 6 by three box passes).
    const double radius = std::clamp(id.toDouble(), 0.0, 64.0);
    // Corners, and a middle of 8 that the tile stretches.
    const int inner = int(std::ceil(radius)) * 2 + 16;
    // Radius 12 gives an inner shape of 40 and a side of 88.
    const int side = inner + 2 * kMargin;
    QImage alpha(side, side, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(kMargin, kMargin, inner, inner), radius, radius);
        painter.fillPath(shape, QColor(0, 0, 0, 255));
    }
    // Each pass spreads the edge by 5 pixels, 15 in all, so the shadow fades out inside the 24
    // pixel margin.
    constexpr int kBox = 5; // three passes of width 2 × 5 + 1 ≈ sigma 6
    std::vector<int> line(side);
    for (int pass = 0; pass < 3; ++pass) {
        // Columns first, then rows: two one-dimensional blurs come close to a full 11 by 11 box at
        // far less work.
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            for (int row = 0; row < side; ++row) {
                // Copied first, because the results overwrite pixels that later sums still need.
                for (int i = 0; i < side; ++i)
                    line[i] = horizontal ? alpha.scanLine(row)[i] : alpha.scanLine(i)[row];
                for (int i = 0; i < side; ++i) {
                    int sum = 0;
                    // Positions past either end repeat the border pixel, so the divisor stays 11.
                    for (int k = -kBox; k <= kBox; ++k)
                        sum += line[std::clamp(i + k, 0, side - 1)];
                    uchar &out = horizontal ? alpha.scanLine(row)[i] : alpha.scanLine(i)[row];
                    out = uchar(sum / (2 * kBox + 1));
                }
            }
        }
    }
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto *out = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        // 51 is 0.2 of 255: full coverage becomes alpha 51.
        for (int x = 0; x < side; ++x)
            out[x] = qPremultiply(qRgba(0, 0, 0, alpha.scanLine(y)[x] * 51 / 255));
    }
    if (size)
        *size = shadow.size();
    return shadow;
}

} // namespace velmo
