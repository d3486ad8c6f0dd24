// The cover shelf's motion and stage geometry, driven with frame times given
// by the test.
#include "velmo/browse/shelf_geometry.h"
#include "velmo/browse/shelf_motion.h"

#include <QVector3D>
#include <QVector4D>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;

namespace {

// The distance from the centred cover to its neighbour on a 1000 by 500 stage at scale 1, as the
// geometry test below confirms. A drag of this length moves the shelf by one cover.
constexpr double kFirstOffset = 190.96;
// Puts the centre of the stage at x = 500, where the click tests press.
constexpr double kWidth = 1000;

QStringList keys(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("album-%1").arg(i);
    return list;
}

// Calls appear() first, so each test starts with the row placed on the first album.
ShelfMotion shownShelf(int count)
{
    ShelfMotion motion(keys(count));
    motion.appear();
    return motion;
}

// Frames 1/60 s apart until the glide ends; the number of frames.
int settle(ShelfMotion &motion, double &now)
{
    // The limit of 1000 frames keeps a glide that never ends from hanging the test run.
    int frames = 0;
    while (motion.isGliding() && frames < 1000) {
        // The frame is drawn before the clock moves on, so the first one uses the caller's time,
        // and `now` ends one frame after the last. Passing it on to the next call keeps time
        // running forward.
        motion.advanceGlide(now);
        now += 1.0 / 60;
        ++frames;
    }
    return frames;
}

// A drag from `start` by `translation`, released with the pointer at rest.
std::optional<int> click(ShelfMotion &motion, QPointF start, QPointF translation = {})
{
    // The first change, with no translation, fixes the anchor at the current position; the second
    // moves relative to it.
    motion.dragChanged(0, kFirstOffset);
    motion.dragChanged(translation.x(), kFirstOffset);
    // The predicted end equals the release point, so no fling is added and only the click or drag
    // decision remains.
    return motion.dragEnded(start, start + translation, start + translation, translation, kWidth, kFirstOffset);
}

} // namespace

TEST(ShelfMotionTest, WithoutAlbumsNothingChanges)
{
    // The default constructor gives a shelf with no keys. Each call below must leave the position
    // at 0 and start no glide or drag.
    ShelfMotion motion;
    motion.appear();
    motion.stepShelf(1);
    motion.dragChanged(-400, kFirstOffset);
    EXPECT_EQ(motion.dragEnded({500, 200}, {100, 200}, {-900, 200}, {-400, 0}, kWidth, kFirstOffset), std::nullopt);
    motion.advanceGlide(1);
    EXPECT_EQ(motion.position(), 0);
    EXPECT_FALSE(motion.isGliding());
    EXPECT_FALSE(motion.dragAnchor());
    EXPECT_FALSE(motion.focusedAlbumID());
    EXPECT_FALSE(motion.focusedAlbum());
    EXPECT_TRUE(motion.visibleIndices().isEmpty());
}

TEST(ShelfMotionTest, FortyAlbumsStopAtTheSixteenthAndShowAtMostNineCovers)
{
    ShelfMotion motion = shownShelf(40);
    EXPECT_EQ(motion.shelfSize(), 16);
    // Four covers to each side of the centre may show; at position 0 there are none on the left,
    // which leaves five.
    EXPECT_EQ(motion.visibleIndices(), (QList<int> {0, 1, 2, 3, 4}));
    double now = 0;
    // Thirty settled steps are about twice what the shelf holds, so the later ones push against
    // its end.
    for (int i = 0; i < 30; ++i) {
        motion.stepShelf(1);
        settle(motion, now);
    }
    EXPECT_EQ(motion.position(), 15);
    EXPECT_EQ(motion.focusedIndex(), 15);
    motion.stepShelf(1);
    EXPECT_EQ(motion.glideTarget(), 15);
    // A fling far past the end.
    motion.dragChanged(-2000, kFirstOffset);
    // The drag of 2000 points is worth about 10.5 covers, but the position is held half a cover
    // past the last index, 15.
    EXPECT_EQ(motion.position(), 15.5);
    motion.dragEnded({900, 100}, {100, 100}, {-5000, 100}, {-800, 0}, kWidth, kFirstOffset);
    EXPECT_EQ(motion.glideTarget(), 15);
    settle(motion, now);
    EXPECT_EQ(motion.position(), 15);

    motion.stepShelf(-1);
    settle(motion, now);
    motion.stepShelf(-1);
    settle(motion, now);
    // Two steps back lead to 13, so four covers to the left start at 9 and the right side ends at
    // the shelf's last cover.
    EXPECT_EQ(motion.visibleIndices(), (QList<int> {9, 10, 11, 12, 13, 14, 15}));
    motion.stepShelf(-5);
    settle(motion, now);
    // From 13 back to 8 both sides have room: 4 to 12 makes nine covers.
    EXPECT_EQ(motion.visibleIndices().size(), 9);
}

