// A slider's value held to the pixels of its track.
#include "velmo/playerviews/pixel_snapped_value.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;

TEST(PixelSnappedValue, HoldsTheSourceToThePixelsOfItsRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double source, from, to, pixels, value;
    } cases[] = {
        {0, 0, 180, 170, 0},
        {180, 0, 180, 170, 180},
        // 1.05 s is 0.99 of a pixel of 180 s over 170; 0.5 s is 0.47.
        {1.05, 0, 180, 170, 180.0 / 170},
        {0.5, 0, 180, 170, 0},
        // The range need not start at 0; the pixels are whole.
        {15, 10, 20, 4.4, 15},
        {17, 10, 20, 4.4, 17.5},
        // Outside the range: held at its ends.
        {-3, 0, 180, 170, 0},
        {200, 0, 180, 170, 180},
        // Before the track is laid out: the source within the range.
        {42.3, 0, 180, 0, 42.3},
        {190, 0, 180, 0, 180},
        // An empty range or a value that is no number: as it stands.
        {0.7, 1, 1, 170, 0.7},
        {nan, 0, 180, 170, nan},
    };
    for (const auto &c : cases) {
        const double value = PixelSnappedValue::snapped(c.source, c.from, c.to, c.pixels);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_NEAR(value, c.value, 1e-9) << c.source << " in " << c.from << "…" << c.to << " over " << c.pixels;
    }
}

// A minute of a three-minute track ticking every 0.3 s over a track of 170
// pixels changes the value once for each of the 57 pixels it crosses, not at
// each of its 200 ticks; a wider track follows more closely.
TEST(PixelSnappedValue, ChangesOnlyWhenAPixelChanges)
{
    PixelSnappedValue progress;
    progress.setTo(180);
    progress.setPixels(170);
    QSignalSpy changes(&progress, &PixelSnappedValue::valueChanged);
    for (int tick = 1; tick <= 200; ++tick)
        progress.setSource(tick * 0.3);
    EXPECT_EQ(changes.size(), 57);
    EXPECT_NEAR(progress.value(), std::round(60.0 / 180 * 170) * 180 / 170, 1e-9);

    changes.clear();
    progress.setPixels(1700);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_NEAR(progress.value(), 60, 180.0 / 1700);
}
