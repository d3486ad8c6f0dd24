/*
 * Finds the subject of a photo on a worker and remembers the answer by the digest of the encoded
 * bytes. A request hashes the photo, looks in the cache and only on a miss decodes a small grey
 * copy for the detectors. Faces are tried first, saliency only when they give no usable box.
 */
#include "velmo/browse/mac_artist_crop_analyzer.h"

#include "platform/sha256.h"
#include "velmo/browse/subject_layout.h"

#include <QBuffer>
#include <QImageReader>

namespace velmo {

namespace {

// The union of boxes, in the detector convention the crop expects (origin
// bottom-left); none when it is empty.
std::optional<QRectF> unionFromBottomLeft(const QList<QRectF> &boxes)
{
    QRectF all;
    for (const QRectF &box : boxes)
        all = all.isNull() ? box : all.united(box);
    if (!(all.width() > 0 && all.height() > 0))
        return std::nullopt;
    // Flips the vertical axis for normalised boxes: y 0.1 with height 0.4 has its lower edge at
    // 0.5 from the top, so its bottom-left y is 1 - 0.1 - 0.4 = 0.5.
    return QRectF(all.x(), 1 - all.y() - all.height(), all.width(), all.height());
}

} // namespace

QImage uprightGreyCopy(const QByteArray &photo, int longestSide)
{
    QBuffer buffer;
    buffer.setData(photo);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is the stored one, before the orientation is applied; a quarter turn does not alter
    // the longest side, so no swap is needed. 4000 x 3000 becomes 1024 x 768, and smaller photos
    // are not enlarged.
    if (size.isValid() && std::max(size.width(), size.height()) > longestSide)
        reader.setScaledSize(size.scaled(longestSide, longestSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_Grayscale8);
}

MacArtistCropAnalyzer::MacArtistCropAnalyzer(
    std::unique_ptr<SubjectDetector> faces, std::unique_ptr<SubjectDetector> saliency)
    : m_faces(std::move(faces)), m_saliency(std::move(saliency)), m_worker(-1)
{ }

MacArtistCropAnalyzer::MacArtistCropAnalyzer() : MacArtistCropAnalyzer(makeFaceDetector(), makeSaliencyDetector())
{ }

MacArtistCropAnalyzer::~MacArtistCropAnalyzer()
{
    // Jobs capture this object and use its detectors and cache, so they must end before the
    // members go.
    m_worker.waitForDone();
}

QCoro::Task<MacArtistCropAnalyzer::CachedResult> MacArtistCropAnalyzer::analyze(QByteArray photo)
{
    QCoro::Task<CachedResult> work = m_worker.run([this, photo] { return analyzeInTurn(photo); });
    const CachedResult result = co_await work;
    co_return result;
}

MacArtistCropAnalyzer::CachedResult MacArtistCropAnalyzer::analyzeInTurn(const QByteArray &photo)
{
    const QByteArray digest = Sha256::digest(photo);
    // Needs no lock because jobs run in turn; a repeat queued behind the first request finds its
    // answer here.
    const auto found = m_cache.constFind(digest);
    if (found != m_cache.cend())
        return *found;
    const CachedResult result = detectSubject(photo);
    m_cache.insert(digest, result);
    return result;
}

MacArtistCropAnalyzer::CachedResult MacArtistCropAnalyzer::detectSubject(const QByteArray &photo)
{
    // Counted before decoding, so an unreadable photo counts too.
    ++m_detections;
    const QImage grey = uprightGreyCopy(photo);
    if (grey.isNull())
        return {};
    if (m_faces) {
        if (const std::optional<QRectF> faces = unionFromBottomLeft(m_faces->detect(grey)))
            return {normalizedSubjectRect(*faces, 0.16)};
    }
    if (m_saliency) {
        if (const std::optional<QRectF> salient = unionFromBottomLeft(m_saliency->detect(grey)))
            return {normalizedSubjectRect(*salient, 0.1)};
    }
    return {};
}

} // namespace velmo
