/*
 * Reads a recipe from a JSON object, writes it back, and hashes it. Reading pulls the fields
 * through a single reader and looks at its state at the end, so a bad field anywhere yields an
 * error instead of a half-filled recipe.
 */
#include "velmo/library/mix_recipe.h"

#include "platform/json_coding.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmo {

namespace {

namespace Key {
const QString prompt = QStringLiteral("prompt");
const QString vibe = QStringLiteral("vibe");
const QString requirements = QStringLiteral("requirements");
const QString targetCount = QStringLiteral("targetCount");
const QString adventure = QStringLiteral("adventure");
const QString createdAt = QStringLiteral("createdAt");
} // namespace Key

} // namespace

Result<MixRecipe> MixRecipe::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MixRecipe recipe;
    recipe.prompt = reader.string(Key::prompt);
    recipe.vibe = reader.string(Key::vibe);
    for (const QString &text : reader.stringList(Key::requirements)) {
        const auto requirement = mixTrackRequirementFromText(text);
        // The first unknown text fails the whole recipe and ends the loop; a known text listed
        // twice is simply held once by the set.
        if (!requirement) {
            reader.fail(QStringLiteral("unknown requirement \"%1\"").arg(text));
            break;
        }
        recipe.requirements.insert(*requirement);
    }
    recipe.targetCount = reader.integer(Key::targetCount);
    const QString adventure = reader.string(Key::adventure);
    // Matched only while the reader is still ok, so an earlier failure is not followed by a second
    // one about the adventure.
    if (reader.ok()) {
        if (const auto known = mixAdventureFromText(adventure))
            recipe.adventure = *known;
        else
            reader.fail(QStringLiteral("unknown adventure \"%1\"").arg(adventure));
    }
    recipe.createdAt = reader.date(Key::createdAt);
    if (!reader.ok())
        return Error::failure(QStringLiteral("Mix recipe: ") + reader.error());
    return recipe;
}

QJsonObject MixRecipe::toJson() const
{
    QList<MixTrackRequirement> sorted(requirements.begin(), requirements.end());
    // QSet iterates in no defined order. Sorting by enum value makes equal recipes write the same
    // array: a set of deepCut and live becomes live, deepCut.
    std::sort(sorted.begin(), sorted.end());
    QJsonArray texts;
    for (const MixTrackRequirement requirement : sorted)
        texts.append(toText(requirement));
    return {
        {Key::prompt, prompt},
        {Key::vibe, vibe},
        {Key::requirements, texts},
        {Key::targetCount, targetCount},
        {Key::adventure, toText(adventure)},
        {Key::createdAt, Json::fromDate(createdAt)},
    };
}

size_t qHash(const MixRecipe &recipe, size_t seed)
{
    seed = qHashMulti(seed, recipe.prompt, recipe.vibe);
    // A set hashes the same whatever order it holds its members in.
    seed = qHashRangeCommutative(recipe.requirements.cbegin(), recipe.requirements.cend(), seed);
    // Together with the lines above this covers the fields operator== compares, so equal recipes
    // hash alike.
    return qHashMulti(seed, recipe.targetCount, int(recipe.adventure), recipe.createdAt.sinceReference());
}

} // namespace velmo
