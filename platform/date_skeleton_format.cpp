#include "platform/date_skeleton_format.h"

#include "platform/icu_text.h"

#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace velmo {

QString dateSkeletonText(const QDateTime &date, const QString &skeleton, const QLocale &locale)
{
    const icu::Locale where = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status) || !generator)
        return locale.toString(date, QLocale::LongFormat);
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status))
        return locale.toString(date, QLocale::LongFormat);
    format.adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(date.timeZone().id()))));
    icu::UnicodeString text;
    format.format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace velmo
