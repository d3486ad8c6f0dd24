#pragma once

#include "platform/mpris/mpris_service.h"
#include "platform/mpris/now_playing_info_center.h"
#include "platform/mpris/remote_command_center.h"
#include "platform/result.h"
#include "velmo/playback/desktop_player_now_playing.h"
#include "velmo/playback/desktop_player_remote_commands.h"

#include <QDBusConnection>
#include <QString>

namespace velmo {

class DesktopPlayer;
class NowPlayingWidgetPublisher;

// The system's media controls over the player: the Now Playing entry and the
// now-playing widget follow it, the media keys reach it, and both go on the
// session bus as an MPRIS player once registered.
class DesktopPlayerMediaControls {
public:
    // The player and the widget publisher must outlive this object; artwork
    // files go into `artworkFolder`, which holds nothing else.
    DesktopPlayerMediaControls(DesktopPlayer &player, NowPlayingWidgetPublisher &widget, const QString &artworkFolder,
        MprisService::Names names);

    NowPlayingInfoCenter &center() { return m_center; }
    RemoteCommandCenter &commands() { return m_commands; }
    MprisService &mpris() { return m_mpris; }

    Result<void> registerOn(const QDBusConnection &bus) { return m_mpris.registerOn(bus); }

private:
    NowPlayingInfoCenter m_center;
    RemoteCommandCenter m_commands;
    DesktopPlayerNowPlaying m_nowPlaying;
    DesktopPlayerRemoteCommands m_remoteCommands;
    MprisService m_mpris;
};

} // namespace velmo
