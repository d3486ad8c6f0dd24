// The structured answers of the AI service: their schemas, and reading
// answers strictly.
#include "velmo/ai/ai_answers.h"
#include "velmo/ai/generate_with_gemini.h"

#include <gtest/gtest.h>

using namespace velmo;

// The comparison is on serialized bytes, so member order counts as well as content. A reordered
// field or an added "required" list changes the text and fails here, even if the schema would
// accept the same answers.
TEST(AIAnswerSchemas, ListTheFieldsInOrderAndRequireNone)
{
    EXPECT_EQ(CurationJSON::schema().toJson(),
        QByteArray(R"({"type":"object","properties":{"title":{"type":"string"},"vibe":{"type":"string"},)"
                   R"("candidateTrackNumbers":{"type":"array","items":{"type":"integer"}}}})"));
    EXPECT_EQ(LibrarianJSON::schema().toJson(),
        QByteArray(R"({"type":"object","properties":{"answer":{"type":"string"},)"
                   R"("playTrackNumbers":{"type":"array","items":{"type":"integer"}},)"
                   R"("followUps":{"type":"array","items":{"type":"string"}},"resultTitle":{"type":"string"}}})"));
    EXPECT_EQ(CreditsJSON::schema().toJson(),
        QByteArray(R"({"type":"object","properties":{"releaseDate":{"type":"string"},)"
                   R"("tracks":{"type":"array","items":{"type":"object","properties":{"title":{"type":"string"},)"
                   R"("genre":{"type":"string"},"songwriters":{"type":"array","items":{"type":"string"}},)"
                   R"("producers":{"type":"array","items":{"type":"string"}}}}}}})"));
}

TEST(AIAnswerReading, AbsentNullAndUnknownMembersReadAsAbsent)
{
    // An empty object is a successful read that yields an answer with its members absent. That is
    // not the same as std::nullopt, which stands for a failed read in the tests below.
    EXPECT_EQ(readGeminiAnswer<CurationJSON>(QStringLiteral("{}")), CurationJSON());
    EXPECT_EQ(readGeminiAnswer<LibrarianJSON>(QStringLiteral("{}")), LibrarianJSON());
    EXPECT_EQ(readGeminiAnswer<CreditsJSON>(QStringLiteral("{}")), CreditsJSON());

    // Values stay as they came: repeats, strays and blanks included.
    EXPECT_EQ(readGeminiAnswer<CurationJSON>(
                  QStringLiteral(R"({"title":" Late ","vibe":null,"candidateTrackNumbers":[3,3,999,-1],"x":{"y":1}})")),
        (CurationJSON {QStringLiteral(" Late "), std::nullopt, QList<qint64> {3, 3, 999, -1}}));
    EXPECT_EQ(readGeminiAnswer<LibrarianJSON>(QStringLiteral(R"({"answer":"Twelve.","mood":"calm"})")),
        (LibrarianJSON {QStringLiteral("Twelve."), std::nullopt, std::nullopt, std::nullopt}));
    // The two credits keep "not said" apart from "none": Kites has no producers member and gets
    // std::nullopt, while Tin has an empty array and gets an empty list.
    EXPECT_EQ(readGeminiAnswer<CreditsJSON>(
                  QStringLiteral(R"({"releaseDate":null,"tracks":[{"title":"Kites"},{"title":"Tin","genre":"Pop",)"
                                 R"("songwriters":["A"],"producers":[],"extra":1}]})")),
        (CreditsJSON {std::nullopt,
            QList<CreditsJSON::Credit> {{QStringLiteral("Kites"), std::nullopt, std::nullopt, std::nullopt},
                {QStringLiteral("Tin"), QStringLiteral("Pop"), QStringList {QStringLiteral("A")}, QStringList()}}}));
}

TEST(AIAnswerReading, IntegersAreWholeNumbersWithin64Bits)
{
    // The first number is 2^53 + 1, which a double cannot hold: read through one it would become
    // 9007199254740992 and the case would fail. The other two are the ends of the qint64 range,
    // and 9223372036854775808 is one past the upper end. A fraction of zero is accepted, so 4.0
    // reads as 4, while 2.5 and the quoted "3" are refused.
    const struct {
        const char *json;
        std::optional<QList<qint64>> numbers;
    } cases[] = {
        {R"({"candidateTrackNumbers":[9007199254740993,-9223372036854775808,9223372036854775807]})",
            QList<qint64> {9007199254740993LL, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}},
        {R"({"candidateTrackNumbers":[4.0]})", QList<qint64> {4}},
        {R"({"candidateTrackNumbers":[9223372036854775808]})", std::nullopt},
        {R"({"candidateTrackNumbers":[1e300]})", std::nullopt},
        {R"({"candidateTrackNumbers":[2.5]})", std::nullopt},
        {R"({"candidateTrackNumbers":["3"]})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<CurationJSON> answer = readGeminiAnswer<CurationJSON>(QString::fromUtf8(c.json));
        // Whether the read succeeded is compared first, so a refused answer is not dereferenced
        // below.
        ASSERT_EQ(answer.has_value(), c.numbers.has_value());
        if (answer) {
            EXPECT_EQ(answer->candidateTrackNumbers, c.numbers);
        }
    }
}

TEST(AIAnswerReading, OneBadMemberOrElementFailsTheWholeAnswer)
{
    // Null is accepted as a member's value but not as an array element, so [1,null] fails. The
    // last two inputs fail at the top level: one is an array instead of an object, the other is
    // not JSON.
    for (const char *json : {R"({"title":"Good","vibe":"Fine.","candidateTrackNumbers":"3,5,7"})",
             R"({"candidateTrackNumbers":[1,null]})", R"({"title":["Late"]})", R"([1,2])", "Rows 1 and 2."}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(readGeminiAnswer<CurationJSON>(QString::fromUtf8(json)), std::nullopt);
    }
    EXPECT_EQ(
        readGeminiAnswer<LibrarianJSON>(QStringLiteral(R"({"answer":"Yes.","followUps":["Why?",2]})")), std::nullopt);
    // Strictness reaches into nested objects: one bad credit discards the good "Kites" beside it,
    // and a lone object is not taken as a list of one.
    for (const char *json : {R"({"tracks":[{"title":"Kites"},"Tin"]})", R"({"tracks":[{"title":"Kites"},null]})",
             R"({"tracks":[{"producers":"Ann"}]})", R"({"tracks":{"title":"Kites"}})"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(readGeminiAnswer<CreditsJSON>(QString::fromUtf8(json)), std::nullopt);
    }
}