TEST(ShelfMotionTest, ClicksOpenTheCentredCoverOrGlideToTheClickedOne)
{
    ShelfMotion motion = shownShelf(5);
    // 3 pt sideways and 50 pt down: a click on the centred cover.
    EXPECT_EQ(click(motion, {500, 200}, {3, 50}), 0);
    EXPECT_FALSE(motion.isGliding());
    // The release has to clear the anchor, or the next drag would measure from an old position.
    EXPECT_FALSE(motion.dragAnchor());

    // One firstOffset right of the centre: the next cover, reached by a glide.
    EXPECT_EQ(click(motion, {500 + kFirstOffset, 200}), std::nullopt);
    // A click on a side cover opens nothing yet; it returns no index and only starts the glide.
    EXPECT_TRUE(motion.isGliding());
    EXPECT_EQ(motion.glideTarget(), 1);
    // The focus follows the position, not the target.
    EXPECT_EQ(motion.focusedIndex(), 0);
    double now = 0;
    settle(motion, now);
    EXPECT_EQ(motion.focusedIndex(), 1);
    EXPECT_EQ(click(motion, {500, 200}), 1);

    // 10 pt sideways is a drag, not a click.
    EXPECT_EQ(click(motion, {500, 200}, {10, 0}), std::nullopt);
    // The drag shifted the row by 10 / 190.96, about 0.05 of a cover, so a glide has to bring it
    // back to rest.
    EXPECT_TRUE(motion.isGliding());
}

TEST(ShelfMotionTest, APullPastTheFirstCoverStopsHalfACoverOutAndGlidesBack)
{
    ShelfMotion motion = shownShelf(5);
    motion.dragChanged(0, kFirstOffset);
    motion.dragChanged(3 * kFirstOffset, kFirstOffset);
    // Three covers to the right would mean -3; the same half-cover limit applies at this end.
    EXPECT_EQ(motion.position(), -0.5);
    EXPECT_EQ(motion.focusedIndex(), 0);
    motion.dragEnded({300, 100}, {300 + 3 * kFirstOffset, 100}, {300 + 3 * kFirstOffset, 100}, {3 * kFirstOffset, 0},
        kWidth, kFirstOffset);
    EXPECT_EQ(motion.glideTarget(), 0);
    double now = 0;
    settle(motion, now);
    EXPECT_EQ(motion.position(), 0);
}

TEST(ShelfMotionTest, AFlingCarriesAtMostTwoCovers)
{
    struct Case {
        // How far beyond the release point the pointer is predicted to go. Negative values point
        // left, towards higher indices.
        double predictedAhead;
        double target;
    };
    // Dragged one cover to the left from 5; the pointer rests at 400.
    for (const Case &c : {Case {0, 6}, Case {-kFirstOffset * 2.5, 7}, Case {-2000, 8}, Case {2000, 4}}) {
        // The drag brings the shelf to 6 in each case. A prediction 2.5 covers ahead adds one
        // cover, giving 7; one of about 10.5 covers adds two, giving 8; the same to the right
        // gives 4. The prediction is therefore damped as well as limited.
        ShelfMotion motion = shownShelf(16);
        motion.stepShelf(5);
        double now = 0;
        settle(motion, now);
        motion.dragChanged(0, kFirstOffset);
        motion.dragChanged(-kFirstOffset, kFirstOffset);
        const QPointF location(400, 100);
        // The start lies one firstOffset right of the release point, which keeps start, location
        // and translation consistent.
        motion.dragEnded({400 + kFirstOffset, 100}, location, location + QPointF(c.predictedAhead, 0),
            {-kFirstOffset, 0}, kWidth, kFirstOffset);
        EXPECT_EQ(motion.glideTarget(), c.target) << c.predictedAhead;
    }
}

