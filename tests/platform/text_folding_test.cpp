#include "platform/text_folding.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmo;

TEST(TextFoldingTest, CaseAndDiacriticsFoldAway)
{
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Beyoncé")), Text::foldPosix(QStringLiteral("BEYONCE")));
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Beyoncé")), QStringLiteral("beyonce"));
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Mötley Crüe")), QStringLiteral("motley crue"));
    // A decomposed spelling folds to the same key as the composed one.
    EXPECT_EQ(Text::foldPosix(QStringLiteral("Beyonce\u0301")), QStringLiteral("beyonce"));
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
    EXPECT_NE(QStringLiteral("Cafe\u0301"), QStringLiteral("Café"));
}

TEST(TextFoldingTest, FileManagerOrderComparesNumbersAndIgnoresCase)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_LT(Text::localizedStandardCompare(QStringLiteral("Track 2"), QStringLiteral("Track 10")), 0);
    EXPECT_LT(Text::localizedStandardCompare(QStringLiteral("Disc 2"), QStringLiteral("Disc 10")), 0);
    EXPECT_EQ(Text::localizedStandardCompare(QStringLiteral("abba"), QStringLiteral("ABBA")), 0);
    QStringList names {QStringLiteral("b"), QStringLiteral("A10"), QStringLiteral("a9"), QStringLiteral("C")};
    std::sort(names.begin(), names.end(), Text::localizedStandardLess);
    EXPECT_EQ(
        names, (QStringList {QStringLiteral("a9"), QStringLiteral("A10"), QStringLiteral("b"), QStringLiteral("C")}));
}

TEST(TextFoldingTest, TrimsUnicodeWhitespaceAndLineBreaks)
{
    EXPECT_EQ(Text::trimmedWhitespace(QStringLiteral("  Road  \n")), QStringLiteral("Road"));
    EXPECT_EQ(Text::trimmedWhitespace(QStringLiteral("\u00a0\u2028x y\u3000")), QStringLiteral("x y"));
    EXPECT_EQ(Text::trimmedWhitespace(QStringLiteral(" \t\r\n")), QString());
}
