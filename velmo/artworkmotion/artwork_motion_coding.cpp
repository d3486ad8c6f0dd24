/*
 * Turns motion recipes and their saved state into JSON and back. Reading starts in decoded(),
 * which hands one reader down through the read functions; nested objects and list elements get
 * readers of their own, and their errors are passed up with the place put in front. The read
 * functions go on building a value after a failure, and decoded() drops it at the end, so none of
 * them may be used without checking its reader. Writing has no failure path and must keep to the
 * same keys as reading.
 */
#include "velmo/artworkmotion/artwork_motion_coding.h"

#include "platform/json_coding.h"

#include <QJsonArray>

#include <functional>

namespace velmo::ArtworkMotionCoding {

namespace {

// The callers pass lambdas, since toJson is overloaded and its bare name would not tell which
// overload is meant.
template<typename T, typename Encode> QJsonArray arrayOf(const QList<T> &values, Encode encode)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(encode(value));
    return array;
}

// Each element of `array` read by `read` on its own reader; the first that
// fails fails `reader`.
template<typename T>
QList<T> readList(Json::ObjectReader &reader, const QString &key, const std::optional<QJsonArray> &array,
    const std::function<T(Json::ObjectReader &)> &read)
{
    // T is named at each call because it cannot be deduced from a plain function passed as
    // std::function. An absent array gives an empty list, and a reader that has already failed
    // reads no elements.
    QList<T> values;
    if (!array)
        return values;
    for (qsizetype i = 0; i < array->size() && reader.ok(); ++i) {
        Json::ObjectReader element = Json::ObjectReader::of(array->at(i));
        T value = read(element);
        // A fault in the third region reads "regions[2]: …". The element's error is filled in
        // last, so that a percent sign and digit in it are not taken for a place to fill. The
        // faulty value is still appended, but the failed reader makes decoded() drop the whole
        // list.
        if (!element.ok())
            reader.fail(QStringLiteral("%1[%2]: %3").arg(key).arg(i).arg(element.error()));
        values.append(std::move(value));
    }
    return values;
}

ArtworkMotionPoint readPoint(Json::ObjectReader &reader)
{
    // Positional: the order must match the struct's members. A braced list is evaluated from left
    // to right, so x is also read before y.
    return {reader.number(QStringLiteral("x")), reader.number(QStringLiteral("y"))};
}

ArtworkMotionRegion readRegion(Json::ObjectReader &reader)
{
    // Positional like the point: x, y, width, height.
    return {reader.number(QStringLiteral("x")), reader.number(QStringLiteral("y")),
        reader.number(QStringLiteral("width")), reader.number(QStringLiteral("height"))};
}

// The seven fields up to phase are required. Timing, anchor and feather edges stay unset when
// absent, so that toJson can leave them out again.
ArtworkMotionLayer readLayer(Json::ObjectReader &reader)
{
    ArtworkMotionLayer layer;
    const QString polygonKey = QStringLiteral("polygon");
    layer.polygon = readList<ArtworkMotionPoint>(reader, polygonKey, reader.array(polygonKey), readPoint);
    layer.translationX = reader.number(QStringLiteral("translationX"));
    layer.translationY = reader.number(QStringLiteral("translationY"));
    layer.rotation = reader.number(QStringLiteral("rotation"));
    layer.scale = reader.number(QStringLiteral("scale"));
    layer.duration = reader.number(QStringLiteral("duration"));
    layer.phase = reader.number(QStringLiteral("phase"));
    if (const std::optional<QString> timing = reader.optionalString(QStringLiteral("timing"))) {
        layer.timing = artworkMotionTiming(*timing);
        // An unknown name must fail here, or it would pass for an absent timing.
        if (!layer.timing)
            reader.fail(QStringLiteral("unknown timing \"%1\"").arg(*timing));
    }
    if (const std::optional<QJsonObject> anchor = reader.optionalObject(QStringLiteral("anchor"))) {
        // A reader of its own lets the error say that the coordinate at fault belongs to the
        // anchor.
        Json::ObjectReader point(*anchor);
        layer.anchor = readPoint(point);
        if (!point.ok())
            reader.fail(QStringLiteral("anchor: %1").arg(point.error()));
    }
    if (const std::optional<QJsonArray> flags = reader.optionalArray(QStringLiteral("featherEdges"))) {
        QList<bool> edges;
        for (const QJsonValue &flag : *flags) {
            // toBool() turns a value of another type into false without complaint, so [true, 1]
            // would read as true, false; the check makes it fail instead.
            if (!flag.isBool())
                reader.fail(QStringLiteral("featherEdges holds a value that is not a Boolean"));
            edges.append(flag.toBool());
        }
        layer.featherEdges = edges;
    }
    return layer;
}

ArtworkMotionRecipe readRecipe(Json::ObjectReader &reader)
{
    ArtworkMotionRecipe recipe;
    recipe.version = reader.integer(QStringLiteral("version"));
    const QString effect = reader.string(QStringLiteral("effect"));
    // Once version or effect has failed to read, the effect's text means nothing, and looking it
    // up would only add a misleading "unknown effect".
    if (reader.ok()) {
        if (const std::optional<ArtworkMotionEffect> known = artworkMotionEffect(effect))
            recipe.effect = *known;
        else
            reader.fail(QStringLiteral("unknown effect \"%1\"").arg(effect));
    }
    const QString regionsKey = QStringLiteral("regions"), protectedKey = QStringLiteral("protectedRegions"),
                  layersKey = QStringLiteral("layers");
    recipe.regions = readList<ArtworkMotionRegion>(reader, regionsKey, reader.array(regionsKey), readRegion);
    recipe.protectedRegions
        = readList<ArtworkMotionRegion>(reader, protectedKey, reader.array(protectedKey), readRegion);
    // Absent layers stay unset, while an empty array gives an empty list; toJson keeps the two
    // apart.
    if (const std::optional<QJsonArray> layers = reader.optionalArray(layersKey))
        recipe.layers = readList<ArtworkMotionLayer>(reader, layersKey, layers, readLayer);
    return recipe;
}

SavedArtworkMotion readSaved(Json::ObjectReader &reader)
{
    SavedArtworkMotion saved;
    Json::ObjectReader recipe(reader.object(QStringLiteral("recipe")));
    saved.recipe = readRecipe(recipe);
    // Places add up on the way: an unknown timing in the third layer reads "recipe: layers[2]:
    // unknown timing …".
    if (!recipe.ok())
        reader.fail(QStringLiteral("recipe: %1").arg(recipe.error()));
    saved.enabled = reader.boolean(QStringLiteral("enabled"));
    saved.direction = reader.optionalString(QStringLiteral("direction"));
    saved.qualityRevision = reader.optionalInteger(QStringLiteral("qualityRevision"));
    return saved;
}

// The one place where a reader's state becomes a Result, so both public readers treat failure
// alike.
template<typename T> Result<T> decoded(const QJsonValue &json, T (*read)(Json::ObjectReader &))
{
    Json::ObjectReader reader = Json::ObjectReader::of(json);
    T value = read(reader);
    if (!reader.ok())
        return Error::failure(reader.error());
    return value;
}

} // namespace

