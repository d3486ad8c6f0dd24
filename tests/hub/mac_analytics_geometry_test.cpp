/*
 * Checks the points, rectangles, angles and colours that the analytics drawings are built from,
 * without opening a window. Each test hands plain numbers and a bounding rectangle to a geometry
 * function, then compares the returned points or AnalyticsMark list with figures worked out by
 * hand. The marks come back as an ordered list, so many checks read them by index and depend on
 * that order. One test goes a step further and paints a dial into an image, to check how the
 * angles reach the screen. Extreme counts, NaN, infinities and empty rectangles are fed in beside
 * the ordinary values.
 */
#include "velmo/hub/mac_analytics_drawing.h"
#include "velmo/hub/mac_analytics_geometry.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace velmo {
namespace {

using Shape = AnalyticsMark::Shape;

// Allows 1e-9 per coordinate, because products such as 32 * 0.82 need not match bit for bit. A
// failure is reported without ending the test, so the other points are still compared.
void expectNear(const QPointF &actual, const QPointF &expected, const char *what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

// NaN and both infinities fail this, whichever coordinate holds them.
bool finite(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Picks the marks of one shape and keeps their list order, so the result also shows which mark is
// fainter than the next. QColor stores alpha with limited precision, so the value is rounded to
// three decimals before it is compared with a literal such as 0.035.
QList<double> opacities(const QList<AnalyticsMark> &marks, Shape shape)
{
    QList<double> result;
    for (const AnalyticsMark &mark : marks)
        if (mark.shape == shape)
            result << std::round(double(mark.colour.alphaF()) * 1000) / 1000;
    return result;
}

// On a canvas 50 high, zero sits at 0.82 * 50 = 41 and the largest value at 0.18 * 50 = 9. The
// series {2, 4} puts 2 halfway, at 41 - 0.5 * 32 = 25. A series of zeros has no largest value to
// divide by, hence the floor under the scale.
TEST(MiniPulse, PointsFollowTheSeriesWithAFloorUnderTheScale)
{
    const QSizeF size(100, 50);
    const struct {
        const char *what;
        QList<int> values;
        QList<QPointF> expected;
    } cases[] = {
        {"empty draws as one zero", {}, {{0, 41}}},
        {"one value", {7}, {{0, 9}}},
        {"zeros lie flat at 82 %", {0, 0, 0}, {{0, 41}, {50, 41}, {100, 41}}},
        {"low to high", {0, 5}, {{0, 41}, {100, 9}}},
        {"halfway", {2, 4}, {{0, 25}, {100, 9}}},
        {"a count below 0 counts as 0", {-3, 2}, {{0, 41}, {100, 9}}},
        {"huge counts", {INT_MAX, 0, INT_MIN}, {{0, 9}, {50, 41}, {100, 41}}},
    };
    for (const auto &entry : cases) {
        const QList<QPointF> points = miniPulsePoints(entry.values, size);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same k.
        ASSERT_EQ(points.size(), entry.expected.size()) << entry.what;
        for (qsizetype k = 0; k < points.size(); ++k)
            expectNear(points[k], entry.expected[k], entry.what);
    }
}

TEST(MiniPulse, OnlyTwoPointsOrMoreDrawALine)
{
    // The bounds start at (4, 4) so that a line which ignored their origin would miss the expected
    // ends, y 30.24 on the left and 9.76 on the right.
    const QRectF bounds(4, 4, 76, 32);
    EXPECT_TRUE(miniPulseMarks(bounds, {}, Qt::red).isEmpty());
    EXPECT_TRUE(miniPulseMarks(bounds, {12}, Qt::red).isEmpty());
    const QList<AnalyticsMark> line = miniPulseMarks(bounds, {0, 5}, Qt::red);
    ASSERT_EQ(line.size(), 1);
    EXPECT_EQ(line[0].shape, Shape::strokePath);
    EXPECT_EQ(line[0].lineWidth, 2.5);
    EXPECT_TRUE(line[0].roundCaps);
    expectNear(line[0].points.first(), {4, 4 + 32 * 0.82}, "starts at the bounds' left");
    expectNear(line[0].points.last(), {80, 4 + 32 * 0.18}, "ends at the bounds' right");
    // A zero-width canvas puts every point on one vertical, never NaN.
    for (const QPointF &point : miniPulsePoints({1, 2, 3}, QSizeF(0, 0)))
        EXPECT_TRUE(finite(point));
}

// Star k is lit when k is 0 or k is below the count, so a count of 3 lights stars 0 to 2, while 40
// lights all seven and stops there. Negative counts behave like 0.
TEST(Constellation, StarZeroIsAlwaysLitAndTheCountNeverReadsPastThePoints)
{
    const QList<QPointF> layout = tileConstellationLayout();
    ASSERT_EQ(layout.size(), 7);
    const struct {
        int count;
        QList<bool> lit;
    } cases[] = {
        {INT_MIN, {true, false, false, false, false, false, false}},
        {-1, {true, false, false, false, false, false, false}},
        {0, {true, false, false, false, false, false, false}},
        {1, {true, false, false, false, false, false, false}},
        {3, {true, true, true, false, false, false, false}},
        {7, {true, true, true, true, true, true, true}},
        {40, {true, true, true, true, true, true, true}},
        {INT_MAX, {true, true, true, true, true, true, true}},
    };
    for (const auto &entry : cases) {
        const QList<ConstellationStar> stars = constellationStars(layout, entry.count, QSizeF(92, 76));
        ASSERT_EQ(stars.size(), 7) << entry.count;
        QList<bool> lit;
        for (const ConstellationStar &star : stars)
            lit << star.lit;
        EXPECT_EQ(lit, entry.lit) << entry.count;
        expectNear(stars[4].centre, {0.82 * 92, 0.48 * 76}, "placed in the canvas");
        // Sizes belong to the star's place in the layout: these two hold for every count in the
        // table, whether the star is lit or not.
        EXPECT_EQ(stars[2].diameter, 13);
        EXPECT_EQ(stars[3].diameter, 8);
    }
}

// Shorter layouts must not be indexed past their end. The chain over n points has n - 1 segments,
// and the extra link appears only once star 5 exists: five points give 4 segments, six give 5 + 1
// = 6.
TEST(Constellation, AnyNumberOfPointsIsSafe)
{
    const QList<QPointF> layout = tileConstellationLayout();
    const struct {
        qsizetype points;
        qsizetype segments; // the chain, plus the link from star 2 to star 5
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 6}, {7, 7}};
    for (const auto &entry : cases) {
        const QList<QPointF> points = layout.mid(0, entry.points);
        for (int count : {-2, 0, 3, 40}) {
            const QList<ConstellationStar> stars = constellationStars(points, count, QSizeF(92, 76));
            EXPECT_EQ(stars.size(), entry.points);
            for (qsizetype k = 0; k < stars.size(); ++k)
                EXPECT_EQ(stars[k].lit, k == 0 || k < count) << entry.points << " points, count " << count;
        }
        const QList<QPointF> ends = constellationLines(points, QSizeF(92, 76));
        // The list holds two ends for each segment, one pair after another.
        EXPECT_EQ(ends.size(), 2 * entry.segments) << entry.points;
        const QList<AnalyticsMark> marks = constellationMarks(QRectF(0, 0, 92, 76), points, 3, Qt::green);
        // All the lines share a single mark, so seven points give 7 + 1 = 8 marks, while a lone
        // point has no line and gives 1.
        EXPECT_EQ(marks.size(), entry.points + (entry.segments > 0 ? 1 : 0)) << entry.points;
    }
    // Seven points make six chain segments, which fill entries 0 to 11, so the link is the last
    // pair, 12 and 13.
    const QList<QPointF> ends = constellationLines(layout, QSizeF(100, 100));
    expectNear(ends[12], {49, 52}, "the link starts at the centre star");
    expectNear(ends[13], {67, 82}, "and ends at star 5");

    // Points that are not numbers land at the edge instead of poisoning the path.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const ConstellationStar &star : constellationStars({{nan, 0.5}, {0.5, INFINITY}}, 2, QSizeF(10, 10)))
        EXPECT_TRUE(finite(star.centre));
}

// The share is held between 0 and 1 and multiplied by 360, so 0.25 gives 90 and 3 gives 360. NaN
// needs its own case because comparisons with it are false, and a simple limit could let it
// through.
TEST(ReachDial, TheShareIsLimitedToAWholeRing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double progress;
        double span;
    } cases[] = {{-0.5, 0}, {0, 0}, {0.25, 90}, {0.5, 180}, {1, 360}, {3, 360}, {nan, 0}, {INFINITY, 360}};
    for (const auto &entry : cases) {
        EXPECT_DOUBLE_EQ(reachSpanDegrees(entry.progress), entry.span) << entry.progress;
        const QList<AnalyticsMark> marks = reachDialMarks(QRectF(0, 0, 100, 100), entry.progress, Qt::blue);
        QList<Shape> shapes;
        for (const AnalyticsMark &mark : marks)
            shapes << mark.shape;
        // An empty share leaves the arc out altogether instead of adding one of zero length, so
        // the marks after the track move up by one index.
        if (entry.span == 0)
            EXPECT_EQ(shapes, (QList<Shape> {Shape::strokeCircle, Shape::strokeCircle, Shape::fillCircle}));
        else
            EXPECT_EQ(
                shapes, (QList<Shape> {Shape::strokeCircle, Shape::strokeArc, Shape::strokeCircle, Shape::fillCircle}));
    }
    // Half a ring has the arc, so the indexes below are track, arc, inner ring, dot. The 9-wide
    // dot is centred at 50 - 4.5 = 45.5.
    const QList<AnalyticsMark> marks = reachDialMarks(QRectF(0, 0, 100, 100), 0.5, Qt::blue);
    EXPECT_EQ(marks[0].rect, QRectF(7, 7, 86, 86)) << "the track, padded 7";
    EXPECT_EQ(marks[1].rect, QRectF(7, 7, 86, 86));
    EXPECT_EQ(marks[1].startAngle, 0);
    EXPECT_TRUE(marks[1].roundCaps);
    EXPECT_FALSE(marks[0].roundCaps);
    EXPECT_EQ(marks[2].rect, QRectF(20, 20, 60, 60)) << "the inner ring, inset 13";
    EXPECT_EQ(marks[3].rect, QRectF(45.5, 45.5, 9, 9));
}

// The painter turns the arc's clockwise-from-12 angles into its own: a
// quarter share fills the ring's top-right quarter only.
TEST(ReachDial, AQuarterFillsTheTopRightQuarter)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before any alpha is read back.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        paintAnalyticsMarks(painter, reachDialMarks(QRectF(0, 0, 100, 100), 0.25, Qt::blue));
    }
    // On the ring (radius 43) at 45° either side of 12 o'clock, and at 4:30.
    const auto alphaAt = [&](double degrees) {
        // Sine gives x and cosine gives y because the angle counts from 12 o'clock, and y is
        // subtracted because it grows downwards. For 45° this reads pixel (80, 19), for -45° (19,
        // 19).
        const double angle = degrees * M_PI / 180;
        return qAlpha(image.pixel(int(50 + 43 * std::sin(angle)), int(50 - 43 * std::cos(angle))));
    };
    EXPECT_GT(alphaAt(45), 200);
    // The track circle runs under the whole ring, so the uncovered places are held to a low alpha
    // and not to zero.
    EXPECT_LT(alphaAt(-45), 80);
    EXPECT_LT(alphaAt(135), 80);
}

