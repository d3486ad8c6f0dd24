#pragma once

#include <QString>

namespace velmo::BuildInfo {

// The build's version ("0.1.0"); "unknown" when the build set none.
QString version();
// The build's number (the VELMO_BUILD_NUMBER cache value); "unknown" when the
// build set none.
QString buildNumber();

} // namespace velmo::BuildInfo
