#pragma once

#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>

class QQmlEngine;

namespace velmo {

class MacArtworkImageCache;
struct ArtworkBlur;

// "image://artwork/<digest>": covers through the cache, at the requested
// size (device pixels). A cover that is unknown or does not decode gives an
// empty image, which the tile shows as its placeholder.
class ArtworkImageProvider : public QQuickAsyncImageProvider {
public:
    explicit ArtworkImageProvider(MacArtworkImageCache &cache) : m_cache(cache) { }

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Adds this provider, the blurred covers' and the tiles' shared shadow to
    // `engine`; the cache outlives the engine.
    static void install(QQmlEngine &engine, MacArtworkImageCache &cache);

private:
    MacArtworkImageCache &m_cache;
};

// "image://artworkblur/<digest>/<blur>": a cover blurred through the cache
// (`source` writes the address); the requested size plays no part. An
// unknown or undecodable cover gives an empty image.
class ArtworkBlurProvider : public QQuickAsyncImageProvider {
public:
    explicit ArtworkBlurProvider(MacArtworkImageCache &cache) : m_cache(cache) { }

    static QString source(const QString &digest, const ArtworkBlur &blur);
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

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