// The dashes start every 8 along the outline, at 0, 8 and so on up to 248, which makes 32 starts
// and 64 ends.
TEST(PulseDial, DotsRunClockwiseFromTheTopEveryEightPoints)
{
    const QList<QPointF> ends = dottedRingDashes(QRectF(0, 0, 80, 80));
    // An outline of 80π ≈ 251.3 holds 32 dashes.
    ASSERT_EQ(ends.size(), 64);
    expectNear(ends[0], {40, 0}, "the first dash starts at 12 o'clock");
    EXPECT_GT(ends[1].x(), 40) << "and runs to the right";
    for (qsizetype k = 0; k < ends.size(); k += 2) {
        // The ends are joined by a straight chord, a trifle shorter than the arc of length 1,
        // hence the wider tolerance. The start point itself must lie exactly on the circle.
        EXPECT_NEAR(QLineF(ends[k], ends[k + 1]).length(), 1, 0.01);
        EXPECT_NEAR(QLineF(QPointF(40, 40), ends[k]).length(), 40, 1e-9);
    }
    EXPECT_TRUE(dottedRingDashes(QRectF(0, 0, 0, 10)).isEmpty());

    const QList<AnalyticsMark> marks = pulseDialMarks(QRectF(0, 0, 132, 132), Qt::blue);
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[0].colour, QColor::fromRgbF(0, 0, 0, 0.12f)) << "a dark disc";
    EXPECT_EQ(marks[1].rect, QRectF(6, 6, 120, 120)) << "the thin ring, inset 6";
    EXPECT_EQ(marks[2].shape, Shape::strokeSegments);
    EXPECT_EQ(marks[2].lineWidth, 2);
    EXPECT_TRUE(marks[2].roundCaps);
}

