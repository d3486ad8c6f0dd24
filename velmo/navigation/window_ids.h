#pragma once

#include <QString>

namespace velmo {

// The application's windows by id, as the window registry opens them and the
// views and menus ask for them.
inline const QString kMainWindowID = QStringLiteral("main");
inline const QString kNowPlayingWindowID = QStringLiteral("now-playing");
inline const QString kMiniPlayerWindowID = QStringLiteral("mini-player");

} // namespace velmo
