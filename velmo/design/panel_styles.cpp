/*
 * Computes the values behind the glass panel, the vinyl field and the paper grain from plain
 * arguments, without drawing. The glass numbers come from a table picked by scheme and
 * transparency and are scaled by the surface opacity. Grain positions come from modular arithmetic
 * instead of a random source, so repaints at one size agree.
 */
#include "velmo/design/panel_styles.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

QColor opaque(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

struct GlassRow {
    double whiteFill;
    double tintTopLeading;
    double tintBottomTrailing;
};

// [dark][moreTransparent]
constexpr GlassRow kGlass[2][2] = {
    {{0.3, 0.045, 0.016}, {0.18, 0.025, 0.008}}, // light
    {{0.03, 0.075, 0.025}, {0.018, 0.04, 0.012}}, // dark
};

} // namespace

GlassPanelValues glassPanelValues(ColorScheme scheme, double surfaceOpacity, bool moreTransparent, bool interactive)
{
    // NaN is caught first because clamp would pass it through and spoil every product below.
    const double s = std::isnan(surfaceOpacity) ? 0 : std::clamp(surfaceOpacity, 0.0, 1.0);
    const bool dark = scheme == ColorScheme::dark;
    // The bools serve as indices: dark and more transparent picks 0.018 as white fill, which an
    // opacity of 0.5 halves to 0.009.
    const GlassRow &row = kGlass[dark][moreTransparent];
    GlassPanelValues values;
    values.whiteFill = row.whiteFill * s;
    values.tintTopLeading = row.tintTopLeading * s;
    values.tintBottomTrailing = row.tintBottomTrailing * s;
    values.rimTopLeading = white((dark ? 0.2 : 0.9) * s);
    values.rimBottomTrailing = dark ? white(0.035 * s) : black(0.1 * s);
    values.shadow = dark ? black(0) : black(s * (interactive ? 0.1 : 0.055));
    values.shadowRadius = interactive ? 14 : 9;
    values.shadowOffsetY = interactive ? 7 : 4;
    values.glassMaterial = !moreTransparent;
    return values;
}

VinylFieldValues vinylFieldValues(ColorScheme scheme)
{
    static const QColor lightTop = opaque(0.906, 0.914, 0.929);
    static const QColor lightBottom = opaque(0.867, 0.882, 0.906);
    static const QColor darkTop = opaque(0.078, 0.094, 0.129);
    static const QColor darkBottom = opaque(0.043, 0.059, 0.09);
    if (scheme == ColorScheme::dark)
        return {darkBottom, darkTop, darkBottom, white(0.035), 0.1, true, false};
    return {lightTop, lightTop, lightBottom, black(0.055), 0.045, false, true};
}

std::vector<GrainDot> paperGrainDots(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const double area = w * h;
    // A canvas of 600 × 500 has 300,000 square points and gets 240 dots; 400 × 300 would give 96
    // and gets 180. The finite check precedes the cast, since an infinite area has no integer
    // value.
    const qint64 count = std::isfinite(area) && area > 180.0 * 1250 ? qint64(area / 1250) : 180;
    std::vector<GrainDot> dots;
    dots.reserve(std::size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        // 997 and 991 are different primes, so no position repeats within the first 997 × 991
        // dots. Dot 14 lies at 25/997 of the width and 132/991 of the height.
        const double x = double((73 * i) % 997) / 997 * w;
        const double y = double((151 * i) % 991) / 991 * h;
        dots.push_back({{x, y}, i % 3 == 0 ? 0.026 : 0.014});
    }
    return dots;
}

} // namespace velmo
