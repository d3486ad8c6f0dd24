#pragma once

#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QList>

// Small plane geometry the recipe rules, the repair and the pixel analysis
// share.
namespace velmo::ArtworkMotionGeometry {

// How far protection reaches past its rectangles, so that edges of lettering
// stay still too.
inline constexpr double kProtectionMargin = 0.014;

inline double cross(ArtworkMotionPoint a, ArtworkMotionPoint b)
{
    return a.x * b.y - a.y * b.x;
}
inline ArtworkMotionPoint minus(ArtworkMotionPoint a, ArtworkMotionPoint b)
{
    return {a.x - b.x, a.y - b.y};
}
// cross(b − a, c − a): positive when c lies left of the line from a to b.
inline double orient(ArtworkMotionPoint a, ArtworkMotionPoint b, ArtworkMotionPoint c)
{
    return cross(minus(b, a), minus(c, a));
}

double signedArea(const QList<ArtworkMotionPoint> &polygon);

// Whether a protected region grown by the margin covers `point`, bounds
// included.
bool isProtected(ArtworkMotionPoint point, const QList<ArtworkMotionRegion> &protectedRegions);

// Whether `point` lies at least 0.002 × the edge's length inside every edge
// line of `polygon`, whose winding `signedArea` gives.
bool liesWellInside(ArtworkMotionPoint point, const QList<ArtworkMotionPoint> &polygon, double signedArea);

} // namespace velmo::ArtworkMotionGeometry
