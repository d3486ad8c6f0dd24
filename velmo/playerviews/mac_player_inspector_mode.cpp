/*
 * Converts inspector modes to their raw text and back. Parsing compares against toText for each
 * listed mode, so a new mode needs an entry in both toText and the list.
 */
#include "velmo/playerviews/mac_player_inspector_mode.h"

namespace velmo {

QString toText(MacPlayerInspectorMode mode)
{
    switch (mode) {
    case MacPlayerInspectorMode::queue:
        return QStringLiteral("queue");
    case MacPlayerInspectorMode::details:
        return QStringLiteral("details");
    // Leaves the switch for the final return, which also answers for a value outside the enum.
    case MacPlayerInspectorMode::lyrics:
        break;
    }
    return QStringLiteral("lyrics");
}

std::optional<MacPlayerInspectorMode> playerInspectorModeFromText(const QString &text)
{
    for (const MacPlayerInspectorMode mode : allPlayerInspectorModes()) {
        if (toText(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QList<MacPlayerInspectorMode> allPlayerInspectorModes()
{
    return {MacPlayerInspectorMode::lyrics, MacPlayerInspectorMode::queue, MacPlayerInspectorMode::details};
}

} // namespace velmo