TEST(RecordStack, ThreeRecordsTiltedCounterClockwiseDarkestInFront)
{
    const QList<QPointF> centres = recordStackCentres(QRectF(0, 0, 92, 76));
    ASSERT_EQ(centres.size(), 3);
    expectNear(centres[1], {46, 38}, "the middle record stays at the centre");
    // (12, −8) turned 7° counter-clockwise rises and moves in a little.
    const double angle = 7 * M_PI / 180;
    // Works out to about (56.94, 28.60): the offset from the centre shrinks sideways from 12 to
    // 10.94 and grows upwards from 8 to 9.40.
    expectNear(centres[2],
        {46 + 12 * std::cos(angle) - 8 * std::sin(angle), 38 - 12 * std::sin(angle) - 8 * std::cos(angle)}, "front");
    // The back record mirrors the front one through the centre, at about (35.06, 47.40).
    expectNear(centres[0] - centres[1], centres[1] - centres[2], "back");

    const QList<AnalyticsMark> marks = recordStackMarks(QRectF(0, 0, 92, 76), Qt::red);
    ASSERT_EQ(marks.size(), 12);
    QList<double> discs;
    // Each record adds four marks, so i steps from disc to disc, with the groove at i + 2 and the
    // label dot at i + 3.
    for (qsizetype i = 0; i < marks.size(); i += 4) {
        discs << std::round(double(marks[i].colour.alphaF()) * 100) / 100;
        EXPECT_EQ(marks[i].rect.size(), QSizeF(52, 52));
        EXPECT_EQ(marks[i + 2].rect.size(), QSizeF(34, 34)) << "the groove, inset 9";
        EXPECT_EQ(marks[i + 3].rect.size(), QSizeF(8, 8)) << "the label dot";
    }
    EXPECT_EQ(discs, (QList<double> {0.18, 0.24, 0.30}));
}

