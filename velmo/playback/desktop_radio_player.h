#pragma once

#include "velmo/radio/mac_radio_player.h"

namespace velmo {

class DesktopPlayer;

// The application's player as the radio coordinator sees it.
class DesktopRadioPlayer final : public MacRadioPlayer {
    Q_OBJECT
public:
    // `player` must outlive this.
    explicit DesktopRadioPlayer(DesktopPlayer &player, QObject *parent = nullptr);

    std::optional<MacTrack> currentTrack() const override;
    QList<MacTrack> queue() const override;
    std::optional<QString> queueTitle() const override;
    void play(const MacTrack &start, const QList<MacTrack> &tracks, const QString &title) override;
    void appendToQueue(const MacTrack &track) override;

private:
    DesktopPlayer &m_player;
};

} // namespace velmo
