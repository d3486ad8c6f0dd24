/*
 * Adapts the application's player to the interface the radio side works with. Each call goes
 * straight to the one DesktopPlayer held by reference, so no playback state is copied or kept
 * here. In the other direction, the player's track and queue signals are merged into one
 * notification.
 */
#include "velmo/playback/desktop_radio_player.h"

#include "velmo/playback/desktop_player.h"

namespace velmo {

DesktopRadioPlayer::DesktopRadioPlayer(DesktopPlayer &player, QObject *parent)
    : MacRadioPlayer(parent), m_player(player)
{
    // A step in the player that emits both signals raises `changed` twice, so whatever listens
    // must cope with repeats.
    connect(&m_player, &DesktopPlayer::currentTrackChanged, this, &MacRadioPlayer::changed);
    connect(&m_player, &DesktopPlayer::queueChanged, this, &MacRadioPlayer::changed);
}

std::optional<MacTrack> DesktopRadioPlayer::currentTrack() const
{
    return m_player.currentTrack();
}

QList<MacTrack> DesktopRadioPlayer::queue() const
{
    return m_player.queue();
}

std::optional<QString> DesktopRadioPlayer::queueTitle() const
{
    return m_player.queueTitle();
}

void DesktopRadioPlayer::play(const MacTrack &start, const QList<MacTrack> &tracks, const QString &title)
{
    m_player.play(start, tracks, title);
}

void DesktopRadioPlayer::appendToQueue(const MacTrack &track)
{
    m_player.appendToQueue(track);
}

} // namespace velmo
