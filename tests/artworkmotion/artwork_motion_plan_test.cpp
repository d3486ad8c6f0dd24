// The motion plan: its schema as sent to the model, and the reading of
// answers.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/gemini_rig.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/ai/generate_with_gemini.h"
#include "velmo/artworkmotion/artwork_motion_planner_plan.h"
#include "velmo/artworkmotion/generate_plan_with_gemini.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::ArtworkMotionPlanner;

namespace {

// A parse error fails the test without stopping it, and the result is then an empty object. Valid
// JSON whose top level is an array gives an empty object too, without a failure.
QJsonObject parsedObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return document.object();
}

// JSON text without the whitespace between its tokens.
QByteArray withoutLayout(const QByteArray &json)
{
    // Copies the bytes and drops white space only outside strings: `{"a b": 1}` becomes `{"a
    // b":1}`. Expects well-formed JSON, as the escape branch reads the byte after a backslash
    // without a check for the end.
    QByteArray out;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            // The byte after a backslash is copied unseen, so an escaped quote does not end the
            // string.
            if (c == '\\')
                out += json[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (!QChar::isSpace(c)) {
            out += c;
        }
    }
    return out;
}

// The macro is a string literal set by the build, joined to the file name at compile time.
QByteArray fixtureSchema()
{
    return test::readFile(QStringLiteral(VELMO_ARTWORKMOTION_FIXTURES "/plan_schema.json"));
}

// A layer object of an answer.
QJsonObject layerAnswer(QJsonArray polygon = {QJsonObject {{"x", 0.4}, {"y", 0.5}},
                            QJsonObject {{"x", 0.6}, {"y", 0.5}}, QJsonObject {{"x", 0.5}, {"y", 0.7}}})
{
    // The six numbers after the polygon all differ, so two properties read into each other's place
    // would show in a comparison.
    return {{"timing", "impact"}, {"polygon", polygon}, {"translationX", 0.03}, {"translationY", -0.02},
        {"rotation", 0.1}, {"scale", 0.02}, {"duration", 8}, {"phase", 1.5}};
}

// A complete answer that reads as a plan. The tests change copies of it, one property or a few at
// a time, so a failure can be put down to that change.
QJsonObject answer()
{
    return {{"suitable", true}, {"effect", "objects"}, {"regions", QJsonArray()},
        {"protectedRegions", QJsonArray {QJsonObject {{"x", 0.1}, {"y", 0.05}, {"width", 0.8}, {"height", 0.15}}}},
        {"layers", QJsonArray {layerAnswer()}}};
}

} // namespace

TEST(ArtworkMotionPlanSchema, ListsEveryPropertyInDeclaredOrderWithItsDescriptionAndGuides)
{
    const QByteArray schema = Plan::generationSchema().toJson();
    const QByteArray fixture = fixtureSchema();
    ASSERT_FALSE(fixture.isEmpty());
    // Compares content only, since QJsonObject does not keep the order in which members were
    // written. If this passes and the text comparison below fails, the order or the spelling of a
    // value differs.
    EXPECT_EQ(QJsonDocument::fromJson(schema), QJsonDocument::fromJson(fixture));
    // The same text, so the same order.
    EXPECT_EQ(schema, withoutLayout(fixture));
}

TEST(ArtworkMotionPlanSchema, TheModelRequestCarriesItAsTheResponseSchema)
{
    // Builds the body without sending it. Objects are compared here, so the order of the schema's
    // members is left to the test above.
    const QJsonObject body = parsedObject(geminiRequestBody(
        QStringLiteral("Plan"), QStringLiteral("Animate"), QByteArray("jpeg"), Plan::generationSchema()));
    const QJsonObject config = body.value("generationConfig").toObject();
    EXPECT_EQ(config.value("responseJsonSchema").toObject(), parsedObject(fixtureSchema()));
    EXPECT_EQ(config.value("responseMimeType").toString(), QStringLiteral("application/json"));
}

TEST(ArtworkMotionPlanReading, ReadsEveryPropertyByNameIgnoringOthers)
{
    // Unknown members are added at two depths, in the plan and inside a layer. `anchor` is a field
    // of a recipe's layer, but a plan's layer has none, so it must be passed over as well.
    QJsonObject extended = answer();
    extended.insert("commentary", "ignored");
    QJsonObject layer = layerAnswer();
    layer.insert("anchor", QJsonObject {{"x", 0.5}});
    extended.insert("layers", QJsonArray {layer});
    // Members written in another order than declared.
    const QByteArray text = QJsonDocument(extended).toJson(QJsonDocument::Compact);
    // QJsonObject writes its keys sorted, which puts "effect" before "suitable", while the plan
    // starts with `suitable`. The assertion makes sure the text really is out of order; otherwise
    // the test would prove nothing about reading by name.
    ASSERT_LT(text.indexOf("\"effect\""), text.indexOf("\"suitable\""));

    const Result<Plan> plan = Plan::fromGeneratedContent(parsedObject(text));
    ASSERT_TRUE(plan) << plan.error().message.toStdString();
    const Plan expected {true, Effect::objects, {}, {{0.1, 0.05, 0.8, 0.15}},
        {{Timing::impact, {{0.4, 0.5}, {0.6, 0.5}, {0.5, 0.7}}, 0.03, -0.02, 0.1, 0.02, 8, 1.5}}};
    EXPECT_EQ(*plan, expected);
}

