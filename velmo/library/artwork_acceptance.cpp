/*
 * Decides whether image bytes can serve as a cover and remembers each decision by the content's
 * digest. The stateless test decodes the image and checks its shape. The caching class sends its
 * queries through one lookup, which runs that test for the first caller and lets later callers
 * with equal bytes wait on a shared future. A usable cover is then charged to the budget or handed
 * to the writer, and the result is stored with the verdict.
 */
#include "velmo/library/artwork_acceptance.h"

#include "platform/byte_budget.h"
#include "platform/sha256.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace velmo {

bool ArtworkAcceptance::isUsableArtwork(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize header = reader.size();
    const bool scaled = header.isValid() && reader.format() == QByteArrayLiteral("jpeg")
        && reader.supportsOption(QImageIOHandler::ScaledSize);
    if (scaled) {
        // Decoding proves the whole image readable; a JPEG decoder can do
        // that at an eighth of the size, for a fraction of the work.
        reader.setScaledSize(QSize(std::max(1, header.width() / 8), std::max(1, header.height() / 8)));
    }
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    // A scaled decode yields a smaller image, so the header's size is judged instead: a 400 by 400
    // JPEG decodes at 50 by 50, which would fail the 64-pixel minimum.
    const QSize size = scaled ? header : image.size();
    const double ratio = double(size.width()) / double(size.height());
    return size.width() >= kMinSide && size.height() >= kMinSide && ratio >= kMinAspectRatio
        && ratio <= kMaxAspectRatio;
}

std::optional<QByteArray> ArtworkAcceptance::usableArtwork(const std::optional<QByteArray> &bytes)
{
    if (!bytes || !isUsableArtwork(*bytes))
        return std::nullopt;
    return bytes;
}

ArtworkVerdicts::ArtworkVerdicts(ByteBudget &budget, qint64 reserve, CoverWriter write)
    : m_budget(&budget), m_reserve(reserve), m_write(std::move(write))
{ }

// Without a budget or a writer the bytes stay in memory uncharged; the writer is called only when
// the budget refuses them.
ArtworkData ArtworkVerdicts::keep(const QByteArray &bytes)
{
    if (!m_budget || !m_write || m_budget->tryTake(bytes.size(), m_reserve))
        return bytes;
    // A cover that cannot be written stays in memory.
    return m_write(bytes).value_or(ArtworkData(bytes));
}

ArtworkVerdicts::Verdict ArtworkVerdicts::verdict(const QByteArray &bytes)
{
    // Oversized bytes are turned away before the cost of hashing and leave no entry in the map.
    if (bytes.size() > ArtworkAcceptance::kMaxBytes)
        return {};
    const QByteArray digest = Sha256::digest(bytes);
    std::promise<Verdict> judging;
    {
        QMutexLocker lock(&m_mutex);
        if (const auto known = m_verdicts.constFind(digest); known != m_verdicts.cend()) {
            // Judged, or being judged on another thread: that verdict, and
            // those bytes.
            const std::shared_future<Verdict> verdict = *known;
            // Waiting with the mutex held would stall lookups of other images until this one is
            // decoded. The future was copied first because another insertion may move the map's
            // entries.
            lock.unlock();
            return verdict.get();
        }
        // Inserted before judging starts, so a second thread with the same bytes waits instead of
        // decoding them again.
        m_verdicts.insert(digest, judging.get_future().share());
    }
    const Verdict judged = ArtworkAcceptance::isUsableArtwork(bytes) ? Verdict {true, keep(bytes)} : Verdict {};
    judging.set_value(judged);
    return judged;
}

bool ArtworkVerdicts::isUsableArtwork(const QByteArray &bytes)
{
    return verdict(bytes).usable;
}

std::optional<QByteArray> ArtworkVerdicts::usableArtwork(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    const Verdict judged = verdict(*bytes);
    if (!judged.usable)
        return std::nullopt;
    // Equal bytes, where the kept ones are out of memory.
    return judged.kept.waitsForItsFile() ? *bytes : judged.kept.bytes();
}

std::optional<ArtworkData> ArtworkVerdicts::keptArtwork(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    Verdict judged = verdict(*bytes);
    if (!judged.usable)
        return std::nullopt;
    // Moves out of this call's own copy; the stored verdict keeps its cover.
    return std::move(judged.kept);
}

} // namespace velmo
