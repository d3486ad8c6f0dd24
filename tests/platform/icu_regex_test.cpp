#include "platform/icu_regex.h"

using namespace velmo;

// ICU's classes reach beyond ASCII: Arabic-Indic digits are \d, a no-break
// space is \s, and \b sees letters with accents as word letters.
TEST(IcuRegex, ClassesAreUnicodeAware)
{
    struct Case {
        QString pattern;
        QString text;
        QString replaced;
    };
    const Case cases[] = {
        {QStringLiteral(R"(\s*\[\d{4}\]$)"), QStringLiteral("Album [\u0662\u0660\u0661\u0661]"),
            QStringLiteral("Album")},
        {QStringLiteral(R"((?i)\s+deluxe$)"), QStringLiteral("Title\u00a0Deluxe"), QStringLiteral("Title")},
        {QStringLiteral(R"(\bcafé\b)"), QStringLiteral("le café noir"), QStringLiteral("le  noir")},
        {QStringLiteral(R"(\bvol\b)"), QStringLiteral("volume vol"), QStringLiteral("volume ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const IcuRegex regex(c.pattern);
        ASSERT_TRUE(regex.isValid());
        EXPECT_EQ(regex.replaceAll(c.text), c.replaced);
    }
    const IcuRegex group(QStringLiteral("(b+)"));
    EXPECT_EQ(group.replaceAll(QStringLiteral("abbc"), QStringLiteral("[$1]")), QStringLiteral("a[bb]c"));
    const std::optional<IcuRegex::Match> match = group.firstMatch(QStringLiteral("xbbyb"));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->start, 1);
    EXPECT_EQ(match->end, 3);
}

// An escaped text matches itself only; a pattern that does not compile
// matches nothing and changes nothing.
TEST(IcuRegex, EscapedTextsAndBrokenPatterns)
{
    const QString literal = QStringLiteral("a.b*(c)[d]\\e$ f+?|^{g}");
    const IcuRegex exact(QStringLiteral("^") + IcuRegex::escaped(literal) + QStringLiteral("$"));
    ASSERT_TRUE(exact.isValid());
    EXPECT_TRUE(exact.firstMatch(literal));
    EXPECT_FALSE(exact.firstMatch(QStringLiteral("aXb*(c)[d]\\e$ f+?|^{g}")));

    const IcuRegex broken(QStringLiteral("(unclosed"));
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.firstMatch(QStringLiteral("unclosed")));
    EXPECT_EQ(broken.replaceAll(QStringLiteral("unclosed")), QStringLiteral("unclosed"));
}

// Every match in order, each with its groups; a group that took no part is
// nothing, not an empty text.
TEST(IcuRegex, EveryMatchWithItsGroups)
{
    const IcuRegex tag(QStringLiteral(R"(\[(\d):(\d)(?:\.(\d))?\])"));
    const QString text = QStringLiteral("[1:2.3]x[4:5][6:7.8]");
    const QList<IcuRegex::Match> matches = tag.allMatches(text);
    ASSERT_EQ(matches.size(), 3);
    QStringList seen;
    for (const IcuRegex::Match &match : matches) {
        ASSERT_EQ(match.groups.size(), 3);
        QString groups;
        for (int group = 1; group <= 3; ++group)
            groups += match.captured(text, group).value_or(QStringView(u"-")).toString();
        seen.append(groups);
    }
    EXPECT_EQ(seen, QStringList({QStringLiteral("123"), QStringLiteral("45-"), QStringLiteral("678")}));
    EXPECT_EQ(matches[1].start, 8);
    EXPECT_EQ(matches[1].end, 13);
    EXPECT_FALSE(matches[0].captured(text, 4));
    EXPECT_TRUE(IcuRegex(QStringLiteral("x*")).allMatches(QStringLiteral("ab")).size() == 3);
    EXPECT_TRUE(IcuRegex(QStringLiteral("(")).allMatches(text).isEmpty());
}
