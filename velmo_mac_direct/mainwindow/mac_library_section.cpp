/*
 * Turns library sections into their stored texts and back; the way back tries the forward mapping
 * on each listed section, so the texts stand in one place.
 */
#include "velmo_mac_direct/mainwindow/mac_library_section.h"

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
    // Reached only with a value outside the enumeration.
    return {};
}

std::optional<MacLibrarySection> macLibrarySectionFromRawValue(const QString &text)
{
    // Composed first, so that decomposed input can match; the comparison stays case-sensitive, and
    // "shelf" finds nothing.
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    for (MacLibrarySection section : kMacLibrarySections) {
        if (rawValue(section) == normalized)
            return section;
    }
    return std::nullopt;
}

} // namespace velmo
