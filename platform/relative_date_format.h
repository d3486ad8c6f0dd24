#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace velmo {

// How long ago (or ahead) `date` lies from `now`, in words of `locale`:
// ICU's relative formatter with named phrases and wide units ("yesterday",
// "3 hours ago", "now", "in 2 weeks"). The unit is the largest one with at
// least one whole step between them: seconds, minutes, hours, days, weeks,
// months (30 days), years (365 days).
QString relativeDateText(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());

} // namespace velmo