TEST(ShelfMotionTest, StepsDuringAGlideGoOneCoverBeyondTheNearestOne)
{
    ShelfMotion motion = shownShelf(10);
    motion.stepShelf(1);
    // One frame moves the row to about 0.095, so the nearest cover is still 0.
    motion.advanceGlide(0);
    motion.stepShelf(1);
    motion.stepShelf(1);
    EXPECT_NEAR(motion.position(), 0.095, 0.001);
    // Each further step counts from the nearest cover, 0, and not from the running target, so
    // three quick steps aim at 1 instead of 3.
    EXPECT_EQ(motion.glideTarget(), 1);
}

TEST(ShelfMotionTest, TheGlideMovesByTheTimeBetweenFramesCappedAtFiftyMilliseconds)
{
    ShelfMotion motion = shownShelf(3);
    motion.stepShelf(1);
    motion.advanceGlide(10);
    // The first frame has no earlier tick to measure from and counts as 1/120 s. At the glide's
    // rate of 12 per second that is an exponent of 0.1.
    const double first = 1 - std::exp(-0.1);
    EXPECT_NEAR(motion.position(), first, 1e-12);
    // 200 ms later counts as 50 ms.
    motion.advanceGlide(10.2);
    // The cap turns 0.2 s into 0.05 s, and 12 × 0.05 gives 0.6. The fraction applies to the
    // distance still left, not to the whole step.
    EXPECT_NEAR(motion.position(), first + (1 - std::exp(-0.6)) * (1 - first), 1e-12);
    // The tick keeps the real frame time, not the capped one, so the next frame measures from
    // 10.2.
    EXPECT_EQ(motion.lastTick(), 10.2);
    // Within 0.002 of the target it lands exactly and stops.
    double now = 10.2;
    settle(motion, now);
    EXPECT_EQ(motion.position(), 1);
    EXPECT_FALSE(motion.lastTick());
    const double before = motion.position();
    // Without a glide a late frame must not move the row.
    motion.advanceGlide(now + 1);
    EXPECT_EQ(motion.position(), before);
}

TEST(ShelfMotionTest, ADragCatchesARunningGlideWhereItIs)
{
    ShelfMotion motion = shownShelf(10);
    motion.stepShelf(1);
    motion.advanceGlide(0);
    // The exponents 0.1 and 12 × 0.02 add up to 0.34, so the row is caught at about 0.29.
    motion.advanceGlide(0.02);
    const double caught = motion.position();
    motion.dragChanged(0, kFirstOffset);
    EXPECT_FALSE(motion.isGliding());
    EXPECT_EQ(motion.dragAnchor(), caught);
    motion.dragChanged(-kFirstOffset * 2, kFirstOffset);
    // The drag adds its two covers to the caught position, giving about 2.29, so the row does not
    // jump when it is grabbed.
    EXPECT_DOUBLE_EQ(motion.position(), caught + 2);
    EXPECT_EQ(motion.focusedIndex(), 2);
}

TEST(ShelfMotionTest, AListChangeKeepsTheFocusedAlbumOrTakesTheFirstOneOnTheShelf)
{
    ShelfMotion motion = shownShelf(20);
    motion.stepShelf(1);
    double now = 0;
    settle(motion, now);
    motion.stepShelf(1);
    // Leaves a glide from 1 to 2 running at about 1.095, so the list changes while the row is
    // moving.
    motion.advanceGlide(now);
    ASSERT_EQ(motion.focusedAlbumID(), QStringLiteral("album-1"));

    // album-1 moves to index 4: still focused, there at once, no glide.
    QStringList reordered = keys(20);
    reordered.move(1, 4);
    motion.albumKeysChanged(reordered);
    EXPECT_EQ(motion.focusedAlbumID(), QStringLiteral("album-1"));
    EXPECT_EQ(motion.position(), 4);
    EXPECT_FALSE(motion.isGliding());

    // Moved to index 19, past the shelf: the first album at 0.
    reordered.move(4, 19);
    motion.albumKeysChanged(reordered);
    EXPECT_EQ(motion.focusedAlbumID(), reordered.first());
    EXPECT_EQ(motion.focusedIndex(), 0);
    EXPECT_EQ(motion.position(), 0);
    EXPECT_FALSE(motion.visibleIndices().isEmpty());

    // Gone: the first album; emptied: none.
    motion.albumKeysChanged(reordered.mid(1));
    EXPECT_EQ(motion.focusedAlbumID(), reordered.at(1));
    motion.albumKeysChanged({});
    EXPECT_FALSE(motion.focusedAlbumID());
    EXPECT_EQ(motion.position(), 0);
}

