#pragma once

#include "platform/mpris/remote_command_center.h"
#include "velmo/playback/desktop_player.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace velmo {

// The player's targets for the system's six remote commands, added once and
// never removed. Each handler answers at once and leaves the work to a step
// on the main thread, which does nothing once the player is gone.
class DesktopPlayerRemoteCommands {
public:
    // Registers the commands; the centre must outlive this object.
    DesktopPlayerRemoteCommands(DesktopPlayer &player, RemoteCommandCenter &center);

    // One entry per registered command, in registration order; only kept.
    const QList<std::pair<RemoteCommand, RemoteCommandCenter::Token>> &remoteCommandTokens() const
    {
        return m_remoteCommandTokens;
    }

private:
    void registerRemoteCommands(RemoteCommandCenter &center);

    QPointer<DesktopPlayer> m_player;
    QList<std::pair<RemoteCommand, RemoteCommandCenter::Token>> m_remoteCommandTokens;
};

} // namespace velmo
