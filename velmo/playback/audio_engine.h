#pragma once

#include "platform/audio/audio_output.h"
#include "platform/media/audio_file.h"
#include "velmo/playback/equalizer.h"
#include "velmo/playback/playback_engine.h"
#include "velmo/playback/render_graph.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AudioCrossfadeRamp;
class DecodeStream;
class DecodeWorker;
struct DecodeSource;

// Turns one audio file at a time into sound: two player nodes, a pre-mix, a
// loudness normaliser, a ten-band equalizer and the main volume, over an
// output backend. It schedules a file from a start position, reports the
// position, pauses, resumes, stops and seeks, and recovers by itself when the
// output device changes under it. It hands over to a prepared next file
// without a single missing sample, or crossfades into it with equal power.
//
// Lives on the main thread, like every call into it; callbacks are raised
// there too. Late events of a superseded load, seek or stop are recognised by
// the play generation, those of a superseded fade by the fade generation, and
// do nothing.
class AudioEngine final : public QObject, public PlaybackEngine {
    Q_OBJECT
public:
    // Texts of `outputStartupError`.
    static const QString kPrepareFailedText;
    static const QString kStartFailedText;
    static const QString kResumeFailedText;
    // Delay before the output is rebuilt after a device change [s].
    static constexpr double kRecoveryDelay = 0.150;

    // The file being played.
    struct LoadedFile {
        QString path;
        AudioProcessingFormat format;
        qint64 lengthFrames = 0;
        double duration() const { return double(lengthFrames) / format.sampleRate; }
    };

    // `output` is not owned and must outlive the engine.
    explicit AudioEngine(AudioOutput &output, QObject *parent = nullptr);
    ~AudioEngine() override;

    // The playback position within the current file [s]; 0 without one.
    double currentTime() override;

    // Stops what plays and opens a new play generation, which the following
    // `load` must present.
    qint64 beginLoad() override;
    // Opens and schedules the file from `startTime` (clamped into the file)
    // with the loudness `gainDb`, and with `startPlaying` plays it. False when
    // the generation is stale, the file cannot be played, or the output could
    // not start (`outputStartupError` then says so).
    // How long the caller waits for a file to open before it goes on and
    // takes the file once it has opened [ms].
    static constexpr int kOpenWaitMs = 250;
    void openAhead(const QString &path, std::function<void()> opened) override;
    bool load(const QString &path, bool startPlaying, qint64 generation, float gainDb, double startTime) override;

    void setEqualizer(const std::array<float, 10> &gainsDb, bool enabled, float preampDb) override;
    EqualizerSettings equalizer() const { return m_equalizer; }

    void pause() override;
    // Plays again; rebuilds the output first when it was lost.
    bool resume() override;
    // Reloads the current file at the last position, playing or not.
    bool restartOutput(bool startPlaying);
    void stop() override;
    void seek(double time) override;

    // Schedules the next file directly behind the current one on the same
    // node, with its loudness gain for when it takes over. False, changing
    // nothing, without a current file or a running output, with a file
    // already pending, or when the file cannot be played or would need
    // another graph format.
    bool prepareGapless(const QString &path, float gainDb) override;
    // Drops the pending file and schedules the rest of the current one anew,
    // playing it when `resumePlaying`. False when nothing was pending, or when
    // the current file had already played out: it is then dropped and
    // `onTrackFinished(false)` follows.
    bool cancelPendingFile(bool resumePlaying) override;
    // Starts the next file on the idle node and fades the current one
    // (`outgoingPath`) out into it. False, changing nothing, with crossfade
    // off, a fade already running, the output stopped, no current file, or a
    // next file that cannot be played or would need another graph format.
    bool crossfade(const QString &nextPath, const QString &outgoingPath, float gainDb) override;
    // Switches between the single-node and the crossfade graph, keeping the
    // position and whether it plays; the current file goes on on node A.
    void setCrossfadeEnabled(bool enabled) override;
    // Ends a running fade at once, then plays (when the output runs) or
    // pauses the current file.
    void settleCrossfade(bool play) override;
    // Ends a fade: the outgoing file stops and is released, the incoming one
    // plays at full level.
    void finishFade();
    // Stops both nodes and returns the two-node state to rest: no fade, no
    // pending file, node A active; a fading file is released.
    void stopFade();
    // Stops the fade's ramp where it stands and forgets it.
    void cancelFadeRamp();

    const std::optional<LoadedFile> &currentFile() const { return m_currentFile; }
    // The file scheduled to follow the current one without a gap.
    const std::optional<LoadedFile> &pendingFile() const { return m_pendingFile; }
    bool isCrossfading() const override { return m_crossfading; }
    bool hasPendingFile() const override { return m_pendingFile.has_value(); }
    bool hasCurrentFile() const override { return m_currentFile.has_value(); }
    double currentFileDuration() const override { return m_currentFile ? m_currentFile->duration() : 0.0; }
    bool isPlaybackIntended() const { return m_playbackIntended; }
    qint64 playGeneration() const { return m_playGeneration; }
    // The last output failure, as a sentence for the user; empty when none.
    QString outputStartupError() const override { return m_outputStartupError; }
    bool loadFailedOnOutput() const override { return m_loadFailedOnOutput; }

