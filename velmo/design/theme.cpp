/*
 * Works out the views' colours, fonts and colour scheme on request from the stored theme choices
 * and the desktop's appearance, caching no colour. Signals from both sources lead to refresh(),
 * which compares a snapshot of accent, appearance and effective scheme with the last one and emits
 * changed() when they differ. The setters write to MacTheme and leave the announcement to its
 * signals. provide() has to register the instance before QML first needs it through create().
 */
#include "velmo/design/theme.h"

#include "platform/desktop/desktop_appearance.h"
#include "velmo/design/engine_singleton.h"
#include "velmo/design/mac_accent.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/typography.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcTheme, "velmo.qml.theme")

namespace velmo {

namespace {
const char *const kEngineProperty = "_velmo_theme";
}

// Members are initialised in declaration order, which matters here: the digits family is derived
// from m_fontFamily, and state() reads m_theme and m_desktop.
Theme::Theme(MacTheme &theme, DesktopAppearance &desktop, const QString &fontFamily, QObject *parent)
    : QObject(parent),
      m_theme(theme),
      m_desktop(desktop),
      m_fontFamily(fontFamily.isEmpty() ? QGuiApplication::font().family() : fontFamily),
      m_digitsFamily(tabularDigitsFamily(m_fontFamily)),
      m_state(state())
{
    connect(&theme, &MacTheme::accentChoiceChanged, this, &Theme::refresh);
    connect(&theme, &MacTheme::appearanceChanged, this, &Theme::refresh);
    connect(&desktop, &DesktopAppearance::darkChanged, this, &Theme::refresh);
    // Reduced motion is not part of the snapshot, so its signal is passed straight on rather than
    // through refresh().
    connect(&desktop, &DesktopAppearance::reduceMotionChanged, this, &Theme::reduceMotionChanged);
}

bool Theme::reduceMotion() const
{
    return m_desktop.reduceMotion();
}

QString Theme::accentChoice() const
{
    return toText(m_theme.accentChoice());
}

void Theme::setAccentChoice(const QString &accent)
{
    if (const std::optional<MacAccent> choice = accentFromText(accent))
        m_theme.setAccentChoice(*choice);
    else
        qCWarning(lcTheme, "Unknown accent \"%s\"", qUtf8Printable(accent));
}

QString Theme::appearance() const
{
    return toText(m_theme.appearance());
}

void Theme::setAppearance(const QString &appearance)
{
    if (const std::optional<MacAppearance> choice = appearanceFromText(appearance))
        m_theme.setAppearance(*choice);
    else
        qCWarning(lcTheme, "Unknown appearance \"%s\"", qUtf8Printable(appearance));
}

ColorScheme Theme::colorScheme() const
{
    return effectiveColorScheme(m_theme.appearance(), m_desktop.dark() ? ColorScheme::dark : ColorScheme::light);
}

QColor Theme::accent() const
{
    return velmo::accentColor(m_theme.accentChoice(), colorScheme());
}

QColor Theme::primaryText() const
{
    return textColours(colorScheme()).primary;
}

QColor Theme::secondaryText() const
{
    return textColours(colorScheme()).secondary;
}

QColor Theme::tertiaryText() const
{
    return textColours(colorScheme()).tertiary;
}

QFont Theme::font(const QString &style, bool monospacedDigits) const
{
    const std::optional<TextStyle> textStyle = textStyleFromName(style);
    if (!textStyle)
        qCWarning(lcTheme, "Unknown text style \"%s\"", qUtf8Printable(style));
    // An unknown style still gives a font, that of body text.
    return textStyleFont(textStyle.value_or(TextStyle::body), monospacedDigits ? m_digitsFamily : m_fontFamily);
}

QColor Theme::accentColor(const QString &accent, bool dark) const
{
    const std::optional<MacAccent> choice = accentFromText(accent);
    if (!choice)
        qCWarning(lcTheme, "Unknown accent \"%s\"", qUtf8Printable(accent));
    // An unknown accent gives peregrine's colour here, whereas setAccentChoice() leaves the
    // current choice alone.
    return velmo::accentColor(choice.value_or(MacAccent::peregrine), dark ? ColorScheme::dark : ColorScheme::light);
}

void Theme::provide(QQmlEngine &engine, Theme &theme)
{
    provideToEngine(engine, kEngineProperty, theme);
}

Theme *Theme::create(QQmlEngine *engine, QJSEngine *)
{
    return qobject_cast<Theme *>(providedByEngine(*engine, kEngineProperty, "Theme"));
}

Theme::State Theme::state() const
{
    return {accentChoice(), appearance(), colorScheme()};
}

void Theme::refresh()
{
    const State now = state();
    // If the desktop turns dark while the effective scheme stays light, the snapshots are equal
    // and no binding is re-evaluated.
    if (now == m_state)
        return;
    // Stored before the signal, so that a slot leading back here compares against the new state.
    m_state = now;
    Q_EMIT changed();
}

} // namespace velmo
