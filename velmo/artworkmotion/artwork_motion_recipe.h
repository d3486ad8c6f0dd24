#pragma once

#include "velmo/artworkmotion/artwork_motion_plan_issue.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace velmo {

class ArtworkMotionThumbnail;
struct ArtworkMotionRecipe;

// A repaired recipe, or why there is none.
using ArtworkMotionRepair = std::variant<ArtworkMotionRecipe, ArtworkMotionPlanIssue>;

// Positions and sizes below are fractions of the artwork's side: (0, 0) is
// its top-left corner, x grows to the right and y downwards.

// The first five play a procedural texture inside rectangles; `objects`
// moves cut-out pieces of the cover.
enum class ArtworkMotionEffect { flame, water, clouds, foliage, light, objects };
inline constexpr std::array kArtworkMotionEffects
    = {ArtworkMotionEffect::flame, ArtworkMotionEffect::water, ArtworkMotionEffect::clouds,
        ArtworkMotionEffect::foliage, ArtworkMotionEffect::light, ArtworkMotionEffect::objects};
QString rawValue(ArtworkMotionEffect effect);
// Exact and case-sensitive.
std::optional<ArtworkMotionEffect> artworkMotionEffect(const QString &raw);

// `floating` ("float") drifts out and back; `impact` strikes fast and returns
// slowly.
enum class ArtworkMotionTiming { floating, impact };
QString rawValue(ArtworkMotionTiming timing);
std::optional<ArtworkMotionTiming> artworkMotionTiming(const QString &raw);

struct ArtworkMotionPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ArtworkMotionPoint &, const ArtworkMotionPoint &) = default;
};

// An axis-aligned rectangle by its top-left corner.
struct ArtworkMotionRegion {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Finite, inside the artwork (a millionth of tolerance past the right and
    // bottom edges) and not empty.
    bool isValid() const;
    // Pulled into the artwork when it lies at most 0.01 outside; nothing
    // when it lies further out or is no valid region then.
    std::optional<ArtworkMotionRegion> clamped() const;

    friend bool operator==(const ArtworkMotionRegion &, const ArtworkMotionRegion &) = default;
};

// One rigidly moving piece of the cover.
struct ArtworkMotionLayer {
    // 3 to 8 vertices around the piece; edge i runs to vertex i + 1, the last
    // one back to vertex 0.
    QList<ArtworkMotionPoint> polygon;
    // Travel at the far point of the loop, of the artwork's width and height.
    double translationX = 0;
    double translationY = 0;
    // Rotation amplitude [rad].
    double rotation = 0;
    // Growth at the far point: 0.12 is 12 % larger.
    double scale = 0;
    // One whole out-and-back loop [s].
    double duration = 8;
    // Offset of the loop [rad].
    double phase = 0;
    // Absent plays as `floating`.
    std::optional<ArtworkMotionTiming> timing;
    // The pivot of rotation and growth; absent means the vertex mean.
    std::optional<ArtworkMotionPoint> anchor;
    // One flag per edge, true softening it; absent softens every edge.
    std::optional<QList<bool>> featherEdges;

    bool isValid() const;
    // Half the shoelace sum; its sign is the winding. 0 below 3 vertices.
    double signedArea() const;
    // The anchor, or the vertex mean ((0, 0) without vertices).
    ArtworkMotionPoint center() const;
    // Whether at least three cells of a 64 × 64 grid lie well inside the
    // piece and outside every one of `protectedRegions`.
    bool hasMovableArea(const QList<ArtworkMotionRegion> &protectedRegions) const;
    // The layer as valid convex pieces sharing its pivot; none when it cannot
    // be split.
    QList<ArtworkMotionLayer> convexPieces() const;
    // The layer as the drawing receives it: vertex count, centre, motion,
    // the outline wound positively in eight slots, the impact flag and the
    // feather bits of the wound outline's edges.
    std::array<float, 28> shaderParameters() const;

    friend bool operator==(const ArtworkMotionLayer &, const ArtworkMotionLayer &) = default;
};

struct ArtworkMotionRecipe {
    // 1 for a texture recipe, 2 for an object recipe.
    qint64 version = 1;
    ArtworkMotionEffect effect = ArtworkMotionEffect::water;
    // Where a texture plays; empty in an object recipe.
    QList<ArtworkMotionRegion> regions;
    // Rectangles that never move (lettering, logos, faces).
    QList<ArtworkMotionRegion> protectedRegions;
    // The moving pieces of an object recipe, back to front.
    std::optional<QList<ArtworkMotionLayer>> layers;

    bool isValid() const;
    // Whether anything is left free to move outside the protected regions.
    bool hasMovableArea() const;
    // A proposal made into a valid recipe, or the issue that stops it. The
    // version is ignored: the effect decides the kind.
    ArtworkMotionRepair repaired() const;
    // Whether the recipe changes enough of `thumbnail` to be seen.
    bool showsVisibleChange(const ArtworkMotionThumbnail &thumbnail) const;

    friend bool operator==(const ArtworkMotionRecipe &, const ArtworkMotionRecipe &) = default;
};

// What the store keeps for one artwork.
struct SavedArtworkMotion {
    ArtworkMotionRecipe recipe;
    bool enabled = true;
    // The user's own description that produced the recipe.
    std::optional<QString> direction;
    // The revision of the quality checks the recipe has passed.
    std::optional<qint64> qualityRevision;

    friend bool operator==(const SavedArtworkMotion &, const SavedArtworkMotion &) = default;
};

// The revision of the quality checks of today.
inline constexpr qint64 kArtworkMotionQualityRevision = 1;

} // namespace velmo
