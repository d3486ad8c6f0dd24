#pragma once

#include "velmo/applemusic/apple_music_player.h"

namespace velmo::AppleMusic {

// A player that keeps its queue and modes but has nothing to play with:
// `play()` and the skips fail. Stands in until previews can be played.
class SilentPlayer final : public Player {
public:
    const Queue &queue() const override { return m_queue; }
    void setQueue(Queue queue) override { m_queue = std::move(queue); }
    void setAffectsListeningHistory(bool affects) override { m_queue.affectsListeningHistory = affects; }

    QCoro::Task<Result<void>> play() override;
    QCoro::Task<Result<void>> skipToNextEntry() override;
    QCoro::Task<Result<void>> skipToPreviousEntry() override;
    void pause() override { }
    void stop() override { }

    double playbackTime() const override { return 0; }
    void setPlaybackTime(double) override { }

    PlayerState state() const override { return m_state; }
    void setShuffleMode(ShuffleMode mode) override { m_state.shuffleMode = mode; }
    void setRepeatMode(RepeatMode mode) override { m_state.repeatMode = mode; }

private:
    Queue m_queue;
    PlayerState m_state;
};

} // namespace velmo::AppleMusic