QJsonObject toJson(ArtworkMotionPoint point)
{
    return {{QStringLiteral("x"), point.x}, {QStringLiteral("y"), point.y}};
}

QJsonObject toJson(const ArtworkMotionRegion &region)
{
    return {{QStringLiteral("x"), region.x}, {QStringLiteral("y"), region.y}, {QStringLiteral("width"), region.width},
        {QStringLiteral("height"), region.height}};
}

QJsonObject toJson(const ArtworkMotionLayer &layer)
{
    QJsonObject json {
        {QStringLiteral("polygon"), arrayOf(layer.polygon, [](ArtworkMotionPoint p) { return toJson(p); })},
        {QStringLiteral("translationX"), layer.translationX},
        {QStringLiteral("translationY"), layer.translationY},
        {QStringLiteral("rotation"), layer.rotation},
        {QStringLiteral("scale"), layer.scale},
        {QStringLiteral("duration"), layer.duration},
        {QStringLiteral("phase"), layer.phase},
    };
    // Optional fields are written only when set. The raw value must be one that
    // artworkMotionTiming() knows, or the record could not be read back.
    if (layer.timing)
        json.insert(QStringLiteral("timing"), rawValue(*layer.timing));
    if (layer.anchor)
        json.insert(QStringLiteral("anchor"), toJson(*layer.anchor));
    if (layer.featherEdges)
        json.insert(QStringLiteral("featherEdges"), arrayOf(*layer.featherEdges, [](bool flag) { return flag; }));
    return json;
}

QJsonObject toJson(const ArtworkMotionRecipe &recipe)
{
    const auto region = [](const ArtworkMotionRegion &r) { return toJson(r); };
    // Both region lists are written even when empty, because readRecipe requires their keys.
    QJsonObject json {
        {QStringLiteral("version"), recipe.version},
        {QStringLiteral("effect"), rawValue(recipe.effect)},
        {QStringLiteral("regions"), arrayOf(recipe.regions, region)},
        {QStringLiteral("protectedRegions"), arrayOf(recipe.protectedRegions, region)},
    };
    if (recipe.layers)
        json.insert(QStringLiteral("layers"),
            arrayOf(*recipe.layers, [](const ArtworkMotionLayer &layer) { return toJson(layer); }));
    return json;
}

QJsonObject toJson(const SavedArtworkMotion &saved)
{
    QJsonObject json {{QStringLiteral("recipe"), toJson(saved.recipe)}, {QStringLiteral("enabled"), saved.enabled}};
    Json::insertIfPresent(json, QStringLiteral("direction"), saved.direction);
    Json::insertIfPresent(json, QStringLiteral("qualityRevision"), saved.qualityRevision);
    return json;
}

Result<ArtworkMotionRecipe> recipe(const QJsonValue &json)
{
    return decoded<ArtworkMotionRecipe>(json, readRecipe);
}

Result<SavedArtworkMotion> savedMotion(const QJsonValue &json)
{
    return decoded<SavedArtworkMotion>(json, readSaved);
}

} // namespace velmo::ArtworkMotionCoding
