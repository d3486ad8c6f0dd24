#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// The album inspector's mode; the order of the cases is the order of the
// panel's segments.
enum class MacAlbumCompanionMode { lyrics, details, about };

// "lyrics", "details", "about".
QString toText(MacAlbumCompanionMode mode);
// "Lyrics", "Details", "About".
QString title(MacAlbumCompanionMode mode);
// Exactly one of the three raw values, letter case included; none otherwise.
std::optional<MacAlbumCompanionMode> albumCompanionModeFromText(const QString &text);
// In case order.
QList<MacAlbumCompanionMode> allAlbumCompanionModes();

} // namespace velmo
