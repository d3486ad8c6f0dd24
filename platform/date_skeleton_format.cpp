#include "platform/date_skeleton_format.h"

#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmo {

namespace {

icu::Locale icuLocale(const QLocale &locale)
{
    // Qt's "C" locale is ICU's root; English stands in.
    if (locale.language() == QLocale::C)
        return icu::Locale("en");
    return icu::Locale(locale.bcp47Name().toUtf8().constData());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

} // namespace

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
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace velmo
