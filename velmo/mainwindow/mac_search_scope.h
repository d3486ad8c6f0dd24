#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmo {

// Where the search field searches: the library on this computer or Apple Music.
enum class MacSearchScope { localLibrary, appleMusic };

inline constexpr std::array<MacSearchScope, 2> kMacSearchScopes {
    MacSearchScope::localLibrary, MacSearchScope::appleMusic};

// "This Computer", "Apple Music": also the scope's title.
QString rawValue(MacSearchScope scope);
// Exact, canonically equivalent.
std::optional<MacSearchScope> macSearchScopeFromRawValue(const QString &text);
QString symbolName(MacSearchScope scope);

} // namespace velmo
