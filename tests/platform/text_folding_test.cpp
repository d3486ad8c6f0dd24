/*
 * Checks text folding for searching, diacritic removal, NFC, whitespace trimming and the
 * file-manager style ordering. Expected strings are mostly spelled out, while two tests check one
 * route against another: table folding against ICU, and sort keys against direct comparison. The
 * folding tests name their locale or use the POSIX form, and the ordering tests set a locale or
 * pass one to the collator.
 */
#include "platform/text_folding.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace velmo;

TEST(TextFoldingTest, CaseAndDiacriticsFoldAway)
{
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Beyoncé")), Text::foldPosix(QStringLiteral("BEYONCE")));
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Beyoncé")), QStringLiteral("beyonce"));
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Mötley Crüe")), QStringLiteral("motley crue"));
    // A decomposed spelling folds to the same key as the composed one.
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Beyonce\u0301")), QStringLiteral("beyonce"));
    // Folding can lengthen a text: the single ß becomes "ss", as the two capitals of STRASSE do.
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Straße")), Text::foldPosix(QStringLiteral("STRASSE")));
    // Letters that are not a base plus a mark stay themselves.
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Øresund")), QStringLiteral("øresund"));
    EXPECT_EQ(Text::foldPosix(QString()), QString());
}

TEST(TextFoldingTest, LatinLettersFoldByTableAsIcuFoldsThem)
{
    // A Greek letter sends a text through ICU; it folds to itself.
    const QString greek = QStringLiteral("\u0371");
    for (char16_t c = 0x80; c < 0x180; ++c) {
        const QString letter(QChar {c});
        // The left side folds the letter alone and appends the Greek letter afterwards; the right
        // side folds both together and so goes through ICU. They agree only if the table gives the
        // same result as ICU, and a failure prints the code point.
        EXPECT_EQ(Text::foldPosix(letter) + greek, Text::foldPosix(letter + greek)) << int(c);
    }
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Ærøskøbing Straße")), QStringLiteral("ærøskøbing strasse"));
}

TEST(TextFoldingTest, RemovingDiacriticsKeepsCase)
{
    EXPECT_EQ(Text::removeDiacritics(QStringLiteral("Café NOÏR")), QStringLiteral("Cafe NOIR"));
    EXPECT_EQ(Text::removeDiacritics(QStringLiteral("Cafe\u0301")), QStringLiteral("Cafe"));
    EXPECT_EQ(Text::removeDiacritics(QStringLiteral("Straße Øre")), QStringLiteral("Straße Øre"));
}

TEST(TextFoldingTest, LocaleDecidesTheDottedI)
{
    EXPECT_EQ(Text::fold(QStringLiteral("ISTANBUL"), QStringLiteral("en_US_POSIX")), QStringLiteral("istanbul"));
    EXPECT_EQ(Text::fold(QStringLiteral("ISTANBUL"), QStringLiteral("tr_TR")), QStringLiteral("ıstanbul"));
    EXPECT_EQ(Text::fold(QStringLiteral("İstanbul"), QStringLiteral("tr_TR")), QStringLiteral("istanbul"));
}

TEST(TextFoldingTest, NfcMakesCanonicalSpellingsEqual)
{
    EXPECT_EQ(Text::nfc(QStringLiteral("Cafe\u0301")), Text::nfc(QStringLiteral("Café")));
    // QString compares code units, so without nfc() the five units of one spelling differ from the
    // four of the other.
    EXPECT_NE(QStringLiteral("Cafe\u0301"), QStringLiteral("Café"));
}

TEST(TextFoldingTest, FileManagerOrderComparesNumbersAndIgnoresCase)
{
    // The comparison calls below take no locale, so the process-wide default is set before them.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_LT(Text::localizedStandardCompare(QStringLiteral("Track 2"), QStringLiteral("Track 10")), 0);
    EXPECT_LT(Text::localizedStandardCompare(QStringLiteral("Disc 2"), QStringLiteral("Disc 10")), 0);
    EXPECT_EQ(Text::localizedStandardCompare(QStringLiteral("abba"), QStringLiteral("ABBA")), 0);
    QStringList names {QStringLiteral("b"), QStringLiteral("A10"), QStringLiteral("a9"), QStringLiteral("C")};
    std::sort(names.begin(), names.end(), Text::localizedStandardLess);
    // Plain code unit order would give A10, C, a9, b; here case is ignored and 9 sorts before 10.
    EXPECT_EQ(
        names, (QStringList {QStringLiteral("a9"), QStringLiteral("A10"), QStringLiteral("b"), QStringLiteral("C")}));
}

TEST(TextFoldingTest, SortKeysOrderAsTheCollatorCompares)
{
    const Text::StandardCollator collator(QStringLiteral("en_US"));
    const QStringList texts {QStringLiteral("Disc 10"), QStringLiteral("disc 2"), QStringLiteral("Cafe\u0301"),
        QStringLiteral("Caf\u00e9"), QStringLiteral("cafe"), QString(), QStringLiteral("\u4e2d\u6587"),
        QStringLiteral("Zoo"), QString(300, QLatin1Char('x'))};
    std::string keys;
    // Offsets are kept and not pointers, because appending a later key may reallocate the string.
    std::vector<size_t> keyAt;
    for (const QString &text : texts) {
        keyAt.push_back(keys.size());
        collator.appendSortKey(text, keys);
        // Each key must end in a NUL, or strcmp below would run on into the next one.
        ASSERT_EQ(keys.back(), '\0');
    }
    // Only the sign of either comparison has a meaning, so both are reduced to -1, 0 or 1 before
    // they are compared.
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (qsizetype a = 0; a < texts.size(); ++a) {
        for (qsizetype b = 0; b < texts.size(); ++b) {
            // Each text meets each of the nine, itself included, in both orders. This covers the
            // null string and a 300-character text as well.
            EXPECT_EQ(sign(std::strcmp(keys.data() + keyAt[size_t(a)], keys.data() + keyAt[size_t(b)])),
                sign(collator.compare(texts[a], texts[b])))
                << texts[a].toStdString() << " / " << texts[b].toStdString();
        }
    }
    EXPECT_LT(collator.compare(QStringLiteral("disc 2"), QStringLiteral("Disc 10")), 0);
    EXPECT_EQ(collator.compare(QStringLiteral("Cafe\u0301"), QStringLiteral("CAF\u00c9")), 0);
    // The accent counts as a difference, although case and the composed or decomposed spelling do
    // not.
    EXPECT_NE(collator.compare(QStringLiteral("Cafe"), QStringLiteral("Caf\u00e9")), 0);
    // The C locale still compares digit runs as numbers.
    EXPECT_LT(Text::StandardCollator(QStringLiteral("C")).compare(QStringLiteral("2"), QStringLiteral("10")), 0);
}

TEST(TextFoldingTest, TrimsUnicodeWhitespaceAndLineBreaks)
{
    EXPECT_EQ(Text::trimmedWhitespace(QStringLiteral("  Road  \n")), QStringLiteral("Road"));
    // The no-break space, line separator and ideographic space at the ends go; the space between x
    // and y stays.
    EXPECT_EQ(Text::trimmedWhitespace(QStringLiteral("\u00a0\u2028x y\u3000")), QStringLiteral("x y"));
    EXPECT_EQ(Text::trimmedWhitespace(QStringLiteral(" \t\r\n")), QString());
}
