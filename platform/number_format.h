#pragma once

#include <QLocale>
#include <QString>

namespace velmo {

// A whole number in `locale`'s style, with grouping ("12,345"; the "C"
// locale has none).
QString integerText(qint64 value, const QLocale &locale = QLocale());
// A share of 0 to 1 in `locale`'s percent style, rounded to a whole percent
// ("42%", "42 %", "%42"); QLocale has no percent style of its own.
QString percentText(double share, const QLocale &locale = QLocale());

} // namespace velmo
