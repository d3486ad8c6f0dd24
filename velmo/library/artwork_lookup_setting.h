#pragma once

#include <QString>

namespace velmo {

class UserDefaults;

// The switch of the automatic online cover lookup.
inline const QString kArtworkLookupEnabledKey = QStringLiteral("artwork.lookupEnabled");

// On unless the Boolean false is stored (a value of another type counts as on).
bool artworkLookupEnabled(const UserDefaults &defaults);

} // namespace velmo
