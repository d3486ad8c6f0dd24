/*
 * Translates between list positions in the settings UI and the theme's appearance and accent
 * values. Setters write to the theme and keep no copy here; the theme's own signal is forwarded,
 * so changes made elsewhere reach the card as well.
 */
#include "velmo/settings/mac_appearance_settings_model.h"

#include "platform/user_defaults.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/symbol_table.h"
#include "velmo/design/themed_app_icon.h"

#include <QGuiApplication>

namespace velmo {

namespace {
// The position in this array is the index shown to QML, so the labels and symbols below must keep
// the same order, and the bounds of 3 must follow its length.
constexpr MacAppearance kAppearances[] {MacAppearance::studio, MacAppearance::light, MacAppearance::dark};
} // namespace

MacAppearanceSettingsModel::MacAppearanceSettingsModel(MacTheme &theme, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_theme(theme), m_defaults(defaults), m_accents(theme)
{
    connect(&theme, &MacTheme::appearanceChanged, this, &MacAppearanceSettingsModel::appearanceChanged);
}

int MacAppearanceSettingsModel::appearanceIndex() const
{
    for (int i = 0; i < 3; ++i) {
        if (kAppearances[i] == m_theme.appearance())
            return i;
    }
    // An appearance outside the array shows as the first entry.
    return 0;
}

void MacAppearanceSettingsModel::setAppearanceIndex(int index)
{
    // An index outside 0 to 2, such as -1 for no selection, leaves the theme unchanged.
    if (index >= 0 && index < 3)
        m_theme.setAppearance(kAppearances[index]);
}

QStringList MacAppearanceSettingsModel::appearanceLabels() const
{
    return {QStringLiteral("Studio"), QStringLiteral("Light"), QStringLiteral("Dark")};
}

QStringList MacAppearanceSettingsModel::appearanceSymbols() const
{
    return {symbolName("circle.lefthalf.filled"), symbolName("sun.max.fill"), symbolName("moon.fill")};
}

void MacAppearanceSettingsModel::chooseAccent(int index)
{
    if (index >= 0 && index < int(kAllAccents.size()))
        m_theme.setAccentChoice(kAllAccents.at(size_t(index)));
}

void MacAppearanceSettingsModel::restoreStandardIcon()
{
    m_defaults.set(kAppIconMatchesThemeKey, false);
    // Sets the application-wide default icon, not that of a single window.
    QGuiApplication::setWindowIcon(standardAppIcon());
}

} // namespace velmo
