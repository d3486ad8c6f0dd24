// The repair of planned recipes: clamping, outline cleaning, the convex
// split and the issues that stop a plan.
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;
using test::movingOutline;
using test::movingTriangle;
using test::objectRecipe;
using test::textureRecipe;

namespace {

// Checks how a proposed recipe becomes a usable one or is turned down with an issue. `repaired()`
// returns a variant, and the two helpers at the top unpack it from opposite sides: one expects a
// recipe, the other an issue. Besides the repair itself, the tests pin the steps it shows again in
// its results, the clamping of regions and the convex split of layers. Proposals come from the
// shared fixtures, so that a case spells out only what matters to it.
ArtworkMotionRecipe repairedRecipe(const ArtworkMotionRecipe &proposal)
{
    const ArtworkMotionRepair repair = proposal.repaired();
    // gtest's fatal assertions need a void function, so a failed repair is recorded here and the
    // caller carries on with a default recipe.
    if (const auto *issue = std::get_if<ArtworkMotionPlanIssue>(&repair)) {
        ADD_FAILURE() << "repair failed: " << rawValue(*issue).toStdString();
        return {};
    }
    return std::get<ArtworkMotionRecipe>(repair);
}

// Gives nullopt when the repair succeeds, so comparing the result with an expected issue also
// fails if the plan was accepted.
std::optional<ArtworkMotionPlanIssue> issueOf(const ArtworkMotionRecipe &proposal)
{
    const ArtworkMotionRepair repair = proposal.repaired();
    if (const auto *issue = std::get_if<ArtworkMotionPlanIssue>(&repair))
        return *issue;
    return std::nullopt;
}

// `outline` moved by (dx, dy).
QList<ArtworkMotionPoint> shifted(const QList<ArtworkMotionPoint> &outline, double dx, double dy)
{
    QList<ArtworkMotionPoint> moved;
    for (const ArtworkMotionPoint &point : outline)
        moved.append({point.x + dx, point.y + dy});
    return moved;
}

// `count` points along the triangle's sides, its corners among them.
QList<ArtworkMotionPoint> sampledTriangle(int count)
{
    const ArtworkMotionPoint corners[] = {{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.8}};
    QList<ArtworkMotionPoint> points;
    const int perSide = count / 3;
    for (int side = 0; side < 3; ++side) {
        const ArtworkMotionPoint from = corners[side], to = corners[(side + 1) % 3];
        // The last side takes the remainder of the division: 64 points fall into 21, 21 and 22,
        // and 65 into 21, 21 and 23.
        const int steps = side < 2 ? perSide : count - 2 * perSide;
        for (int i = 0; i < steps; ++i) {
            // t stops short of 1 because the end corner is the start of the next side. Each corner
            // thus appears once and, at t = 0, with its exact coordinates.
            const double t = double(i) / steps;
            points.append({from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)});
        }
    }
    return points;
}

} // namespace

