// Relative date texts in named, wide form, from ICU's own words.
#include "platform/relative_date_format.h"

#include <gtest/gtest.h>

using namespace velmo;

// Units are cut off, not rounded: 3 h 59 min is still "3 hours ago", and 800 days are "2 years
// ago". A single day, week or month gets its own word, such as "yesterday".
TEST(RelativeDateFormat, TheLargestWholeUnitInNamedWideWords)
{
    // Both times are passed in, so the result does not depend on the day of the run.
    const QDateTime now(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC);
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {0, "now"},
        {45, "45 seconds ago"},
        {60, "1 minute ago"},
        {3 * 3600 + 59 * 60, "3 hours ago"},
        {86'400, "yesterday"},
        {2 * 86'400, "2 days ago"},
        {8 * 86'400, "last week"},
        {40 * 86'400, "last month"},
        {800 * 86'400, "2 years ago"},
        {-3 * 3600, "in 3 hours"},
        {-86'400, "tomorrow"},
    };
    // Negative values of secondsAgo land after `now` and give the future forms.
    for (const auto &each : cases) {
        SCOPED_TRACE(each.secondsAgo);
        EXPECT_EQ(relativeDateText(now.addSecs(-each.secondsAgo), now, english), QString::fromUtf8(each.text));
    }
    // The user's language, and English where Qt has none.
    EXPECT_EQ(relativeDateText(now.addDays(-1), now, QLocale(QLocale::German)), QStringLiteral("gestern"));
    EXPECT_EQ(relativeDateText(now.addDays(-1), now, QLocale::c()), QStringLiteral("yesterday"));
}