    // Open the output at the file's sample rate.
    bool matchSampleRate() const { return m_matchSampleRate; }
    void setMatchSampleRate(bool match) override { m_matchSampleRate = match; }
    // The rate the output runs at, or would open at for the current file.
    int outputSampleRate() const override;
    // The output device's name; "System Output" when it has none.
    QString outputDeviceName() const override;

    // The main volume, linear 0 … 1.
    float volume() const { return m_volume; }
    void setVolume(float volume) override;
    // The normaliser's gain now in effect [dB].
    float normalizerGain() const { return m_normalizerGainDb; }

    // Longest crossfade [s]; kept within 3 … 12 s.
    double crossfadeDuration() const { return m_crossfadeDuration; }
    void setCrossfadeDuration(double seconds) override;
    bool isCrossfadeEnabled() const { return m_crossfadeEnabled; }
    // Length of the running (or last) fade [s].
    double fadeLength() const { return m_fadeLength; }
    qint64 fadeGeneration() const { return m_fadeGeneration; }

    // The clock every engine timer runs on: the output's.
    AudioClock &clock() { return m_output.clock(); }

    // The callbacks (PlaybackEngine): `onTrackFinished` leaves `currentFile`
    // empty when nothing follows; `onOutputRecoveryFailed` is raised once per
    // failed restart.

private:
    // One player node as the main thread sees it.
    struct NodeState {
        std::shared_ptr<DecodeStream> stream; // what it plays since its last stop
        bool playing = false;
    };

    bool startFile(const std::shared_ptr<DecodeSource> &source, const LoadedFile &file, qint64 startFrame,
        qint64 frameCount, double startTime, bool startPlaying);
    bool startEngine();
    void rebuildGraph(AudioProcessingFormat format);
    GraphFormat graphFormatFor(AudioProcessingFormat format) const;
    void scheduleSegment(
        int node, const std::shared_ptr<DecodeSource> &source, qint64 startFrame, qint64 frames, qint64 generation);
    // Opens a file that may follow the current one: playable, and in the
    // format the graph is connected in.
    std::shared_ptr<DecodeSource> openFollowing(const QString &path, LoadedFile &file);
    // The file opened ahead for `path`, else opened now.
    Result<AudioFile> takeOpened(const QString &path);
    void playNode(int node);
    void pauseNode(int node);
    void stopNode(int node);
    int activeNode() const { return m_activeIsA ? 0 : 1; }
    bool isRunning() const { return m_output.isRunning(); }
    void syncRendering();
    void startFadeRamp();
    void dropPendingFile();
    void dropCurrentFile();
    void postTrackFinished();
    void handleSegmentEnded(const RenderEvent &event);
    void advanceAfterFileFinished();
    void handleConfigurationChange();
    void applyNormalizerGain(float gainDb);

    AudioOutput &m_output;
    std::unique_ptr<DecodeWorker> m_worker;
    std::unique_ptr<RenderGraph> m_graph;
    std::array<NodeState, RenderGraph::kNodeCount> m_nodes;

    bool m_activeIsA = true;
    std::optional<GraphFormat> m_currentFormat; // how the graph is connected; none forces a reconnection
    std::optional<LoadedFile> m_currentFile;
    // The last file opened ahead, for the load of its path.
    struct OpenedAhead {
        QString path;
        std::shared_ptr<Result<AudioFile>> file;
    };
    std::optional<OpenedAhead> m_openedAhead;
    std::shared_ptr<DecodeSource> m_currentSource;
    qint64 m_currentPlayFrames = 0; // scheduled for the current file from its start position
    std::optional<LoadedFile> m_pendingFile;
    std::shared_ptr<DecodeSource> m_pendingSource;
    qint64 m_pendingPlayFrames = 0;
    float m_pendingGain = 0; // [dB]
    qint64 m_currentStartSample = 0; // active node's sample time where the current file's audio begins
    double m_seekBaseTime = 0; // position in the file where its scheduled audio begins [s]
    qint64 m_playGeneration = 0;
    bool m_matchSampleRate = false;
    QString m_outputStartupError;
    bool m_loadFailedOnOutput = false;
    bool m_crossfadeEnabled = false;
    double m_crossfadeDuration = 6.0; // [s]
    bool m_crossfading = false;
    std::unique_ptr<AudioCrossfadeRamp> m_fadeRamp;
    qint64 m_fadeGeneration = 0;
    double m_fadeLength = 6.0; // [s]
    std::optional<int> m_fadingOutNode;
    std::optional<QString> m_fadingOutPath;
    bool m_playbackIntended = false;
    double m_lastKnownTime = 0;
    std::unique_ptr<AudioClockTimer> m_recoveryTimer;
    bool m_needsReschedule = false;

    EqualizerSettings m_equalizer;
    float m_normalizerGainDb = 0;
    float m_volume = 1;
};

} // namespace velmo
