// The lyrics parser and the cache record form.
#include "velmo/online/lyrics.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;

namespace {

// The time is in seconds, as the parser gives it, and is set even for 0, so such a line never
// equals one from plain().
LyricLine at(double time, const char *text)
{
    return {time, QString::fromUtf8(text)};
}

LyricLine plain(const char *text)
{
    return {std::nullopt, QString::fromUtf8(text)};
}

// Text for a failure message, such as "synced: [1.000000 a] [2.000000 b]". Times show six
// decimals, so a smaller difference is not visible in it, and neither is a difference in source or
// instrumental.
std::string describe(const Lyrics &lyrics)
{
    std::string text = lyrics.synced ? "synced:" : "plain:";
    for (const LyricLine &line : lyrics.lines) {
        text += " [";
        if (line.time)
            text += std::to_string(*line.time) + " ";
        text += line.text.toStdString() + "]";
    }
    return text;
}

} // namespace

// Which texts are synced, which lines they give and in what order.
TEST(LyricsParse, SyncedAndPlainLines)
{
    struct Case {
        const char *name;
        QString text;
        bool synced;
        QList<LyricLine> lines;
    };
    // The threshold: 2 timed lines of 4 make the text synced, 2 of 5 do not. Headers count as
    // untimed lines, so 3 headers leave 3 timed lines enough but not 2. Synced text drops its
    // untimed lines and is sorted by time, and a line with two time tags gives two entries. Plain
    // text keeps its order and the time tags in its lines, but word tags go in both forms.
    const Case cases[] = {
        {"empty", QString(), false, {}},
        {"blank lines only", QStringLiteral("\n  \n\t\r\n"), false, {}},
        {"two timed among four", QStringLiteral("[00:02]b\n[00:01]a\nc\nd"), true, {at(1, "a"), at(2, "b")}},
        {"two timed among five", QStringLiteral("[00:01]a\n[00:02]b\nc\nd\ne"), false,
            {plain("[00:01]a"), plain("[00:02]b"), plain("c"), plain("d"), plain("e")}},
        {"one timed line keeps its tag", QStringLiteral("Intro\n[00:05.00] Hi\nOutro"), false,
            {plain("Intro"), plain("[00:05.00] Hi"), plain("Outro")}},
        {"several tags on one line", QStringLiteral("[00:10.00][00:20.00]Chorus\n[00:15.00]Verse"), true,
            {at(10, "Chorus"), at(15, "Verse"), at(20, "Chorus")}},
        {"a tag alone", QStringLiteral("[00:01.00]\n[00:02.00]Two"), true, {at(1, ""), at(2, "Two")}},
        {"equal times keep their order", QStringLiteral("[00:10]A\n[00:05]B\n[00:05]C"), true,
            {at(5, "B"), at(5, "C"), at(10, "A")}},
        {"blanks before the first tag", QStringLiteral("   [00:01.00] Hi\n[00:02.00]Two"), true,
            {at(1, "Hi"), at(2, "Two")}},
        {"a tag after text is text", QStringLiteral("Hi [00:01.00]\n[00:02]a\n[00:03]b\nx\ny"), false,
            {plain("Hi [00:01.00]"), plain("[00:02]a"), plain("[00:03]b"), plain("x"), plain("y")}},
        {"word tags", QStringLiteral("[00:01.00]<00:01.00>Hello <00:01.50>world\n[00:02.00]x"), true,
            {at(1, "Hello world"), at(2, "x")}},
        {"three spaces keep two", QStringLiteral("[00:01.00]a <00:01.50>  b\n[00:02.00]x"), true,
            {at(1, "a  b"), at(2, "x")}},
        {"word tags in plain text", QStringLiteral("<00:01.00>Hello   world"), false, {plain("Hello  world")}},
        {"headers count but never show",
            QStringLiteral("[ar:Someone]\n[length:03:20]\n[ti:Song]\n[00:01]a\n[00:02]b\n[00:03]c"), true,
            {at(1, "a"), at(2, "b"), at(3, "c")}},
        {"headers outnumber the timed lines",
            QStringLiteral("[ar:Someone]\n[length:03:20]\n[ti:Song]\n[00:01]a\n[00:02]b"), false,
            {plain("[ar:Someone]"), plain("[length:03:20]"), plain("[ti:Song]"), plain("[00:01]a"), plain("[00:02]b")}},
        {"three digits of minutes", QStringLiteral("[100:00.00]x\n[00:01]a\n[00:02]b"), true, {at(1, "a"), at(2, "b")}},
        {"CR LF plain", QStringLiteral("one\r\ntwo\r\n"), false, {plain("one"), plain(""), plain("two")}},
        {"CR LF synced", QStringLiteral("[00:01]one\r\n[00:02]two\r\n"), true, {at(1, "one"), at(2, "two")}},
        {"every line break on its own", QStringLiteral("a\u000bb\u000cc\rd\u0085e\u2028f\u2029g"), false,
            {plain("a"), plain("b"), plain("c"), plain("d"), plain("e"), plain("f"), plain("g")}},
        {"empty lines only at the ends go", QStringLiteral("\n \na\n\n\nb\n\t\n"), false,
            {plain("a"), plain(""), plain(""), plain("b")}},
        {"no-break space and tab are trimmed", QStringLiteral("\u00a0\tx\u00a0"), false, {plain("x")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Lyrics lyrics = Lyrics::parse(c.text, QStringLiteral("your file"));
        // Built from the defaults, so a parsed text must leave whatever the case does not name at
        // its default value.
        Lyrics expected;
        expected.lines = c.lines;
        expected.synced = c.synced;
        expected.source = QStringLiteral("your file");
        EXPECT_EQ(lyrics, expected) << describe(lyrics);
        // The comparison alone would pass if the default and the parsed flag were both true.
        EXPECT_FALSE(lyrics.instrumental);
    }
}

// How a tag becomes seconds.
TEST(LyricsParse, TagTimes)
{
    struct Case {
        const char *tag;
        double seconds;
    };
    // The fraction is read as a decimal, whatever its length: 5, 50 and 500 all add half a second,
    // 05 adds 0.05. Seconds above 59 are taken as they stand, so [99:99.999] is 5940 + 99.999 =
    // 6039.999.
    const Case cases[] = {
        {"[01:02]", 62},
        {"[01:02.5]", 62.5},
        {"[01:02.50]", 62.5},
        {"[01:02.500]", 62.5},
        {"[1:02:5]", 62.5},
        {"[01:02.05]", 62.05},
        {"[00:05.123]", 5.123},
        {"[00:75]", 75},
        {"[99:99.999]", 99 * 60 + 99.999},
        // Digits of another script are digits to the pattern but read as 0.
        {"[\u0660\u0661:02]", 2},
        {"[01:0\u0662]", 60},
        {"[01:02.\u0665]", 62},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // The added line has the largest time in the table, so it sorts last and lines[0] is the
        // tag under test. Where both times are the same, equal times keep their order.
        const Lyrics lyrics
            = Lyrics::parse(QString::fromUtf8(c.tag) + QStringLiteral("x\n[99:99.999]end"), QStringLiteral("s"));
        ASSERT_TRUE(lyrics.synced);
        ASSERT_EQ(lyrics.lines.size(), 2);
        // An exact comparison: the parser must arrive at the very double the table gives, and a
        // missing time equals no number.
        EXPECT_EQ(lyrics.lines[0].time, c.seconds);
    }
}

// Equality: a time that is not a number equals nothing; texts in either
// normal form are equal.
TEST(LyricsModel, Equality)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(LyricLine({nan, QStringLiteral("a")}), LyricLine({nan, QStringLiteral("a")}));
    EXPECT_NE(at(1, "a"), plain("a"));
    // One side has the accented letter as a single code point, the other as e with a combining
    // accent. A comparison of code units would find them different.
    EXPECT_EQ(plain("caf\u00e9"), plain("cafe\u0301"));
    Lyrics a = Lyrics::parse(QStringLiteral("x"), QStringLiteral("LRCLIB"));
    Lyrics b = a;
    EXPECT_EQ(a, b);
    b.instrumental = true;
    EXPECT_NE(a, b);
    // Back to a copy of a, so that the source is the only difference tested next.
    b = a;
    b.source = QStringLiteral("your file");
    EXPECT_NE(a, b);
    EXPECT_FALSE(Lyrics().countsAsLyrics());
    EXPECT_TRUE(a.countsAsLyrics());
    // There are no lines at all: the instrumental flag alone has to be enough.
    b = Lyrics();
    b.instrumental = true;
    EXPECT_TRUE(b.countsAsLyrics());
}

// The cache record: what is written, what reads back, what fails.
TEST(LyricsModel, CacheRecord)
{
    const Lyrics synced = Lyrics::parse(QStringLiteral("[00:01.25]a\n[00:02]b"), QStringLiteral("LRCLIB"));
    EXPECT_EQ(Lyrics::fromJsonBytes(synced.toJsonBytes()).value(), synced);
    const Lyrics lines = Lyrics::parse(QStringLiteral("a\n\nb"), QStringLiteral("your file"));
    const QByteArray written = lines.toJsonBytes();
    // An untimed line leaves the key out. The check searches the raw bytes, so it works only while
    // no text or source here contains that word.
    EXPECT_FALSE(written.contains("time"));
    EXPECT_FALSE(written.contains('\n'));
    EXPECT_EQ(Lyrics::fromJsonBytes(written).value(), lines);

    // Unknown keys, here x and extra, are skipped, and a null time reads as no time. An untimed
    // line does not make a record marked synced unreadable.
    const Lyrics read = Lyrics::fromJsonBytes(
        R"({"lines":[{"text":"a","time":1.5,"x":1},{"text":"b","time":null}],"synced":true,"source":"s",)"
        R"("instrumental":false,"extra":[1]})")
                            .value();
    EXPECT_EQ(read.lines, QList<LyricLine>({at(1.5, "a"), plain("b")}));

    // In order: each of the four top-level keys missing, a wrong type for three of them, then a
    // line without text, one with its time in quotes and one that is no object; last, an array as
    // the root, a record cut before its closing brace, and no bytes at all.
    const char *unreadable[] = {
        R"({"lines":[],"synced":false,"instrumental":false})",
        R"({"lines":[],"source":"s","instrumental":false})",
        R"({"synced":false,"source":"s","instrumental":false})",
        R"({"lines":[],"synced":false,"source":"s"})",
        R"({"lines":[],"synced":"no","source":"s","instrumental":false})",
        R"({"lines":[],"synced":false,"source":1,"instrumental":false})",
        R"({"lines":{},"synced":false,"source":"s","instrumental":false})",
        R"({"lines":[{"time":1}],"synced":false,"source":"s","instrumental":false})",
        R"({"lines":[{"text":"a","time":"1"}],"synced":false,"source":"s","instrumental":false})",
        R"({"lines":["a"],"synced":false,"source":"s","instrumental":false})",
        R"([])",
        R"({"lines":[],"synced":false,"source":"s","instrumental":false)",
        "",
    };
    for (const char *json : unreadable) {
        SCOPED_TRACE(json);
        // One bad line fails the entire record; there is no partial result.
        EXPECT_FALSE(Lyrics::fromJsonBytes(json));
    }
}
