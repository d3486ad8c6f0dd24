#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace velmo {

// What follows the last entry of the queue, and whether a track repeats.
// Stored by its case name.
enum class DesktopRepeatMode { off, all, one };

QString toText(DesktopRepeatMode mode);
// Exactly "off", "all" or "one"; nothing for any other text.
std::optional<DesktopRepeatMode> repeatModeFromText(const QString &text);
// off → all → one → off.
DesktopRepeatMode nextRepeatMode(DesktopRepeatMode mode);

} // namespace velmo

Q_DECLARE_METATYPE(velmo::DesktopRepeatMode)