TEST(ShelfMotionTest, AppearingPlacesTheRowOnTheFocusedAlbumAndDisappearingStopsIt)
{
    ShelfMotion motion = shownShelf(20);
    EXPECT_EQ(motion.focusedAlbumID(), QStringLiteral("album-0"));
    motion.stepShelf(1);
    double now = 0;
    settle(motion, now);
    motion.stepShelf(1);
    motion.advanceGlide(now);
    motion.disappear();
    EXPECT_FALSE(motion.isGliding());
    EXPECT_FALSE(motion.lastTick());
    motion.appear();
    // The row goes to the focused album, 1, and neither resumes at about 1.095 nor completes the
    // interrupted glide to 2.
    EXPECT_EQ(motion.position(), 1);
    EXPECT_EQ(motion.focusedAlbumID(), QStringLiteral("album-1"));
}

TEST(ShelfGeometryTest, TheStageMeasuresFollowWidthHeightAndTheClampedScale)
{
    const ShelfStage stage = ShelfGeometry::stage(1000, 500, 1.0);
    EXPECT_DOUBLE_EQ(stage.coverSide, 217);
    EXPECT_DOUBLE_EQ(stage.firstOffset, 190.96);
    EXPECT_NEAR(stage.sideSpacing, 201.16, 0.005);
    // (482.64 - 190.96) / 1.45 is about 201.16; covers further out are spaced by this, not by the
    // wider first offset.
    EXPECT_DOUBLE_EQ(stage.sideSpacing, (482.64 - 190.96) / 1.4500000000000002);

    struct Case {
        double scale;
        double acting;
    };
    // The accepted scale runs from 0.65 to 1.6, so 3.0 and 0.1 act as those limits and 1.2 passes
    // unchanged.
    for (const Case &c : {Case {3.0, 1.6}, Case {0.1, 0.65}, Case {1.2, 1.2}}) {
        EXPECT_DOUBLE_EQ(ShelfGeometry::clampedScale(c.scale), c.acting);
        // A narrow stage: 180 × scale, the height term does not bind.
        EXPECT_DOUBLE_EQ(ShelfGeometry::stage(600, 420, c.scale).coverSide, 180 * c.acting) << c.scale;
    }
    EXPECT_DOUBLE_EQ(ShelfGeometry::stage(3000, 500, 3.0).coverSide, 430);

    EXPECT_EQ(ShelfGeometry::stageHeight(500), 420);
    EXPECT_DOUBLE_EQ(ShelfGeometry::stageHeight(1000), 580);
    EXPECT_EQ(ShelfGeometry::stageHeight(2000), 680);
    // A short page gives the stage what the rest leaves, down to 200.
    EXPECT_EQ(ShelfGeometry::fittedStageHeight(1000, 300), 580);
    // 628 - 320 leaves 308, less than the stage would take by itself. In the next case 400 - 320
    // leaves only 80, which is raised to 200.
    EXPECT_EQ(ShelfGeometry::fittedStageHeight(628, 320), 308);
    EXPECT_EQ(ShelfGeometry::fittedStageHeight(400, 320), 200);
}

TEST(ShelfGeometryTest, CoversShrinkDarkenFadeAndTurnByTheirDistance)
{
    const ShelfStage stage = ShelfGeometry::stage(1000, 500, 1.0);
    struct Case {
        int index;
        double position;
        bool hidden;
        double scale, brightness, opacity, offsetX, z;
    };
    const double ss = stage.sideSpacing;
    for (const Case &c : {
             // With d as the distance from the position, scale loses 0.11 per cover up to d = 3
             // and brightness 0.11 up to d = 2. Opacity falls from 1 at d = 3 to 0 at d = 3.7, so
             // 3.35 gives 0.5. The z value is 100 - d plus 0.0001 per index: index 5 at d = 3
             // gives 97.0005. The small index part keeps two covers at equal distance from sharing
             // a depth.
             Case {2, 2, false, 1, 0, 1, 0, 100.0002},
             Case {3, 2, false, 0.89, -0.11, 1, stage.firstOffset, 99.0003},
             Case {1, 2, false, 0.89, -0.11, 1, -stage.firstOffset, 99.0001},
             Case {0, 0.5, false, 1 - 0.055, -0.055, 1, -(ss * 0.5 + (stage.firstOffset - ss) * 0.5), 99.5},
             Case {5, 2, false, 0.67, -0.22, 1, 3 * ss + stage.firstOffset - ss, 97.0005},
             Case {7, 3.65, false, 0.67, -0.22, 0.5, 3.35 * ss + stage.firstOffset - ss, 96.6507},
             Case {7, 3.3, true, 0.67, -0.22, 0, 3.7 * ss + stage.firstOffset - ss, 96.3007},
         }) {
        const ShelfCoverPlacement cover = ShelfGeometry::cover(c.index, c.position, stage);
        const auto name = QStringLiteral("%1 at %2").arg(c.index).arg(c.position).toStdString();
        EXPECT_EQ(cover.hidden, c.hidden) << name;
        EXPECT_NEAR(cover.scale, c.scale, 1e-9) << name;
        EXPECT_NEAR(cover.brightness, c.brightness, 1e-9) << name;
        EXPECT_NEAR(cover.opacity, c.opacity, 1e-9) << name;
        EXPECT_NEAR(cover.offsetX, c.offsetX, 1e-9) << name;
        EXPECT_NEAR(cover.z, c.z, 1e-9) << name;
    }
}

