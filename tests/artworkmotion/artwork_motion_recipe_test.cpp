// Motion recipes: the validity rules, the movable-area test and the JSON form.
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "velmo/artworkmotion/artwork_motion_coding.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace velmo;
using test::movingOutline;
using test::movingTriangle;
using test::objectRecipe;
using test::textureRecipe;

namespace {

// Malformed text fails the test here. Without that check it would come back as an empty object,
// and the tests that expect a rejection would pass for the wrong reason.
QJsonObject parsedObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return document.object();
}

} // namespace

TEST(ArtworkMotionRegion, ValidOnlyInsideTheArtworkWithAMillionthPastTheFarEdges)
{
    // Comparisons with NaN are false, so a rule written as "reject when below zero" would let it
    // through; the case pins that it is refused.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *name;
        ArtworkMotionRegion region;
        bool valid;
    } cases[] = {
        {"right edge a half millionth past", {0.5, 0.1, 0.5000005, 0.5}, true},
        {"right edge a hundred-thousandth past", {0.5, 0.1, 0.50001, 0.5}, false},
        {"bottom edge a half millionth past", {0.1, 0.5, 0.5, 0.5000005}, true},
        {"bottom edge a hundred-thousandth past", {0.1, 0.5, 0.5, 0.50001}, false},
        {"left edge a ten-millionth before", {-0.0000001, 0.1, 0.5, 0.5}, false},
        {"top edge a ten-millionth before", {0.1, -0.0000001, 0.5, 0.5}, false},
        {"zero width", {0.1, 0.1, 0, 0.5}, false},
        {"negative height", {0.1, 0.6, 0.5, -0.1}, false},
        {"not a number", {nan, 0.1, 0.5, 0.5}, false},
        {"whole artwork", {0, 0, 1, 1}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.region.isValid(), c.valid) << c.name;
}

