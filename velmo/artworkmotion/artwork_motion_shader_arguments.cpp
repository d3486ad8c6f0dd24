/*
 * Flattens an animation recipe into the fixed float block the shaders read. Control starts in
 * `artworkMotionUniforms`, which branches on the effect: an `objects` recipe has each layer packed
 * into 28 floats and then gets a bounding box per layer, any other effect is packed as an effect
 * number with up to four regions of each kind. The functions keep no state, so the same recipe,
 * size and time give the same block. The slot order written here is a contract with the readers of
 * the block, `layerBounds` among them.
 */
#include "velmo/artworkmotion/artwork_motion_shader_arguments.h"

#include <algorithm>
#include <cmath>

namespace velmo {

std::array<float, 28> ArtworkMotionLayer::shaderParameters() const
{
    std::array<float, 28> block {};
    // Eight points at two floats each fill slots 9 to 24, right up to the timing flag in slot 25;
    // a ninth point would overwrite it.
    const qsizetype n = std::min<qsizetype>(polygon.size(), 8);
    QList<ArtworkMotionPoint> outline = polygon.first(n);
    // The points go out in one winding whichever way the polygon was stored. The stored order
    // stays as it is, so the feather flags have to be matched back to it below.
    if (signedArea() < 0)
        std::reverse(outline.begin(), outline.end());
    const ArtworkMotionPoint pivot = center();
    block[0] = float(n);
    block[1] = float(pivot.x);
    block[2] = float(pivot.y);
    block[3] = float(translationX);
    block[4] = float(translationY);
    block[5] = float(rotation);
    block[6] = float(scale);
    block[7] = float(duration);
    block[8] = float(phase);
    for (qsizetype i = 0; i < n; ++i) {
        block[9 + 2 * i] = float(outline[i].x);
        block[10 + 2 * i] = float(outline[i].y);
    }
    block[25] = timing == ArtworkMotionTiming::impact ? 1.0f : 0.0f;
    // Bit i stands for the edge from outline point i to the next one. With four points reversed,
    // outline edge 0 runs from stored point 3 to point 2, which is stored edge 2, so flag 2
    // decides bit 0.
    int mask = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ArtworkMotionPoint a = outline[i];
        const ArtworkMotionPoint b = outline[(i + 1) % n];
        // The stored edge with these end points, whichever way it runs.
        for (qsizetype j = 0; j < n; ++j) {
            const ArtworkMotionPoint p = polygon[j];
            const ArtworkMotionPoint q = polygon[(j + 1) % n];
            if ((p == a && q == b) || (p == b && q == a)) {
                // With no list of flags every matched edge gets its bit; a list that is too short
                // leaves the bits of the remaining edges clear.
                if (!featherEdges || featherEdges->value(j, false))
                    mask |= 1 << i;
                break;
            }
        }
    }
    // At most eight bits, so no more than 255, which a float holds exactly.
    block[26] = float(mask);
    return block;
}

ArtworkObjectMotionArguments artworkObjectMotionArguments(const ArtworkMotionRecipe &recipe, QSizeF size, double time)
{
    ArtworkObjectMotionArguments arguments {size, float(time), {}, {}};
    // A recipe without layers gives an empty list. Nothing is capped here; `artworkMotionUniforms`
    // cuts the lists to the block's capacity.
    for (const ArtworkMotionLayer &layer : recipe.layers.value_or(QList<ArtworkMotionLayer> {})) {
        const std::array<float, 28> block = layer.shaderParameters();
        arguments.layers.append(QList<float>(block.begin(), block.end()));
    }
    for (const ArtworkMotionRegion &region : recipe.protectedRegions)
        arguments.protectedRegions.append(
            {float(region.x), float(region.y), float(region.width), float(region.height)});
    return arguments;
}

