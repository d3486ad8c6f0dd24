#pragma once

#include "platform/audio/audio_output.h"
#include "platform/player_clock.h"

namespace velmo {

// The player's time and timers on an audio clock. On the offline output the
// progress ticker then falls on the same frames in every run, however fast
// the machine renders, so an offline render hears the player's hand-overs
// exactly where a real-time run would.
class AudioPlayerClock final : public PlayerClock {
public:
    // `clock` must outlive the player and every timer it scheduled; its
    // origin is `origin`.
    AudioPlayerClock(AudioClock &clock, Date origin);

    Date now() const override;
    std::unique_ptr<PlayerTimer> schedule(
        double seconds, std::function<void()> action, double repeatSeconds = 0) override;

private:
    AudioClock &m_clock;
    Date m_origin;
};

} // namespace velmo