// Pulling in one edge leaves the opposite edge where it was: x = -0.005 with width 0.3 ends at
// 0.295, so the result starts at 0 and is 0.295 wide. A region 0.02 outside is refused, not
// trimmed. So is one with no width left, as when -0.01 + 0.01 puts the right edge at 0.
TEST(ArtworkMotionRegion, ClampingPullsInRegionsAtMostAHundredthOutside)
{
    const struct {
        const char *name;
        ArtworkMotionRegion region;
        std::optional<ArtworkMotionRegion> clamped;
    } cases[] = {
        {"half a hundredth left", {-0.005, 0.2, 0.3, 0.1}, ArtworkMotionRegion {0, 0.2, 0.295, 0.1}},
        {"two hundredths left", {-0.02, 0.2, 0.3, 0.1}, std::nullopt},
        {"half a hundredth past the bottom", {0.1, 0.8, 0.3, 0.205}, ArtworkMotionRegion {0.1, 0.8, 0.3, 0.2}},
        {"two hundredths past the right", {0.8, 0.1, 0.22, 0.3}, std::nullopt},
        {"inside", {0.1, 0.2, 0.3, 0.4}, ArtworkMotionRegion {0.1, 0.2, 0.3, 0.4}},
        {"zero width", {0.1, 0.2, 0, 0.4}, std::nullopt},
        {"nothing left inside", {-0.01, 0.2, 0.01, 0.4}, std::nullopt},
        {"infinite", {0.1, 0.2, INFINITY, 0.4}, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<ArtworkMotionRegion> clamped = c.region.clamped();
        // Stops the test on a mismatch, since both optionals are dereferenced below.
        ASSERT_EQ(clamped.has_value(), c.clamped.has_value()) << c.name;
        if (!clamped)
            continue;
        EXPECT_DOUBLE_EQ(clamped->x, c.clamped->x) << c.name;
        EXPECT_DOUBLE_EQ(clamped->y, c.clamped->y) << c.name;
        EXPECT_DOUBLE_EQ(clamped->width, c.clamped->width) << c.name;
        EXPECT_DOUBLE_EQ(clamped->height, c.clamped->height) << c.name;
    }
}

// A region too far out is dropped while the others stay, but a protected rectangle too far out
// fails the whole plan. The version and the layers, which a texture recipe has no use for, do not
// survive the repair.
TEST(ArtworkMotionRepair, TextureProposalsKeepTheirUsableRegions)
{
    ArtworkMotionRecipe proposal = textureRecipe(
        ArtworkMotionEffect::foliage, {{0.1, 0.1, 0.5, 0.5}, {1.5, 0.1, 0.2, 0.2}}, {{-0.005, 0.2, 0.3, 0.1}});
    proposal.version = 7;
    proposal.layers = QList<ArtworkMotionLayer> {movingTriangle()};
    // The expected protection goes through `clamped()` too, so that the comparison of whole
    // recipes meets the same rounding as the repair.
    const ArtworkMotionRecipe expected = textureRecipe(
        ArtworkMotionEffect::foliage, {{0.1, 0.1, 0.5, 0.5}}, {*ArtworkMotionRegion {-0.005, 0.2, 0.3, 0.1}.clamped()});
    EXPECT_EQ(repairedRecipe(proposal), expected);

    // The issues tell two failures apart: `geometry` when no region can be used or a protection is
    // out of range, `invisible` when the region is sound but covered. In the last case it spans
    // 0.2 to 0.5 both ways, inside a protection from 0.1 to 0.6.
    const struct {
        const char *name;
        ArtworkMotionRecipe proposal;
        ArtworkMotionPlanIssue issue;
    } cases[] = {
        {"no usable region", textureRecipe(ArtworkMotionEffect::water, {{1.5, 0.1, 0.2, 0.2}}),
            ArtworkMotionPlanIssue::geometry},
        {"protection too far out",
            textureRecipe(ArtworkMotionEffect::water, {{0.1, 0.1, 0.5, 0.5}}, {{-0.02, 0.2, 0.3, 0.1}}),
            ArtworkMotionPlanIssue::geometry},
        {"every region protected",
            textureRecipe(ArtworkMotionEffect::water, {{0.2, 0.2, 0.3, 0.3}}, {{0.1, 0.1, 0.5, 0.5}}),
            ArtworkMotionPlanIssue::invisible},
    };
    for (const auto &c : cases)
        EXPECT_EQ(issueOf(c.proposal), c.issue) << c.name;
}

// Cleaning must keep the remaining vertices in their order, from the same first vertex and with
// unchanged coordinates, because the repaired layer is compared with one built directly from
// `kept`.
TEST(ArtworkMotionRepair, OutlinesAreCleanedOfRepeatedAndStraightThroughVertices)
{
    const QList<ArtworkMotionPoint> triangle = movingTriangle().polygon;
    const QList<ArtworkMotionPoint> square {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}};
    const struct {
        const char *name;
        QList<ArtworkMotionPoint> proposed;
        QList<ArtworkMotionPoint> kept;
    } cases[] = {
        {"closed by its first vertex", triangle + QList {triangle.first()}, triangle},
        {"a vertex twice in a row", {triangle[0], triangle[1], triangle[1], triangle[2]}, triangle},
        {"a vertex in the middle of a side", {square[0], {0.5, 0.3}, square[1], square[2], square[3]}, square},
        {"the triangle's sides in 64 points", sampledTriangle(64), {{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.8}}},
    };
    for (const auto &c : cases) {
        const ArtworkMotionRecipe repaired = repairedRecipe(objectRecipe({movingOutline(c.proposed)}));
        // `value_or` covers a failed repair, whose default recipe may have no layers to look into.
        ASSERT_EQ(repaired.layers.value_or(QList<ArtworkMotionLayer>()).size(), 1) << c.name;
        EXPECT_EQ(repaired.layers->first(), movingOutline(c.kept)) << c.name;
    }
}

