/*
 * Plays a file by wrapping it in a decode source and queueing a segment of it on a node's stream,
 * which the worker fills and the render graph drains into the output. Loading takes two steps:
 * beginLoad stops what plays and returns a generation, and load goes ahead only while that
 * generation is current. Segments carry the same number, so the end of an abandoned one is
 * ignored. The position is the base time of the last load or seek plus what the stream has
 * consumed since. After the output's configuration stops it, the file is loaded again, by a timer
 * if playing or on resume if paused.
 */
#include "velmo_mac_direct/playback/audio_engine.h"

#include "velmo_mac_direct/playback/decode_stream.h"
#include "velmo_mac_direct/playback/decode_worker.h"
#include "velmo_mac_direct/playback/engine_rules.h"
#include "velmo_mac_direct/playback/platform_exception_catcher.h"

#include <QPointer>

#include <algorithm>

namespace velmo {

namespace rules = engine_rules;

const QString AudioEngine::kPrepareFailedText = QStringLiteral("The audio output could not be prepared.");
const QString AudioEngine::kStartFailedText = QStringLiteral("Velmo could not start the audio output.");
const QString AudioEngine::kResumeFailedText = QStringLiteral("The audio output could not resume.");

namespace {

// What a node's stream buffers ahead of the render thread [s].
constexpr double kReadAheadSeconds = 1.0;
// A floor for low sample rates: at 8000 Hz one second is only 8000 frames, so the ring gets 16384,
// while at 44100 Hz it gets the full 44100.
constexpr qint64 kMinimumRingFrames = 16384;

} // namespace

AudioEngine::AudioEngine(AudioOutput &output, QObject *parent)
    : QObject(parent),
      m_output(output),
      m_worker(std::make_unique<DecodeWorker>()),
      m_graph(std::make_unique<RenderGraph>(*m_worker))
{
    m_graph->onSegmentEnded = [this](const RenderEvent &event) { handleSegmentEnded(event); };
    connect(&m_output, &AudioOutput::configurationChanged, this, &AudioEngine::handleConfigurationChange);
}

AudioEngine::~AudioEngine()
{
    // The order matters. The timer goes first so that no recovery restarts the output, the output
    // stops before the graph it renders from is destroyed, and the worker goes last because the
    // graph was built on it.
    m_recoveryTimer.reset();
    m_output.stop();
    syncRendering();
    m_graph.reset();
    m_nodes = {};
    m_worker.reset();
}

// MARK: - Position

double AudioEngine::currentTime()
{
    if (!m_currentFile)
        return 0;
    const NodeState &node = m_nodes[size_t(activeNode())];
    // The stream's count runs on across files queued on the same node, so the sample at which the
    // current file began is passed along with it.
    if (isRunning() && node.playing) {
        const qint64 sampleTime = node.stream ? node.stream->consumedFrames.load(std::memory_order_acquire) : 0;
        const double time = rules::playerTime(sampleTime, m_currentStartSample, m_currentFile->format.sampleRate,
            m_seekBaseTime, m_currentFile->duration());
        m_lastKnownTime = time;
        return time;
    }
    // With nothing moving, the stored times answer. Seeking sets both to its target, so a jump
    // backwards isn't hidden by a later time read before it.
    return std::max(m_seekBaseTime, m_lastKnownTime);
}

// MARK: - Loading

qint64 AudioEngine::beginLoad()
{
    m_outputStartupError.clear();
    m_recoveryTimer.reset();
    m_needsReschedule = false;
    m_playbackIntended = false;
    m_lastKnownTime = 0;
    // Outdates any load still holding an earlier generation, and the end events of segments queued
    // before now.
    ++m_playGeneration;
    stopFade();
    stopNode(activeNode());
    m_pendingFile.reset();
    m_pendingPlayFrames = 0;
    m_pendingGain = 0;
    return m_playGeneration;
}

bool AudioEngine::load(const QString &path, bool startPlaying, qint64 generation, float gainDb, double startTime)
{
    // Another beginLoad, a seek or a stop came in between, so this load must leave the engine's
    // state alone.
    if (generation != m_playGeneration)
        return false;

    Result<AudioFile> opened = AudioFile::open(path, AudioFile::Options {.anyChannelCount = true});
    if (!opened) {
        m_currentFile.reset();
        m_currentSource.reset();
        return false;
    }
    const AudioProcessingFormat format = opened->processingFormat();
    if (!rules::isPlayable(format)) {
        m_currentFile.reset();
        m_currentSource.reset();
        return false;
    }
    // Format and length are read out before the opened file is moved into the decode source.
    LoadedFile file {path, format, opened->lengthFrames()};
    auto source = std::make_shared<DecodeSource>(std::move(opened).value());

    applyNormalizerGain(gainDb);

    const double start = rules::startTime(startTime, file.duration());
    const qint64 startFrame = rules::frameAt(start, format.sampleRate);
    const qint64 frameCount = rules::framesToPlay(file.lengthFrames, startFrame);

    bool started = false;
    // There are two ways to fail. A false from startFile means the output refused to start, and
    // startEngine has already set the message; a failure of the guarded block itself gets the
    // prepare text below.
    const Result<void> guarded = PlatformExceptionCatcher::runBlock(
        [&] { started = startFile(source, file, startFrame, frameCount, start, startPlaying); });
    if (!guarded) {
        stopNode(activeNode());
        m_currentFile.reset();
        m_currentSource.reset();
        // The block may have been cut short with the graph half set up. Without a current format
        // the next rebuildGraph can't take its early return and configures it afresh.
        m_currentFormat.reset();
        m_outputStartupError = kPrepareFailedText;
        return false;
    }
    if (!started) {
        stopNode(activeNode());
        m_currentFile.reset();
        m_currentSource.reset();
        return false;
    }
    m_playbackIntended = startPlaying;
    m_lastKnownTime = start;
    return true;
}

bool AudioEngine::startFile(const std::shared_ptr<DecodeSource> &source, const LoadedFile &file, qint64 startFrame,
    qint64 frameCount, double startTime, bool startPlaying)
{
    m_currentFile = file;
    m_currentSource = source;
    m_currentPlayFrames = frameCount;
    // beginLoad dropped the previous stream, so the new one counts from zero and the base time
    // alone carries the offset into the file.
    m_currentStartSample = 0;
    m_seekBaseTime = startTime;
    // The graph is configured before a stream is attached to it, and the node plays only once the
    // output runs, so a failed start leaves no node marked as playing.
    rebuildGraph(file.format);
    scheduleSegment(activeNode(), source, startFrame, frameCount);
    if (!startEngine())
        return false;
    if (startPlaying)
        playNode(activeNode());
    return true;
}

// MARK: - Graph and output

GraphFormat AudioEngine::graphFormatFor(AudioProcessingFormat format) const
{
    // The input side keeps the file's own format, while the output side is always stereo at the
    // rate chosen here.
    const int rate = rules::outputSampleRate(m_matchSampleRate, format.sampleRate, m_output.deviceSampleRate());
    return {format, AudioOutputFormat {rate, 2}, m_crossfadeEnabled ? GraphShape::TwoNodes : GraphShape::SingleNode};
}

void AudioEngine::rebuildGraph(AudioProcessingFormat format)
{
    // The output's rate belongs to the connection too: matching the file's
    // rate, or a new device, reopens the output.
    const GraphFormat wanted = graphFormatFor(format);
    // A file that needs the same input, output and shape as the last one leaves a running output
    // undisturbed.
    if (m_currentFormat && *m_currentFormat == wanted)
        return;
    const bool wasRunning = isRunning();
    // The graph must hear that rendering has stopped before it is reconfigured. An output that
    // wasn't running stays stopped, and startEngine opens it later.
    m_output.stop();
    syncRendering();
    m_graph->configure(wanted, equalizerProgram(m_equalizer, format.sampleRate));
    m_currentFormat = wanted;
    if (wasRunning) {
        // A failure here is reported by the next startEngine.
        (void)m_output.start(wanted.output, m_graph.get());
        syncRendering();
    }
}

bool AudioEngine::startEngine()
{
    if (isRunning())
        return true;
    // Begins as a failure, so a graph that was never configured takes the same error path as an
    // output that refuses to start.
    Result<void> started = Error::failure(QString());
    if (m_currentFormat && m_graph->isConfigured())
        started = m_output.start(m_currentFormat->output, m_graph.get());
    syncRendering();
    if (!started) {
        m_outputStartupError = kStartFailedText;
        return false;
    }
    return true;
}

// Follows each start or stop of the output, failed starts included, so the graph works from the
// state the output is really in and not from the one asked for.
void AudioEngine::syncRendering()
{
    m_graph->setRendering(m_output.isRunning());
}

// Prefers the rate the output is running at, then the rate it would be opened with for the current
// file, and last the device's own.
int AudioEngine::outputSampleRate() const
{
    if (m_output.isRunning())
        return m_output.format().sampleRate;
    if (m_currentFile)
        return graphFormatFor(m_currentFile->format).output.sampleRate;
    return m_output.deviceSampleRate();
}

QString AudioEngine::outputDeviceName() const
{
    return rules::deviceName(m_output.deviceName());
}

// MARK: - Nodes

void AudioEngine::scheduleSegment(
    int node, const std::shared_ptr<DecodeSource> &source, qint64 startFrame, qint64 frames)
{
    NodeState &state = m_nodes[size_t(node)];
    // After stopNode a node has no stream. The first segment creates one and hands it to the
    // worker for filling and to the graph for playing; further segments join the same stream.
    if (!state.stream) {
        const AudioProcessingFormat format = source->format;
        const qint64 capacity = std::max(kMinimumRingFrames, qint64(kReadAheadSeconds * double(format.sampleRate)));
        state.stream = std::make_shared<DecodeStream>(format.channelCount, capacity);
        m_worker->add(state.stream);
        m_graph->attach(node, state.stream);
    }
    // The generation comes back with the segment's end event, where handleSegmentEnded compares it
    // with the current one.
    state.stream->append({source, startFrame, frames, m_playGeneration});
    m_worker->wake();
}

void AudioEngine::playNode(int node)
{
    m_nodes[size_t(node)].playing = true;
    m_graph->play(node);
}

void AudioEngine::pauseNode(int node)
{
    m_nodes[size_t(node)].playing = false;
    m_graph->pause(node);
}

void AudioEngine::stopNode(int node)
{
    NodeState &state = m_nodes[size_t(node)];
    // Letting go of the pointer isn't enough: the worker holds its own reference and keeps
    // decoding until the stream reports that it is cancelled.
    if (state.stream)
        state.stream->cancel();
    state.stream.reset();
    state.playing = false;
    m_graph->stop(node);
}

void AudioEngine::stopFade()
{
    // Both nodes stop and the two-node state returns to rest.
    for (int node = 0; node < RenderGraph::kNodeCount; ++node) {
        stopNode(node);
        // A fade cut short may have left a volume part way, and the next file must start at full
        // level.
        m_graph->setNodeVolume(node, 1.0f);
    }
    m_graph->setPreMixVolume(1.0f);
    m_activeIsA = true;
    m_crossfading = false;
    m_pendingFile.reset();
    m_pendingPlayFrames = 0;
    m_pendingGain = 0;
}

// MARK: - Transport

void AudioEngine::pause()
{
    // Must come before the node is marked as paused; after that currentTime no longer reads the
    // stream and would return an older value.
    m_lastKnownTime = currentTime();
    m_playbackIntended = false;
    pauseNode(activeNode());
}

bool AudioEngine::resume()
{
    m_outputStartupError.clear();
    // A stopped output or a segment that has already played out can't just be unpaused, so the
    // file is loaded again at the last known position.
    if (m_needsReschedule || !isRunning()) {
        if (!m_currentFile)
            return false;
        return restartOutput(true);
    }
    const Result<void> guarded = PlatformExceptionCatcher::runBlock([&] { playNode(activeNode()); });
    if (!guarded) {
        m_outputStartupError = kResumeFailedText;
        return false;
    }
    m_playbackIntended = true;
    return true;
}

bool AudioEngine::restartOutput(bool startPlaying)
{
    if (!m_currentFile)
        return false;
    // Read before beginLoad, which sets the last known time to zero.
    const double time = std::max(m_lastKnownTime, currentTime());
    const float gain = m_normalizerGainDb;
    // A copy is needed: load takes the path by reference and replaces or clears m_currentFile,
    // which owns the original.
    const QString path = m_currentFile->path;
    const qint64 generation = beginLoad();
    // The file's format is unchanged, so without this rebuildGraph would see nothing to do.
    m_currentFormat.reset();
    return load(path, startPlaying, generation, gain, time);
}

void AudioEngine::stop()
{
    m_playbackIntended = false;
    m_recoveryTimer.reset();
    m_needsReschedule = false;
    m_lastKnownTime = 0;
    // A load begun before the stop is refused from here on, and late end events no longer match.
    ++m_playGeneration;
    stopFade();
    stopNode(activeNode());
    m_currentFile.reset();
    m_currentSource.reset();
    m_currentPlayFrames = 0;
    m_pendingFile.reset();
    m_currentStartSample = 0;
    m_seekBaseTime = 0;
    m_pendingPlayFrames = 0;
    m_pendingGain = 0;
}

void AudioEngine::seek(double time)
{
    if (!m_currentFile)
        return;
    const LoadedFile file = *m_currentFile;
    const double target = rules::seekTime(time, file.duration());
    const qint64 startFrame = rules::frameAt(target, file.format.sampleRate);
    // In a file of 441000 frames, a start frame of 220500 leaves 220500 to play. If nothing is
    // left, the seek is ignored and playback carries on as it was.
    const qint64 remaining = file.lengthFrames - startFrame;
    if (remaining <= 0)
        return;

    const bool wasIntended = m_playbackIntended;
    stopNode(activeNode());
    ++m_playGeneration;
    m_pendingFile.reset();
    m_pendingPlayFrames = 0;
    m_pendingGain = 0;

    // Stopping the node dropped its stream. The replacement counts from zero again, so the start
    // sample returns to zero and the base time takes over the whole offset.
    m_currentStartSample = 0;
    m_currentPlayFrames = remaining;
    m_seekBaseTime = target;
    m_lastKnownTime = target;

    scheduleSegment(activeNode(), m_currentSource, startFrame, remaining);
    // After a seek while paused the segment is queued and the output runs, but the node waits for
    // resume.
    if (startEngine() && wasIntended)
        playNode(activeNode());
}

// MARK: - Gains

void AudioEngine::setEqualizer(const std::array<float, 10> &gainsDb, bool enabled, float preampDb)
{
    m_equalizer.enabled = enabled;
    m_equalizer.preampDb = rules::preamp(preampDb);
    m_equalizer.gainsDb = gainsDb;
    // The filters depend on the sample rate. Before the first load there is none, so the settings
    // are only kept, and rebuildGraph makes the program from them.
    if (m_currentFormat)
        m_graph->setEqualizer(equalizerProgram(m_equalizer, m_currentFormat->input.sampleRate));
}

void AudioEngine::setVolume(float volume)
{
    // NaN would pass through clamp, as every comparison with it is false, so it is turned into
    // silence first. A volume of 1.5 becomes 1.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    m_graph->setVolume(m_volume);
}

void AudioEngine::applyNormalizerGain(float gainDb)
{
    // The limited value is kept in decibels because restartOutput passes it to load again; the
    // graph gets the linear factor.
    m_normalizerGainDb = rules::normalizerGain(gainDb);
    m_graph->setNormalizerGain(rules::linearGain(m_normalizerGainDb));
}

// MARK: - Completion and recovery

void AudioEngine::handleSegmentEnded(const RenderEvent &event)
{
    if (event.generation != m_playGeneration || !isRunning())
        return;
    // A restart is already due and will queue the file anew, so this end must not finish the
    // track.
    if (m_needsReschedule)
        return;
    if (!m_playbackIntended) {
        // Played out while paused: the next resume schedules anew.
        m_needsReschedule = true;
        return;
    }
    advanceAfterFileFinished();
}

void AudioEngine::advanceAfterFileFinished()
{
    if (!m_pendingFile) {
        // Cleared before the callback, so that a track loaded from within it isn't wiped
        // afterwards.
        m_currentFile.reset();
        m_currentSource.reset();
        if (onTrackFinished)
            onTrackFinished(false);
        return;
    }
    // The stream's count isn't reset between files: if the first file played 441000 frames, the
    // next one begins at sample 441000.
    m_currentStartSample += m_currentPlayFrames;
    m_currentFile = m_pendingFile;
    m_currentPlayFrames = m_pendingPlayFrames;
    m_seekBaseTime = 0;
    m_lastKnownTime = 0;
    applyNormalizerGain(m_pendingGain);
    m_pendingFile.reset();
    m_pendingPlayFrames = 0;
    m_pendingGain = 0;
    if (onTrackFinished)
        onTrackFinished(true);
}

void AudioEngine::handleConfigurationChange()
{
    syncRendering();
    // An output that kept running needs no recovery, and without a file there is nothing to
    // restart.
    if (isRunning() || !m_currentFile)
        return;
    // The node's clock still holds where the output stopped: more exact than
    // the last position someone happened to ask for.
    const NodeState &node = m_nodes[size_t(activeNode())];
    if (node.playing && node.stream) {
        m_lastKnownTime = rules::playerTime(node.stream->consumedFrames.load(std::memory_order_acquire),
            m_currentStartSample, m_currentFile->format.sampleRate, m_seekBaseTime, m_currentFile->duration());
    }
    m_needsReschedule = true;
    m_currentFormat.reset();
    // Assigning drops a timer still pending, so several changes in quick succession lead to one
    // restart, counted from the last of them.
    m_recoveryTimer = m_output.clock().schedule(kRecoveryDelay, [this] {
        if (!m_needsReschedule || !m_playbackIntended)
            return; // a paused engine rebuilds on its next resume
        // The restart goes through beginLoad, which destroys this timer's handle while its action
        // is running, so a clock's timers must allow that.
        if (!restartOutput(true)) {
            m_playbackIntended = false;
            if (onOutputRecoveryFailed)
                onOutputRecoveryFailed();
        }
    });
}

} // namespace velmo
