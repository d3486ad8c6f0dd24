#include "platform/number_format.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace velmo {

namespace {

icu::Locale icuLocale(const QLocale &locale)
{
    // Qt's "C" locale is ICU's root; English stands in, as for dates.
    if (locale.language() == QLocale::C)
        return icu::Locale("en");
    return icu::Locale(locale.bcp47Name().toUtf8().constData());
}

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString integerText(qint64 value, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !format)
        return QString::number(value);
    icu::UnicodeString text;
    format->format(int64_t(value), text);
    return fromUnicode(text);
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
    return fromUnicode(text);
}

} // namespace velmo
