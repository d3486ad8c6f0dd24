#pragma once

#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>

class QQmlEngine;

namespace velmo {

class MacArtworkImageCache;

// "image://artwork/<digest>": covers through the cache, at the requested
// size (device pixels). A cover that is unknown or does not decode gives an
// empty image, which the tile shows as its placeholder.
class ArtworkImageProvider : public QQuickAsyncImageProvider {
public:
    explicit ArtworkImageProvider(MacArtworkImageCache &cache) : m_cache(cache) { }

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Adds this provider and the tiles' shared shadow to `engine`; the cache
    // outlives the engine.
    static void install(QQmlEngine &engine, MacArtworkImageCache &cache);

private:
    MacArtworkImageCache &m_cache;
};

// "image://artworkshadow/<corner radius>": the one blurred shadow of a
// rounded tile that every tile stretches (a nine-patch), so that no tile
// blurs on its own.
class ArtworkShadowProvider : public QQuickImageProvider {
public:
    // The transparent margin around the shape, in pixels.
    static constexpr int kMargin = 24;

    ArtworkShadowProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace velmo
