#pragma once

#include <QString>

#include <optional>

namespace velmo {

// Light or dark styling of whatever is drawn.
enum class ColorScheme { light, dark };

// The appearance the user chose; stored by its case name. `studio` follows
// the desktop.
enum class MacAppearance { studio, light, dark };

QString toText(MacAppearance appearance);
// Exactly "studio", "light" or "dark"; nothing for any other text.
std::optional<MacAppearance> appearanceFromText(const QString &text);
// The scheme the windows ask for; nothing for `studio`.
std::optional<ColorScheme> preferredColorScheme(MacAppearance appearance);
// The scheme in effect: the preferred one, else the desktop's.
ColorScheme effectiveColorScheme(MacAppearance appearance, ColorScheme desktop);

} // namespace velmo
