#include "platform/build_info.h"

namespace velmo::BuildInfo {

QString version()
{
    return QStringLiteral(VELMO_VERSION);
}

QString buildNumber()
{
    return QStringLiteral(VELMO_BUILD_NUMBER);
}

} // namespace velmo::BuildInfo