// Each answer goes past a limit or leaves lists empty, yet has every property with the right type.
// Reading must take the values over as they are: judging them is left to the repair that makes a
// recipe from the plan.
TEST(ArtworkMotionPlanReading, GuidesAreNotEnforced)
{
    // Ten points on one horizontal line, x from 0 to 0.9, so the outline also has no area.
    QJsonArray tenVertices;
    for (int i = 0; i < 10; ++i)
        tenVertices.append(QJsonObject {{"x", 0.1 * i}, {"y", 0.5}});
    QJsonObject fast = layerAnswer();
    fast.insert("translationX", 0.5);
    // A refusal still has to carry every property. The lists are empty, not left out, and the
    // effect is read even though nothing will be made of it.
    QJsonObject unsuitable = answer();
    unsuitable.insert("suitable", false);
    unsuitable.insert("effect", "water");
    unsuitable.insert("protectedRegions", QJsonArray());
    unsuitable.insert("layers", QJsonArray());
    QJsonObject seven = answer();
    seven.insert("layers",
        QJsonArray {
            layerAnswer(), layerAnswer(), layerAnswer(), layerAnswer(), layerAnswer(), layerAnswer(), layerAnswer()});
    QJsonObject tenVertexPolygon = answer();
    tenVertexPolygon.insert("layers", QJsonArray {layerAnswer(tenVertices)});
    QJsonObject movingFar = answer();
    movingFar.insert("layers", QJsonArray {fast});
    QJsonObject emptyRegion = answer();
    // A negative width and a zero height, which must come out unchanged and not be clamped or
    // dropped.
    emptyRegion.insert("regions", QJsonArray {QJsonObject {{"x", 0.1}, {"y", 0.1}, {"width", -0.2}, {"height", 0}}});

    const Result<Plan> readUnsuitable = Plan::fromGeneratedContent(unsuitable);
    ASSERT_TRUE(readUnsuitable);
    EXPECT_FALSE(readUnsuitable->suitable);
    EXPECT_EQ(readUnsuitable->effect, Effect::water);
    const Result<Plan> readSeven = Plan::fromGeneratedContent(seven);
    ASSERT_TRUE(readSeven);
    EXPECT_EQ(readSeven->layers.size(), 7);
    const Result<Plan> readTen = Plan::fromGeneratedContent(tenVertexPolygon);
    ASSERT_TRUE(readTen);
    EXPECT_EQ(readTen->layers.first().polygon.size(), 10);
    EXPECT_EQ(readTen->layers.first().polygon[9], (Point {0.9, 0.5}));
    const Result<Plan> readFast = Plan::fromGeneratedContent(movingFar);
    ASSERT_TRUE(readFast);
    EXPECT_EQ(readFast->layers.first().translationX, 0.5);
    const Result<Plan> readEmpty = Plan::fromGeneratedContent(emptyRegion);
    ASSERT_TRUE(readEmpty);
    EXPECT_EQ(readEmpty->regions.first(), (Region {0.1, 0.1, -0.2, 0}));
}

