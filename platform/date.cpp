#include "platform/date.h"

#include <cmath>

namespace velmo {

Date Date::fromDateTime(const QDateTime &dateTime)
{
    return fromUnix(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

Date Date::now()
{
    // Microsecond resolution, like the platform clock the stored dates came from.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromUnix(double(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) / 1e6);
}

QDateTime Date::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(sinceUnix() * 1000.0)), Qt::UTC);
}

} // namespace velmo
