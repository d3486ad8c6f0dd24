/*
 * Gives QML one stateless singleton for the browsing pages' fixed texts and small calculations.
 * Most methods hand over to free functions or page rules shared with C++; the decode size and
 * photo placement also convert between QML's plain numbers or rectangles and the types those
 * helpers take.
 */
#include "velmo/browse/browse_style.h"

#include "velmo/browse/library_page_rules.h"

#include "velmo/browse/artwork_placeholder.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/browse/subject_layout.h"

#include <cmath>

namespace velmo {

QString BrowseStyle::emptyLibraryTitle()
{
    return QStringLiteral("Your Shelf is empty");
}

QString BrowseStyle::emptyLibraryMessage()
{
    return QStringLiteral(
        "Add music already on this computer. Velmo indexes it in place, plays offline, and never uploads it.");
}

QString BrowseStyle::addMusicTitle()
{
    return QStringLiteral("Add Music");
}

QString BrowseStyle::backTitle()
{
    return QStringLiteral("Back");
}

QColor BrowseStyle::placeholderColorA(const QString &seed)
{
    // The velmo:: qualifier is needed: unqualified, the name finds this member and the call
    // recurses.
    return velmo::placeholderColorA(seed);
}

QColor BrowseStyle::placeholderColorB(const QString &seed)
{
    return velmo::placeholderColorB(seed);
}

QString BrowseStyle::monogram(const QString &source)
{
    return artworkMonogram(source);
}

QString BrowseStyle::artistPhotoName(const QString &name)
{
    return QStringLiteral("Photo for %1").arg(name);
}

bool BrowseStyle::showsTrailingButton(const QString &title, bool hasAction)
{
    return !title.isEmpty() && hasAction;
}

int BrowseStyle::gridColumnCount(double width, double minimum, double maximum, double spacing)
{
    // Count and cell width come from the same calculation, so they agree as long as QML passes
    // both methods the same arguments.
    return LibraryPageRules::adaptiveColumns(width, minimum, maximum, spacing).count;
}

double BrowseStyle::gridCellWidth(double width, double minimum, double maximum, double spacing)
{
    return LibraryPageRules::adaptiveColumns(width, minimum, maximum, spacing).cellWidth;
}

bool BrowseStyle::isSubmittablePlaylistName(const QString &name)
{
    return LibraryPageRules::isSubmittablePlaylistName(name);
}

int BrowseStyle::decodeEdge(double width, double height, double devicePixelRatio)
{
    // Ratios below 1 count as 1. A 120.5 × 80 cover at ratio 1.25 gives 150.625, rounded up to 151
    // so the decode is not smaller than the tile.
    const double side = std::max(width, height) * std::max(devicePixelRatio, 1.0);
    return MacArtworkImageCache::steppedEdge(QSize(int(std::ceil(side)), 0));
}

QRectF BrowseStyle::subjectPlacement(QSizeF imageSize, QSizeF container, QRectF subject)
{
    const QSizeF drawn = aspectFillSize(imageSize, container);
    // QML passes an empty rectangle for no subject; the layout helper expects nullopt.
    const std::optional<QRectF> found = subject.isEmpty() ? std::nullopt : std::optional<QRectF>(subject);
    const QPointF offset = subjectOffset(found, drawn, container);
    // The offset is negated to give the drawing origin: an offset of (30, 0) places the image at x
    // = -30.
    return QRectF(-offset, drawn);
}

} // namespace velmo
