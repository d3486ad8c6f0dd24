/*
 * Maps an audio clock onto the player's dates and timers: a date is the fixed origin plus the
 * clock's seconds, and the handle returned for a timer owns the underlying one, so the caller has
 * to keep it.
 */
#include "velmo/playback/audio_player_clock.h"

namespace velmo {

namespace {

class AudioPlayerTimer final : public PlayerTimer {
public:
    explicit AudioPlayerTimer(std::unique_ptr<AudioClockTimer> timer) : m_timer(std::move(timer)) { }

private:
    std::unique_ptr<AudioClockTimer> m_timer;
};

} // namespace

AudioPlayerClock::AudioPlayerClock(AudioClock &clock, Date origin) : m_clock(clock), m_origin(origin)
{ }

Date AudioPlayerClock::now() const
{
    return m_origin.addingSeconds(m_clock.now());
}

std::unique_ptr<PlayerTimer> AudioPlayerClock::schedule(
    double seconds, std::function<void()> action, double repeatSeconds)
{
    return std::make_unique<AudioPlayerTimer>(m_clock.schedule(seconds, std::move(action), repeatSeconds));
}

} // namespace velmo
