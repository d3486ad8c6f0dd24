/*
 * Translates effects and timings to and from their text names, and decides whether a motion recipe
 * is well formed and leaves something free to move. Validity is built from the bottom up: regions
 * and layers check their own numbers, and the recipe adds the rules of its version. The tests for
 * free area sample the cell centres of a grid against the protected rectangles, widened by a
 * margin. The signed area carries the winding, so the convexity and inside tests accept outlines
 * running either way.
 */
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include "velmo/artworkmotion/artwork_motion_geometry.h"

#include <cmath>

namespace velmo {

namespace Geometry = ArtworkMotionGeometry;

QString rawValue(ArtworkMotionEffect effect)
{
    switch (effect) {
    case ArtworkMotionEffect::flame:
        return QStringLiteral("flame");
    case ArtworkMotionEffect::water:
        return QStringLiteral("water");
    case ArtworkMotionEffect::clouds:
        return QStringLiteral("clouds");
    case ArtworkMotionEffect::foliage:
        return QStringLiteral("foliage");
    case ArtworkMotionEffect::light:
        return QStringLiteral("light");
    case ArtworkMotionEffect::objects:
        return QStringLiteral("objects");
    }
    return {};
}

std::optional<ArtworkMotionEffect> artworkMotionEffect(const QString &raw)
{
    // Searches through rawValue(), so the two directions cannot disagree; a new effect is found
    // only once it is also listed in kArtworkMotionEffects.
    for (ArtworkMotionEffect effect : kArtworkMotionEffects) {
        if (rawValue(effect) == raw)
            return effect;
    }
    return std::nullopt;
}

QString rawValue(ArtworkMotionTiming timing)
{
    return timing == ArtworkMotionTiming::impact ? QStringLiteral("impact") : QStringLiteral("float");
}

std::optional<ArtworkMotionTiming> artworkMotionTiming(const QString &raw)
{
    for (ArtworkMotionTiming timing : {ArtworkMotionTiming::floating, ArtworkMotionTiming::impact}) {
        if (rawValue(timing) == raw)
            return timing;
    }
    return std::nullopt;
}

namespace ArtworkMotionGeometry {

double signedArea(const QList<ArtworkMotionPoint> &polygon)
{
    const qsizetype n = polygon.size();
    if (n < 3)
        return 0;
    double sum = 0;
    // The modulo closes the outline from the last vertex to the first. For (0, 0), (0.5, 0), (0,
    // 0.5) only the middle term counts, 0.25 in size, which gives an area of 0.125; the reverse
    // order gives the same size with the other sign.
    for (qsizetype i = 0; i < n; ++i)
        sum += cross(polygon[i], polygon[(i + 1) % n]);
    return sum / 2;
}

bool isProtected(ArtworkMotionPoint point, const QList<ArtworkMotionRegion> &protectedRegions)
{
    for (const ArtworkMotionRegion &region : protectedRegions) {
        // A point exactly on the widened border still counts as protected.
        if (point.x >= region.x - kProtectionMargin && point.x <= region.x + region.width + kProtectionMargin
            && point.y >= region.y - kProtectionMargin && point.y <= region.y + region.height + kProtectionMargin)
            return true;
    }
    return false;
}

// Meant for convex outlines, where being on the inner side of each edge means being inside. The
// caller passes the signed area so that it is not summed again for each grid cell.
bool liesWellInside(ArtworkMotionPoint point, const QList<ArtworkMotionPoint> &polygon, double signedArea)
{
    const double sign = signedArea < 0 ? -1 : 1;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ArtworkMotionPoint start = polygon[i];
        const ArtworkMotionPoint edge = minus(polygon[(i + 1) % n], start);
        const double length = std::hypot(edge.x, edge.y);
        // The cross product is the edge's length times the point's distance from its line, so this
        // asks for a distance of at least 0.002 without dividing. An edge 0.5 long needs a product
        // of 0.001.
        if (sign * cross(edge, minus(point, start)) < 0.002 * length)
            return false;
    }
    return true;
}

} // namespace ArtworkMotionGeometry

