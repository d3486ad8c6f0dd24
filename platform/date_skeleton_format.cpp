#include "platform/date_skeleton_format.h"

#include "platform/icu_text.h"

#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <unordered_map>

namespace velmo {

namespace {

// Making a pattern generator loads the locale's whole calendar data: one
// formatter per locale and skeleton, kept for the thread's life (a page
// formats the same few skeletons again on every rebuild).
icu::SimpleDateFormat *formatterFor(const QLocale &locale, const QString &skeleton)
{
    thread_local std::unordered_map<QString, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    const QString key = locale.bcp47Name() + u'\x1f' + skeleton;
    auto found = formatters.find(key);
    if (found != formatters.end())
        return found->second.get();
    const icu::Locale where = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status))
            format = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
        if (U_FAILURE(status))
            format.reset();
    }
    // A failure is remembered too: it would fail again.
    return formatters.emplace(key, std::move(format)).first->second.get();
}

} // namespace

QString dateSkeletonText(const QDateTime &date, const QString &skeleton, const QLocale &locale)
{
    icu::SimpleDateFormat *format = formatterFor(locale, skeleton);
    if (!format)
        return locale.toString(date, QLocale::LongFormat);
    const icu::UnicodeString zone = toIcu(QString::fromUtf8(date.timeZone().id()));
    icu::UnicodeString current;
    if (format->getTimeZone().getID(current) != zone)
        format->adoptTimeZone(icu::TimeZone::createTimeZone(zone));
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace velmo
