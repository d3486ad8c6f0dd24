#include "velmo/hub/mac_analytics_format.h"

namespace velmo {

QString listenCountText(qint64 count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" listen") : QStringLiteral(" listens"));
}

} // namespace velmo
