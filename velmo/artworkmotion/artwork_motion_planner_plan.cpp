/*
 * Builds the JSON schemas that describe a plan to the model, and turns the model's answer back
 * into a Plan. The schemas nest: a plan's takes in those of its regions and layers, and a layer's
 * takes in that of its points. Reading follows the same nesting with a separate reader for each
 * object in an array, and a nested failure is handed up a level at a time until
 * fromGeneratedContent returns it. The property names are written out in both halves, so a rename
 * must be made in the schema and in the matching read function together.
 */
#include "velmo/artworkmotion/artwork_motion_planner_plan.h"

#include "platform/json_coding.h"

#include <QJsonArray>

#include <functional>

namespace velmo::ArtworkMotionPlanner {

namespace {

// A number property with its closed range.
OrderedJson rangedNumber(const QString &description, double minimum, double maximum)
{
    OrderedJson schema = JsonSchema::number(description);
    schema.insert(QStringLiteral("minimum"), minimum);
    schema.insert(QStringLiteral("maximum"), maximum);
    return schema;
}

// A bound passed as nullopt is left out of the schema, which is how an array that may be empty is
// described.
OrderedJson limitedArray(
    OrderedJson items, const QString &description, std::optional<int> minItems, std::optional<int> maxItems)
{
    OrderedJson schema = JsonSchema::array(std::move(items), description);
    if (minItems)
        schema.insert(QStringLiteral("minItems"), *minItems);
    if (maxItems)
        schema.insert(QStringLiteral("maxItems"), *maxItems);
    return schema;
}

// Every property of a plan's structures is required.
OrderedJson requiredObject(std::vector<std::pair<QString, OrderedJson>> properties)
{
    // The list came in by value, so its schemas can be moved out. The vector keeps the order in
    // which the properties were written.
    std::vector<JsonSchema::Property> required;
    for (auto &[name, schema] : properties)
        required.push_back({name, std::move(schema), true});
    return JsonSchema::object(required);
}

// Reads a string and maps it with `parse`. On failure the returned Case {} is a mere placeholder:
// the failed reader makes fromGeneratedContent drop the whole plan.
template<typename Case>
Case readCase(
    Json::ObjectReader &reader, const QString &key, std::optional<Case> (*parse)(const QString &), const char *typeName)
{
    const QString raw = reader.string(key);
    // A missing or mistyped string has already failed the reader, so no raw value error is raised
    // for text that was not there.
    if (!reader.ok())
        return Case {};
    const std::optional<Case> known = parse(raw);
    if (!known)
        reader.fail(QStringLiteral("Unexpected rawValue \"%1\" for %2").arg(raw, QLatin1String(typeName)));
    return known.value_or(Case {});
}

// The elements of the array `key`, each an object read by `read`; the
// first failure is the reader's, unchanged.
template<typename T>
QList<T> readObjects(Json::ObjectReader &reader, const QString &key, const std::function<T(Json::ObjectReader &)> &read)
{
    const QJsonArray array = reader.array(key);
    QList<T> values;
    // The reader is asked before each element: if `key` held no array nothing is read, and if the
    // third of five elements fails, the fourth is not touched.
    for (qsizetype i = 0; i < array.size() && reader.ok(); ++i) {
        Json::ObjectReader element = Json::ObjectReader::of(array.at(i));
        T value = read(element);
        // The element's reader is separate from the parent's, so its error has to be passed on by
        // hand. Without this a half-read value would count as good.
        if (!element.ok())
            reader.fail(element.error());
        values.append(std::move(value));
    }
    return values;
}

// The reads run on without checks in between; readObjects looks at the reader once, after the
// last. Values are taken as they come, so a width of 0 gets through here.
Region readRegion(Json::ObjectReader &reader)
{
    Region region;
    region.x = reader.number(QStringLiteral("x"));
    region.y = reader.number(QStringLiteral("y"));
    region.width = reader.number(QStringLiteral("width"));
    region.height = reader.number(QStringLiteral("height"));
    return region;
}

Point readPoint(Json::ObjectReader &reader)
{
    Point point;
    point.x = reader.number(QStringLiteral("x"));
    point.y = reader.number(QStringLiteral("y"));
    return point;
}

ObjectLayer readLayer(Json::ObjectReader &reader)
{
    ObjectLayer layer;
    layer.timing = readCase<Timing>(reader, QStringLiteral("timing"), artworkMotionTiming, "Timing");
    // A bad vertex fails its own reader, then the layer's, and through the `layers` read also the
    // plan's.
    layer.polygon = readObjects<Point>(reader, QStringLiteral("polygon"), readPoint);
    layer.translationX = reader.number(QStringLiteral("translationX"));
    layer.translationY = reader.number(QStringLiteral("translationY"));
    layer.rotation = reader.number(QStringLiteral("rotation"));
    layer.scale = reader.number(QStringLiteral("scale"));
    layer.duration = reader.number(QStringLiteral("duration"));
    layer.phase = reader.number(QStringLiteral("phase"));
    return layer;
}

} // namespace

// The cases come from kArtworkMotionEffects, so an effect added to that list is offered to the
// model without a change here.
OrderedJson effectSchema(const QString &description)
{
    QStringList cases;
    for (Effect effect : kArtworkMotionEffects)
        cases.append(rawValue(effect));
    return JsonSchema::enumeration(cases, description);
}

// Unlike the effects, the timings are listed by hand: a new one must be added here or the schema
// will not offer it.
OrderedJson timingSchema(const QString &description)
{
    return JsonSchema::enumeration({rawValue(Timing::floating), rawValue(Timing::impact)}, description);
}

// The ranges are closed, so 0.001 stands in for "positive". The limit of 1 minus x links two
// properties and can be told only in words: x 0.7 with width 0.5 meets both ranges, yet the region
// ends at 1.2.
OrderedJson Region::generationSchema()
{
    return requiredObject({
        {QStringLiteral("x"), rangedNumber(QStringLiteral("Top-left x coordinate, normalized from 0 to 1"), 0, 1)},
        {QStringLiteral("y"), rangedNumber(QStringLiteral("Top-left y coordinate, normalized from 0 to 1"), 0, 1)},
        {QStringLiteral("width"),
            rangedNumber(QStringLiteral("Width, positive and no greater than 1 minus x"), 0.001, 1)},
        {QStringLiteral("height"),
            rangedNumber(QStringLiteral("Height, positive and no greater than 1 minus y"), 0.001, 1)},
    });
}

OrderedJson Point::generationSchema()
{
    return requiredObject({
        {QStringLiteral("x"), rangedNumber(QStringLiteral("Normalized top-left x, 0...1"), 0, 1)},
        {QStringLiteral("y"), rangedNumber(QStringLiteral("Normalized top-left y, 0...1"), 0, 1)},
    });
}

// Travel is a fraction of the image, so 0.08 on a cover 600 pixels wide is 48 pixels. Rotation and
// phase are in radians: 0.26 is about 15 degrees, and 6.28 is just short of a full turn. The
// polygon is the one array with a minimum, as fewer than three vertices enclose no area.
OrderedJson ObjectLayer::generationSchema()
{
    return requiredObject({
        {QStringLiteral("timing"),
            timingSchema(QStringLiteral("float for smooth drifting; impact for a fast downstroke and slower return, "
                                        "e.g. a fist or drum hit"))},
        {QStringLiteral("polygon"),
            limitedArray(Point::generationSchema(),
                QStringLiteral("3 to 8 ordered vertices tracing ONE simple object outline; no crossing edges, no "
                               "duplicate or collinear vertices"),
                3, 8)},
        {QStringLiteral("translationX"),
            rangedNumber(QStringLiteral("Horizontal travel from rest, -0.08...0.08 of image width"), -0.08, 0.08)},
        {QStringLiteral("translationY"),
            rangedNumber(QStringLiteral("Vertical travel from rest, -0.08...0.08 of image height"), -0.08, 0.08)},
        {QStringLiteral("rotation"),
            rangedNumber(QStringLiteral("Rotation amplitude in radians, -0.26...0.26"), -0.26, 0.26)},
        {QStringLiteral("scale"), rangedNumber(QStringLiteral("Expansion above original scale, 0...0.12"), 0, 0.12)},
        {QStringLiteral("duration"),
            rangedNumber(QStringLiteral("Complete smooth out-and-back loop duration, 4...16 seconds"), 4, 16)},
        {QStringLiteral("phase"),
            rangedNumber(QStringLiteral("Phase offset in radians, 0...6.28; vary across independent pieces"), 0, 6.28)},
    });
}

// One schema serves two shapes of answer: layers for the objects effect, regions for the texture
// effects. Which array stays empty depends on `effect`, so it is said in the descriptions, and the
// arrays carry only a maximum. For protected regions that is the larger of the two limits: six of
// them fit the schema even for a texture effect, whose text asks for up to 4.
OrderedJson Plan::generationSchema()
{
    return requiredObject({
        {QStringLiteral("suitable"),
            JsonSchema::boolean(QStringLiteral("False if no convincing motion can preserve this cover's identity"))},
        {QStringLiteral("effect"),
            effectSchema(QStringLiteral(
                "Choose objects for individually moving parts; otherwise flame, water, clouds, foliage, or light"))},
        {QStringLiteral("regions"),
            limitedArray(Region::generationSchema(),
                QStringLiteral("For texture effects: 1 to 4 tight motion rectangles. For objects: empty array"),
                std::nullopt, 4)},
        {QStringLiteral("protectedRegions"),
            limitedArray(Region::generationSchema(),
                QStringLiteral("Protect ALL lettering, logos and faces; up to 8 tight rectangles for objects, up to 4 "
                               "for texture effects"),
                std::nullopt, 8)},
        {QStringLiteral("layers"),
            limitedArray(ObjectLayer::generationSchema(),
                QStringLiteral("For objects: 1 to 6 independently moving cutouts in back-to-front order. For other "
                               "effects: empty array"),
                std::nullopt, 6)},
    });
}

// An answer with `suitable` false is read in full too, so it must still carry the effect and the
// three arrays.
Result<Plan> Plan::fromGeneratedContent(const QJsonObject &content)
{
    Json::ObjectReader reader(content);
    Plan plan;
    plan.suitable = reader.boolean(QStringLiteral("suitable"));
    plan.effect = readCase<Effect>(reader, QStringLiteral("effect"), artworkMotionEffect, "Effect");
    plan.regions = readObjects<Region>(reader, QStringLiteral("regions"), readRegion);
    plan.protectedRegions = readObjects<Region>(reader, QStringLiteral("protectedRegions"), readRegion);
    plan.layers = readObjects<ObjectLayer>(reader, QStringLiteral("layers"), readLayer);
    // One check covers the reads above, nested ones included, so a partly filled plan is not
    // returned.
    if (!reader.ok())
        return Error::failure(reader.error());
    return plan;
}

} // namespace velmo::ArtworkMotionPlanner