namespace {

bool isFinite(std::initializer_list<double> numbers)
{
    for (double number : numbers) {
        if (!std::isfinite(number))
            return false;
    }
    return true;
}

bool isInUnitSquare(ArtworkMotionPoint point)
{
    return isFinite({point.x, point.y}) && point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1;
}

// Strictly convex in either winding, no edge shorter than 0.005.
bool isStrictlyConvex(const QList<ArtworkMotionPoint> &polygon, double signedArea)
{
    const double sign = signedArea < 0 ? -1 : 1;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = (i + 1) % n;
        const ArtworkMotionPoint edge = Geometry::minus(polygon[next], polygon[i]);
        if (std::hypot(edge.x, edge.y) < 0.005)
            return false;
        // Compares each edge with all other vertices, not just the following one: a five-pointed
        // star turns the same way at each corner, yet has vertices on both sides of its edges.
        // Vertices on the edge's line fail as well.
        for (qsizetype j = 0; j < n; ++j) {
            if (j != i && j != next && sign * Geometry::cross(edge, Geometry::minus(polygon[j], polygon[i])) <= 1e-6)
                return false;
        }
    }
    return true;
}

} // namespace

bool ArtworkMotionRegion::isValid() const
{
    // The tolerance absorbs rounding: a width computed as 1 - x may, added to x again, land a hair
    // above 1.
    return isFinite({x, y, width, height}) && x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= 1.000001
        && y + height <= 1.000001;
}

bool ArtworkMotionLayer::isValid() const
{
    if (polygon.size() < 3 || polygon.size() > 8)
        return false;
    for (const ArtworkMotionPoint &point : polygon) {
        if (!isInUnitSquare(point))
            return false;
    }
    if (anchor && !isInUnitSquare(*anchor))
        return false;
    if (featherEdges && featherEdges->size() != polygon.size())
        return false;
    // NaN fails every comparison, so the rejections below would let it through; finiteness has to
    // be settled first.
    if (!isFinite({translationX, translationY, rotation, scale, duration, phase}))
        return false;
    // Travel and rotation may go either way, rotation up to about 15 degrees, while scale can only
    // grow. The phase spans one full turn with both ends allowed.
    if (std::abs(translationX) > 0.08 || std::abs(translationY) > 0.08 || std::abs(rotation) > 0.26 || scale < 0
        || scale > 0.12 || duration < 4 || duration > 16 || phase < 0 || phase > 6.283185307179586)
        return false;
    const double area = signedArea();
    // The lower bound equals a square with sides of 0.02, the upper one is a little over a third
    // of the cover.
    if (std::abs(area) < 0.0004 || std::abs(area) > 0.35)
        return false;
    // The amplitudes are simply added, whatever their units, to refuse a piece that hardly moves:
    // 0.004 of travel with 0.005 rad is too little, 0.004 with 0.007 rad passes.
    if (std::abs(translationX) + std::abs(translationY) + std::abs(rotation) + scale < 0.01)
        return false;
    return isStrictlyConvex(polygon, area);
}

double ArtworkMotionLayer::signedArea() const
{
    return Geometry::signedArea(polygon);
}

ArtworkMotionPoint ArtworkMotionLayer::center() const
{
    if (anchor)
        return *anchor;
    if (polygon.isEmpty())
        return {};
    ArtworkMotionPoint sum;
    for (const ArtworkMotionPoint &point : polygon) {
        sum.x += point.x;
        sum.y += point.y;
    }
    // The mean of the vertices, not the centroid of the area: several vertices close together pull
    // it to their side.
    return {sum.x / polygon.size(), sum.y / polygon.size()};
}

