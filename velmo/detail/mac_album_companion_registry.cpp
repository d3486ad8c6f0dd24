/*
 * Keeps at most one companion per mode in a short list that is searched linearly, and answers
 * lookups in the fixed mode order.
 */
#include "velmo/detail/mac_album_companion_registry.h"

#include <algorithm>

namespace velmo {

void MacAlbumCompanionRegistry::registerCompanion(
    MacAlbumCompanionMode mode, QString title, QUrl component, Factory makeModel)
{
    Companion companion {mode, std::move(title), std::move(component), std::move(makeModel)};
    const auto found = std::find_if(
        m_companions.begin(), m_companions.end(), [mode](const Companion &each) { return each.mode == mode; });
    // Appending can move the stored entries, so a pointer from companion() must not be kept across
    // a registration.
    if (found != m_companions.end())
        *found = std::move(companion);
    else
        m_companions.append(std::move(companion));
}

QList<MacAlbumCompanionMode> MacAlbumCompanionRegistry::modes() const
{
    QList<MacAlbumCompanionMode> modes;
    // Walking the modes rather than the list makes registration order irrelevant: details
    // registered before lyrics still gives lyrics, details.
    for (const MacAlbumCompanionMode mode : allAlbumCompanionModes()) {
        if (companion(mode))
            modes << mode;
    }
    return modes;
}

const MacAlbumCompanionRegistry::Companion *MacAlbumCompanionRegistry::companion(MacAlbumCompanionMode mode) const
{
    for (const Companion &each : m_companions) {
        if (each.mode == mode)
            return &each;
    }
    return nullptr;
}

} // namespace velmo
