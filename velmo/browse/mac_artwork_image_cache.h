#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>

#include "velmo/browse/artwork_blur.h"
#include "velmo/library/artwork_data.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace velmo {

// The decoded covers of the application, keyed by the SHA-256 of their bytes
// and the edge they are shown at, and their blurred copies for backdrops. Decodes on a small pool of workers, never
// on the caller's thread, and at most once per key however many ask at once;
// keeps only successes, within a budget of decoded bytes, the least recently
// used going first. Thread-safe.
class MacArtworkImageCache {
public:
    static constexpr qsizetype kDefaultBudgetBytes = qsizetype(256) << 20;
    // Shown sizes are rounded up to this step, so that resizing a window
    // does not decode every width.
    static constexpr int kEdgeStep = 64;

    explicit MacArtworkImageCache(qsizetype budgetBytes = kDefaultBudgetBytes);
    ~MacArtworkImageCache();

    MacArtworkImageCache(const MacArtworkImageCache &) = delete;
    MacArtworkImageCache &operator=(const MacArtworkImageCache &) = delete;

    // The cover's key (the SHA-256 of its bytes in hex); the cover is kept
    // under it for the decoders, which read a side file only when they need
    // it. Covers with equal content share one key.
    QString remember(const ArtworkData &artwork);
    std::optional<QByteArray> bytes(const QString &digest) const;

    // The edge a requested size is decoded at: its larger side rounded up to
    // the step; 0 (the image's own size) for an empty request.
    static int steppedEdge(QSize requested);

    using Done = std::function<void(const QImage &)>;
    // The cover of `digest` scaled so that it covers `edge` × `edge` (never
    // enlarged). `done` runs at once for a stored image or an unknown digest,
    // else on a worker after the key's one decode; a failure gives a null
    // image and stores nothing, so the next request decodes again.
    void request(const QString &digest, int edge, Done done);
    // The cover of `digest` blurred as `blur` asks, made on a worker once
    // per digest and blur and kept beside the covers; as `request`.
    void requestBlurred(const QString &digest, const ArtworkBlur &blur, Done done);

    bool contains(const QString &digest, int edge) const;
    bool containsBlurred(const QString &digest, const ArtworkBlur &blur) const;
    int decodeCount() const { return m_decodes.load(); }
    // Blurred covers made, failures included.
    int blurCount() const { return m_blurs.load(); }
    int mainThreadDecodeCount() const { return m_mainThreadDecodes.load(); }
    qsizetype budgetBytes() const { return m_budgetBytes; }
    qsizetype cachedBytes() const;
    // The most the cache has held.
    qsizetype peakBytes() const;

private:
    using Make = std::function<QImage(const QByteArray &encoded)>;
    // The image of `key`: from memory, else made once from the cover's
    // bytes on a worker for everyone who asks meanwhile.
    void fetch(const QString &key, const QString &digest, Make make, Done done);
    void make(const QString &key, const QString &digest, const Make &make);

    const qsizetype m_budgetBytes;
    std::unique_ptr<QThreadPool> m_pool;
    mutable QMutex m_mutex;
    QHash<QString, ArtworkData> m_bytes;
    QCache<QString, QImage> m_images;
    QHash<QString, QList<Done>> m_waiting;
    qsizetype m_peakBytes = 0;
    std::atomic<int> m_decodes {0};
    std::atomic<int> m_mainThreadDecodes {0};
    std::atomic<int> m_blurs {0};
};

// Decodes a cover so that it covers `edge` × `edge` (0: its own size),
// upright; null when the bytes are not a whole image.
QImage decodeArtwork(const QByteArray &bytes, int edge);

} // namespace velmo
