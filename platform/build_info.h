#pragma once

#include <QString>

namespace velmo::BuildInfo {

// The version of this build ("0.1.0"), as the application reports it.
QString version();
// The build number that the build was given (VELMO_BUILD_NUMBER); empty
// when it was given none.
QString buildNumber();

} // namespace velmo::BuildInfo
