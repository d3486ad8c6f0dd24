#pragma once

#include <QString>

#include <array>
#include <functional>

namespace velmo {

// What the player asks of an audio engine: loading one file at a time, the
// transport, the settings, the hand-over to a next file, and three callbacks
// raised on the main thread. The player is the engine's only caller.
class PlaybackEngine {
public:
    virtual ~PlaybackEngine() = default;

    // The position within the current file [s]; 0 without one.
    virtual double currentTime() = 0;
    // Stops what plays and opens a new play generation for the next `load`.
    virtual qint64 beginLoad() = 0;
    // Opens `path` on a worker for the `load`, gapless hand-over or crossfade
    // into it that follows; the caller
    // waits a moment at most, so that a slow file system never holds its
    // thread. `opened` runs on that thread once the file is open (before this
    // returns when it opened quickly). An engine that opens nothing ahead
    // calls it at once.
    virtual void openAhead(const QString &path, std::function<void()> opened)
    {
        (void)path;
        opened();
    }
    // False for a stale generation, a file that cannot be played, or an
    // output that could not start (`outputStartupError` then says so).
    virtual bool load(const QString &path, bool startPlaying, qint64 generation, float gainDb, double startTime) = 0;
    virtual void pause() = 0;
    virtual bool resume() = 0;
    virtual void stop() = 0;
    virtual void seek(double time) = 0;

    virtual void setEqualizer(const std::array<float, 10> &gainsDb, bool enabled, float preampDb) = 0;
    // Linear, 0 … 1.
    virtual void setVolume(float volume) = 0;
    virtual void setMatchSampleRate(bool match) = 0;
    virtual void setCrossfadeEnabled(bool enabled) = 0;
    virtual void setCrossfadeDuration(double seconds) = 0;

    virtual bool prepareGapless(const QString &path, float gainDb) = 0;
    virtual bool cancelPendingFile(bool resumePlaying) = 0;
    virtual bool crossfade(const QString &nextPath, const QString &outgoingPath, float gainDb) = 0;
    virtual void settleCrossfade(bool play) = 0;

    virtual bool isCrossfading() const = 0;
    // A file is scheduled to follow the current one without a gap.
    virtual bool hasPendingFile() const = 0;
    virtual bool hasCurrentFile() const = 0;
    // The current file's length in frames over its processing rate [s]; 0
    // without one.
    virtual double currentFileDuration() const = 0;
    // The last output failure as a sentence for the user; empty when none.
    virtual QString outputStartupError() const = 0;
    // The output device's name; "System Output" when it has none.
    virtual QString outputDeviceName() const = 0;
    // The rate the output runs at, or would open at for the current file [Hz].
    virtual int outputSampleRate() const = 0;
    // The last `load` failed because the output could not be prepared or
    // started, not because of the file.
    virtual bool loadFailedOnOutput() const = 0;

    // The current file played to its end: with true when the pending file took
    // over, with false when nothing follows.
    std::function<void(bool handedOver)> onTrackFinished;
    // The automatic restart after a device change failed.
    std::function<void()> onOutputRecoveryFailed;
    // A file that faded out is no longer used.
    std::function<void(const QString &path)> onOutgoingReleased;
};

} // namespace velmo
