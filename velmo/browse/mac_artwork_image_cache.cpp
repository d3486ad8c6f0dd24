/*
 * Decodes and blurs artwork on a small thread pool and keeps the results within a byte budget.
 * Artwork must first be remembered, which yields the digest that later requests name. A request is
 * answered at once from the cache, joins a job already running for the same key, or starts one.
 * One mutex guards the stored artwork, the images and the waiting lists, while reading, decoding
 * and callbacks happen outside it.
 */
#include "velmo/browse/mac_artwork_image_cache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

QString cacheKey(const QString &digest, int edge)
{
    return digest + QLatin1Char('@') + QString::number(edge);
}

// An edge key has only a number after the "@", so the two kinds of key cannot collide in the
// shared cache.
QString blurredKey(const QString &digest, const ArtworkBlur &blur)
{
    return digest + QLatin1String("@blur-") + blur.text();
}

// libjpeg fills a cut-off scan with grey and calls it a success: a JPEG
// without its end marker near the end is not a whole image.
bool isCutOffJpeg(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xFF\xD8"))
        return false;
    const qsizetype tail = std::min<qsizetype>(bytes.size(), 4096);
    // The marker may be followed by padding, so it need only start in the last 4096 bytes: at 5904
    // or later in a file of 10000. A missing marker gives -1, which is below the limit at any
    // size.
    return bytes.lastIndexOf("\xFF\xD9") < bytes.size() - tail;
}

} // namespace

QImage decodeArtwork(const QByteArray &bytes, int edge)
{
    if (bytes.isEmpty() || isCutOffJpeg(bytes))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // This flag is also part of the 270 degree value, so the test covers both quarter turns.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // The edge bounds the shorter side, so a square crop still has enough pixels: 3000 x 2000 at
    // edge 500 becomes 750 x 500. Rounding up keeps a side from falling short. Edge 0 means full
    // size, and nothing is enlarged.
    if (edge > 0 && size.isValid() && std::min(size.width(), size.height()) > edge) {
        const double scale = double(edge) / std::min(size.width(), size.height());
        QSize scaled(
            std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose(); // the reader scales before it turns
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

MacArtworkImageCache::MacArtworkImageCache(qsizetype budgetBytes)
    : m_budgetBytes(budgetBytes), m_pool(std::make_unique<QThreadPool>())
{
    // Half the cores, within 2 to 4: 6 cores give 3 threads, a single core still gives 2.
    m_pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
    m_images.setMaxCost(budgetBytes);
}

MacArtworkImageCache::~MacArtworkImageCache()
{
    // Running and queued jobs use this object's members, so they must finish before those are
    // destroyed.
    m_pool->waitForDone();
}

QString MacArtworkImageCache::remember(const ArtworkData &artwork)
{
    const QString digest = artwork.sha256();
    QMutexLocker lock(&m_mutex);
    if (!m_bytes.contains(digest))
        m_bytes.insert(digest, artwork);
    return digest;
}

std::optional<QByteArray> MacArtworkImageCache::bytes(const QString &digest) const
{
    ArtworkData artwork;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_bytes.constFind(digest);
        if (found == m_bytes.cend())
            return std::nullopt;
        // Copied so that the entry can be used after the lock is released.
        artwork = *found;
    }
    // A side file is read outside the lock.
    return artwork.checkedBytes();
}

int MacArtworkImageCache::steppedEdge(QSize requested)
{
    const int side = std::max(requested.width(), requested.height());
    if (side <= 0)
        return 0;
    // Rounds up to a whole step so that nearly equal sizes share one cached image; with a step of
    // 64, 100 would become 128. An unset size gives 0, which decodes at full size.
    return (side + kEdgeStep - 1) / kEdgeStep * kEdgeStep;
}

void MacArtworkImageCache::request(const QString &digest, int edge, Done done)
{
    fetch(
        cacheKey(digest, edge), digest, [edge](const QByteArray &encoded) { return decodeArtwork(encoded, edge); },
        std::move(done));
}

void MacArtworkImageCache::requestBlurred(const QString &digest, const ArtworkBlur &blur, Done done)
{
    fetch(
        blurredKey(digest, blur), digest,
        [this, blur](const QByteArray &encoded) {
            // Counted inside the job, so cache hits and joined requests add nothing.
            ++m_blurs;
            return blurArtwork(decodeArtwork(encoded, blur.edge), blur);
        },
        std::move(done));
}

// The callback runs on the caller's thread, before this returns, for a cached image or an unknown
// digest (a null image); otherwise it runs on a pool thread.
void MacArtworkImageCache::fetch(const QString &key, const QString &digest, Make make, Done done)
{
    QImage found;
    {
        QMutexLocker lock(&m_mutex);
        if (const QImage *image = m_images.object(key))
            found = *image;
        else if (!m_bytes.contains(digest))
            found = QImage();
        else {
            auto waiting = m_waiting.find(key);
            if (waiting != m_waiting.end()) {
                waiting->append(std::move(done));
                return;
            }
            // Registered under the lock before the job starts, so the job finds its first waiter
            // even if it finishes immediately.
            m_waiting.insert(key, {std::move(done)});
            m_pool->start([this, key, digest, make = std::move(make)] { this->make(key, digest, make); });
            return;
        }
    }
    done(found);
}

void MacArtworkImageCache::make(const QString &key, const QString &digest, const Make &make)
{
    const std::optional<QByteArray> encoded = bytes(digest);
    ++m_decodes;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++m_mainThreadDecodes;
    const QImage image = encoded ? make(*encoded) : QImage();
    QList<Done> waiting;
    {
        // Storing the image and taking the waiters under one lock leaves no gap: a request on the
        // same key either joins the list in time or comes after it is gone. A null image is not
        // stored, so a later request tries again.
        QMutexLocker lock(&m_mutex);
        if (!image.isNull()) {
            // An image above the whole budget is handed out but not kept.
            m_images.insert(key, new QImage(image), image.sizeInBytes());
            m_peakBytes = std::max(m_peakBytes, m_images.totalCost());
        }
        waiting = m_waiting.take(key);
    }
    // Called without the lock, so a callback may call back into the cache.
    for (const Done &done : waiting)
        done(image);
}

bool MacArtworkImageCache::contains(const QString &digest, int edge) const
{
    QMutexLocker lock(&m_mutex);
    // Matches this exact edge only; the same artwork held at another size does not count.
    return m_images.contains(cacheKey(digest, edge));
}

bool MacArtworkImageCache::containsBlurred(const QString &digest, const ArtworkBlur &blur) const
{
    QMutexLocker lock(&m_mutex);
    return m_images.contains(blurredKey(digest, blur));
}

qsizetype MacArtworkImageCache::cachedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_images.totalCost();
}

qsizetype MacArtworkImageCache::peakBytes() const
{
    QMutexLocker lock(&m_mutex);
    // The highest total seen after an insertion; evictions do not lower it.
    return m_peakBytes;
}

} // namespace velmo
