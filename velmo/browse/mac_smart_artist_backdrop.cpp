/*
 * Turns an artist photo into the values a backdrop binds to. The key and the upright size are set
 * at once, the size from the image's header alone; the subject follows from a coroutine. Each
 * photo raises a generation number, which ties a late result to the photo it was made for.
 */
#include "velmo/browse/mac_smart_artist_backdrop.h"

#include "velmo/browse/mac_artist_crop_analyzer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>

namespace velmo {

namespace {

// The upright size from the image's header, without decoding it.
QSizeF headerSize(const QByteArray &photo)
{
    QBuffer buffer;
    buffer.setData(photo);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // Both quarter turns, mirrored or not, carry this bit: 4000 × 3000 stored sideways becomes
    // 3000 × 4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size.isValid() ? QSizeF(size) : QSizeF();
}

} // namespace

MacSmartArtistBackdrop::MacSmartArtistBackdrop(
    MacArtworkImageCache &cache, MacArtistCropAnalyzer &analyzer, QObject *parent)
    : QObject(parent), m_keys(cache), m_analyzer(analyzer)
{ }

void MacSmartArtistBackdrop::setPhoto(const QByteArray &photo)
{
    m_keys.clear();
    m_artworkKey = m_keys.key(photo);
    m_imageSize = headerSize(photo);
    Q_EMIT photoChanged();
    // The old photo's subject goes before the new analysis starts.
    setSubjectRect({});
    QCoro::Task<> work = analyze(photo, ++m_generation);
    Q_UNUSED(work);
}

QCoro::Task<> MacSmartArtistBackdrop::analyze(QByteArray photo, quint64 generation)
{
    QPointer<MacSmartArtistBackdrop> self(this);
    QCoro::Task<MacArtistCropAnalyzer::CachedResult> analysis = m_analyzer.analyze(photo);
    const MacArtistCropAnalyzer::CachedResult result = co_await analysis;
    // The object may be gone after the wait, so `self` is tested before the member is read.
    if (!self || generation != m_generation)
        co_return;
    setSubjectRect(result.subjectRect.value_or(QRectF()));
}

void MacSmartArtistBackdrop::setSubjectRect(const QRectF &rect)
{
    if (rect == m_subjectRect)
        return;
    m_subjectRect = rect;
    Q_EMIT subjectRectChanged();
}

} // namespace velmo
