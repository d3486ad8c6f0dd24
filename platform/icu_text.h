#pragma once

// For platform's own ICU users only: ICU types stay out of public headers.

#include <QLocale>
#include <QString>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmo {

// Qt's "C" locale is ICU's root, which has no words and no grouping:
// English stands in.
inline icu::Locale icuLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en");
    return icu::Locale(locale.bcp47Name().toUtf8().constData());
}

inline icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

inline QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace velmo
