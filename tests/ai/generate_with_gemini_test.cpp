// Typed requests to Gemini: the body, the schema's order, the reading rules
// of answers, against the fake Gemini on loopback.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/gemini_rig.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/ai/generate_with_gemini.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Every field optional, in an order no sorting gives.
struct Notes {
    // An empty optional stands both for a key that is missing and for one that is null; the tests
    // below rely on the two being read alike.
    std::optional<QString> title;
    std::optional<QList<qint64>> picks;
    std::optional<bool> explicitOnly;
    std::optional<QStringList> tags;

    // The entries have no third value, unlike the one in `Sentence`, so no field is required and
    // the schema has no "required" list at all.
    static OrderedJson schema()
    {
        return JsonSchema::object({
            {QStringLiteral("title"), JsonSchema::string()},
            {QStringLiteral("picks"), JsonSchema::array(JsonSchema::integer())},
            {QStringLiteral("explicitOnly"), JsonSchema::boolean()},
            {QStringLiteral("tags"), JsonSchema::array(JsonSchema::string())},
        });
    }
    // Nothing is checked here. The reader notices a value of the wrong type, and the request then
    // ends as an invalid response. The names must match those in `schema`, because the model is
    // told those and a name nobody reads is passed over.
    static Notes read(StrictJsonReader &reader)
    {
        Notes notes;
        notes.title = reader.optionalString(QStringLiteral("title"));
        notes.picks = reader.optionalIntegers(QStringLiteral("picks"));
        notes.explicitOnly = reader.optionalBool(QStringLiteral("explicitOnly"));
        notes.tags = reader.optionalStrings(QStringLiteral("tags"));
        return notes;
    }
};

// One required, described field.
struct Sentence {
    QString text;
    static OrderedJson schema()
    {
        // The `true` puts the field into the schema's "required" list, and the text becomes its
        // "description".
        return JsonSchema::object(
            {{QStringLiteral("text"), JsonSchema::string(QStringLiteral("One sentence.")), true}});
    }
    // A missing or null "text" makes the whole answer invalid, where `Notes` would just leave the
    // field empty.
    static Sentence read(StrictJsonReader &reader) { return {reader.requiredString(QStringLiteral("text"))}; }
};

// Holds the key in memory. `hasKey` and `storedAPIKey` read the same field, so a test that resets
// `key` changes both answers together.
class KeyedConfig : public AIConfig {
public:
    std::optional<QString> key = QStringLiteral("test-key");
    bool hasKey() const override { return key.has_value(); }
    // A copy: QCoro moves from what it is handed.
    QCoro::Task<std::optional<QString>> storedAPIKey() override { co_return std::optional<QString>(key); }
};

// Bodies are compared as parsed documents where blanks and the order of keys do not matter. The
// error check is needed because malformed text gives a null document, and two of those would
// compare equal.
QJsonDocument parsed(const QByteArray &json)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return document;
}

TEST(GeminiRequestBody, TextAndImageBodiesHoldExactlyTheirParts)
{
    const OrderedJson schema = Sentence::schema();
    // Without an image the user's content has a single text part.
    EXPECT_EQ(parsed(geminiRequestBody(QStringLiteral("Be brief."), QStringLiteral("Hello"), std::nullopt, schema)),
        parsed(R"({"systemInstruction":{"parts":[{"text":"Be brief."}]},
            "contents":[{"role":"user","parts":[{"text":"Hello"}]}],
            "generationConfig":{"responseMimeType":"application/json","maxOutputTokens":8192,
              "responseJsonSchema":{"type":"object","properties":{"text":{"type":"string","description":"One sentence."}},
                "required":["text"]}}})"));

    // The length is given because the bytes contain zeros. Without it the array would end at the
    // first one, after 4 of the 13 bytes. In Base64 the 13 bytes make 20 characters, the last two
    // of them padding.
    const QByteArray jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\xff\xd9", 13);
    // Empty prompts are still written as parts with an empty text, and the image follows the text.
    // Both sides are turned back into text so that a mismatch prints readably.
    EXPECT_EQ(parsed(geminiRequestBody({}, {}, jpeg, schema)).toJson().toStdString(),
        parsed(R"({"systemInstruction":{"parts":[{"text":""}]},
            "contents":[{"role":"user","parts":[{"text":""},
              {"inlineData":{"mimeType":"image/jpeg","data":"/9j/4AAQSkZJRgD/2Q=="}}]}],
            "generationConfig":{"responseMimeType":"application/json","maxOutputTokens":8192,
              "responseJsonSchema":{"type":"object","properties":{"text":{"type":"string","description":"One sentence."}},
                "required":["text"]}}})")
            .toJson()
            .toStdString());
}

