/*
 * Checks the JSON helpers in both directions: dates, UUIDs and bytes against their stored form,
 * and strict decoding of a record through ObjectReader. The decoding rows share one parameterised
 * test, which makes the same four reads on each document and only then looks at the verdict. That
 * works because the reader keeps its failure as state, so a read that fails needs no check of its
 * own.
 */
#include "platform/json_coding.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(JsonCodingTest, DatesCountSecondsFrom2001)
{
    const QDateTime tenPast = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC);
    EXPECT_EQ(Json::fromDate(Date::fromDateTime(tenPast)).toDouble(), 10.0);
    EXPECT_EQ(Date::fromReference(10).toDateTime(), tenPast);
    // Unix time 978307200 is 11323 days of 86400 s, the span from 1970 to the start of 2001, so it
    // must land on zero.
    EXPECT_EQ(Date::fromUnix(978307200.0).sinceReference(), 0.0);
    // Fractions survive a round trip through the file form.
    const Date precise = Date::fromReference(788918400.123456);
    EXPECT_EQ(Json::toDate(Json::fromDate(precise)), precise);
}

TEST(JsonCodingTest, CompactOutputWithUpperCaseUuidsAndBase64)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    QJsonObject object {{QStringLiteral("id"), Json::uuidText(uuid)}, {QStringLiteral("art"), Json::fromData("hi")}};
    // An empty optional must leave no key at all, not a null; the comparison of the whole text
    // below would show either.
    Json::insertIfPresent(object, QStringLiteral("absent"), std::optional<QString>());
    // QJsonObject keeps its keys sorted, so "art" precedes "id" although it was listed second.
    EXPECT_EQ(Json::compact(object), R"({"art":"aGk=","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})");
}

TEST(JsonCodingTest, UuidParsingAcceptsEitherCaseButOnlyTheCanonicalShape)
{
    EXPECT_TRUE(Json::parseUuid(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    EXPECT_TRUE(Json::parseUuid(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    // Braces are QUuid's own default text form, yet they are refused here, as is the form without
    // dashes.
    EXPECT_FALSE(Json::parseUuid(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}")));
    EXPECT_FALSE(Json::parseUuid(QStringLiteral("e621e1f8c36c495a93fc0c247a3e6e5f")));
    EXPECT_FALSE(Json::parseUuid(QStringLiteral("g621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
}

struct ReaderCase {
    const char *name;
    const char *json;
    bool ok;
    // GoogleTest finds this by argument lookup and prints the row's name in place of its raw
    // bytes.
    friend void PrintTo(const ReaderCase &c, std::ostream *os) { *os << c.name; }
};

class ObjectReaderTest : public ::testing::TestWithParam<ReaderCase> { };

// A record with a required title, an optional integer track and optional data.
TEST_P(ObjectReaderTest, StrictRecordDecoding)
{
    const auto document = Json::parse(GetParam().json);
    ASSERT_TRUE(document);
    Json::ObjectReader reader(document->object());
    // The returned values are ignored on purpose: a failed read must show in ok() even after later
    // reads succeed.
    reader.string(QStringLiteral("title"));
    reader.optionalInteger(QStringLiteral("track"));
    reader.optionalData(QStringLiteral("art"));
    reader.optionalDate(QStringLiteral("added"));
    EXPECT_EQ(reader.ok(), GetParam().ok) << reader.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectReaderTest,
    ::testing::Values(ReaderCase {"required_only", R"({"title":"A"})", true},
        ReaderCase {"unknown_keys_ignored", R"({"title":"A","future":[1,2]})", true},
        ReaderCase {"null_optional_is_absent", R"({"title":"A","track":null})", true},
        ReaderCase {"integral_double_is_integer", R"({"title":"A","track":3.0})", true},
        ReaderCase {"all_present", R"({"title":"A","track":3,"art":"aGk=","added":10.5})", true},
        ReaderCase {"missing_required", R"({"track":3})", false},
        ReaderCase {"required_wrong_type", R"({"title":5})", false},
        ReaderCase {"fraction_is_not_integer", R"({"title":"A","track":3.5})", false},
        ReaderCase {"integer_as_text", R"({"title":"A","track":"3"})", false},
        ReaderCase {"bad_base64", R"({"title":"A","art":"@@@"})", false},
        ReaderCase {"date_as_text", R"({"title":"A","added":"2001-01-01"})", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JsonCodingTest, FirstFailureNamesTheKey)
{
    Json::ObjectReader reader(QJsonObject {{QStringLiteral("title"), 1}});
    EXPECT_EQ(reader.string(QStringLiteral("title")), QString());
    // This key is missing and fails as well, but the error must still be the one about "title".
    reader.string(QStringLiteral("artist"));
    EXPECT_EQ(reader.error(), QStringLiteral("key \"title\" is not a string"));
}