// Each case changes one thing in a layer known to be valid, so a refusal points at the rule named
// in the case. The limits are tried on both sides where that matters: a duration of 4 passes and
// 3.99 fails, a phase of 2π passes and 6.2832, just above it, fails.
TEST(ArtworkMotionLayer, ValidityFollowsTheOutlineAndMotionRules)
{
    using Change = std::function<void(ArtworkMotionLayer &)>;
    // Clockwise as seen on screen, with y growing downwards. The next list visits the same corners
    // the other way round, and both directions must be accepted.
    const QList<ArtworkMotionPoint> clockwiseSquare {{0.3, 0.3}, {0.6, 0.3}, {0.6, 0.6}, {0.3, 0.6}};
    const QList<ArtworkMotionPoint> counterClockwiseSquare {{0.3, 0.3}, {0.3, 0.6}, {0.6, 0.6}, {0.6, 0.3}};
    const struct {
        const char *name;
        Change change;
        bool valid;
    } cases[] = {
        {"the triangle", [](ArtworkMotionLayer &) {}, true},
        {"a flag per edge",
            [](ArtworkMotionLayer &l) {
                // One flag belongs to each edge, so the triangle needs exactly three; the next two
                // cases try two and four.
                l.featherEdges = QList<bool> {true, false, true};
            },
            true},
        {"a flag too few",
            [](ArtworkMotionLayer &l) {
                l.featherEdges = QList<bool> {true, true};
            },
            false},
        {"a flag too many",
            [](ArtworkMotionLayer &l) {
                l.featherEdges = QList<bool> {true, true, true, true};
            },
            false},
        {"clockwise square", [&](ArtworkMotionLayer &l) { l.polygon = clockwiseSquare; }, true},
        {"counter-clockwise square", [&](ArtworkMotionLayer &l) { l.polygon = counterClockwiseSquare; }, true},
        {"concave quadrilateral",
            [](ArtworkMotionLayer &l) {
                // The turn changes sign at the third vertex. The cross product of the edges is 0.4
                // * 0.1 = 0.04 at the second vertex, but -0.3 * 0.3 + 0.1 * 0.1 = -0.08 at the
                // third, so the outline bends inwards there.
                l.polygon = {{0.2, 0.2}, {0.6, 0.2}, {0.3, 0.3}, {0.2, 0.6}};
            },
            false},
        {"repeated vertex",
            [](ArtworkMotionLayer &l) {
                // The second and third vertices coincide, which leaves an edge of length zero and
                // no turn to measure.
                l.polygon = {{0.4, 0.5}, {0.6, 0.5}, {0.6, 0.5}, {0.5, 0.7}};
            },
            false},
        {"straight-through vertex",
            [](ArtworkMotionLayer &l) {
                // The vertex at 0.45 lies on the straight line from 0.3 to 0.6. The shape is still
                // a square, but the outline does not turn there, and every vertex has to turn.
                l.polygon = {{0.3, 0.3}, {0.45, 0.3}, {0.6, 0.3}, {0.6, 0.6}, {0.3, 0.6}};
            },
            false},
        {"two vertices",
            [](ArtworkMotionLayer &l) {
                l.polygon = {{0.4, 0.5}, {0.6, 0.5}};
            },
            false},
        {"vertex outside",
            [](ArtworkMotionLayer &l) {
                // Outline vertices have to lie on the artwork, and 1.01 is past its bottom edge.
                // The next case asks the same of the anchor.
                l.polygon[2] = {0.5, 1.01};
            },
            false},
        {"anchor outside",
            [](ArtworkMotionLayer &l) {
                l.anchor = ArtworkMotionPoint {1.01, 0.5};
            },
            false},
        {"too small",
            [](ArtworkMotionLayer &l) {
                // Base and height are both 0.02, an area of 0.0002 against 0.02 for the unchanged
                // triangle. The outline is otherwise well formed, so only its size can refuse it.
                l.polygon = {{0.4, 0.5}, {0.42, 0.5}, {0.41, 0.52}};
            },
            false},
        {"phase 2π", [](ArtworkMotionLayer &l) { l.phase = 6.283185307179586; }, true},
        {"phase past 2π", [](ArtworkMotionLayer &l) { l.phase = 6.2832; }, false},
        {"duration 4", [](ArtworkMotionLayer &l) { l.duration = 4; }, true},
        {"duration 3.99", [](ArtworkMotionLayer &l) { l.duration = 3.99; }, false},
        {"duration 16.01", [](ArtworkMotionLayer &l) { l.duration = 16.01; }, false},
        {"translation 0.081", [](ArtworkMotionLayer &l) { l.translationY = -0.081; }, false},
        {"rotation infinite", [](ArtworkMotionLayer &l) { l.rotation = INFINITY; }, false},
        {"no motion", [](ArtworkMotionLayer &l) { l.translationX = l.translationY = l.rotation = l.scale = 0; }, false},
        {"only scale 0.01",
            [](ArtworkMotionLayer &l) {
                // With the other three motions at zero, a scale of 0.01 alone still counts as
                // motion. The case before, with all four at zero, does not.
                l.translationX = l.translationY = l.rotation = 0;
                l.scale = 0.01;
            },
            true},
    };
    for (const auto &c : cases) {
        // A fresh triangle for each case, so that no change leaks into the next one.
        ArtworkMotionLayer layer = movingTriangle();
        c.change(layer);
        EXPECT_EQ(layer.isValid(), c.valid) << c.name;
    }
}