bool ArtworkMotionLayer::hasMovableArea(const QList<ArtworkMotionRegion> &protectedRegions) const
{
    if (polygon.isEmpty())
        return false;
    double minX = polygon.first().x, maxX = minX, minY = polygon.first().y, maxY = minY;
    for (const ArtworkMotionPoint &point : polygon) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    static constexpr int kGrid = 64;
    // The scan covers just the cells of the bounding box, cut to the grid: a piece from 0.3 to 0.5
    // is looked at in cells 19 to 32. The casts need finite coordinates, which isValid() ensures.
    const auto first = [](double low) { return std::max(static_cast<int>(low * kGrid), 0); };
    const auto end = [](double high) { return std::min(static_cast<int>(high * kGrid) + 1, kGrid); };
    const double area = signedArea();
    int counted = 0;
    for (int row = first(minY); row < end(maxY); ++row) {
        for (int column = first(minX); column < end(maxX); ++column) {
            const ArtworkMotionPoint centre {(column + 0.5) / kGrid, (row + 0.5) / kGrid};
            // The increment stands last so that only free cells count. The smallest valid area,
            // 0.0004, is about 1.6 cells of 1/4096 each, so a valid piece may still fail here.
            if (Geometry::liesWellInside(centre, polygon, area) && !Geometry::isProtected(centre, protectedRegions)
                && ++counted == 3)
                return true;
        }
    }
    return false;
}

bool ArtworkMotionRecipe::isValid() const
{
    for (const ArtworkMotionRegion &region : protectedRegions) {
        if (!region.isValid())
            return false;
    }
    if (version == 1) {
        // `layers` must be absent altogether; even an empty list makes a texture recipe invalid.
        if (effect == ArtworkMotionEffect::objects || layers || protectedRegions.size() > 4 || regions.isEmpty()
            || regions.size() > 4)
            return false;
        for (const ArtworkMotionRegion &region : regions) {
            if (!region.isValid())
                return false;
        }
        return true;
    }
    if (version == 2) {
        if (effect != ArtworkMotionEffect::objects || protectedRegions.size() > 8 || !regions.isEmpty() || !layers
            || layers->isEmpty() || layers->size() > 12)
            return false;
        for (const ArtworkMotionLayer &layer : *layers) {
            if (!layer.isValid())
                return false;
        }
        return true;
    }
    // Any other version is refused.
    return false;
}

bool ArtworkMotionRecipe::hasMovableArea() const
{
    if (effect == ArtworkMotionEffect::objects) {
        // Checked first because absent or empty layers would otherwise pass the loop below without
        // a single test.
        if (!isValid())
            return false;
        for (const ArtworkMotionLayer &layer : layers.value_or(QList<ArtworkMotionLayer>())) {
            // One layer without free cells fails the whole recipe, whereas a texture below needs
            // just one free cell in any of its regions.
            if (!layer.hasMovableArea(protectedRegions))
                return false;
        }
        return true;
    }
    constexpr int kGrid = 48;
    constexpr double kInset = 0.018;
    constexpr double kMargin = Geometry::kProtectionMargin;
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            const double x = (column + 0.5) / kGrid, y = (row + 0.5) / kGrid;
            bool inRegion = false;
            for (const ArtworkMotionRegion &r : regions) {
                // The inset shrinks the region on each side, so one no wider or higher than 0.036
                // never counts: from 0.1 with a width of 0.03, x would have to be above 0.118 and
                // below 0.112.
                if (x > r.x + kInset && x < r.x + r.width - kInset && y > r.y + kInset && y < r.y + r.height - kInset) {
                    inRegion = true;
                    break;
                }
            }
            if (!inRegion)
                continue;
            bool isProtected = false;
            for (const ArtworkMotionRegion &p : protectedRegions) {
                if (x > p.x - kMargin && x < p.x + p.width + kMargin && y > p.y - kMargin
                    && y < p.y + p.height + kMargin) {
                    isProtected = true;
                    break;
                }
            }
            if (!isProtected)
                return true;
        }
    }
    return false;
}

} // namespace velmo
