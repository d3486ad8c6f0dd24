#pragma once

#include "platform/date.h"
#include "platform/result.h"
#include "velmo/library/mix_recipe.h"
#include "velmo/library/track.h"

#include <QJsonObject>
#include <QList>

namespace velmo {

// One earlier state of a regenerated mix: what it held and how it was asked for.
struct MixVersion {
    Date createdAt;
    QList<Track> tracks;
    MixRecipe recipe;

    friend bool operator==(const MixVersion &, const MixVersion &) = default;

    // All three keys are required.
    static Result<MixVersion> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

size_t qHash(const MixVersion &version, size_t seed = 0);

} // namespace velmo
