#pragma once

#include "velmo/radio/mac_radio_player.h"
#include "velmo/radio/mac_radio_session_persistence.h"

namespace velmo::test {

// A player with nothing queued, for a radio coordinator that never plays.
class SilentRadioPlayer final : public MacRadioPlayer {
public:
    std::optional<MacTrack> currentTrack() const override { return std::nullopt; }
    QList<MacTrack> queue() const override { return {}; }
    std::optional<QString> queueTitle() const override { return std::nullopt; }
    void play(const MacTrack &, const QList<MacTrack> &, const QString &) override { }
    void appendToQueue(const MacTrack &) override { }
};

// No stored radio session, and nothing kept.
class NoRadioSession final : public MacRadioSessionPersisting {
public:
    std::optional<MacRadioSession> load() override { return std::nullopt; }
    void save(const std::optional<MacRadioSession> &) override { }
};

} // namespace velmo::test