TEST(GeminiRequestBody, TheSchemaListsPropertiesInDeclaredOrder)
{
    // Compared as bytes, since parsing would lose the order this test is about. Sorted by name the
    // list would begin with explicitOnly; declared order begins with title.
    EXPECT_EQ(Notes::schema().toJson(),
        QByteArray(R"({"type":"object","properties":{"title":{"type":"string"},)"
                   R"("picks":{"type":"array","items":{"type":"integer"}},"explicitOnly":{"type":"boolean"},)"
                   R"("tags":{"type":"array","items":{"type":"string"}}}})"));
    // The same order has to survive when the schema is put into the whole request, so the
    // positions of the names in the finished body are compared.
    const QByteArray body = geminiRequestBody({}, {}, std::nullopt, Notes::schema());
    EXPECT_LT(body.indexOf("\"title\""), body.indexOf("\"picks\""));
    EXPECT_LT(body.indexOf("\"picks\""), body.indexOf("\"explicitOnly\""));
    EXPECT_LT(body.indexOf("\"explicitOnly\""), body.indexOf("\"tags\""));
}

TEST(OrderedJson, WritesTextsAndNumbersAsJson)
{
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("b"), QStringLiteral("quote \" slash \\ line\n é"));
    object.insert(QStringLiteral("a"), 0.25);
    // Writing "b" again replaces its value but keeps its place, so the result begins with "b"
    // although "a" was the last new key before it.
    object.insert(QStringLiteral("b"), QStringLiteral("again"));
    // A default-constructed value is written as null; the key is not dropped.
    object.insert(QStringLiteral("n"), OrderedJson());
    EXPECT_EQ(object.toJson(), QByteArray(R"({"b":"again","a":0.25,"n":null})"));
    EXPECT_EQ(OrderedJson(QStringLiteral("\"\\\n\t\x01 é")).toJson(), QByteArray("\"\\\"\\\\\\n\\t\\u0001 é\""));
}

// Adds stored settings and a key to the rig, which together make Gemini ready. The tests then go
// through `generateWithGemini` as a whole, from the settings to the typed value.
class GenerateWithGeminiTest : public test::TempHomeTest, protected test::GeminiRig {
protected:
    void SetUp() override
    {
        // This override replaces the base's SetUp, which would not run without the call.
        test::TempHomeTest::SetUp();
        // With this setting off, a request ends as unavailable before anything is sent, and no
        // test here would reach the fake.
        defaults.set(AIConfig::kGeminiEnabledKey, true);
    }

    // Runs the request without moving the clock; a request that has not
    // ended within 15 s of real time fails the test.
    template<typename T> AIResult<T> generate(CancellationToken cancel = {})
    {
        // `runToEnd` gives nothing back when the request does not end in time. There is no image,
        // and the timeout of 30 s lies on the clock that stands still.
        std::optional<AIResult<T>> result = test::runToEnd(generateWithGemini<T>(
            {defaults, config, transport}, QStringLiteral("Answer."), QStringLiteral("Hi"), std::nullopt, 30, cancel));
        if (!result) {
            ADD_FAILURE() << "the request did not end";
            return GeminiFailure::service;
        }
        return std::move(*result);
    }

    KeyedConfig config;
};

TEST_F(GenerateWithGeminiTest, SendsTheBodyToTheStoredModelAndReadsTheAnswer)
{
    // The stored name is not sent as it stands. With its blanks and capitals, and naming another
    // model, it still leads to the target with gemini-3.6-flash checked below.
    defaults.set(AIConfig::kGeminiModelKey, QStringLiteral(" Gemini-2.5-Flash "));
    // Holds one of each kind: a text, a list that must keep its order 3, 1, a null, a key that
    // `Notes` does not know, and no "tags". The null and the missing key both read as absent, and
    // the unknown key does no harm.
    gemini.answerText(QStringLiteral(R"({"title":"Late","picks":[3,1],"explicitOnly":null,"other":{"x":1}})"));
    const AIResult<Notes> notes = generate<Notes>();
    ASSERT_TRUE(notes.ok()) << notes.failure().description().toStdString();
    EXPECT_EQ(notes->title, QStringLiteral("Late"));
    EXPECT_EQ(notes->picks, (QList<qint64> {3, 1}));
    EXPECT_EQ(notes->explicitOnly, std::nullopt);
    EXPECT_EQ(notes->tags, std::nullopt);

    const QList<test::RecordedRequest> requests = gemini.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].target, QByteArray("/v1beta/models/gemini-3.6-flash:generateContent"));
    // Compared byte for byte with what the body builder gives for the same input, so the request
    // adds nothing of its own on the way out.
    EXPECT_EQ(requests[0].body,
        geminiRequestBody(QStringLiteral("Answer."), QStringLiteral("Hi"), std::nullopt, Notes::schema()));
}

TEST_F(GenerateWithGeminiTest, AnEmptyObjectLeavesEveryOptionalFieldAbsent)
{
    // Valid JSON that names no field is a good answer for a type whose fields are all optional.
    gemini.answerText(QStringLiteral("{}"));
    const AIResult<Notes> notes = generate<Notes>();
    ASSERT_TRUE(notes.ok());
    EXPECT_FALSE(notes->title || notes->picks || notes->explicitOnly || notes->tags);
}

