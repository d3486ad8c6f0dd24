#pragma once

#include "velmo/design/mac_appearance.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace velmo {

// One of the five accent colours; stored by its case name.
enum class MacAccent { peregrine, graphite, jade, coral, gold };

// Every accent, in the order the settings list them.
inline constexpr std::array<MacAccent, 5> kAllAccents {
    MacAccent::peregrine, MacAccent::graphite, MacAccent::jade, MacAccent::coral, MacAccent::gold};

QString toText(MacAccent accent);
// The accent of exactly that case name; nothing for any other text ("Jade").
std::optional<MacAccent> accentFromText(const QString &text);
// The accent's opaque sRGB colour as drawn in `scheme`.
QColor accentColor(MacAccent accent, ColorScheme scheme);
// The colour word of the accent's themed application icon ("Blue").
QString themedIconColourWord(MacAccent accent);

} // namespace velmo
