/*
 * Lists the radio themes and converts them to and from text; reading tries each theme's written
 * form, so the switch in toText settles both directions.
 */
#include "velmo/ai/ai_radio_theme.h"

namespace velmo {

QList<AIRadioTheme> allAIRadioThemes()
{
    return {AIRadioTheme::sixDegrees, AIRadioTheme::pendulum, AIRadioTheme::liveWire, AIRadioTheme::deepDive};
}

QString toText(AIRadioTheme theme)
{
    switch (theme) {
    case AIRadioTheme::sixDegrees:
        return QStringLiteral("sixDegrees");
    case AIRadioTheme::pendulum:
        return QStringLiteral("pendulum");
    case AIRadioTheme::liveWire:
        return QStringLiteral("liveWire");
    case AIRadioTheme::deepDive:
        return QStringLiteral("deepDive");
    }
    // Reached only by a value outside the enumerators, and gives a null string.
    return {};
}

std::optional<AIRadioTheme> aiRadioThemeFromText(QStringView text)
{
    for (const AIRadioTheme theme : allAIRadioThemes()) {
        if (text == toText(theme))
            return theme;
    }
    return std::nullopt;
}

} // namespace velmo
