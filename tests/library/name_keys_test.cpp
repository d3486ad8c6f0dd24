/*
 * Pins the text keys derived from names: the form reduced to letters, digits and marks, the file
 * key, the check on whether an artist may be looked up, and the form in which artist names are
 * compared. Each test runs a table of inputs through free functions, so the cases share no state
 * and need no order.
 */
#include "velmo/library/name_keys.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(NameKeysTest, AlphanumericsOnly)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Blue/Grey"), QStringLiteral("BlueGrey")},
        {QStringLiteral("Café Noir & Co."), QStringLiteral("CaféNoirCo")},
        {QStringLiteral(" \t-!?.,\u00a0\u2014"), QString()},
        {QString(), QString()},
        // Marks belong to the set, so a combining accent stays.
        {QStringLiteral("Cafe\u0301!"), QStringLiteral("Cafe\u0301")},
        {QStringLiteral("Ⅻ ½ ٣ 東京"), QStringLiteral("Ⅻ½٣東京")},
        // Scalars beyond the first plane are kept or dropped whole.
        {QStringLiteral("\U0001D400x\U0001F3B5"), QStringLiteral("\U0001D400x")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(alphanumericsOnly(text), expected) << text.toStdString();
}

TEST(NameKeysTest, StableFileKey)
{
    // Written out as literals, because comparing two calls with each other would not notice a
    // changed key. The length varies: 12 characters for the empty text, 13 for "abc".
    const std::pair<QString, const char *> cases[] = {
        {QString(), "b5y91sr433b7"},
        {QStringLiteral("abc"), "3fefj93c8lq0t"},
        {QStringLiteral("a"), "11mruwaeam2o6"},
    };
    for (const auto &[text, key] : cases)
        EXPECT_EQ(stableFileKey(text), QLatin1String(key)) << text.toStdString();
    // The text is neither normalized nor case-folded first, so spellings that look alike get
    // different keys.
    EXPECT_NE(stableFileKey(QStringLiteral("\u00e9")), stableFileKey(QStringLiteral("e\u0301")));
    EXPECT_NE(stableFileKey(QStringLiteral("ABC")), stableFileKey(QStringLiteral("abc")));
}

TEST(NameKeysTest, ArtistLookupAndComparableNames)
{
    const std::pair<const char *, bool> lookups[] = {
        {"", false},
        {" \n\t ", false},
        {"Various Artists", false},
        {"vArIoUs aRtIsTs", false},
        {"  UNKNOWN ARTIST\n", false},
        {"Unknown", true},
        {"Various", true},
        {"Various Artists Band", true},
    };
    for (const auto &[name, allowed] : lookups)
        EXPECT_EQ(canLookUpArtist(QString::fromUtf8(name)), allowed) << name;

    // Unlike alphanumericsOnly, this form drops a combining accent. Names made only of punctuation
    // become empty and so compare equal.
    const std::pair<const char *, const char *> names[] = {
        {"Café", "cafe"},
        {"CAFE", "cafe"},
        {"Blue/Grey", "bluegrey"},
        {"?!...", ""},
        {"Cafe\u0301 Tacvba", "cafetacvba"},
    };
    for (const auto &[name, comparable] : names)
        EXPECT_EQ(comparableArtistName(QString::fromUtf8(name)), QString::fromUtf8(comparable)) << name;
}
