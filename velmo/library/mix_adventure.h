#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velmo {

// How adventurous a mix is, from favourites first to the less obvious.
enum class MixAdventure { familiar, balanced, adventurous };

// The raw value written into JSON ("familiar", …).
QString toText(MixAdventure adventure);
// Nothing for any other text.
std::optional<MixAdventure> mixAdventureFromText(QStringView text);

} // namespace velmo