// The sign of the area tells the direction of the outline: positive for clockwise on screen,
// negative for the reverse. The centre is the mean of the vertices unless an anchor is set.
TEST(ArtworkMotionLayer, SignedAreaGivesTheWindingAndCentreTheAnchorOrVertexMean)
{
    ArtworkMotionLayer layer = movingOutline({{0.3, 0.3}, {0.6, 0.3}, {0.6, 0.6}, {0.3, 0.6}});
    // The square has sides of 0.3, hence 0.3 * 0.3 = 0.09.
    EXPECT_NEAR(layer.signedArea(), 0.09, 1e-12);
    EXPECT_NEAR(layer.center().x, 0.45, 1e-12);
    EXPECT_NEAR(layer.center().y, 0.45, 1e-12);
    // The same corners in the opposite order: the size stays and only the sign flips.
    std::reverse(layer.polygon.begin(), layer.polygon.end());
    EXPECT_NEAR(layer.signedArea(), -0.09, 1e-12);
    // Placed away from the square's middle at 0.45, so the result can only come from the anchor.
    layer.anchor = ArtworkMotionPoint {0.1, 0.2};
    EXPECT_EQ(layer.center(), (ArtworkMotionPoint {0.1, 0.2}));
    // Two vertices enclose nothing, and the result is compared exactly, without a tolerance.
    EXPECT_EQ(movingOutline({{0.3, 0.3}, {0.6, 0.3}}).signedArea(), 0);
}

