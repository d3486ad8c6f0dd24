#pragma once

#include "platform/result.h"
#include "velmo/musicservice/apple_music_values.h"

#include <QList>

#include <optional>

#include <qcoro/qcorofwd.h>

namespace velmo::AppleMusic {

enum class PlaybackStatus { stopped, playing, paused, interrupted, seekingForward, seekingBackward };
enum class ShuffleMode { off, songs };
enum class RepeatMode { none, one, all };
enum class AudioVariant { dolbyAtmos, dolbyAudio, lossless, highResolutionLossless, lossyStereo, spatialAudio };

// What the application music player says of itself; a mode it does not
// report is absent.
struct PlayerState {
    PlaybackStatus status = PlaybackStatus::stopped;
    std::optional<ShuffleMode> shuffleMode;
    std::optional<RepeatMode> repeatMode;
    std::optional<AudioVariant> audioVariant;

    friend bool operator==(const PlayerState &, const PlayerState &) = default;
};

// The songs the player plays, from `startIndex` on.
struct Queue {
    QList<Song> entries;
    qsizetype startIndex = 0;
    // Whether what plays counts in the account's listening history.
    bool affectsListeningHistory = true;
};

// The application's music player: one queue, the transport and its state.
// Main thread only.
class Player {
public:
    virtual ~Player() = default;

    virtual const Queue &queue() const = 0;
    virtual void setQueue(Queue queue) = 0;
    virtual void setAffectsListeningHistory(bool affects) = 0;

    // Plays the current entry; fails when it cannot be played.
    virtual QCoro::Task<Result<void>> play() = 0;
    virtual QCoro::Task<Result<void>> skipToNextEntry() = 0;
    virtual QCoro::Task<Result<void>> skipToPreviousEntry() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    // The position in the current entry [s].
    virtual double playbackTime() const = 0;
    virtual void setPlaybackTime(double seconds) = 0;

    virtual PlayerState state() const = 0;
    virtual void setShuffleMode(ShuffleMode mode) = 0;
    virtual void setRepeatMode(RepeatMode mode) = 0;
};

} // namespace velmo::AppleMusic
