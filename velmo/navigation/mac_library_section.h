#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmo {

// The library sections of the main window, in case order (the order of
// Ctrl+1 … 7 and of the pickers).
enum class MacLibrarySection { shelf, hub, albums, artists, songs, playlists, favorites };

inline constexpr std::array<MacLibrarySection, 7> kMacLibrarySections {MacLibrarySection::shelf, MacLibrarySection::hub,
    MacLibrarySection::albums, MacLibrarySection::artists, MacLibrarySection::songs, MacLibrarySection::playlists,
    MacLibrarySection::favorites};

// The sidebar's own order: the Hub comes last.
inline constexpr std::array<MacLibrarySection, 7> kSidebarSections {MacLibrarySection::shelf, MacLibrarySection::albums,
    MacLibrarySection::artists, MacLibrarySection::songs, MacLibrarySection::playlists, MacLibrarySection::favorites,
    MacLibrarySection::hub};

// "Shelf", "Hub", …: the title shown and the text the start-section setting
// stores.
QString rawValue(MacLibrarySection section);
// The section whose raw value is `text` (exact, canonically equivalent).
std::optional<MacLibrarySection> macLibrarySectionFromRawValue(const QString &text);
// The system symbol drawn beside the section.
QString symbolName(MacLibrarySection section);

} // namespace velmo