// Version 1 is the texture form: one to four regions, at most four protected regions, no layers.
// Version 2 is the object form: one to twelve layers, at most eight protected regions, no regions.
// Each limit is tried at its last allowed count and one past it, and the mixed forms built first
// must all fail.
TEST(ArtworkMotionRecipe, VersionsDecideWhatARecipeHolds)
{
    const ArtworkMotionRegion region {0.1, 0.1, 0.5, 0.5};
    const auto layers = [](int count) { return QList<ArtworkMotionLayer>(count, movingTriangle()); };
    ArtworkMotionRecipe withRegion = objectRecipe(layers(1));
    // Valid but for this one region, which the object form may not carry.
    withRegion.regions = {region};
    // The texture form with the effect that belongs to the object form; the reverse mix, water in
    // version 2, is built further down.
    ArtworkMotionRecipe objectsAsTexture = textureRecipe(ArtworkMotionEffect::objects, {region});
    ArtworkMotionRecipe textureWithEmptyLayers = textureRecipe(ArtworkMotionEffect::water, {region});
    // An empty list is not the same as an absent one: the texture form must have no layers value
    // at all.
    textureWithEmptyLayers.layers = QList<ArtworkMotionLayer>();
    ArtworkMotionRecipe version3 = textureRecipe(ArtworkMotionEffect::water, {region});
    // Everything else fits version 1, so only the unknown number can be the cause of the refusal.
    version3.version = 3;
    ArtworkMotionRecipe waterAsObjects = objectRecipe(layers(1));
    waterAsObjects.effect = ArtworkMotionEffect::water;
    const struct {
        const char *name;
        ArtworkMotionRecipe recipe;
        bool valid;
    } cases[] = {
        {"texture", textureRecipe(ArtworkMotionEffect::flame, {region}), true},
        {"texture of four regions, four protected",
            textureRecipe(ArtworkMotionEffect::light, QList<ArtworkMotionRegion>(4, region),
                QList<ArtworkMotionRegion>(4, region)),
            true},
        {"texture of five regions", textureRecipe(ArtworkMotionEffect::light, QList<ArtworkMotionRegion>(5, region)),
            false},
        {"texture of five protected",
            textureRecipe(ArtworkMotionEffect::light, {region}, QList<ArtworkMotionRegion>(5, region)), false},
        {"texture without regions", textureRecipe(ArtworkMotionEffect::clouds, {}), false},
        {"texture with an invalid region", textureRecipe(ArtworkMotionEffect::clouds, {{0.6, 0.6, 0.5, 0.1}}), false},
        {"texture with empty layers", textureWithEmptyLayers, false},
        {"version 1 of objects", objectsAsTexture, false},
        {"objects", objectRecipe(layers(1)), true},
        {"objects of twelve layers, eight protected", objectRecipe(layers(12), QList<ArtworkMotionRegion>(8, region)),
            true},
        {"objects of thirteen layers", objectRecipe(layers(13)), false},
        {"objects of nine protected", objectRecipe(layers(1), QList<ArtworkMotionRegion>(9, region)), false},
        {"objects without layers", objectRecipe({}), false},
        {"objects with a region", withRegion, false},
        {"objects with an invalid protected region", objectRecipe(layers(1), {{0.5, 0.5, 0.6, 0.1}}), false},
        {"version 2 of water", waterAsObjects, false},
        {"version 3", version3, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.recipe.isValid(), c.valid) << c.name;
    // A recipe is no better than its layers: an outline of two vertices makes the whole recipe
    // invalid.
    EXPECT_FALSE(objectRecipe({movingOutline({{0.4, 0.5}, {0.6, 0.5}})}).isValid());
}

// Validity alone is not enough for an animation to show; something must be left to move once the
// protected regions are taken out. In an object recipe each piece must pass by itself, so one free
// piece does not make up for a covered one. An invalid object recipe has no movable area either.
TEST(ArtworkMotionRecipe, MovableAreaLiesOutsideProtection)
{
    // Spans 0.2 to 0.5 both ways. The case of half protection covers y from 0.1 to 0.3, which
    // leaves the strip from 0.3 to 0.5 free.
    const ArtworkMotionRegion region {0.2, 0.2, 0.3, 0.3};
    // Spans 0.1 to 0.6 both ways and so hides the region above completely.
    const ArtworkMotionRegion cover {0.1, 0.1, 0.5, 0.5};
    // For the narrow regions, a margin of 0.018 on both sides uses up exactly 0.036 of width and
    // leaves nothing, while a width of 0.06 leaves 0.024. The triangle lies within 0.4 to 0.6
    // across and 0.5 to 0.7 down, so the protection from 0.35 to 0.65 and 0.45 to 0.75 covers it
    // whole.
    const struct {
        const char *name;
        ArtworkMotionRecipe recipe;
        bool movable;
    } cases[] = {
        {"free texture region", textureRecipe(ArtworkMotionEffect::water, {region}), true},
        {"texture region under protection", textureRecipe(ArtworkMotionEffect::water, {region}, {cover}), false},
        {"texture region half under protection",
            textureRecipe(ArtworkMotionEffect::water, {region}, {{0.1, 0.1, 0.5, 0.2}}), true},
        // Nothing lies 0.018 inside both of its sides.
        {"texture region 0.036 wide", textureRecipe(ArtworkMotionEffect::water, {{0.2, 0.1, 0.036, 0.8}}), false},
        {"texture region 0.06 wide", textureRecipe(ArtworkMotionEffect::water, {{0.2, 0.1, 0.06, 0.8}}), true},
        {"free piece", objectRecipe({movingTriangle()}), true},
        {"piece under protection", objectRecipe({movingTriangle()}, {{0.35, 0.45, 0.3, 0.3}}), false},
        {"one of two pieces under protection",
            objectRecipe(
                {movingTriangle(), movingOutline({{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}})}, {{0.35, 0.45, 0.3, 0.3}}),
            false},
        {"invalid object recipe", objectRecipe({movingOutline({{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.1}})}), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.recipe.hasMovableArea(), c.movable) << c.name;
}

TEST(ArtworkMotionLayer, MovableAreaNeedsThreeCellsWellInsideThePiece)
{
    // Only the cells whose centres lie 0.002 inside every edge count: this
    // thin sliver holds two of them.
    const ArtworkMotionLayer sliver = movingOutline({{0.11, 0.11}, {0.14, 0.11}, {0.14, 0.125}, {0.11, 0.125}});
    EXPECT_FALSE(sliver.hasMovableArea({}));
    // A third cell, once it is longer.
    EXPECT_TRUE(movingOutline({{0.11, 0.11}, {0.16, 0.11}, {0.16, 0.125}, {0.11, 0.125}}).hasMovableArea({}));
    // The protection ends at 0.3 and the triangle starts at 0.4, so nothing is lost. In the next
    // check it spans 0.38 to 0.63 and 0.48 to 0.73 and swallows the triangle.
    EXPECT_TRUE(movingTriangle().hasMovableArea({{0.0, 0.0, 0.3, 0.3}}));
    EXPECT_FALSE(movingTriangle().hasMovableArea({{0.38, 0.48, 0.25, 0.25}}));
}

// Pins the saved format in both directions: the text must read as the expected value, and that
// value must write back the same members. A renamed field or a changed word for an effect or
// timing would make existing files unreadable, and this test fails first.
TEST(ArtworkMotionCoding, TheSavedExampleReadsAndWritesBackEqual)
{
    // Direction and anchor are missing on purpose: they must read as absent and must not turn up
    // in the output.
    const QByteArray example = R"({"recipe":{"version":2,"effect":"objects","regions":[],)"
                               R"("protectedRegions":[{"x":0.1,"y":0.05,"width":0.8,"height":0.15}],)"
                               R"("layers":[{"polygon":[{"x":0.4,"y":0.5},{"x":0.6,"y":0.5},{"x":0.5,"y":0.7}],)"
                               R"("translationX":0.03,"translationY":0,"rotation":0.1,"scale":0.02,"duration":8,)"
                               R"("phase":0,"timing":"float","featherEdges":[true,true,false]}]},)"
                               R"("enabled":true,"qualityRevision":1})";
    const Result<SavedArtworkMotion> saved = ArtworkMotionCoding::savedMotion(parsedObject(example));
    ASSERT_TRUE(saved) << saved.error().message.toStdString();

    ArtworkMotionLayer layer = movingTriangle();
    // The enumerator cannot be called float, a C++ keyword, so its name differs from the word
    // "float" in the JSON.
    layer.timing = ArtworkMotionTiming::floating;
    layer.featherEdges = QList<bool> {true, true, false};
    const SavedArtworkMotion expected {objectRecipe({layer}, {{0.1, 0.05, 0.8, 0.15}}), true, std::nullopt, 1};
    EXPECT_EQ(*saved, expected);
    EXPECT_TRUE(saved->recipe.isValid());
    // Compares parsed objects rather than text, so the order of the members and the formatting do
    // not matter.
    EXPECT_EQ(ArtworkMotionCoding::toJson(*saved), parsedObject(example));
}

TEST(ArtworkMotionCoding, AbsentOptionalsAreLeftOutAndNullsReadAsAbsent)
{
    const SavedArtworkMotion saved {
        textureRecipe(ArtworkMotionEffect::light, {{0.1, 0.2, 0.3, 0.4}}), false, std::nullopt, std::nullopt};
    const QJsonObject json = ArtworkMotionCoding::toJson(saved);
    EXPECT_FALSE(json.contains(QStringLiteral("direction")));
    EXPECT_FALSE(json.contains(QStringLiteral("qualityRevision")));
    // A texture recipe has no layers value, and that too is left out rather than written as null
    // or as an empty list.
    EXPECT_FALSE(json.value(QStringLiteral("recipe")).toObject().contains(QStringLiteral("layers")));
    EXPECT_EQ(ArtworkMotionCoding::savedMotion(json).value(), saved);

    // The same record with nulls in place of the absent values and two unknown members, "depth"
    // and "note". Both kinds must leave no mark on the result.
    const QByteArray withNulls = R"({"recipe":{"version":1,"effect":"light","regions":[{"x":0.1,"y":0.2,)"
                                 R"("width":0.3,"height":0.4,"depth":7}],"protectedRegions":[],"layers":null},)"
                                 R"("enabled":false,"direction":null,"qualityRevision":null,"note":"kept?"})";
    EXPECT_EQ(ArtworkMotionCoding::savedMotion(parsedObject(withNulls)).value(), saved);

    // The opposite case: direction, revision, layers, anchor and a timing are all filled in, so a
    // member lost on the way out or back shows up as a difference.
    SavedArtworkMotion described = saved;
    described.direction = QStringLiteral("The moon drifts");
    described.qualityRevision = 1;
    described.recipe = objectRecipe({movingTriangle()});
    (*described.recipe.layers)[0].anchor = ArtworkMotionPoint {0.5, 0.55};
    (*described.recipe.layers)[0].timing = ArtworkMotionTiming::impact;
    EXPECT_EQ(ArtworkMotionCoding::savedMotion(ArtworkMotionCoding::toJson(described)).value(), described);
}

TEST(ArtworkMotionCoding, OneBadValueFailsTheWholeRecord)
{
    // A complete layer with a gap before its closing brace, where a case can append members of its
    // own.
    const QByteArray layer = R"({"polygon":[{"x":0.4,"y":0.5},{"x":0.6,"y":0.5},{"x":0.5,"y":0.7}],)"
                             R"("translationX":0.03,"translationY":0,"rotation":0.1,"scale":0.02,"duration":8,)"
                             R"("phase":0%1})";
    // Builds a whole record from three parts. By default the layer gets nothing extra and the
    // entry gets its "enabled"; a case that passes an empty last part removes that member.
    const auto entry = [&](const QString &recipeFields, const QString &layerFields = {},
                           const QString &entryFields = QStringLiteral(R"(,"enabled":true)")) {
        // The three values go in with a single arg call, which replaces all places in one pass, so
        // a percent sign inside an inserted part would not be taken for another place.
        return QStringLiteral(R"({"recipe":{%1,"regions":[],"protectedRegions":[],"layers":[%2]}%3})")
            .arg(recipeFields, QString::fromUtf8(layer).arg(layerFields), entryFields)
            .toUtf8();
    };
    const QString objects = QStringLiteral(R"("version":2,"effect":"objects")");
    // The unchanged record must read. Otherwise a slip in the template would make every case below
    // fail to read, and the test would pass without checking anything.
    ASSERT_TRUE(ArtworkMotionCoding::savedMotion(parsedObject(entry(objects))));
    // Words must match exactly, including their case, and values are not converted: "2" is not a
    // version and 1 is not true. A bad value deep inside, such as one feather flag, fails the
    // whole record instead of being dropped or replaced by a default.
    const struct {
        const char *name;
        QByteArray json;
    } cases[] = {
        {"unknown effect", entry(QStringLiteral(R"("version":2,"effect":"fire")"))},
        {"effect of other case", entry(QStringLiteral(R"("version":2,"effect":"Objects")"))},
        {"fractional version", entry(QStringLiteral(R"("version":1.5,"effect":"objects")"))},
        {"version as text", entry(QStringLiteral(R"("version":"2","effect":"objects")"))},
        {"missing version", entry(QStringLiteral(R"("effect":"objects")"))},
        {"unknown timing", entry(objects, QStringLiteral(R"(,"timing":"Float")"))},
        {"feather flag as text", entry(objects, QStringLiteral(R"(,"featherEdges":[true,"no",true])"))},
        {"anchor as a list", entry(objects, QStringLiteral(R"(,"anchor":[0.5,0.5])"))},
        {"anchor without y", entry(objects, QStringLiteral(R"(,"anchor":{"x":0.5})"))},
        {"missing enabled", entry(objects, {}, {})},
        {"enabled as a number", entry(objects, {}, QStringLiteral(R"(,"enabled":1)"))},
        {"direction as a number", entry(objects, {}, QStringLiteral(R"(,"enabled":true,"direction":3)"))},
        {"missing recipe", QByteArray(R"({"enabled":true})")},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(ArtworkMotionCoding::savedMotion(parsedObject(c.json))) << c.name;
    // A value that is no object at all must come back as an error as well.
    EXPECT_FALSE(ArtworkMotionCoding::savedMotion(QJsonValue(3)));
}
