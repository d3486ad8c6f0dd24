// The repair of planned recipes: rectangles pulled into the artwork,
// outlines cleaned and split into convex pieces.
#include "velmo/artworkmotion/artwork_motion_geometry.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <cmath>
#include <utility>

namespace velmo {

namespace Geometry = ArtworkMotionGeometry;

namespace {

// The most pieces an object recipe moves.
constexpr qsizetype kMaxLayers = 12;
// The longest proposed outline that is looked at: the cleaning below looks
// again from the start after each removal, quadratic in the vertices, and no
// outline a model is asked for comes near this.
constexpr qsizetype kMaxProposedVertices = 64;

// Checks on the whole outline what splitting must not hide: triangles cut from an outline larger
// than 0.35 could each pass the area limit on their own. Convexity is left out, since the split is
// there to provide it.
bool isUsableOutline(const QList<ArtworkMotionPoint> &polygon)
{
    if (polygon.size() < 3 || polygon.size() > 8)
        return false;
    for (const ArtworkMotionPoint &point : polygon) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x < 0 || point.x > 1 || point.y < 0
            || point.y > 1)
            return false;
    }
    const double area = std::abs(Geometry::signedArea(polygon));
    return area >= 0.0004 && area <= 0.35;
}

// Whether two edges that share no vertex touch or cross anywhere.
bool hasTouchingEdges(const QList<ArtworkMotionPoint> &polygon)
{
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            // Neighbouring edges share a vertex and would count as touching. The second condition
            // catches the last edge, which meets edge 0.
            if (j == i + 1 || (j + 1) % n == i)
                continue;
            const ArtworkMotionPoint a = polygon[i], b = polygon[(i + 1) % n];
            const ArtworkMotionPoint c = polygon[j], d = polygon[(j + 1) % n];
            // Two edges meet when each has the other's ends on opposite sides of its line. A
            // product of zero counts too, so a vertex resting on another edge is enough.
            if (Geometry::orient(a, b, c) * Geometry::orient(a, b, d) <= 0
                && Geometry::orient(c, d, a) * Geometry::orient(c, d, b) <= 0)
                return true;
        }
    }
    return false;
}

bool joinsOutlineEdge(ArtworkMotionPoint a, ArtworkMotionPoint b, const QList<ArtworkMotionPoint> &outline)
{
    const qsizetype n = outline.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ArtworkMotionPoint from = outline[i], to = outline[(i + 1) % n];
        // Exact comparison works because the pieces copy their vertices unchanged from the
        // outline. Both directions are tried, as convexPieces() may have reversed it.
        if ((from == a && to == b) || (from == b && to == a))
            return true;
    }
    return false;
}

// Repeated vertices, a closing copy of the first and straight-through
// vertices removed.
QList<ArtworkMotionPoint> cleanedOutline(const QList<ArtworkMotionPoint> &polygon)
{
    QList<ArtworkMotionPoint> kept;
    for (const ArtworkMotionPoint &point : polygon) {
        if (kept.isEmpty() || !(kept.last() == point))
            kept.append(point);
    }
    if (kept.size() >= 2 && kept.last() == kept.first())
        kept.removeLast();
    bool removed = true;
    // Each removal gives two vertices new neighbours, so the search starts again. The size
    // condition keeps at least three vertices.
    while (removed && kept.size() >= 4) {
        removed = false;
        const qsizetype n = kept.size();
        for (qsizetype i = 0; i < n; ++i) {
            const ArtworkMotionPoint prev = kept[(i + n - 1) % n], here = kept[i], next = kept[(i + 1) % n];
            const ArtworkMotionPoint fromPrev = Geometry::minus(here, prev), toNext = Geometry::minus(here, next);
            const bool collinear = std::abs(Geometry::cross(fromPrev, Geometry::minus(next, prev))) < 1e-6;
            // The dot product is negative when the vertex lies between its neighbours. With 0.2,
            // 0.4, 0.6 along a line it is 0.2 * -0.2, and 0.4 goes; with 0.2, 0.4, 0.3 it is 0.2 *
            // 0.1, and the tip of the spike stays.
            if (collinear && fromPrev.x * toNext.x + fromPrev.y * toNext.y <= 0) {
                kept.removeAt(i);
                removed = true;
                break;
            }
        }
    }
    return kept;
}

} // namespace

std::optional<ArtworkMotionRegion> ArtworkMotionRegion::clamped() const
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) || x < -0.01
        || y < -0.01 || width <= 0 || height <= 0 || x + width > 1.01 || y + height > 1.01)
        return std::nullopt;
    // The overhang is cut off and the far edge stays in place: x = -0.005 with a width of 0.5
    // becomes 0 with a width of 0.495.
    const double left = std::max(x, 0.0), top = std::max(y, 0.0);
    const ArtworkMotionRegion region {left, top, std::min(x + width, 1.0) - left, std::min(y + height, 1.0) - top};
    // Cutting may leave nothing: x = 1.002 with a width of 0.005 passes the limits above but ends
    // with a negative width.
    if (!region.isValid())
        return std::nullopt;
    return region;
}

