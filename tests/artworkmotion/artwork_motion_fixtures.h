#pragma once

#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QList>

namespace velmo::test {

// A valid moving triangle, about 0.2 across, in the middle of the artwork.
inline ArtworkMotionLayer movingTriangle()
{
    ArtworkMotionLayer layer;
    layer.polygon = {{0.4, 0.5}, {0.6, 0.5}, {0.5, 0.7}};
    layer.translationX = 0.03;
    layer.rotation = 0.1;
    layer.scale = 0.02;
    layer.duration = 8;
    return layer;
}

// A layer moving like `movingTriangle` along `polygon`.
inline ArtworkMotionLayer movingOutline(QList<ArtworkMotionPoint> polygon)
{
    ArtworkMotionLayer layer = movingTriangle();
    layer.polygon = std::move(polygon);
    return layer;
}

inline ArtworkMotionRecipe objectRecipe(QList<ArtworkMotionLayer> layers, QList<ArtworkMotionRegion> protection = {})
{
    return {2, ArtworkMotionEffect::objects, {}, std::move(protection), std::move(layers)};
}

inline ArtworkMotionRecipe textureRecipe(
    ArtworkMotionEffect effect, QList<ArtworkMotionRegion> regions, QList<ArtworkMotionRegion> protection = {})
{
    return {1, effect, std::move(regions), std::move(protection), std::nullopt};
}

} // namespace velmo::test
