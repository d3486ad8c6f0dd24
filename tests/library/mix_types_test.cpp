/*
 * Checks the JSON forms and value semantics of mix recipes, mix versions and track details. Most
 * tests start from one valid recipe text, parse it, and either write it back and compare or damage
 * one field and expect the parse to fail. Parsing yields a result that holds a value or an error,
 * so a test checks ok() or takes value() before it uses the content.
 */
#include "velmo/library/mix_recipe.h"
#include "velmo/library/mix_version.h"
#include "velmo/library/track_details.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Malformed text does not fail here: QJsonDocument gives a null document and object() then gives
// an empty object, so a typing slip in a fixture shows up as missing keys.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The requirements stand in the opposite order to the one toJson() writes, so a round trip that
// merely kept the input order would be noticed. The half second in createdAt shows that fractions
// survive.
const char *const kRecipeJson = R"({"prompt":"live b-sides","vibe":"","requirements":["deepCut","live"],)"
                                R"("targetCount":25,"adventure":"adventurous","createdAt":757382400.5})";

} // namespace

TEST(MixTypesTest, RecipeJsonRoundTrips)
{
    const auto recipe = MixRecipe::fromJson(parsed(kRecipeJson));
    ASSERT_TRUE(recipe.ok()) << recipe.error().message.toStdString();
    EXPECT_EQ(recipe->prompt, QStringLiteral("live b-sides"));
    EXPECT_EQ(
        recipe->requirements, (QSet<MixTrackRequirement> {MixTrackRequirement::live, MixTrackRequirement::deepCut}));
    EXPECT_EQ(recipe->targetCount, 25);
    EXPECT_EQ(recipe->adventure, MixAdventure::adventurous);
    EXPECT_EQ(recipe->createdAt, Date::fromReference(757382400.5));
    EXPECT_EQ(MixRecipe::fromJson(recipe->toJson()).value(), *recipe);
    // Written in a fixed order whatever order it was read in.
    EXPECT_EQ(recipe->toJson().value(QStringLiteral("requirements")),
        (QJsonArray {QStringLiteral("live"), QStringLiteral("deepCut")}));

    // Sets compare and hash as sets; the creation time counts.
    MixRecipe reordered = *recipe;
    reordered.requirements = {MixTrackRequirement::deepCut, MixTrackRequirement::live};
    EXPECT_EQ(reordered, *recipe);
    EXPECT_EQ(qHash(reordered), qHash(*recipe));
    reordered.createdAt = reordered.createdAt.addingSeconds(1);
    EXPECT_NE(reordered, *recipe);
}

// A single bad field must reject the recipe as a whole; nothing is skipped or filled with a
// default. The cases cover an unknown entry beside a valid one, an unknown choice, a fractional
// count, a missing key and a date given as text.
TEST(MixTypesTest, RecipeJsonFailsWhole)
{
    const struct {
        const char *key;
        QJsonValue value;
    } cases[] = {
        {"requirements", QJsonArray {QStringLiteral("live"), QStringLiteral("loud")}},
        {"adventure", QStringLiteral("wild")},
        {"targetCount", 2.5},
        {"vibe", QJsonValue::Undefined},
        {"createdAt", QStringLiteral("2025-01-01")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject object = parsed(kRecipeJson);
        // An undefined value marks the case in which the key has to be absent, not present with a
        // wrong value.
        if (c.value.isUndefined())
            object.remove(QLatin1String(c.key));
        else
            object.insert(QLatin1String(c.key), c.value);
        EXPECT_FALSE(MixRecipe::fromJson(object).ok());
    }
}

TEST(MixTypesTest, VersionJsonHoldsTracksAndRecipe)
{
    Track track;
    track.id = Track::stableUUID(QStringLiteral("A"));
    track.stableID = QStringLiteral("A");
    const MixVersion version {Date::fromReference(12), {track}, MixRecipe::fromJson(parsed(kRecipeJson)).value()};
    const QJsonObject json = version.toJson();
    // QJsonObject keeps its keys sorted, so this list is alphabetical and does not follow the
    // order of the members.
    EXPECT_EQ(QStringList(json.keys()), (QStringList {"createdAt", "recipe", "tracks"}));
    EXPECT_EQ(MixVersion::fromJson(json).value(), version);
    QJsonObject withoutRecipe = json;
    withoutRecipe.remove(QStringLiteral("recipe"));
    EXPECT_FALSE(MixVersion::fromJson(withoutRecipe).ok());
}

TEST(MixTypesTest, TrackDetailsNeedOnlyThePeople)
{
    const auto details = TrackDetails::fromJson(parsed(R"({"songwriters":["A"],"producers":[]})"));
    ASSERT_TRUE(details.ok());
    EXPECT_FALSE(details->genre);
    EXPECT_FALSE(details->releaseDate);
    EXPECT_FALSE(details->isEmpty());
    // The producers may be an empty list, as above, but the key itself has to be there.
    EXPECT_FALSE(TrackDetails::fromJson(parsed(R"({"songwriters":["A"]})")).ok());
    EXPECT_TRUE((TrackDetails {QString(), {}, {}, QString()}).isEmpty());
    const TrackDetails full {QStringLiteral("Jazz"), {"A"}, {"B"}, QStringLiteral("1959")};
    EXPECT_EQ(TrackDetails::fromJson(full.toJson()).value(), full);
}