QList<ArtworkMotionLayer> ArtworkMotionLayer::convexPieces() const
{
    // A valid layer keeps its own anchor and feather flags. One that is invalid because of its
    // motion ends up without pieces, since each triangle inherits that motion and fails too.
    if (isValid())
        return {*this};
    if (!isUsableOutline(polygon) || hasTouchingEdges(polygon))
        return {};
    QList<ArtworkMotionPoint> outline = polygon;
    // From here on a positive orient() means a corner that points outwards.
    if (signedArea() < 0)
        std::reverse(outline.begin(), outline.end());
    // Taken from the whole outline before any cut, so that all pieces turn and grow about one
    // point and stay together.
    const ArtworkMotionPoint pivot = center();
    const auto piece = [&](ArtworkMotionPoint a, ArtworkMotionPoint b, ArtworkMotionPoint c) {
        ArtworkMotionLayer triangle = *this;
        triangle.polygon = {a, b, c};
        triangle.anchor = pivot;
        // The old flags count the edges of the whole outline and would make a triangle invalid;
        // new ones are set once all cuts are known.
        triangle.featherEdges.reset();
        return triangle;
    };

    QList<ArtworkMotionLayer> pieces;
    // Cuts off one corner triangle per round until three vertices remain, so n vertices give n - 2
    // pieces: at most 6 from the 8 allowed.
    while (outline.size() >= 4) {
        const qsizetype n = outline.size();
        bool cut = false;
        for (qsizetype i = 0; i < n && !cut; ++i) {
            const qsizetype prevIndex = (i + n - 1) % n, nextIndex = (i + 1) % n;
            const ArtworkMotionPoint prev = outline[prevIndex], here = outline[i], next = outline[nextIndex];
            if (Geometry::orient(prev, here, next) <= 1e-6)
                continue;
            bool holdsVertex = false;
            for (qsizetype v = 0; v < n && !holdsVertex; ++v) {
                if (v == prevIndex || v == i || v == nextIndex)
                    continue;
                const ArtworkMotionPoint p = outline[v];
                // A vertex on the triangle's border blocks the cut as well as one inside.
                holdsVertex = Geometry::orient(prev, here, p) >= 0 && Geometry::orient(here, next, p) >= 0
                    && Geometry::orient(next, prev, p) >= 0;
            }
            if (holdsVertex)
                continue;
            ArtworkMotionLayer ear = piece(prev, here, next);
            // A corner too small or too thin for a layer is passed over; another cut may change
            // its neighbours and make it usable.
            if (!ear.isValid())
                continue;
            pieces.append(std::move(ear));
            outline.removeAt(i);
            cut = true;
        }
        // The layer is given up as a whole rather than returned with a part missing.
        if (!cut)
            return {};
    }
    ArtworkMotionLayer last = piece(outline[0], outline[1], outline[2]);
    if (!last.isValid())
        return {};
    pieces.append(std::move(last));

    double total = 0;
    for (const ArtworkMotionLayer &each : pieces)
        total += std::abs(each.signedArea());
    // The triangles must add up to the outline's area; a difference would mean that they overlap
    // or leave a gap.
    if (std::abs(total - std::abs(signedArea())) > 1e-6)
        return {};
    // Outer edges stay soft; cuts through the inside meet without a seam.
    for (ArtworkMotionLayer &each : pieces) {
        QList<bool> flags;
        for (qsizetype e = 0; e < 3; ++e)
            flags.append(joinsOutlineEdge(each.polygon[e], each.polygon[(e + 1) % 3], polygon));
        each.featherEdges = flags;
    }
    return pieces;
}

ArtworkMotionRepair ArtworkMotionRecipe::repaired() const
{
    QList<ArtworkMotionRegion> protection;
    for (const ArtworkMotionRegion &region : protectedRegions) {
        const std::optional<ArtworkMotionRegion> clamped = region.clamped();
        // One unusable protected rectangle stops the repair, since dropping it would let motion
        // into an area meant to stay still. Unusable texture regions further down are just left
        // out.
        if (!clamped)
            return ArtworkMotionPlanIssue::geometry;
        protection.append(*clamped);
    }

    ArtworkMotionRecipe result;
    result.effect = effect;
    result.protectedRegions = protection;
    if (effect == ArtworkMotionEffect::objects) {
        QList<ArtworkMotionLayer> kept;
        for (const ArtworkMotionLayer &proposed : layers.value_or(QList<ArtworkMotionLayer>())) {
            if (proposed.polygon.size() > kMaxProposedVertices)
                continue;
            ArtworkMotionLayer cleaned = proposed;
            cleaned.polygon = cleanedOutline(proposed.polygon);
            const QList<ArtworkMotionLayer> pieces = cleaned.convexPieces();
            // A layer goes in with all its pieces or not at all, and later ones still get their
            // chance: with 10 kept, a layer of 3 pieces is skipped and a following one of 2 fits.
            if (kept.size() + pieces.size() > kMaxLayers)
                continue;
            for (const ArtworkMotionLayer &piece : pieces) {
                const ArtworkMotionRecipe alone {
                    2, ArtworkMotionEffect::objects, {}, protection, QList<ArtworkMotionLayer> {piece}};
                // Each piece is tested alone, because a single one without free area would later
                // fail the whole recipe.
                if (alone.hasMovableArea())
                    kept.append(piece);
            }
        }
        result.version = 2;
        result.layers = kept;
    } else {
        result.version = 1;
        for (const ArtworkMotionRegion &region : regions) {
            if (const std::optional<ArtworkMotionRegion> clamped = region.clamped())
                result.regions.append(*clamped);
        }
    }
    // Also catches what the dropping left behind: a proposal with no usable layer or region is
    // reported as a geometry issue, as is one with more than four usable regions.
    if (!result.isValid())
        return ArtworkMotionPlanIssue::geometry;
    // In practice this concerns textures, as each object piece has already passed the same test
    // against the same protection.
    if (!result.hasMovableArea())
        return ArtworkMotionPlanIssue::invisible;
    return result;
}

} // namespace velmo
