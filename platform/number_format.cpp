/*
 * Writes whole numbers through QLocale and percentages through an ICU formatter cached per thread
 * and locale, falling back to plain digits and a percent sign when ICU gives none.
 */
#include "platform/number_format.h"

#include "platform/icu_text.h"

#include <unicode/numfmt.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace velmo {

namespace {

// Views read these texts on every paint: one formatter per locale, kept for
// the thread's life.
icu::NumberFormat *percentFormatFor(const QLocale &locale)
{
    thread_local std::unordered_map<QString, std::unique_ptr<icu::NumberFormat>> formats;
    const QString key = locale.bcp47Name();
    auto found = formats.find(key);
    if (found != formats.end())
        return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale(locale), status));
    if (U_FAILURE(status))
        format.reset();
    if (format) {
        format->setMaximumFractionDigits(0);
        // Ties go to the even digit: 0.125 gives 12%, 0.375 gives 38%.
        format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    }
    // A failure is stored as null too, so ICU is asked once per locale and thread, not on every
    // paint.
    return formats.emplace(key, std::move(format)).first->second.get();
}

} // namespace

QString integerText(qint64 value, const QLocale &locale)
{
    return locale.toString(value);
}

QString percentText(double share, const QLocale &locale)
{
    icu::NumberFormat *format = std::isfinite(share) ? percentFormatFor(locale) : nullptr;
    // NaN or infinity lands here and reads as 0%.
    if (!format)
        return QString::number(std::lround(std::isfinite(share) ? share * 100 : 0)) + u'%';
    icu::UnicodeString text;
    format->format(share, text);
    return fromIcu(text);
}

} // namespace velmo
