#pragma once

#include <QMatrix4x4>

namespace velmo {

// The shelf stage's measures for one layout pass [pt].
struct ShelfStage {
    double coverSide = 0;
    // From the centre to the first cover on either side; one cover of drag.
    double firstOffset = 0;
    // Between the further covers.
    double sideSpacing = 0;
    friend bool operator==(const ShelfStage &, const ShelfStage &) = default;
};

// Where and how one cover is drawn.
struct ShelfCoverPlacement {
    // 3.7 or more covers from the centre: nothing is drawn.
    bool hidden = false;
    double scale = 1;
    // Added to each colour channel.
    double brightness = 0;
    double opacity = 1;
    // From the centre [pt].
    double offsetX = 0;
    // Stacking order: the nearer cover on top.
    double z = 0;
    // The turn about the vertical axis through the cover's centre, with its
    // perspective, in the cover's own coordinates (0 … coverSide).
    QMatrix4x4 rotation;
    // `rotation` after the scale about the centre: what the cover is drawn with.
    QMatrix4x4 transform;
};

// The stage's geometry, from its size and the cover-size setting.
namespace ShelfGeometry {

inline constexpr double kMinimumScale = 0.65;
inline constexpr double kMaximumScale = 1.6;
// The rows' divisor, exactly this double.
inline constexpr double kSpacingDivisor = 1.4500000000000002;
inline constexpr double kPerspective = 0.58;
inline constexpr double kTurnDegrees = 50;

double clampedScale(double artworkScale);
ShelfStage stage(double width, double height, double artworkScale);
// 0.58 × the page's visible height, within 420 … 680.
double stageHeight(double visibleHeight);
// The stage's height on a page that must also show `heightBelowAndAbove`
// (the header, the navigator, the focused album and its buttons) without
// scrolling: `stageHeight`, lowered on a short page, never under 200.
double fittedStageHeight(double visibleHeight, double heightBelowAndAbove);
// The cover of `index` while the row stands at `position`.
ShelfCoverPlacement cover(int index, double position, const ShelfStage &stage);

} // namespace ShelfGeometry

} // namespace velmo
