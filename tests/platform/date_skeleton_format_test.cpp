#include "platform/date_skeleton_format.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Formatters are kept between calls: each call must still take its own
// locale and its date's zone.
TEST(DateSkeleton, EachCallTakesItsLocaleAndItsDatesZone)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // 23:30 UTC on a Monday is Tuesday in Berlin.
    const QDateTime utc(QDate(2026, 12, 14), QTime(23, 30), QTimeZone::utc());
    const QDateTime berlin = utc.toTimeZone(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(dateSkeletonText(utc, "EEEEMMMd", english), "Monday, Dec 14");
    EXPECT_EQ(dateSkeletonText(berlin, "EEEEMMMd", english), "Tuesday, Dec 15");
    EXPECT_EQ(dateSkeletonText(utc, "EEEEMMMd", english), "Monday, Dec 14");
    EXPECT_EQ(dateSkeletonText(berlin, "EEEEMMMd", german), "Dienstag, 15. Dez.");
    EXPECT_EQ(dateSkeletonText(berlin, "yMMMd", english), "Dec 15, 2026");
}

} // namespace
} // namespace velmo