// Each groove is inset 15 more than the one before and 0.008 stronger: the eighth has an inset of
// 7 * 15 = 105, leaving 40 of 250, and an opacity of 0.035 + 7 * 0.008 = 0.091.
TEST(VinylGrooves, EightGroovesFaintestOutsideAndNoneBeyondTheCentre)
{
    const QList<AnalyticsMark> marks = vinylGroovesMarks(QRectF(0, 0, 250, 250), Qt::blue);
    EXPECT_EQ(opacities(marks, Shape::strokeCircle),
        (QList<double> {0.035, 0.043, 0.051, 0.059, 0.067, 0.075, 0.083, 0.091}));
    EXPECT_EQ(marks[0].rect, QRectF(0, 0, 250, 250));
    EXPECT_EQ(marks[7].rect, QRectF(105, 105, 40, 40));
    EXPECT_EQ(opacities(marks, Shape::fillCircle), QList<double> {0.05});
    EXPECT_EQ(marks.last().rect, QRectF(92, 92, 66, 66));

    // A small backdrop keeps only the grooves that still have a size.
    const QList<AnalyticsMark> small = vinylGroovesMarks(QRectF(0, 0, 100, 60), Qt::blue);
    // The circle is 60 across, so insets 0 and 15 leave 60 and 30, and inset 30 leaves nothing.
    // The total of 2 also shows that the centre disc is dropped.
    EXPECT_EQ(small.size(), 2);
    for (const AnalyticsMark &mark : small)
        EXPECT_FALSE(mark.rect.isEmpty());
}

