#pragma once

#include <QString>

namespace velmo {

// Where the application keeps its files: the XDG stand-ins for the user's
// Application Support folder and the widget app-group container.
namespace AppPaths {

inline constexpr auto kBundleIdentifier = "app.velmo.mac";
inline constexpr auto kAppGroupIdentifier = "group.app.velmo";

// $XDG_DATA_HOME (or ~/.local/share) followed by "app.velmo.mac".
QString applicationSupportDirectory();
// $XDG_DATA_HOME followed by the group's name.
QString appGroupContainer(const QString &groupIdentifier = QString::fromLatin1(kAppGroupIdentifier));
// $XDG_CONFIG_HOME (or ~/.config) followed by "app.velmo.mac".
QString configDirectory();
// $XDG_CACHE_HOME (or ~/.cache) followed by "app.velmo.mac".
QString cacheDirectory();
// The application's resources: "share/velmo" beside the executable's folder,
// in the build tree as when installed.
QString resourceFolder();

} // namespace AppPaths
} // namespace velmo
