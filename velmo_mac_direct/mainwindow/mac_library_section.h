#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmo {

// The library sections of the main window, in case order.
enum class MacLibrarySection { shelf, hub, albums, artists, songs, playlists, favorites };

inline constexpr std::array<MacLibrarySection, 7> kMacLibrarySections {MacLibrarySection::shelf, MacLibrarySection::hub,
    MacLibrarySection::albums, MacLibrarySection::artists, MacLibrarySection::songs, MacLibrarySection::playlists,
    MacLibrarySection::favorites};

// "Shelf", "Hub", …: the text the start-section setting stores.
QString rawValue(MacLibrarySection section);
// The section whose raw value is `text` (exact, canonically equivalent).
std::optional<MacLibrarySection> macLibrarySectionFromRawValue(const QString &text);

} // namespace velmo
