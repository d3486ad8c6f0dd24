#pragma once

#include "velmo/design/grooves.h"
#include "velmo/design/mac_appearance.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <vector>

namespace velmo {

// The numbers of the glass panel and the vinyl field: what each draws, as
// values, for the QML styles and painted layers to use.

// A glass panel's surface, rim and shadow. Opacities are already scaled by
// the clamped surface opacity; tints are opacities of the accent colour.
struct GlassPanelValues {
    double whiteFill = 0; // opacity of the white fill
    double tintTopLeading = 0; // accent opacity at the top-leading corner
    double tintBottomTrailing = 0; // accent opacity at the bottom-trailing corner
    QColor rimTopLeading;
    QColor rimBottomTrailing;
    QColor shadow; // fully transparent: no shadow
    double shadowRadius = 0; // [points]
    double shadowOffsetY = 0; // [points], downwards
    bool glassMaterial = true; // false with `moreTransparent`

    bool operator==(const GlassPanelValues &) const = default;
};

// `surfaceOpacity` is clamped to 0…1.
GlassPanelValues glassPanelValues(ColorScheme scheme, double surfaceOpacity, bool moreTransparent, bool interactive);

// The vinyl field of one colour scheme.
struct VinylFieldValues {
    QColor background;
    QColor gradientTopLeading;
    QColor gradientBottomTrailing;
    QColor groove;
    double glowOpacity = 0; // of the accent colour at the glow's centre
    bool glowPlusLighter = false; // added onto what lies below instead of blended
    bool paperGrain = false;

    bool operator==(const VinylFieldValues &) const = default;
};

VinylFieldValues vinylFieldValues(ColorScheme scheme);

// The glow: a radial gradient from the top middle out to this radius [points].
inline constexpr double kVinylGlowRadius = 440;
// The field's grooves: around (0.5 × width, 0.34 × height), 26, 52, 78 …
inline constexpr GrooveLayout kVinylGrooves {0.5, 0.34, 26, 26};

struct GrainDot {
    QPointF origin; // top-left corner of its 0.8 × 0.8 ellipse
    double opacity; // of black
};
inline constexpr double kGrainDotSize = 0.8;
// The paper grain of a canvas: one dot per 1,250 square points, at least
// 180, always at the same places for the same size.
std::vector<GrainDot> paperGrainDots(QSizeF size);

} // namespace velmo
