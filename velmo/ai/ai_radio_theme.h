#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmo {

// The themed AI radio stations; radio saves the theme with its station as
// the raw value.
enum class AIRadioTheme { sixDegrees, pendulum, liveWire, deepDive };

inline size_t qHash(AIRadioTheme theme, size_t seed = 0)
{
    return ::qHash(int(theme), seed);
}

// Every theme, in the order the radio screen lists them.
QList<AIRadioTheme> allAIRadioThemes();
// The raw value ("sixDegrees", …).
QString toText(AIRadioTheme theme);
// Nothing for any other text.
std::optional<AIRadioTheme> aiRadioThemeFromText(QStringView text);

} // namespace velmo
