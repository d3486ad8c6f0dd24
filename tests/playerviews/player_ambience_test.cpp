// The player ambience as tables: its grooves' radii and centre, its values
// in either colour scheme, and the size classes of its blurred cover.
#include "velmo/playerviews/player_ambience_style.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmo;

TEST(PlayerAmbience, GroovesRunFrom32In34StepsBelowTheDiagonal)
{
    const struct {
        QSizeF size;
        std::vector<double> radii;
    } cases[] = {
        {{20, 20}, {}}, // diagonal ≈ 28.3
        {{40, 30}, {32}}, // diagonal 50
        {{66, 0}, {32}}, // diagonal exactly 66
        {{66, 0.5}, {32, 66}}, // just above 66
        {{32, 0}, {}},
        {{0, 0}, {}},
        {{std::nan(""), 10}, {}},
        {{INFINITY, 10}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(grooveRadii(c.size, kPlayerGrooves), c.radii) << c.size.width() << " × " << c.size.height();
    // A diagonal far beyond any screen (1.4e300, no overflow on the way)
    // ends within reach instead of looping where + 34 stops counting.
    EXPECT_LT(grooveRadii({1e300, 1e300}, kPlayerGrooves).size(), 2000u);

    // The mini player: diagonal ≈ 489.8, 14 circles of 32 … 474.
    const std::vector<double> mini = grooveRadii({470, 138}, kPlayerGrooves);
    ASSERT_EQ(mini.size(), 14u);
    EXPECT_EQ(mini.front(), 32);
    EXPECT_EQ(mini[1], 66);
    EXPECT_EQ(mini.back(), 474);
    EXPECT_EQ(grooveCentre({470, 138}, kPlayerGrooves), QPointF(112.8, 69));
    EXPECT_EQ(playerGrooveStroke(), QColor::fromRgbF(1, 1, 1, 0.1f));
}

TEST(PlayerAmbience, ValuesPerColourScheme)
{
    const auto black = [](double a) { return QColor::fromRgbF(0, 0, 0, float(a)); };
    const auto white = [](double a) { return QColor::fromRgbF(1, 1, 1, float(a)); };
    EXPECT_EQ(playerAmbienceValues(ColorScheme::dark),
        (PlayerAmbienceValues {1.12, 42, 1.08, 0.62, {black(0.22), black(0.56), black(0.72)}, 0.22}));
    EXPECT_EQ(playerAmbienceValues(ColorScheme::light),
        (PlayerAmbienceValues {1.12, 42, 1.08, 0.42, {white(0.24), white(0.58), white(0.72)}, 0.15}));

    PlayerAmbienceStyle style;
    QSignalSpy looks(&style, &PlayerAmbienceStyle::lookChanged);
    style.setDark(true);
    style.setDark(true);
    EXPECT_EQ(looks.size(), 1);
    EXPECT_DOUBLE_EQ(style.artworkOpacity(), 0.62);
    EXPECT_DOUBLE_EQ(style.groovesOpacity(), 0.22);
    EXPECT_EQ(style.gradient().value(2).value<QColor>(), black(0.72));
    style.setDark(false);
    EXPECT_DOUBLE_EQ(style.artworkOpacity(), 0.42);
    EXPECT_EQ(style.gradient().value(0).value<QColor>(), white(0.24));
}

// A size class is the longer side rounded up to 256; its copy is an eighth
// of that, blurred so that the enlarged copy shows sigma 42 points.
TEST(PlayerAmbience, TheBlurredCoverFollowsSizeClassesOnly)
{
    const struct {
        QSizeF size;
        int edge;
    } cases[] = {
        {{1120, 760}, 160}, // the now-playing window: class 1280
        {{860, 620}, 128}, // its minimum: 1024
        {{470, 138}, 64}, // the mini player: 512
        {{138, 470}, 64}, {{1, 1}, 32}, {{0, 0}, 0}, {{-5, 0}, 0}, {{std::nan(""), 100}, 0},
        {{1e9, 10}, 1024}, // held at 8192 points
    };
    for (const auto &c : cases) {
        const ArtworkBlur blur = ambienceArtworkBlur(c.size);
        EXPECT_EQ(blur.edge, c.edge) << c.size.width() << " × " << c.size.height();
        if (c.edge > 0) {
            EXPECT_DOUBLE_EQ(blur.sigma * 8 * 1.12, 42);
            EXPECT_DOUBLE_EQ(blur.saturation, 1.08);
        }
    }

    PlayerAmbienceStyle style;
    QSignalSpy sources(&style, &PlayerAmbienceStyle::artworkSourceChanged);
    style.setAreaSize({1120, 760});
    EXPECT_TRUE(style.artworkSource().isEmpty()); // no cover
    style.setArtworkKey(QStringLiteral("ab12"));
    EXPECT_EQ(style.artworkSource(), QStringLiteral("image://artworkblur/ab12/160-4.69-1.08"));
    // Resizing within the class asks for nothing new.
    style.setAreaSize({1200, 900});
    style.setAreaSize({1025, 1000});
    EXPECT_EQ(sources.size(), 1);
    style.setAreaSize({1300, 900});
    EXPECT_EQ(style.artworkSource(), QStringLiteral("image://artworkblur/ab12/192-4.69-1.08"));
    style.setArtworkKey(QString());
    EXPECT_TRUE(style.artworkSource().isEmpty());
    EXPECT_EQ(sources.size(), 3);
}