// The first tint starts the wash and the second carries the middle and the end. The last stop
// keeps the second tint's colour at zero opacity, so the wash fades without changing hue.
TEST(TintedGlass, TheFirstTwoTintsWashTheCard)
{
    const QColor red = Qt::red;
    const QColor blue = Qt::blue;
    const QColor green = Qt::green;
    const struct {
        const char *what;
        QList<QColor> tints;
        QColor first;
        QColor second;
    } cases[] = {
        {"none", {}, Qt::transparent, Qt::transparent},
        {"one, twice", {red}, red, red},
        {"two", {red, blue}, red, blue},
        {"a third has no effect", {red, blue, green}, red, blue},
    };
    for (const auto &entry : cases) {
        const QList<AnalyticsMark> marks = tintedGlassMarks(QRectF(0, 0, 300, 200), entry.tints, 22);
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0].cornerRadius, 22);
        EXPECT_EQ(marks[0].stops,
            (QGradientStops {{0.0, withOpacity(entry.first, 0.18)}, {0.5, withOpacity(entry.second, 0.10)},
                {1.0, withOpacity(entry.second, 0)}}))
            << entry.what;
        // The expected stops are built with withOpacity as well, so they cannot show what it does
        // to a transparent colour. This pins it down: without tints the card must stay clear, not
        // turn faintly black.
        for (const QGradientStop &stop : marks[0].stops)
            if (entry.tints.isEmpty())
                EXPECT_EQ(stop.second.alpha(), 0) << entry.what;
    }
}

// The diameter is the shorter side less twice the inset: 100 by 60 with inset 5 gives 50, centred
// in the rectangle.
TEST(Circles, InsetCirclesAreCentredAndVanishWhenTheInsetTakesThemAll)
{
    EXPECT_EQ(insetCircle(QRectF(0, 0, 100, 60), 0), QRectF(20, 0, 60, 60));
    EXPECT_EQ(insetCircle(QRectF(10, 10, 100, 60), 5), QRectF(35, 15, 50, 50));
    EXPECT_TRUE(insetCircle(QRectF(0, 0, 100, 60), 30).isEmpty());
    EXPECT_TRUE(insetCircle(QRectF(0, 0, 0, 0), 0).isEmpty());
    // QRectF::isEmpty is false for an infinite or NaN size, so this passes only if a result that
    // is not finite is turned into an empty rectangle.
    EXPECT_TRUE(insetCircle(QRectF(0, 0, INFINITY, 10), -INFINITY).isEmpty());
}

} // namespace
} // namespace velmo