namespace {

// The place of the layer at rest, and every place its loop takes it: a
// point at distance d from the pivot stays within d × (1 + scale) of the
// moved pivot.
std::array<float, 4> layerBounds(const std::array<float, 28> &block)
{
    const int n = int(block[0]);
    // An outline without an area gets an inverted box, left beyond right, which no point lies in.
    if (n < 3)
        return {1, 1, 0, 0};
    const float pivotX = block[1];
    const float pivotY = block[2];
    float left = 1, top = 1, right = 0, bottom = 0, reach = 0;
    for (int i = 0; i < n; ++i) {
        const float x = block[9 + 2 * i];
        const float y = block[10 + 2 * i];
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        reach = std::max(reach, std::hypot(x - pivotX, y - pivotY));
    }
    // A pixel's width of smoothing at a hard edge, at any size shown.
    constexpr float kMargin = 0.01f;
    // The circle around the pivot covers every angle, so rotation needs no term of its own. A
    // negative scale counts as 0, since the layer also shows at its full size. Reach 0.2 and scale
    // 0.1 give 0.2 × 1.1 + 0.01 = 0.23; with pivot 0.5 and a travel of 0.05, the circle's share of
    // the box runs from 0.22 to 0.78.
    const float grown = reach * (1 + std::max(block[6], 0.0f)) + kMargin;
    const float travelX = std::abs(block[3]);
    const float travelY = std::abs(block[4]);
    return {std::min(left - kMargin, pivotX - grown - travelX), std::min(top - kMargin, pivotY - grown - travelY),
        std::max(right + kMargin, pivotX + grown + travelX), std::max(bottom + kMargin, pivotY + grown + travelY)};
}

QVector4D packed(const ArtworkMotionRegion &region)
{
    return {float(region.x), float(region.y), float(region.width), float(region.height)};
}

} // namespace

ArtworkTextureMotionArguments artworkTextureMotionArguments(const ArtworkMotionRecipe &recipe, QSizeF size, double time)
{
    ArtworkTextureMotionArguments arguments;
    arguments.size = size;
    arguments.time = float(time);
    // The shader gets the effect's position in this list, so reordering the list changes the
    // numbers sent. An effect that is not listed would give the list's length.
    const auto index = std::find(kArtworkMotionEffects.begin(), kArtworkMotionEffects.end(), recipe.effect);
    arguments.effect = float(index - kArtworkMotionEffects.begin());
    for (qsizetype i = 0; i < std::min<qsizetype>(recipe.regions.size(), 4); ++i)
        arguments.regions[i] = packed(recipe.regions[i]);
    for (qsizetype i = 0; i < std::min<qsizetype>(recipe.protectedRegions.size(), 4); ++i)
        arguments.protectedRegions[i] = packed(recipe.protectedRegions[i]);
    return arguments;
}

ArtworkMotionUniformBlock artworkMotionUniforms(const ArtworkMotionRecipe &recipe, QSizeF size, double time)
{
    using Block = ArtworkMotionUniformBlock;
    Block block;
    block.sizeTime = {float(size.width()), float(size.height()), float(time), 0};
    if (recipe.effect == ArtworkMotionEffect::objects) {
        const ArtworkObjectMotionArguments arguments = artworkObjectMotionArguments(recipe, size, time);
        // The cut falls between whole layers because the capacity is 12 × 28 = 336 floats:
        // thirteen layers bring 364 and the last one is dropped entire.
        const qsizetype layers = std::min<qsizetype>(arguments.layers.size(), block.layers.size());
        const qsizetype protection
            = std::min<qsizetype>(arguments.protectedRegions.size(), block.protectedRegions.size());
        std::copy_n(arguments.layers.cbegin(), layers, block.layers.begin());
        for (qsizetype i = 0; i < layers / Block::kLayerFloats; ++i) {
            std::array<float, 28> one;
            std::copy_n(block.layers.cbegin() + i * Block::kLayerFloats, 28, one.begin());
            const std::array<float, 4> bounds = layerBounds(one);
            std::copy(bounds.begin(), bounds.end(), block.layerBounds.begin() + 4 * i);
        }
        std::copy_n(arguments.protectedRegions.cbegin(), protection, block.protectedRegions.begin());
        block.counts = {float(layers / Block::kLayerFloats), float(protection / 4), -1, 0};
        return block;
    }
    const ArtworkTextureMotionArguments arguments = artworkTextureMotionArguments(recipe, size, time);
    // The block has room for eight protected regions, but a texture recipe fills only the first
    // four; the rest stay zero.
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c) {
            block.regions[4 * i + c] = arguments.regions[i][c];
            block.protectedRegions[4 * i + c] = arguments.protectedRegions[i][c];
        }
    }
    // Both counts are capped at 4 like the packing, so they never count a region that was left
    // out.
    block.counts = {0, float(std::min<qsizetype>(recipe.protectedRegions.size(), 4)), arguments.effect,
        float(std::min<qsizetype>(recipe.regions.size(), 4))};
    return block;
}

} // namespace velmo
