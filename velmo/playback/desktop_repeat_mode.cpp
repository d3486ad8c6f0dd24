/*
 * Turns the repeat mode into its stored text and back, and steps it round its cycle. Reading
 * compares against what toText writes, so the spellings exist in one place.
 */
#include "velmo/playback/desktop_repeat_mode.h"

namespace velmo {

QString toText(DesktopRepeatMode mode)
{
    switch (mode) {
    case DesktopRepeatMode::off:
        return QStringLiteral("off");
    case DesktopRepeatMode::all:
        return QStringLiteral("all");
    case DesktopRepeatMode::one:
        return QStringLiteral("one");
    }
    // Reached only by a value outside the three cases, such as one cast from an integer.
    return QStringLiteral("off");
}

std::optional<DesktopRepeatMode> repeatModeFromText(const QString &text)
{
    // A mode added to the enum must join this list too, or its text would be written but not read
    // back.
    for (DesktopRepeatMode mode : {DesktopRepeatMode::off, DesktopRepeatMode::all, DesktopRepeatMode::one}) {
        if (text == toText(mode))
            return mode;
    }
    return std::nullopt;
}

DesktopRepeatMode nextRepeatMode(DesktopRepeatMode mode)
{
    switch (mode) {
    case DesktopRepeatMode::off:
        return DesktopRepeatMode::all;
    case DesktopRepeatMode::all:
        return DesktopRepeatMode::one;
    case DesktopRepeatMode::one:
        return DesktopRepeatMode::off;
    }
    return DesktopRepeatMode::off;
}

} // namespace velmo
