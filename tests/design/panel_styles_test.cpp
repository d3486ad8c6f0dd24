// The glass panel's and the vinyl field's numbers.
#include "velmo/design/panel_styles.h"

using namespace velmo;

namespace {

// QColor stores its channels as integers, so expected colours have to be built with the same float
// conversion and rounding to compare equal.
QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

} // namespace

// The table of fills, tints, rims and shadows, at full surface opacity.
TEST(PanelStyles, GlassValuesPerSchemeAndTransparency)
{
    struct Case {
        ColorScheme scheme;
        bool moreTransparent;
        bool interactive;
        GlassPanelValues expected;
    };
    // Four of the eight combinations, with each scheme at both transparencies. The pair 9, 4
    // becomes 14, 7 for interactive panels, and the last flag is the opposite of moreTransparent.
    const Case cases[] = {
        {ColorScheme::dark, false, false, {0.03, 0.075, 0.025, white(0.2), white(0.035), black(0), 9, 4, true}},
        {ColorScheme::dark, true, true, {0.018, 0.04, 0.012, white(0.2), white(0.035), black(0), 14, 7, false}},
        {ColorScheme::light, false, true, {0.3, 0.045, 0.016, white(0.9), black(0.1), black(0.1), 14, 7, true}},
        {ColorScheme::light, true, false, {0.18, 0.025, 0.008, white(0.9), black(0.1), black(0.055), 9, 4, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.scheme == ColorScheme::dark ? "dark" : "light")
                                        << (c.moreTransparent ? " more transparent" : "")
                                        << (c.interactive ? " interactive" : ""));
        EXPECT_EQ(glassPanelValues(c.scheme, 1, c.moreTransparent, c.interactive), c.expected);
    }
}

// The surface opacity scales every opacity and is clamped: 0 leaves the
// glass without tint, rim or shadow; 2 acts as 1. Dark glass never casts a
// shadow.
TEST(PanelStyles, SurfaceOpacityIsClampedAndScalesEverything)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        const GlassPanelValues none = glassPanelValues(scheme, 0, false, true);
        EXPECT_EQ(none.whiteFill, 0);
        EXPECT_EQ(none.tintTopLeading + none.tintBottomTrailing, 0);
        // Alpha values cannot be negative, so a sum of 0 proves that each of the three is 0.
        EXPECT_EQ(none.rimTopLeading.alpha() + none.rimBottomTrailing.alpha() + none.shadow.alpha(), 0);
        // The material flag does not follow the opacity; it stays on even when everything drawn
        // over it has vanished.
        EXPECT_TRUE(none.glassMaterial);
        EXPECT_EQ(glassPanelValues(scheme, -1, false, true), none);
        EXPECT_EQ(glassPanelValues(scheme, 2, false, true), glassPanelValues(scheme, 1, false, true));

        const GlassPanelValues half = glassPanelValues(scheme, 0.5, false, false);
        // Light glass goes from 0.3 to 0.15 and dark glass from 0.03 to 0.015, so the scaling is
        // linear.
        EXPECT_DOUBLE_EQ(half.whiteFill, glassPanelValues(scheme, 1, false, false).whiteFill / 2);
    }
    for (double s : {0.0, 0.5, 1.0}) {
        for (bool interactive : {false, true})
            EXPECT_EQ(glassPanelValues(ColorScheme::dark, s, false, interactive).shadow.alpha(), 0);
    }
}

TEST(PanelStyles, VinylFieldPerScheme)
{
    const auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); };
    // The light field repeats its first colour in second place, while the dark one repeats it in
    // third, and the two closing flags swap between the schemes.
    EXPECT_EQ(vinylFieldValues(ColorScheme::light),
        (VinylFieldValues {rgb(0.906, 0.914, 0.929), rgb(0.906, 0.914, 0.929), rgb(0.867, 0.882, 0.906), black(0.055),
            0.045, false, true}));
    EXPECT_EQ(vinylFieldValues(ColorScheme::dark),
        (VinylFieldValues {rgb(0.043, 0.059, 0.09), rgb(0.078, 0.094, 0.129), rgb(0.043, 0.059, 0.09), white(0.035),
            0.1, true, false}));
}

// Grooves every 26 points below the diagonal; none once the diagonal is 26
// or less.
TEST(PanelStyles, GrooveRadiiStopBelowTheDiagonal)
{
    const std::vector<double> radii = grooveRadii({400, 300}, kVinylGrooves); // diagonal 500
    // Nineteen steps of 26 make 494 and a twentieth would make 520, past the diagonal. The
    // assertion also guards front() and back(), which need a non-empty vector.
    ASSERT_EQ(radii.size(), 19u);
    EXPECT_EQ(radii.front(), 26);
    EXPECT_EQ(radii.back(), 494);
    // Half the width, and 0.34 of the height of 300.
    EXPECT_EQ(grooveCentre({400, 300}, kVinylGrooves), QPointF(200, 102));
    // The diagonal is exactly 26 and the bound is strict, so there is no groove. One point of
    // height makes it about 26.02, enough for the first.
    EXPECT_TRUE(grooveRadii({26, 0}, kVinylGrooves).empty());
    EXPECT_EQ(grooveRadii({26, 1}, kVinylGrooves), std::vector<double> {26});
}

// One dot per 1,250 square points, never fewer than 180, at fixed places.
TEST(PanelStyles, PaperGrainCountsAndPlacesItsDots)
{
    // 10,000 / 1,250 would give only 8 dots, so the minimum applies, as it does for an empty size.
    EXPECT_EQ(paperGrainDots({100, 100}).size(), 180u);
    EXPECT_EQ(paperGrainDots({0, 0}).size(), 180u);
    const std::vector<GrainDot> dots = paperGrainDots({1000, 1000});
    // 1,000,000 / 1,250 gives 800; the fixed indices below depend on it.
    ASSERT_EQ(dots.size(), 800u);
    EXPECT_EQ(dots[0].origin, QPointF(0, 0));
    EXPECT_EQ(dots[0].opacity, 0.026);
    EXPECT_EQ(dots[1].origin, QPointF(73.0 / 997 * 1000, 151.0 / 991 * 1000));
    EXPECT_EQ(dots[1].opacity, 0.014);
    // Dot 14 is the first whose x wraps: 73 × 14 = 1022 leaves 25 modulo 997, and 151 × 14 = 2114
    // leaves 132 modulo 991. That puts it near (25.1, 133.2).
    EXPECT_EQ(dots[14].origin, QPointF((73 * 14 % 997) / 997.0 * 1000, (151 * 14 % 991) / 991.0 * 1000));
    EXPECT_EQ(dots[15].opacity, 0.026);
}
