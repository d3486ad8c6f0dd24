#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// The pane of the now-playing window's inspector, by its raw value.
enum class MacPlayerInspectorMode { lyrics, queue, details };

// "lyrics", "queue", "details".
QString toText(MacPlayerInspectorMode mode);
// Exactly one of the three raw values, letter case included; none otherwise.
std::optional<MacPlayerInspectorMode> playerInspectorModeFromText(const QString &text);
// In case order.
QList<MacPlayerInspectorMode> allPlayerInspectorModes();

inline size_t qHash(MacPlayerInspectorMode mode, size_t seed = 0)
{
    return qHash(toText(mode), seed);
}

} // namespace velmo
