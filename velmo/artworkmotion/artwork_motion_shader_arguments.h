#pragma once

#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QList>
#include <QSizeF>
#include <QVector4D>

#include <array>

namespace velmo {

// What `artworkObjectMotion` is given for an `objects` recipe.
struct ArtworkObjectMotionArguments {
    QSizeF size;
    float time = 0;
    // 28 floats per layer, back to front.
    QList<float> layers;
    // x, y, width, height per protected region.
    QList<float> protectedRegions;
};

// What `artworkMotion` is given for a texture recipe: only the first four of
// each list, the missing ones zero.
struct ArtworkTextureMotionArguments {
    QSizeF size;
    float time = 0;
    // `flame` 0 … `light` 4.
    float effect = 0;
    std::array<QVector4D, 4> regions {};
    std::array<QVector4D, 4> protectedRegions {};
};

ArtworkObjectMotionArguments artworkObjectMotionArguments(const ArtworkMotionRecipe &recipe, QSizeF size, double time);
ArtworkTextureMotionArguments artworkTextureMotionArguments(
    const ArtworkMotionRecipe &recipe, QSizeF size, double time);

// The uniform block both fragment shaders read after the matrix and the
// opacity (std140: 16-byte vectors, no padding between these members). Its
// capacity is fixed, so what does not fit is left out, never written past.
struct ArtworkMotionUniformBlock {
    static constexpr int kLayers = 12;
    static constexpr int kLayerFloats = 28;
    static constexpr int kProtected = 8;
    static constexpr int kRegions = 4;

    // width, height [points], time [s], 0
    std::array<float, 4> sizeTime {};
    // layers, protected regions, effect index (−1 for `objects`), regions
    std::array<float, 4> counts {};
    std::array<float, kLayers * kLayerFloats> layers {};
    std::array<float, kProtected * 4> protectedRegions {};
    std::array<float, kRegions * 4> regions {};
    // Per layer, the box outside which it neither draws nor uncovers
    // anything (left, top, right, bottom), so that a pixel skips the layers
    // far from it.
    std::array<float, kLayers * 4> layerBounds {};
};
static_assert(sizeof(ArtworkMotionUniformBlock) == 1760);

ArtworkMotionUniformBlock artworkMotionUniforms(const ArtworkMotionRecipe &recipe, QSizeF size, double time);

} // namespace velmo
