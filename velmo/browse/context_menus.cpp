/*
 * Builds the services that both menus share; the declaration order of the members matters, since
 * the services hold pointers to the removal and the revealer built before them.
 */
#include "velmo/browse/context_menus.h"

namespace velmo {

ContextMenus::ContextMenus(MacLibrary &library, MusicLibrary &playlistLibrary, DesktopPlayer &player,
    std::function<AppearanceColor()> accent, QObject *parent)
    : QObject(parent),
      m_removal(m_dialogs),
      m_services {&library, &playlistLibrary, &player, &m_removal, &m_revealer, std::move(accent), {}},
      m_albumMenu(m_services, this),
      m_trackMenu(m_services, this)
{
    m_dialogs.setParent(this);
    m_revealer.setParent(this);
}

} // namespace velmo
