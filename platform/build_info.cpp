/*
 * Turns the version and build number set at build time into text, with a fallback for empty
 * values.
 */
#include "platform/build_info.h"

namespace velmo::BuildInfo {

namespace {

QString orUnknown(const char *value)
{
    const QString text = QString::fromUtf8(value);
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

} // namespace

QString version()
{
    return orUnknown(VELMO_VERSION);
}

QString buildNumber()
{
    return orUnknown(VELMO_BUILD_NUMBER);
}

} // namespace velmo::BuildInfo
