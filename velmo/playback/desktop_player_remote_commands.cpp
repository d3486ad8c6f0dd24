/*
 * Turns remote commands into calls on the player and reports the player's modes back to the
 * command centre. A handler checks its event, queues the action through schedule and returns its
 * status before the action has run, so success means accepted, not done. The queued step runs on
 * the player's thread and looks at the player again first. In the other direction, changes of
 * repeat or shuffle are pushed to the centre as they happen.
 */
#include "velmo/playback/desktop_player_remote_commands.h"

#include <functional>

namespace velmo {

namespace {

// Runs `action` on the main thread after the handler has answered, while the
// player exists.
void schedule(const QPointer<DesktopPlayer> &player, std::function<void(DesktopPlayer &)> action)
{
    if (!player)
        return;
    QMetaObject::invokeMethod(
        player.data(),
        [player, action = std::move(action)] {
            if (player)
                action(*player);
        },
        Qt::QueuedConnection);
}

} // namespace

DesktopPlayerRemoteCommands::DesktopPlayerRemoteCommands(DesktopPlayer &player, RemoteCommandCenter &center)
    : m_player(&player)
{
    registerRemoteCommands(center);
    const auto showModes = [&player, &center] {
        const DesktopRepeatMode mode = player.repeatMode();
        center.setPlaybackModes(mode == DesktopRepeatMode::one ? RemoteRepeatType::one
                : mode == DesktopRepeatMode::all               ? RemoteRepeatType::all
                                                               : RemoteRepeatType::off,
            player.shuffleEnabled());
    };
    // The signals report only later changes, so the present modes are sent once by hand.
    showModes();
    // With the centre as context object, the connection ends when either the player or the centre
    // is destroyed, and the captured references are not used after that.
    QObject::connect(&player, &DesktopPlayer::repeatModeChanged, &center, showModes);
    QObject::connect(&player, &DesktopPlayer::shuffleEnabledChanged, &center, showModes);
}

void DesktopPlayerRemoteCommands::registerRemoteCommands(RemoteCommandCenter &center)
{
    using Action = std::function<void(DesktopPlayer &)>;
    const std::pair<RemoteCommand, Action> simple[] = {
        {RemoteCommand::play,
            [](DesktopPlayer &player) {
                // The player offers a toggle, so play and pause check the state first; otherwise a
                // play command during playback would pause it. The check is made when the queued
                // step runs.
                if (!player.isPlaying())
                    player.togglePlayPause();
            }},
        {RemoteCommand::pause,
            [](DesktopPlayer &player) {
                if (player.isPlaying())
                    player.togglePlayPause();
            }},
        {RemoteCommand::togglePlayPause, [](DesktopPlayer &player) { player.togglePlayPause(); }},
        {RemoteCommand::nextTrack, [](DesktopPlayer &player) { player.next(); }},
        {RemoteCommand::previousTrack, [](DesktopPlayer &player) { player.previous(); }},
    };
    // The handlers copy this guarded pointer and do not hold this object.
    const QPointer<DesktopPlayer> player = m_player;
    for (const auto &[command, action] : simple) {
        const RemoteCommandCenter::Token token
            = center.addTarget(command, [player, action](const RemoteCommandEvent &) {
                  schedule(player, action);
                  return RemoteCommandHandlerStatus::success;
              });
        m_remoteCommandTokens.append({command, token});
    }
    const RemoteCommandCenter::Token token
        = center.addTarget(RemoteCommand::changePlaybackPosition, [player](const RemoteCommandEvent &event) {
              // A position command without a position is answered as failed, and nothing is
              // queued.
              if (!event.positionTime)
                  return RemoteCommandHandlerStatus::commandFailed;
              const double position = *event.positionTime;
              schedule(player, [position](DesktopPlayer &p) { p.seek(position); });
              return RemoteCommandHandlerStatus::success;
          });
    m_remoteCommandTokens.append({RemoteCommand::changePlaybackPosition, token});
}

} // namespace velmo
