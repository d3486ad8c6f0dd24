/*
 * Loads the accent and appearance from the settings on construction, then writes each assignment
 * back. The defaults are held by reference and must outlive this object.
 */
#include "velmo/design/mac_theme.h"

#include "platform/user_defaults.h"

namespace velmo {

MacTheme::MacTheme(UserDefaults &defaults, QObject *parent)
    : QObject(parent),
      m_defaults(defaults),
      m_accentChoice(
          accentFromText(defaults.stringValue(kAccentKey).value_or(QString())).value_or(MacAccent::peregrine)),
      m_appearance(
          appearanceFromText(defaults.stringValue(kAppearanceKey).value_or(QString())).value_or(MacAppearance::studio))
{ }

void MacTheme::setAccentChoice(MacAccent accent)
{
    // Compared before the assignment, which would make both sides equal. The signal comes last, so
    // its slots find the member and the setting already updated.
    const bool changed = accent != m_accentChoice;
    m_accentChoice = accent;
    m_defaults.set(kAccentKey, toText(accent));
    if (changed)
        Q_EMIT accentChoiceChanged();
}

void MacTheme::setAppearance(MacAppearance appearance)
{
    const bool changed = appearance != m_appearance;
    m_appearance = appearance;
    m_defaults.set(kAppearanceKey, toText(appearance));
    if (changed)
        Q_EMIT appearanceChanged();
}

} // namespace velmo
