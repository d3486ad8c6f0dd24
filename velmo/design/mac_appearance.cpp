/*
 * Converts the appearance choice to and from its stored text and resolves it, together with the
 * desktop's scheme, to light or dark.
 */
#include "velmo/design/mac_appearance.h"

namespace velmo {

QString toText(MacAppearance appearance)
{
    switch (appearance) {
    case MacAppearance::studio:
        return QStringLiteral("studio");
    case MacAppearance::light:
        return QStringLiteral("light");
    case MacAppearance::dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("studio");
}

std::optional<MacAppearance> appearanceFromText(const QString &text)
{
    // Matching through toText keeps reading and writing in step; a new case must join this list
    // too, or its stored text reads as nothing.
    for (MacAppearance appearance : {MacAppearance::studio, MacAppearance::light, MacAppearance::dark}) {
        if (text == toText(appearance))
            return appearance;
    }
    return std::nullopt;
}

std::optional<ColorScheme> preferredColorScheme(MacAppearance appearance)
{
    switch (appearance) {
    case MacAppearance::studio:
        return std::nullopt;
    case MacAppearance::light:
        return ColorScheme::light;
    case MacAppearance::dark:
        return ColorScheme::dark;
    }
    return std::nullopt;
}

ColorScheme effectiveColorScheme(MacAppearance appearance, ColorScheme desktop)
{
    // With a dark desktop, studio yields no preference and gives dark, while light stays light.
    return preferredColorScheme(appearance).value_or(desktop);
}

} // namespace velmo