// Triangulating an outline of n vertices gives n - 2 triangles, here 4. The pieces have to move as
// one shape, so each carries the pivot of the whole outline; turning about their own centres would
// pull them apart.
TEST(ArtworkMotionLayer, AConcaveOutlineSplitsIntoTrianglesTurningAboutOnePivot)
{
    const QList<ArtworkMotionPoint> hexagon {
        {0.2, 0.2}, {0.45, 0.2}, {0.45, 0.45}, {0.7, 0.45}, {0.7, 0.7}, {0.2, 0.7}};
    const ArtworkMotionLayer layer = movingOutline(hexagon);
    // A layer that is already valid comes back whole, so the split is only exercised if this
    // outline is invalid.
    ASSERT_FALSE(layer.isValid());
    const QList<ArtworkMotionLayer> pieces = layer.convexPieces();
    ASSERT_EQ(pieces.size(), 4);

    // Both sums are 2.7, so the pivot is (0.45, 0.45), which is also the inner corner of the L.
    const ArtworkMotionPoint mean {
        (0.2 + 0.45 + 0.45 + 0.7 + 0.7 + 0.2) / 6, (0.2 + 0.2 + 0.45 + 0.45 + 0.7 + 0.7) / 6};
    // Compares in both directions, since a piece may run along a side the opposite way.
    const auto isHexagonEdge = [&](ArtworkMotionPoint a, ArtworkMotionPoint b) {
        for (qsizetype i = 0; i < hexagon.size(); ++i) {
            const ArtworkMotionPoint from = hexagon[i], to = hexagon[(i + 1) % hexagon.size()];
            if ((from == a && to == b) || (from == b && to == a))
                return true;
        }
        return false;
    };
    double area = 0;
    int outerEdges = 0;
    for (const ArtworkMotionLayer &piece : pieces) {
        EXPECT_TRUE(piece.isValid());
        ASSERT_EQ(piece.polygon.size(), 3);
        ASSERT_TRUE(piece.anchor.has_value());
        EXPECT_NEAR(piece.anchor->x, mean.x, 1e-12);
        EXPECT_NEAR(piece.anchor->y, mean.y, 1e-12);
        EXPECT_EQ(piece.translationX, layer.translationX);
        EXPECT_EQ(piece.rotation, layer.rotation);
        ASSERT_TRUE(piece.featherEdges.has_value());
        for (int e = 0; e < 3; ++e) {
            const bool outer = isHexagonEdge(piece.polygon[e], piece.polygon[(e + 1) % 3]);
            // Only sides of the original outline are feathered. A soft edge along a cut would show
            // as a seam inside the shape.
            EXPECT_EQ(piece.featherEdges->at(e), outer);
            outerEdges += outer;
        }
        area += std::abs(piece.signedArea());
    }
    // Four triangles have 12 edges: the 6 sides of the hexagon, and 3 cuts counted once from
    // either side.
    EXPECT_EQ(outerEdges, 6);
    // The 0.5 by 0.5 square less its 0.25 by 0.25 notch: 0.25 - 0.0625. Overlapping pieces would
    // raise the sum, gaps would lower it.
    EXPECT_NEAR(area, 0.1875, 1e-9);

    // The clockwise outline splits as well.
    QList<ArtworkMotionPoint> clockwise = hexagon;
    std::reverse(clockwise.begin(), clockwise.end());
    EXPECT_EQ(movingOutline(clockwise).convexPieces().size(), 4);
    // A valid layer is its only piece, unchanged.
    ArtworkMotionLayer triangle = movingTriangle();
    // An uneven pattern shows that the flags are passed through and not worked out anew.
    triangle.featherEdges = QList<bool> {false, true, false};
    EXPECT_EQ(triangle.convexPieces(), QList {triangle});
}

TEST(ArtworkMotionLayer, OutlinesThatCannotBeSplitGiveNoPieces)
{
    ArtworkMotionLayer tooFast
        = movingOutline({{0.2, 0.2}, {0.45, 0.2}, {0.45, 0.45}, {0.7, 0.45}, {0.7, 0.7}, {0.2, 0.7}});
    // The same outline splits into four at the fixture's speed, so the translation alone is what
    // rules this one out.
    tooFast.translationX = 0.1;
    // The bow-tie's first and third sides cross near (0.37, 0.33). The last outline is the whole
    // cover less a triangle of 0.25, so it still fills 0.75 of it.
    const struct {
        const char *name;
        ArtworkMotionLayer layer;
    } cases[] = {
        {"bow-tie", movingOutline({{0.2, 0.2}, {0.7, 0.6}, {0.7, 0.2}, {0.2, 0.4}})},
        {"moving too far", tooFast},
        {"nine vertices",
            movingOutline({{0.2, 0.2}, {0.3, 0.15}, {0.4, 0.2}, {0.5, 0.15}, {0.6, 0.2}, {0.6, 0.6}, {0.5, 0.65},
                {0.4, 0.6}, {0.2, 0.6}})},
        {"too large", movingOutline({{0, 0}, {1, 0}, {1, 1}, {0.5, 0.5}, {0, 1}})},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.layer.convexPieces().isEmpty()) << c.name;
    EXPECT_EQ(issueOf(objectRecipe({tooFast})), ArtworkMotionPlanIssue::geometry);
}

