#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace velmo {

// `date` in `locale`'s own pattern for an ICU skeleton ("EEEEMMMd" gives
// "Tuesday, Dec 15" in US English, "Dienstag, 15. Dez." in German), in the
// date's time zone; QLocale has no skeletons.
QString dateSkeletonText(const QDateTime &date, const QString &skeleton, const QLocale &locale = QLocale());

} // namespace velmo
