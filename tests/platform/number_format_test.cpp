/*
 * Pins the text of grouped integers and whole percentages in US English, German and the C locale.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(NumberFormat, IntegersGroupAndSharesRoundToWholePercentInTheLocalesStyle)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(integerText(12345, english), "12,345");
    EXPECT_EQ(integerText(12345, german), "12.345");
    EXPECT_EQ(integerText(0, english), "0");
    // 42.37 percent loses its decimals.
    EXPECT_EQ(percentText(0.4237, english), "42%");
    EXPECT_EQ(percentText(0.5, english), "50%");
    EXPECT_EQ(percentText(1, english), "100%");
    // German puts a no-break space, U+00A0, before the sign.
    EXPECT_EQ(percentText(0.25, german), QString("25\u00a0%"));
    EXPECT_EQ(percentText(0, QLocale::c()), "0%");
}

} // namespace
} // namespace velmo
