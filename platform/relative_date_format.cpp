/*
 * Picks the largest unit that fits the distance between two times, counts whole steps of it, and
 * lets ICU word the result; an ICU failure gives an empty text.
 */
#include "platform/relative_date_format.h"

#include "platform/icu_text.h"

#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

namespace velmo {

namespace {

struct Step {
    qint64 seconds;
    URelativeDateTimeUnit unit;
};

// Largest first.
constexpr Step kSteps[] = {
    {31'536'000, UDAT_REL_UNIT_YEAR},
    {2'592'000, UDAT_REL_UNIT_MONTH},
    {604'800, UDAT_REL_UNIT_WEEK},
    {86'400, UDAT_REL_UNIT_DAY},
    {3'600, UDAT_REL_UNIT_HOUR},
    {60, UDAT_REL_UNIT_MINUTE},
};

} // namespace

QString relativeDateText(const QDateTime &date, const QDateTime &now, const QLocale &locale)
{
    const qint64 elapsed = date.secsTo(now);
    const qint64 magnitude = std::abs(elapsed);
    // Under a minute no step matches, and the seconds stand as they are.
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    qint64 count = magnitude;
    for (const Step &step : kSteps) {
        if (magnitude >= step.seconds) {
            unit = step.unit;
            // Division drops the rest: 13 days is 1,123,200 / 604,800 = 1 week.
            count = magnitude / step.seconds;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(
        icuLocale(locale), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    // ICU takes the past as negative. A date 30 hours back gives -1 day, "yesterday"; equal times
    // give 0 seconds, "now".
    formatter.format(double(elapsed < 0 ? count : -count), unit, text, status);
    if (U_FAILURE(status))
        return {};
    return fromIcu(text);
}

} // namespace velmo
