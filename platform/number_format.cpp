#include "platform/number_format.h"

#include "platform/icu_text.h"

#include <unicode/numfmt.h>

#include <cmath>
#include <memory>

namespace velmo {

QString integerText(qint64 value, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !format)
        return QString::number(value);
    icu::UnicodeString text;
    format->format(int64_t(value), text);
    return fromIcu(text);
}

QString percentText(double share, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createPercentInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !format || !std::isfinite(share))
        return QString::number(std::lround(std::isfinite(share) ? share * 100 : 0)) + u'%';
    format->setMaximumFractionDigits(0);
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    icu::UnicodeString text;
    format->format(share, text);
    return fromIcu(text);
}

} // namespace velmo