TEST(ShelfGeometryTest, SideCoversTurnTheirOuterEdgeTowardsTheViewerInPerspective)
{
    const ShelfStage stage = ShelfGeometry::stage(1000, 500, 1.0);
    const float side = float(stage.coverSide);
    // The projected height of the cover's edge at x.
    const auto edgeHeight = [&](const QMatrix4x4 &m, float x) {
        const QVector4D top = m * QVector4D(x, 0, 0, 1);
        const QVector4D bottom = m * QVector4D(x, side, 0, 1);
        EXPECT_FLOAT_EQ(top.z(), 0); // flattened: nothing clipped by depth
        // Dividing by w applies the perspective, so a result above the cover's side means the edge
        // is nearer to the viewer.
        return bottom.y() / bottom.w() - top.y() / top.w();
    };

    const ShelfCoverPlacement centre = ShelfGeometry::cover(3, 3, stage);
    // At distance 0 there is no turn, so the edge keeps its full height.
    EXPECT_FLOAT_EQ(edgeHeight(centre.rotation, 0), side);

    const ShelfCoverPlacement right = ShelfGeometry::cover(4, 3, stage);
    const ShelfCoverPlacement left = ShelfGeometry::cover(2, 3, stage);
    EXPECT_GT(edgeHeight(right.rotation, side), side);
    EXPECT_LT(edgeHeight(right.rotation, 0), side);
    EXPECT_GT(edgeHeight(left.rotation, 0), side);
    EXPECT_LT(edgeHeight(left.rotation, side), side);
    // The centre line stays where it was, and the two sides mirror each other.
    const QVector4D middle = right.rotation * QVector4D(side / 2, side / 2, 0, 1);
    // The turn is about the vertical centre line, so that line must not shift sideways.
    EXPECT_NEAR(middle.x() / middle.w(), side / 2, 1e-3);
    EXPECT_NEAR(edgeHeight(right.rotation, side), edgeHeight(left.rotation, 0), 1e-3);

    // The full 50° one cover out: the near edge at cos 50° of the half side,
    // seen from coverSide / 0.58 away.
    const double distance = stage.coverSide / 0.58;
    // With a side of 217 the viewer is about 374.1 away and the edge comes forward by about 83.1.
    // The edge is magnified by 374.1 / 291.0, about 1.286, to a height near 279.
    const double depth = std::sin(50 * M_PI / 180) * side / 2;
    EXPECT_NEAR(edgeHeight(right.rotation, side), side * distance / (distance - depth), 1e-2);
    const QVector4D near = right.rotation * QVector4D(side, 0, 0, 1);
    EXPECT_NEAR(
        near.x() / near.w() - side / 2, std::cos(50 * M_PI / 180) * side / 2 * distance / (distance - depth), 1e-2);

    // Halfway there, half the turn; and the drawn transform adds the scale.
    const ShelfCoverPlacement half = ShelfGeometry::cover(4, 3.5, stage);
    EXPECT_LT(edgeHeight(half.rotation, side), edgeHeight(right.rotation, side));
    // Measured on the centre line, where the turn changes no height, so only the scale of 0.89
    // remains: about 193.1.
    EXPECT_NEAR(edgeHeight(right.transform, side / 2), side * 0.89, 1e-2);
}