TEST_F(GenerateWithGeminiTest, AnAnswerThatDoesNotReadWhollyIsInvalid)
{
    // One bad value spoils the whole answer, so [1,"2"] is not read as [1]. Numbers are not taken
    // from texts, nor texts from numbers, and 1.5 is not rounded. A null inside a list is an
    // error, although a null in place of the list would read as absent. Prose and a top-level
    // array fail too.
    const QString answers[] = {
        QStringLiteral(R"({"picks":"3"})"),
        QStringLiteral(R"({"picks":[1,"2"]})"),
        QStringLiteral(R"({"picks":[1.5]})"),
        QStringLiteral(R"({"title":7})"),
        QStringLiteral(R"({"tags":["a",null]})"),
        QStringLiteral("Here are your picks: 1, 2."),
        QStringLiteral(R"(["title"])"),
    };
    for (const QString &answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        gemini.answerText(answer);
        const AIResult<Notes> notes = generate<Notes>();
        ASSERT_FALSE(notes.ok());
        EXPECT_EQ(notes.failure().gemini(), GeminiFailure::invalidResponse);
        EXPECT_EQ(notes.failure().description(),
            QStringLiteral("Gemini returned an incomplete or invalid result. Please try again."));
    }
    // For a required field both a missing key and a null are errors, the two cases that `Notes`
    // accepts.
    for (const QString &answer : {QStringLiteral("{}"), QStringLiteral(R"({"text":null})")}) {
        gemini.answerText(answer);
        const AIResult<Sentence> sentence = generate<Sentence>();
        ASSERT_FALSE(sentence.ok());
        EXPECT_EQ(sentence.failure().gemini(), GeminiFailure::invalidResponse);
    }
}

TEST_F(GenerateWithGeminiTest, WithoutGeminiReadyNothingIsSentAndTheStatusIsGiven)
{
    // `arrange` takes away one condition from a setup that is otherwise ready, and `sentence` is
    // what the user is then told.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString sentence;
    };
    const Case cases[] = {
        {"online off", [&] { defaults.set(OnlineFeatures::kEnabledKey, false); },
            QStringLiteral("Google Gemini is paused because Online Features are off.")},
        {"gemini off", [&] { defaults.set(AIConfig::kGeminiEnabledKey, false); },
            QStringLiteral("Enable Google Gemini to use AI in this edition.")},
        {"no key", [&] { config.key.reset(); }, QStringLiteral("Add your Google AI Studio API key to use Gemini.")},
    };
    // A good answer is waiting, so a request that went out by mistake would succeed and fail the
    // check that the result is not ok.
    gemini.answerText(QStringLiteral("{}"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is made ready again before each case. Without this, the setting switched off
        // by one case would still be off in the next and could give the wrong sentence.
        defaults.set(OnlineFeatures::kEnabledKey, true);
        defaults.set(AIConfig::kGeminiEnabledKey, true);
        config.key = QStringLiteral("test-key");
        c.arrange();
        const AIResult<Notes> notes = generate<Notes>();
        ASSERT_FALSE(notes.ok());
        // The sentence is part of the failure's value and is also its description, and both are
        // checked.
        EXPECT_EQ(notes.failure().request(), AIRequestFailure::unavailable(c.sentence));
        EXPECT_EQ(notes.failure().description(), c.sentence);
    }
    EXPECT_TRUE(gemini.requests().isEmpty());
}

TEST_F(GenerateWithGeminiTest, ACancellationBeforeOrDuringTheRequestEndsIt)
{
    CancellationSource before;
    // Cancelled before the request is made, so the token is already cancelled when it is handed
    // over and nothing may reach the fake.
    before.cancel();
    EXPECT_TRUE(generate<Notes>(before.token()).failure().isCancelled());
    EXPECT_TRUE(gemini.requests().isEmpty());

    gemini.answer(test::FakeHttpResponse::json(test::FakeGemini::textAnswer(QStringLiteral("{}")), 200));
    // Keeps the request open despite the answer set just before, so that there is a running
    // request to cancel.
    gemini.hang();
    CancellationSource during;
    auto result = std::make_shared<std::optional<AIResult<Notes>>>();
    // Started by hand instead of through `generate`, which would wait for the end and leave no
    // moment to cancel in.
    QCoro::Task<> running = test::detail::keepResult(
        generateWithGemini<Notes>({defaults, config, transport}, {}, {}, std::nullopt, 30, during.token()), result);
    ASSERT_TRUE(gemini.server().waitForRequests(1));
    // Shows that the request was still open, so it is the cancellation below that ends it.
    EXPECT_FALSE(result->has_value());
    during.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 5000));
    ASSERT_FALSE((*result)->ok());
    EXPECT_TRUE((*result)->failure().isCancelled());
}

} // namespace
