#pragma once

#include "platform/result.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QJsonObject>
#include <QJsonValue>

// The JSON form of motion recipes: keys are the field names, an absent
// optional is left out and a null reads as absent, unknown keys are ignored;
// a missing required key, a value of another type, a version that is no
// whole number or an unknown effect or timing fails the whole record.
namespace velmo::ArtworkMotionCoding {

QJsonObject toJson(ArtworkMotionPoint point);
QJsonObject toJson(const ArtworkMotionRegion &region);
QJsonObject toJson(const ArtworkMotionLayer &layer);
QJsonObject toJson(const ArtworkMotionRecipe &recipe);
QJsonObject toJson(const SavedArtworkMotion &saved);

// The error names the first thing that did not read.
Result<ArtworkMotionRecipe> recipe(const QJsonValue &json);
Result<SavedArtworkMotion> savedMotion(const QJsonValue &json);

} // namespace velmo::ArtworkMotionCoding
