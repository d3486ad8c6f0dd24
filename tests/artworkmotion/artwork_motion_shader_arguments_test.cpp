// What the two motion shaders receive from a recipe: the 28 floats of a
// layer, the texture effects' fixed slots, and the uniform block that no
// recipe can overfill.
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "velmo/artworkmotion/artwork_motion_shader_arguments.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Follows recipes on their way to the shaders and compares the numbers that arrive. A layer packs
// itself into a block of 28 floats; the argument functions gather such blocks, or the regions of a
// texture effect, together with size and time; the uniform block then takes as much of them as its
// fixed arrays hold. Many expectations therefore address floats by position, and a change to the
// layout has to be made in the shaders as well.
std::vector<float> floats(const QList<ArtworkMotionPoint> &points)
{
    std::vector<float> out;
    for (const ArtworkMotionPoint &point : points) {
        out.push_back(float(point.x));
        out.push_back(float(point.y));
    }
    return out;
}

} // namespace

// Bit i of the mask stands for the edge from vertex i to the next one as sent, not as stored. When
// the outline is reversed the flags have to move along: a–b, b–c, c–a with true, false, true
// become c–b, b–a, a–c with false, true, true, which is 0b110. Without flags every edge is
// feathered, which gives 0b1111 for four vertices.
TEST(ShaderArguments, ALayerReachesTheShaderWoundPositivelyWithItsFeatherBitsFollowingTheEdges)
{
    const ArtworkMotionPoint a {0.2, 0.2}, b {0.2, 0.6}, c {0.6, 0.6}, d {0.6, 0.2};
    struct Case {
        const char *name;
        QList<ArtworkMotionPoint> polygon;
        std::optional<QList<bool>> feather;
        std::optional<ArtworkMotionTiming> timing;
        QList<ArtworkMotionPoint> outline;
        int mask;
        float impact;
    };
    const QList<Case> cases {
        // a → b → c winds negatively (x right, y down): reversed to c, b, a,
        // whose edges are the stored b–c, a–b and c–a.
        {"negative, feathered by edge", {a, b, c}, QList<bool> {true, false, true}, ArtworkMotionTiming::impact,
            {c, b, a}, 0b110, 1},
        {"negative, all feathered", {a, b, c, d}, std::nullopt, std::nullopt, {d, c, b, a}, 0b1111, 0},
        {"positive, kept", {a, d, c}, QList<bool> {false, true, false}, ArtworkMotionTiming::floating, {a, d, c}, 0b010,
            0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ArtworkMotionLayer layer = test::movingOutline(test.polygon);
        layer.featherEdges = test.feather;
        layer.timing = test.timing;
        layer.anchor = ArtworkMotionPoint {0.25, 0.75};
        layer.phase = 1.5;
        const std::array<float, 28> block = layer.shaderParameters();
        const qsizetype n = test.polygon.size();
        EXPECT_EQ(block[0], float(n));
        // After the vertex count come the pivot, the translation, rotation, scale, duration and
        // phase, in this order.
        EXPECT_EQ(std::vector<float>(block.begin() + 1, block.begin() + 9),
            (std::vector<float> {0.25f, 0.75f, float(layer.translationX), float(layer.translationY),
                float(layer.rotation), float(layer.scale), float(layer.duration), 1.5f}));
        EXPECT_EQ(std::vector<float>(block.begin() + 9, block.begin() + 9 + 2 * n), floats(test.outline));
        // There is room for eight vertices, 16 floats. What the outline leaves over, 10 floats for
        // a triangle, must be zero.
        EXPECT_EQ(std::vector<float>(block.begin() + 9 + 2 * n, block.begin() + 25), std::vector<float>(16 - 2 * n));
        // Only the impact timing sets this flag; floating and an unset timing both give 0.
        EXPECT_EQ(block[25], test.impact);
        EXPECT_EQ(block[26], float(test.mask));
        EXPECT_EQ(block[27], 0);
    }

    // Without an anchor the pivot is the vertex mean.
    const std::array<float, 28> centred = test::movingOutline({a, b, c, d}).shaderParameters();
    EXPECT_FLOAT_EQ(centred[1], 0.4f);
    EXPECT_FLOAT_EQ(centred[2], 0.4f);
}

// The index is the number by which the shader picks the effect, so this order is fixed. Unused
// slots are zero rectangles.
TEST(ShaderArguments, TextureEffectsGetTheirIndexAndFourSlotsOfEachKind)
{
    const ArtworkMotionRegion region {0.1, 0.2, 0.3, 0.4};
    const QList<std::pair<ArtworkMotionEffect, float>> effects {{ArtworkMotionEffect::flame, 0},
        {ArtworkMotionEffect::water, 1}, {ArtworkMotionEffect::clouds, 2}, {ArtworkMotionEffect::foliage, 3},
        {ArtworkMotionEffect::light, 4}};
    for (const auto &[effect, index] : effects) {
        SCOPED_TRACE(rawValue(effect).toStdString());
        const ArtworkTextureMotionArguments arguments
            = artworkTextureMotionArguments(test::textureRecipe(effect, {region}), {430, 430}, 2.5);
        EXPECT_EQ(arguments.effect, index);
        EXPECT_EQ(arguments.size, QSizeF(430, 430));
        EXPECT_EQ(arguments.time, 2.5f);
        EXPECT_EQ(arguments.regions[0], QVector4D(0.1f, 0.2f, 0.3f, 0.4f));
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(arguments.regions[i], QVector4D());
        for (const QVector4D &protection : arguments.protectedRegions)
            EXPECT_EQ(protection, QVector4D());
    }

    // Five of each: the first four pass.
    QList<ArtworkMotionRegion> five;
    // The x values run 0, 0.1, 0.2, 0.3, 0.4, so the fourth slot must hold 0.3 and the region at
    // 0.4 is left out.
    for (int i = 0; i < 5; ++i)
        five.append({0.1 * i, 0.1, 0.05, 0.05});
    const ArtworkMotionRecipe crowded = test::textureRecipe(ArtworkMotionEffect::light, five, five);
    const ArtworkTextureMotionArguments arguments = artworkTextureMotionArguments(crowded, {100, 100}, 0);
    EXPECT_FLOAT_EQ(arguments.regions[3].x(), 0.3f);
    EXPECT_FLOAT_EQ(arguments.protectedRegions[3].x(), 0.3f);
    const ArtworkMotionUniformBlock block = artworkMotionUniforms(crowded, {100, 100}, 0);
    // Layers, protected rectangles, effect index and regions, in that order. The third 4 is the
    // index of `light`, not a count.
    EXPECT_EQ(block.counts, (std::array<float, 4> {0, 4, 4, 4}));
    // The block has room for eight protected rectangles, but a texture effect fills four; the
    // other 16 floats stay zero.
    EXPECT_EQ(
        std::vector<float>(block.protectedRegions.begin() + 16, block.protectedRegions.end()), std::vector<float>(16));
}

TEST(ShaderArguments, ObjectRecipesPassTheirLayersAndProtectionAndNeverOverfillTheBlock)
{
    const ArtworkMotionRecipe empty = test::objectRecipe({});
    const ArtworkObjectMotionArguments none = artworkObjectMotionArguments(empty, {200, 200}, 1);
    EXPECT_TRUE(none.layers.isEmpty());
    EXPECT_TRUE(none.protectedRegions.isEmpty());
    // An object recipe has no texture effect, which the block marks with -1, since 0 already means
    // flame.
    EXPECT_EQ(artworkMotionUniforms(empty, {200, 200}, 1).counts, (std::array<float, 4> {0, 0, -1, 0}));

    // Thirteen layers and nine protected rectangles, each told apart.
    QList<ArtworkMotionLayer> layers;
    QList<ArtworkMotionRegion> protection;
    for (int i = 0; i < 13; ++i) {
        ArtworkMotionLayer layer = test::movingTriangle();
        // A phase of its own for each layer, from 0.1 to 1.3, shows up any layer that is swapped
        // or repeated.
        layer.phase = 0.1 * (i + 1);
        layers.append(layer);
    }
    for (int i = 0; i < 9; ++i)
        protection.append({0.01 * (i + 1), 0, 0.01, 0.01});
    const ArtworkMotionRecipe crowded = test::objectRecipe(layers, protection);
    const ArtworkObjectMotionArguments arguments = artworkObjectMotionArguments(crowded, {430, 430}, 3);
    // The argument lists carry everything, 13 layers and 9 rectangles. The cut to 12 and 8 happens
    // only in the uniform block.
    EXPECT_EQ(arguments.layers.size(), 13 * 28);
    EXPECT_EQ(arguments.protectedRegions.size(), 9 * 4);
    const std::array<float, 28> second = layers[1].shaderParameters();
    EXPECT_EQ(arguments.layers.mid(28, 28), QList<float>(second.begin(), second.end()));

    const ArtworkMotionUniformBlock block = artworkMotionUniforms(crowded, {430, 430}, 3);
    EXPECT_EQ(block.sizeTime, (std::array<float, 4> {430, 430, 3, 0}));
    EXPECT_EQ(block.counts, (std::array<float, 4> {12, 8, -1, 0}));
    EXPECT_EQ(std::vector<float>(block.layers.begin(), block.layers.end()),
        std::vector<float>(arguments.layers.begin(), arguments.layers.begin() + 12 * 28));
    // Float 28 is the x of the eighth rectangle, 0.01 * 8. The ninth has no place in the block.
    EXPECT_FLOAT_EQ(block.protectedRegions[28], 0.08f);
    EXPECT_EQ(block.regions, (std::array<float, 16> {}));
    // The triangle from 0.4 to 0.6 across, travelling 0.03 and growing 2 %,
    // stays inside its box; the box is no larger than that needs.
    const float left = block.layerBounds[0], top = block.layerBounds[1], right = block.layerBounds[2],
                bottom = block.layerBounds[3];
    // The limits are strict because the growth needs some room beyond the travel: the left edge
    // has to lie below 0.37 and the right one above 0.63.
    EXPECT_LT(left, 0.4f - 0.03f);
    EXPECT_GT(right, 0.6f + 0.03f);
    EXPECT_LT(top, 0.5f);
    EXPECT_GT(bottom, 0.7f);
    EXPECT_GT(left, 0.2f);
    EXPECT_LT(right, 0.8f);
}
