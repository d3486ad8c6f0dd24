/*
 * Computes a cover shelf's layout as pure functions without stored state. A stage is measured
 * first from the page's size and the cover setting; cover then places one index on it by its
 * distance from the row's position. That position may be fractional, so offset, turn and scale
 * change smoothly during a drag.
 */
#include "velmo/browse/shelf_geometry.h"

#include <algorithm>
#include <cmath>

namespace velmo::ShelfGeometry {

double clampedScale(double artworkScale)
{
    // NaN would pass through std::clamp; infinities also give 1 here, not a limit.
    if (!std::isfinite(artworkScale))
        return 1;
    return std::clamp(artworkScale, kMinimumScale, kMaximumScale);
}

ShelfStage stage(double width, double height, double artworkScale)
{
    ShelfStage stage;
    // For 1332 × 700 at scale 1: min(602, 300) gives a side of 300, a first offset of 264 and a
    // side spacing of about 260.7. The 180 floor on the width's share applies before the scale, so
    // 0.65 can still give 117.
    stage.coverSide = std::min(
        std::max(0.86 * height, 180.0), std::max((width - 60 - 72) * 0.25, 180.0) * clampedScale(artworkScale));
    stage.firstOffset = 0.88 * stage.coverSide;
    stage.sideSpacing = std::max(0.3 * stage.coverSide,
        (std::max(0.5 * width - 0.08 * stage.coverSide, stage.firstOffset) - stage.firstOffset) / kSpacingDivisor);
    return stage;
}

double stageHeight(double visibleHeight)
{
    return std::min(std::max(visibleHeight * 0.58, 420.0), 680.0);
}

double fittedStageHeight(double visibleHeight, double heightBelowAndAbove)
{
    // The floor of 200 is applied last and wins: 600 visible with 450 taken leaves 150, yet gives
    // 200.
    return std::max(200.0, std::min(stageHeight(visibleHeight), visibleHeight - heightBelowAndAbove));
}

ShelfCoverPlacement cover(int index, double position, const ShelfStage &stage)
{
    const double d = index - position;
    const double a = std::abs(d);
    const double s = d > 0 ? 1 : d < 0 ? -1 : 0;
    const double t = std::min(a, 1.0);
    ShelfCoverPlacement cover;
    cover.hidden = a >= 3.7;
    cover.scale = std::max(0.67, 1 - 0.11 * std::min(a, 3.0));
    cover.brightness = -0.11 * std::min(a, 2.0);
    // Full up to 3 covers away, half at 3.35, and zero at 3.7, where `hidden` sets in.
    cover.opacity = std::clamp((3.7 - a) / 0.7, 0.0, 1.0);
    // The smoothstep in t makes the distance exactly firstOffset at a = 1; from there each cover
    // adds sideSpacing.
    cover.offsetX = s * (stage.sideSpacing * a + (stage.firstOffset - stage.sideSpacing) * t * t * (3 - 2 * t));
    // The index term breaks ties: at position 2.5, covers 2 and 3 are equally near and 3 lies on
    // top.
    cover.z = 100 - a + 0.0001 * index;

    // Positive z comes towards the viewer, whose eye stands coverSide / 0.58
    // in front of the cover's centre; z is flattened after the projection so
    // that nothing is clipped by depth.
    const double centre = stage.coverSide / 2;
    QMatrix4x4 projection;
    projection(2, 2) = 0;
    if (stage.coverSide > 0)
        projection(3, 2) = float(-kPerspective / stage.coverSide);
    QMatrix4x4 turn;
    turn.rotate(float(-kTurnDegrees * s * t), 0, 1, 0);
    QMatrix4x4 toCentre;
    toCentre.translate(float(-centre), float(-centre));
    QMatrix4x4 back;
    back.translate(float(centre), float(centre));
    // Read from right to left: the centre moves to the origin, then the turn, the projection and
    // the way back.
    cover.rotation = back * projection * turn * toCentre;
    QMatrix4x4 scale;
    scale.scale(float(cover.scale), float(cover.scale));
    cover.transform = back * projection * turn * scale * toCentre;
    return cover;
}

} // namespace velmo::ShelfGeometry
