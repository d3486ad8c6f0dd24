/*
 * Maps the companion modes to raw text and titles, reads raw text back into a mode, and fixes the
 * order in which modes are listed.
 */
#include "velmo/detail/mac_album_companion_mode.h"

namespace velmo {

QString toText(MacAlbumCompanionMode mode)
{
    switch (mode) {
    case MacAlbumCompanionMode::details:
        return QStringLiteral("details");
    case MacAlbumCompanionMode::about:
        return QStringLiteral("about");
    case MacAlbumCompanionMode::lyrics:
        // Lyrics shares the return after the switch, so a value outside the enum also gives
        // "lyrics".
        break;
    }
    return QStringLiteral("lyrics");
}

QString title(MacAlbumCompanionMode mode)
{
    switch (mode) {
    case MacAlbumCompanionMode::details:
        return QStringLiteral("Details");
    case MacAlbumCompanionMode::about:
        return QStringLiteral("About");
    case MacAlbumCompanionMode::lyrics:
        break;
    }
    return QStringLiteral("Lyrics");
}

std::optional<MacAlbumCompanionMode> albumCompanionModeFromText(const QString &text)
{
    // Comparing against toText keeps reading and writing in step: "details" gives details, while
    // "Details" matches nothing.
    for (const MacAlbumCompanionMode mode : allAlbumCompanionModes()) {
        if (toText(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QList<MacAlbumCompanionMode> allAlbumCompanionModes()
{
    return {MacAlbumCompanionMode::lyrics, MacAlbumCompanionMode::details, MacAlbumCompanionMode::about};
}

} // namespace velmo
