#pragma once

#include "platform/result.h"
#include "velmo/ai/ordered_json.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QJsonObject>
#include <QList>

// The structured answer a model gives for one artwork: whether it can move,
// which effect fits, where, what stays still and which cut-outs move how.
// Each structure's schema tells the model what to write; answers are read
// back by property name. Guides (ranges, counts) are hints to the model and
// are not enforced on reading: the recipe checks deal with what comes.
namespace velmo::ArtworkMotionPlanner {

// The same cases and raw values as the recipe's.
using Effect = ArtworkMotionEffect;
using Timing = ArtworkMotionTiming;

OrderedJson effectSchema(const QString &description = {});
OrderedJson timingSchema(const QString &description = {});

struct Region {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static OrderedJson generationSchema();
    friend bool operator==(const Region &, const Region &) = default;
};

struct Point {
    double x = 0;
    double y = 0;

    static OrderedJson generationSchema();
    friend bool operator==(const Point &, const Point &) = default;
};

struct ObjectLayer {
    Timing timing = Timing::floating;
    QList<Point> polygon;
    double translationX = 0;
    double translationY = 0;
    double rotation = 0;
    double scale = 0;
    double duration = 0;
    double phase = 0;

    static OrderedJson generationSchema();
    friend bool operator==(const ObjectLayer &, const ObjectLayer &) = default;
};

struct Plan {
    bool suitable = false;
    Effect effect = Effect::objects;
    QList<Region> regions;
    QList<Region> protectedRegions;
    QList<ObjectLayer> layers;

    static OrderedJson generationSchema();
    // The plan an answer object holds. The first missing or mistyped
    // property fails it; an effect or timing that is no raw value fails with
    // `Unexpected rawValue "<text>" for Effect` (or `Timing`).
    static Result<Plan> fromGeneratedContent(const QJsonObject &content);

    friend bool operator==(const Plan &, const Plan &) = default;
};

} // namespace velmo::ArtworkMotionPlanner