// The limit is applied layer by layer in the proposed order. After the two crowns 10 pieces are
// taken; the notched shape would make 13 and is left out whole, while the arrow behind it still
// fits and makes 12.
TEST(ArtworkMotionRepair, PiecesBeyondTwelveDropTheirWholeLayer)
{
    // Five, five, three and two triangles, one shape to each quarter.
    const QList<ArtworkMotionPoint> crown {
        {0, 0.45}, {0.45, 0.45}, {0.45, 0}, {0.3, 0.2}, {0.225, 0}, {0.15, 0.2}, {0, 0}};
    const QList<ArtworkMotionPoint> notched {{0, 0.45}, {0.45, 0.45}, {0.45, 0}, {0.225, 0.2}, {0, 0}};
    const QList<ArtworkMotionPoint> arrow {{0, 0}, {0.225, 0.15}, {0.45, 0}, {0.225, 0.45}};
    const QList<ArtworkMotionLayer> proposed {movingOutline(shifted(crown, 0.02, 0.02)),
        movingOutline(shifted(crown, 0.52, 0.02)), movingOutline(shifted(notched, 0.02, 0.52)),
        movingOutline(shifted(arrow, 0.52, 0.52))};
    const int expectedPieces[] = {5, 5, 3, 2};
    // The sum above rests on these counts, so they are checked before the repair.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(proposed[i].convexPieces().size(), expectedPieces[i]) << i;

    const ArtworkMotionRecipe repaired = repairedRecipe(objectRecipe(proposed));
    ASSERT_EQ(repaired.layers->size(), 12);
    // Shifted by 0.02, the crowns reach down to y = 0.47. The last two pieces must lie right of
    // 0.5, which the notched shape in the lower left never does.
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(repaired.layers->at(i).polygon.first().y, 0.5) << i;
    for (int i = 10; i < 12; ++i)
        EXPECT_GT(repaired.layers->at(i).polygon.first().x, 0.5) << i;
}

// An object recipe whose layers are all protected reports `geometry`, unlike a texture recipe in
// the same position, which reports `invisible`.
TEST(ArtworkMotionRepair, PiecesUnderProtectionAreDroppedAndNoPieceIsAnIssue)
{
    const ArtworkMotionLayer free = movingOutline({{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}});
    const ArtworkMotionRegion overTriangle {0.35, 0.45, 0.3, 0.3};
    // Clamping may move the far edges by a rounding step.
    EXPECT_EQ(repairedRecipe(objectRecipe({movingTriangle(), free}, {overTriangle})),
        objectRecipe({free}, {*overTriangle.clamped()}));
    EXPECT_EQ(issueOf(objectRecipe({movingTriangle()}, {overTriangle})), ArtworkMotionPlanIssue::geometry);
    EXPECT_EQ(issueOf(objectRecipe({})), ArtworkMotionPlanIssue::geometry);
    // Regions do not make up for missing layers: an object recipe needs layers to move.
    ArtworkMotionRecipe withoutLayers = objectRecipe({});
    withoutLayers.layers.reset();
    withoutLayers.regions = {{0.1, 0.1, 0.5, 0.5}};
    EXPECT_EQ(issueOf(withoutLayers), ArtworkMotionPlanIssue::geometry);
}

TEST(ArtworkMotionRepair, AnOutlineOfManyVerticesGivesNoPiecesAndIsNeverCleaned)
{
    // Cleaned, it would be the valid triangle; cleaning it would take some
    // 10¹⁰ steps.
    EXPECT_EQ(issueOf(objectRecipe({movingOutline(sampledTriangle(100'000))})), ArtworkMotionPlanIssue::geometry);
    // One point more than the 64 that are still cleaned down to a triangle above, which pins the
    // limit from both sides.
    EXPECT_EQ(issueOf(objectRecipe({movingOutline(sampledTriangle(65))})), ArtworkMotionPlanIssue::geometry);
}

// The raw value has to survive the way there and back, and the lookup is case-sensitive:
// "Geometry" finds nothing.
TEST(ArtworkMotionPlanIssue, RawValuesAndSentences)
{
    const struct {
        ArtworkMotionPlanIssue issue;
        const char *raw;
        const char *sentence;
    } cases[] = {
        {ArtworkMotionPlanIssue::unsuitable, "unsuitable",
            "The AI could not find a suitable movement for this cover. Try Describe animation to choose an element "
            "to move."},
        {ArtworkMotionPlanIssue::geometry, "geometry",
            "The AI could not produce usable movement shapes for this cover. Try describing a single object to "
            "animate."},
        {ArtworkMotionPlanIssue::invisible, "invisible",
            "The proposed movement was too subtle on this cover. Try Describe animation to choose a more visible "
            "movement."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rawValue(c.issue), QString::fromUtf8(c.raw));
        EXPECT_EQ(artworkMotionPlanIssue(QString::fromUtf8(c.raw)), c.issue);
        EXPECT_EQ(description(c.issue), QString::fromUtf8(c.sentence));
    }
    EXPECT_EQ(artworkMotionPlanIssue(QStringLiteral("Geometry")), std::nullopt);
}
