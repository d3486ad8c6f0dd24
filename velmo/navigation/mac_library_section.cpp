/*
 * Gives each library section its text and its symbol, and finds a section again from its text. One
 * switch supplies the texts for both directions, so changing a text alters the title shown and
 * also stops an already stored setting from matching.
 */
#include "velmo/navigation/mac_library_section.h"

#include "velmo/navigation/raw_values.h"

#include "platform/text_folding.h"
#include "velmo/design/symbol_table.h"

namespace velmo {

QString rawValue(MacLibrarySection section)
{
    switch (section) {
    case MacLibrarySection::shelf:
        return QStringLiteral("Shelf");
    case MacLibrarySection::hub:
        return QStringLiteral("Hub");
    case MacLibrarySection::albums:
        return QStringLiteral("Albums");
    case MacLibrarySection::artists:
        return QStringLiteral("Artists");
    case MacLibrarySection::songs:
        return QStringLiteral("Songs");
    case MacLibrarySection::playlists:
        return QStringLiteral("Playlists");
    case MacLibrarySection::favorites:
        return QStringLiteral("Favorites");
    }
    // Reached only by a value outside the enum. With no default label above, the compiler can warn
    // when a new section lacks a case.
    return {};
}

std::optional<MacLibrarySection> macLibrarySectionFromRawValue(const QString &text)
{
    return caseFromRawValue(text, kMacLibrarySections);
}

QString symbolName(MacLibrarySection section)
{
    switch (section) {
    case MacLibrarySection::shelf:
        // The text argument selects the overload from the symbol table, so this is not a recursive
        // call.
        return symbolName("square.stack.fill");
    case MacLibrarySection::hub:
        return symbolName("square.grid.2x2.fill");
    case MacLibrarySection::albums:
        return symbolName("square.grid.2x2");
    case MacLibrarySection::artists:
        return symbolName("music.mic");
    case MacLibrarySection::songs:
    case MacLibrarySection::playlists:
        return symbolName("music.note.list");
    case MacLibrarySection::favorites:
        return symbolName("heart.fill");
    }
    return {};
}

} // namespace velmo