TEST(ArtworkMotionPlanReading, TheFirstMissingOrMistypedPropertyFailsThePlan)
{
    // Both helpers take the object by value and change that copy, so calls can be nested: a layer
    // is altered first and then put into a fresh answer.
    const auto without = [](QJsonObject object, const QString &key) {
        object.remove(key);
        return object;
    };
    const auto with = [](QJsonObject object, const QString &key, const QJsonValue &value) {
        object.insert(key, value);
        return object;
    };
    const auto withLayer = [&](const QJsonObject &layer) { return with(answer(), "layers", QJsonArray {layer}); };
    // Where `message` is set, the error must have exactly that text; elsewhere it only has to say
    // something. The two fixed texts show that names of effects and timings are matched with their
    // case: "Objects" is not "objects".
    const struct {
        const char *name;
        QJsonObject answer;
        std::optional<QString> message;
    } cases[] = {
        {"effect with a capital", with(answer(), "effect", "Objects"),
            QStringLiteral("Unexpected rawValue \"Objects\" for Effect")},
        {"unknown timing", withLayer(with(layerAnswer(), "timing", "Float")),
            QStringLiteral("Unexpected rawValue \"Float\" for Timing")},
        {"no protected regions", without(answer(), "protectedRegions"), std::nullopt},
        {"no suitable", without(answer(), "suitable"), std::nullopt},
        {"no layers", without(answer(), "layers"), std::nullopt},
        {"suitable as text", with(answer(), "suitable", "true"), std::nullopt},
        {"effect as a number", with(answer(), "effect", 5), std::nullopt},
        {"regions as an object", with(answer(), "regions", QJsonObject()), std::nullopt},
        {"a region without height",
            with(answer(), "regions", QJsonArray {QJsonObject {{"x", 0.1}, {"y", 0.1}, {"width", 0.2}}}), std::nullopt},
        {"a layer without phase", withLayer(without(layerAnswer(), "phase")), std::nullopt},
        {"a vertex as text", withLayer(with(layerAnswer(), "polygon", QJsonArray {"0.4,0.5"})), std::nullopt},
        {"scale as null", withLayer(with(layerAnswer(), "scale", QJsonValue::Null)), std::nullopt},
    };
    for (const auto &c : cases) {
        const Result<Plan> plan = Plan::fromGeneratedContent(c.answer);
        // Stops at the first answer that is wrongly accepted, as there would be no error to read
        // in the lines below.
        ASSERT_FALSE(plan) << c.name;
        if (c.message)
            EXPECT_EQ(plan.error().message, *c.message) << c.name;
        else
            EXPECT_FALSE(plan.error().message.isEmpty()) << c.name;
    }
}

namespace {

// Always has a key, so a request can go out without one being stored in the temporary home.
class KeyedConfig : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("test-key"));
    }
};

// Sends a real request through the rig to the fake Gemini and reads the plan from its reply. A
// test first sets the answer text, then calls plan().
class PlanRequestTest : public test::TempHomeTest, protected test::GeminiRig {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        // Gemini is switched on explicitly, so the tests do not depend on the setting's default.
        defaults.set(AIConfig::kGeminiEnabledKey, true);
    }

    // A request that has not ended within 15 s of real time fails the test.
    AIResult<Plan> plan()
    {
        // Blocks the test while the request runs, and gives nothing back if it does not end in
        // time.
        std::optional<AIResult<Plan>> result = test::runToEnd(generatePlanWithGemini({defaults, config, transport},
            QStringLiteral("Plan motion."), QStringLiteral("Cover"), QByteArray("jpeg"), 45, {}));
        if (!result) {
            // The test is failed here, and the service failure returned next only gives the caller
            // a value to go on with.
            ADD_FAILURE() << "the request did not end";
            return GeminiFailure::service;
        }
        return std::move(*result);
    }

    KeyedConfig config;
};

} // namespace

TEST_F(PlanRequestTest, SendsThePlanSchemaAndReadsThePlan)
{
    // The answer text is indented JSON, so the reading has to cope with layout between the tokens.
    gemini.answerText(QString::fromUtf8(QJsonDocument(answer()).toJson()));
    const AIResult<Plan> read = plan();
    ASSERT_TRUE(read.ok()) << read.failure().description().toStdString();
    EXPECT_EQ(read->layers.size(), 1);
    EXPECT_EQ(read->protectedRegions, (QList<Region> {{0.1, 0.05, 0.8, 0.15}}));

    const QList<test::RecordedRequest> requests = gemini.requests();
    ASSERT_EQ(requests.size(), 1);
    // Compares the bytes sent with a body built from the same arguments, so a changed prompt,
    // picture or schema on the way shows up here.
    EXPECT_EQ(requests[0].body,
        geminiRequestBody(
            QStringLiteral("Plan motion."), QStringLiteral("Cover"), QByteArray("jpeg"), Plan::generationSchema()));
}

// Three ways to be no plan: an object with a value that cannot be read, text that is not JSON, and
// a valid plan wrapped in an array. The caller sees the same failure for each, so the reading
// error itself does not reach it.
TEST_F(PlanRequestTest, AnAnswerThatIsNoPlanIsInvalid)
{
    QJsonObject capital = answer();
    capital.insert("effect", "Objects");
    for (const QByteArray &text : {QJsonDocument(capital).toJson(), QByteArray("A plan: objects."),
             QJsonDocument(QJsonArray {answer()}).toJson()}) {
        gemini.answerText(QString::fromUtf8(text));
        const AIResult<Plan> read = plan();
        ASSERT_FALSE(read.ok()) << text.toStdString();
        EXPECT_EQ(read.failure().gemini(), GeminiFailure::invalidResponse) << text.toStdString();
    }
}
