#pragma once

#include "platform/date.h"
#include "platform/result.h"
#include "velmo/library/mix_adventure.h"
#include "velmo/library/mix_track_requirement.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace velmo {

// How a mix was asked for. Travels with the mix and its earlier versions.
struct MixRecipe {
    // The request text as the user gave it.
    QString prompt;
    // The mix's mood in a few words; empty for a fresh request.
    QString vibe;
    QSet<MixTrackRequirement> requirements;
    qint64 targetCount = 0;
    MixAdventure adventure = MixAdventure::balanced;
    Date createdAt;

    friend bool operator==(const MixRecipe &, const MixRecipe &) = default;

    // Every key is required; an unknown requirement or adventure fails the
    // whole recipe.
    static Result<MixRecipe> fromJson(const QJsonValue &value);
    // The requirements as an array in a fixed order.
    QJsonObject toJson() const;
};

size_t qHash(const MixRecipe &recipe, size_t seed = 0);

} // namespace velmo
