#pragma once

#include "velmo/design/mac_accent.h"

#include <QIcon>
#include <QImage>
#include <QString>

namespace velmo {

class MacTheme;
class UserDefaults;

inline const QString kAppIconMatchesThemeKey = QStringLiteral("app.icon.matchesTheme");

// The source drawn into a transparent 1024 × 1024 image, inside a rounded
// square inset by 96 with corner radius 184; a null source comes back as
// it is.
QImage renderThemedAppIcon(const QImage &source);

// The folder of the five themed icon images, "AccentIcon-<word>.svg".
QString themedAppIconFolder();
// The application's own icon.
QIcon standardAppIcon();
// The icon to show: the accent's themed image when `matchesTheme` and the
// image exists in `folder`, else the standard icon.
QIcon themedAppIcon(MacAccent accent, bool matchesTheme, const QString &folder = themedAppIconFolder());
// Sets the application's window icon for the theme's accent, as the icon
// switch under "app.icon.matchesTheme" says.
void applyThemedAppIcon(const MacTheme &theme, const UserDefaults &defaults);

} // namespace velmo
