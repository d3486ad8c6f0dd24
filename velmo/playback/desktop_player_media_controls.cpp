/*
 * Builds the controls around one shared entry and one shared command centre, which the player's
 * adapters and the MPRIS service all use.
 */
#include "velmo/playback/desktop_player_media_controls.h"

namespace velmo {

DesktopPlayerMediaControls::DesktopPlayerMediaControls(
    DesktopPlayer &player, NowPlayingWidgetPublisher &widget, const QString &artworkFolder, MprisService::Names names)
    : m_nowPlaying(player, m_center, widget),
      m_remoteCommands(player, m_commands),
      m_mpris(m_center, m_commands, artworkFolder, std::move(names))
{ }

} // namespace velmo
