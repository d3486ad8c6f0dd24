/*
 * Plays audio files by having a worker decode ahead into one stream per node, which a render graph
 * mixes for the output. The next file joins either gaplessly, behind the current one on the same
 * node, or by a crossfade on the other node. A load takes beginLoad() first, then load() with the
 * generation it returned. Scheduled audio carries m_playGeneration, and an end reported under an
 * older number is ignored; m_fadeGeneration guards the end of a fade in the same way. While a node
 * plays, the position is worked out from the frames its stream has consumed.
 */
#include "velmo/playback/audio_engine.h"

#include "velmo/playback/audio_crossfade_ramp.h"
#include "velmo/playback/decode_stream.h"
#include "velmo/playback/decode_worker.h"
#include "velmo/playback/engine_rules.h"
#include "velmo/playback/platform_exception_catcher.h"

#include <QPointer>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace velmo {

namespace rules = engine_rules;

const QString AudioEngine::kPrepareFailedText = QStringLiteral("The audio output could not be prepared.");
const QString AudioEngine::kStartFailedText = QStringLiteral("Velmo could not start the audio output.");
const QString AudioEngine::kResumeFailedText = QStringLiteral("The audio output could not resume.");

namespace {

// What a node's stream buffers ahead of the render thread [s].
constexpr double kReadAheadSeconds = 1.0;
// The floor matters for low rates: at 8000 Hz one second would be 8000 frames, so the ring gets
// 16384, about two seconds. At 44100 Hz the second itself is larger and the ring holds 44100.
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
    // The order follows who uses whom: the ramp writes to the graph from its own queue, the output
    // renders from the graph, and the graph was built on the worker. Each user goes before what it
    // uses.
    m_fadeRamp.reset();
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
    if (isRunning() && node.playing) {
        const qint64 sampleTime = node.stream ? node.stream->consumedFrames.load(std::memory_order_acquire) : 0;
        const double time = rules::playerTime(sampleTime, m_currentStartSample, m_currentFile->format.sampleRate,
            m_seekBaseTime, m_currentFile->duration());
        m_lastKnownTime = time;
        return time;
    }
    // With nothing playing, the last reported position stands in, but never one before the point
    // where the current schedule begins.
    return std::max(m_seekBaseTime, m_lastKnownTime);
}

// MARK: - Loading

qint64 AudioEngine::beginLoad()
{
    // Raising the generation makes an earlier beginLoad() void: a load() that still carries its
    // number returns false without touching anything. The current file stays set until load()
    // replaces or clears it, which lets restartOutput() come through here too.
    m_outputStartupError.clear();
    m_recoveryTimer.reset();
    m_needsReschedule = false;
    m_playbackIntended = false;
    m_lastKnownTime = 0;
    ++m_playGeneration;
    stopFade();
    stopNode(activeNode());
    dropPendingFile();
    return m_playGeneration;
}

void AudioEngine::openAhead(const QString &path, std::function<void()> opened)
{
    m_openedAhead.reset();
    struct Opening {
        std::shared_ptr<Result<AudioFile>> file;
        QSemaphore ready;
    };
    // Shared by the pool thread and this one, so it lives on when the wait below gives up. The
    // file is written before the semaphore is released, so whoever acquires it sees the finished
    // result.
    auto opening = std::make_shared<Opening>();
    QFuture<void> done = QtConcurrent::run([path, opening] {
        opening->file
            = std::make_shared<Result<AudioFile>>(AudioFile::open(path, AudioFile::Options {.anyChannelCount = true}));
        opening->ready.release();
    });
    // A file on a disk that answers opens within moments and is taken at
    // once; one on a disk that does not is taken whenever it opens, the
    // main thread going on meanwhile.
    if (opening->ready.tryAcquire(1, kOpenWaitMs)) {
        m_openedAhead = OpenedAhead {path, opening->file};
        opened();
        return;
    }
    // The continuation runs on the engine's thread, so m_openedAhead is touched there only and
    // needs no lock.
    done.then(this, [this, path, opening, opened = std::move(opened)] {
        m_openedAhead = OpenedAhead {path, opening->file};
        opened();
    });
}

Result<AudioFile> AudioEngine::takeOpened(const QString &path)
{
    // The slot is emptied whether or not the path matches, so a file opened ahead serves one
    // request at most. On a mismatch the file is opened here and the caller waits for it.
    std::optional<OpenedAhead> ahead = std::exchange(m_openedAhead, std::nullopt);
    if (ahead && ahead->path == path && ahead->file)
        return std::move(*ahead->file);
    return AudioFile::open(path, AudioFile::Options {.anyChannelCount = true});
}

bool AudioEngine::load(const QString &path, bool startPlaying, qint64 generation, float gainDb, double startTime)
{
    if (generation != m_playGeneration)
        return false;
    // Tells the caller which side failed: it stays false when the file cannot be opened or played,
    // and turns true when the graph or the output could not be started.
    m_loadFailedOnOutput = false;

    Result<AudioFile> opened = takeOpened(path);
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
    // Format and length are read now because the next line moves the opened file into the decode
    // source.
    LoadedFile file {path, format, opened->lengthFrames()};
    auto source = std::make_shared<DecodeSource>(std::move(opened).value());

    applyNormalizerGain(gainDb);

    const double start = rules::startTime(startTime, file.duration());
    const qint64 startFrame = rules::frameAt(start, format.sampleRate);
    const qint64 frameCount = rules::framesToPlay(file.lengthFrames, startFrame);

    bool started = false;
    const Result<void> guarded = PlatformExceptionCatcher::runBlock(
        [&] { started = startFile(source, file, startFrame, frameCount, start, startPlaying); });
    if (!guarded) {
        stopNode(activeNode());
        m_currentFile.reset();
        m_currentSource.reset();
        // The guarded block may have stopped halfway through configuring the graph. Forgetting the
        // format makes the next load configure it in full.
        m_currentFormat.reset();
        m_outputStartupError = kPrepareFailedText;
        m_loadFailedOnOutput = true;
        return false;
    }
    // Here startEngine() has already set the error text, so only the file and its node are
    // cleared.
    if (!started) {
        stopNode(activeNode());
        m_currentFile.reset();
        m_currentSource.reset();
        m_loadFailedOnOutput = true;
        return false;
    }
    m_playbackIntended = startPlaying;
    m_lastKnownTime = start;
    return true;
}

bool AudioEngine::startFile(const std::shared_ptr<DecodeSource> &source, const LoadedFile &file, qint64 startFrame,
    qint64 frameCount, double startTime, bool startPlaying)
{
    // The graph gets its shape before a stream is attached to it, and the node plays only once the
    // output runs. The stream is new, so its frame count starts at 0 and m_seekBaseTime alone
    // carries the start position.
    m_currentFile = file;
    m_currentSource = source;
    m_currentPlayFrames = frameCount;
    m_currentStartSample = 0;
    m_seekBaseTime = startTime;
    rebuildGraph(file.format);
    scheduleSegment(activeNode(), source, startFrame, frameCount, m_playGeneration);
    if (!startEngine())
        return false;
    if (startPlaying)
        playNode(activeNode());
    return true;
}

// MARK: - Graph and output

GraphFormat AudioEngine::graphFormatFor(AudioProcessingFormat format) const
{
    const int rate = rules::outputSampleRate(m_matchSampleRate, format.sampleRate, m_output.deviceSampleRate(),
        m_matchSampleRate && m_output.supportsSampleRate(format.sampleRate));
    return {format, AudioOutputFormat {rate, 2}, m_crossfadeEnabled ? GraphShape::TwoNodes : GraphShape::SingleNode};
}

void AudioEngine::rebuildGraph(AudioProcessingFormat format)
{
    // The output's rate belongs to the connection too: matching the file's
    // rate, or a new device, reopens the output.
    const GraphFormat wanted = graphFormatFor(format);
    // Two files in a row with the same format keep the output open. Callers that need a rebuild
    // regardless reset m_currentFormat first.
    if (m_currentFormat && *m_currentFormat == wanted)
        return;
    const bool wasRunning = isRunning();
    // The output reads from the graph, so it must stand still while the graph is configured anew.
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
    // Stands as the result when no graph is configured, so that case ends in the same error text
    // as an output that refuses to start.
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

// The graph holds its own note of whether it is being rendered, so this follows every start or
// stop of the output.
void AudioEngine::syncRendering()
{
    m_graph->setRendering(m_output.isRunning());
}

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
    int node, const std::shared_ptr<DecodeSource> &source, qint64 startFrame, qint64 frames, qint64 generation)
{
    NodeState &state = m_nodes[size_t(node)];
    // Only the first segment after a stop creates a stream. Later ones are appended to it, which
    // is what makes a gapless join possible; openFollowing() ensures that such a file has the
    // format the stream was made for.
    if (!state.stream) {
        const AudioProcessingFormat format = source->format;
        const qint64 capacity = std::max(kMinimumRingFrames, qint64(kReadAheadSeconds * double(format.sampleRate)));
        state.stream = std::make_shared<DecodeStream>(format.channelCount, capacity);
        m_worker->add(state.stream);
        m_graph->attach(node, state.stream);
    }
    state.stream->append({source, startFrame, frames, generation});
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
    // The worker and the graph were handed the same stream, so it is cancelled before this
    // reference goes. The node's next segment gets a new stream that counts from 0, which is why
    // callers set m_currentStartSample to 0 after a stop.
    NodeState &state = m_nodes[size_t(node)];
    if (state.stream)
        state.stream->cancel();
    state.stream.reset();
    state.playing = false;
    m_graph->stop(node);
}

// Forgets the pending file but does not take its segment off the stream. Callers either stop the
// node as well or, at the hand-over, have just made that file the current one.
void AudioEngine::dropPendingFile()
{
    m_pendingFile.reset();
    m_pendingSource.reset();
    m_pendingPlayFrames = 0;
    m_pendingGain = 0;
}

void AudioEngine::dropCurrentFile()
{
    m_currentFile.reset();
    m_currentSource.reset();
    m_currentPlayFrames = 0;
    m_currentStartSample = 0;
}

// MARK: - Transport

void AudioEngine::pause()
{
    // Read before the node is paused: once it is, currentTime() returns the stored value instead
    // of the stream's count.
    m_lastKnownTime = currentTime();
    m_playbackIntended = false;
    // Both volumes stay where the ramp left them; resuming ends the fade.
    cancelFadeRamp();
    pauseNode(activeNode());
    if (m_crossfading && m_fadingOutNode)
        pauseNode(*m_fadingOutNode);
}

bool AudioEngine::resume()
{
    m_outputStartupError.clear();
    // After an output loss, or when the audio ran out during a pause, the node has nothing usable
    // left to play, so the file is loaded again at the last position.
    if (m_needsReschedule || !isRunning()) {
        if (!m_currentFile)
            return false;
        return restartOutput(true);
    }
    // Matching turned on while paused: the output opens again at the file's rate.
    if (m_matchSampleRate && m_currentFile && m_currentFormat
        && graphFormatFor(m_currentFile->format).output.sampleRate != m_currentFormat->output.sampleRate)
        return restartOutput(true);
    if (m_crossfading)
        finishFade();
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
    // Everything is copied first, because beginLoad() sets the last known time to 0 and load()
    // replaces the current file. The larger of the two times is taken so that a stored position
    // from before an output loss is not lost.
    const double time = std::max(m_lastKnownTime, currentTime());
    const float gain = m_normalizerGainDb;
    const QString path = m_currentFile->path;
    const qint64 generation = beginLoad();
    m_currentFormat.reset();
    return load(path, startPlaying, generation, gain, time);
}

// Ends playback without closing the output; the graph and its format stay too, so a following load
// of the same format can start without a rebuild.
void AudioEngine::stop()
{
    m_playbackIntended = false;
    m_recoveryTimer.reset();
    m_needsReschedule = false;
    m_lastKnownTime = 0;
    ++m_playGeneration;
    stopFade();
    stopNode(activeNode());
    dropCurrentFile();
    dropPendingFile();
    m_seekBaseTime = 0;
}

void AudioEngine::seek(double time)
{
    if (m_crossfading)
        finishFade();
    if (!m_currentFile)
        return;
    const LoadedFile file = *m_currentFile;
    const double target = rules::seekTime(time, file.duration());
    const qint64 startFrame = rules::frameAt(target, file.format.sampleRate);
    // If the target falls on frame 2646000 of 7938000, the remaining 5292000 are scheduled. With
    // nothing remaining the seek is dropped and the current schedule plays on.
    const qint64 remaining = file.lengthFrames - startFrame;
    if (remaining <= 0)
        return;

    const bool wasIntended = m_playbackIntended;
    stopNode(activeNode());
    // The segment just cancelled may still report its end; under the old number it cannot be taken
    // for the end of the new one. A file queued behind it went with the node's stream, so a
    // gapless join has to be prepared again.
    ++m_playGeneration;
    dropPendingFile();

    m_currentStartSample = 0;
    m_currentPlayFrames = remaining;
    m_seekBaseTime = target;
    m_lastKnownTime = target;

    scheduleSegment(activeNode(), m_currentSource, startFrame, remaining, m_playGeneration);
    if (startEngine() && wasIntended)
        playNode(activeNode());
}

// MARK: - Gapless hand-off and crossfade

std::shared_ptr<DecodeSource> AudioEngine::openFollowing(const QString &path, LoadedFile &file)
{
    Result<AudioFile> opened = takeOpened(path);
    if (!opened)
        return nullptr;
    const AudioProcessingFormat format = opened->processingFormat();
    // A file that would need another graph is never started next to the current one.
    if (!rules::isPlayable(format) || !m_currentFormat || graphFormatFor(format) != *m_currentFormat)
        return nullptr;
    // A file without a single frame would never report its end.
    if (opened->lengthFrames() < 1)
        return nullptr;
    file = LoadedFile {path, format, opened->lengthFrames()};
    return std::make_shared<DecodeSource>(std::move(opened).value());
}

bool AudioEngine::prepareGapless(const QString &path, float gainDb)
{
    // Only one file can wait at a time, and it needs a running output and a live stream to queue
    // behind.
    if (!m_currentFile || m_pendingFile || !isRunning() || !m_nodes[size_t(activeNode())].stream)
        return false;
    LoadedFile file;
    const std::shared_ptr<DecodeSource> source = openFollowing(path, file);
    if (!source)
        return false;
    // Behind the current file on the same node, with the same generation: its
    // end is the current file's own.
    const Result<void> guarded = PlatformExceptionCatcher::runBlock(
        [&] { scheduleSegment(activeNode(), source, 0, file.lengthFrames, m_playGeneration); });
    if (!guarded)
        return false;
    // Recorded only once the segment is scheduled. The gain waits for the hand-over, since the
    // normaliser acts on the whole mix and would change the file still playing.
    m_pendingFile = file;
    m_pendingSource = source;
    m_pendingPlayFrames = file.lengthFrames;
    m_pendingGain = gainDb;
    return true;
}

bool AudioEngine::cancelPendingFile(bool resumePlaying)
{
    if (!m_pendingFile || !m_currentFile)
        return false;
    const LoadedFile file = *m_currentFile;
    // A single segment is not removed from the stream; the whole node is stopped and the rest of
    // the current file scheduled again. The position must therefore be read before the stop throws
    // the frame count away.
    const double time = rules::seekTime(currentTime(), file.duration());
    const qint64 startFrame = rules::frameAt(time, file.format.sampleRate);
    const qint64 remaining = file.lengthFrames - startFrame;

    stopNode(activeNode());
    ++m_playGeneration;
    dropPendingFile();
    if (remaining <= 0) {
        // The current file had played out (the pending one was already
        // playing): with it gone, the player must take its end-of-track path.
        dropCurrentFile();
        postTrackFinished();
        return false;
    }
    m_currentStartSample = 0;
    m_currentPlayFrames = remaining;
    m_seekBaseTime = time;
    scheduleSegment(activeNode(), m_currentSource, startFrame, remaining, m_playGeneration);
    if (startEngine() && resumePlaying)
        playNode(activeNode());
    return true;
}

bool AudioEngine::crossfade(const QString &nextPath, const QString &outgoingPath, float gainDb)
{
    if (!m_crossfadeEnabled || m_crossfading || !isRunning() || !m_currentFile)
        return false;
    LoadedFile next;
    const std::shared_ptr<DecodeSource> source = openFollowing(nextPath, next);
    if (!source)
        return false;

    // Taken while the outgoing file is still the current one; further down the same members
    // describe the incoming file.
    const double remaining = m_currentFile->duration() - currentTime();
    const int incoming = 1 - activeNode();
    stopNode(incoming);
    m_graph->setNodeVolume(incoming, 0.0f);
    // Scheduled under the next number but not adopted yet. If scheduling fails, m_playGeneration
    // is unchanged and the current file's end still counts.
    const qint64 newGeneration = m_playGeneration + 1;
    const Result<void> guarded = PlatformExceptionCatcher::runBlock(
        [&] { scheduleSegment(incoming, source, 0, next.lengthFrames, newGeneration); });
    if (!guarded) {
        stopNode(incoming);
        return false;
    }

    m_fadeLength = rules::fadeLength(remaining, m_crossfadeDuration, next.duration());
    m_fadingOutNode = activeNode();
    m_fadingOutPath = outgoingPath;

    // From here the incoming file is the current one: position, seeking and the end of track refer
    // to it. The outgoing segment keeps the old number, so its end no longer moves the queue on.
    m_playGeneration = newGeneration;
    m_activeIsA = !m_activeIsA;
    m_currentFile = next;
    m_currentSource = source;
    m_currentPlayFrames = next.lengthFrames;
    m_currentStartSample = 0;
    m_seekBaseTime = 0;
    m_lastKnownTime = 0;
    // The normaliser follows the mix: the new gain applies to both files at once.
    applyNormalizerGain(gainDb);

    playNode(activeNode());
    // Holds while both files sound; the ramp's last step, finishFade() and stopFade() each bring
    // it back to 1.
    m_graph->setPreMixVolume(rules::kFadePreMixVolume);
    m_crossfading = true;
    startFadeRamp();
    return true;
}

void AudioEngine::startFadeRamp()
{
    // Must come before the completion captures m_fadeGeneration, because it raises that number.
    cancelFadeRamp();
    if (!m_fadingOutNode)
        return;
    auto ramp = std::make_unique<AudioCrossfadeRamp>(clock(), *m_graph);
    // The ramp ends on its own queue; the fade ends on the main thread, and
    // only when no newer fade or cancel came in between.
    AudioClock *engineClock = &clock();
    // The completion runs on the ramp's queue, so there it only posts; the engine pointer is
    // looked at inside the posted block.
    ramp->start(activeNode(), *m_fadingOutNode, engineClock->now(), m_fadeLength,
        [engineClock, engine = QPointer<AudioEngine>(this), generation = m_fadeGeneration] {
            engineClock->post([engine, generation] {
                if (engine && engine->m_fadeGeneration == generation)
                    engine->finishFade();
            });
        });
    m_fadeRamp = std::move(ramp);
}

void AudioEngine::cancelFadeRamp()
{
    // Raised even without a ramp: a finished ramp may already have posted its completion, which
    // must then find a different number.
    ++m_fadeGeneration;
    if (m_fadeRamp) {
        m_fadeRamp->cancel();
        m_fadeRamp.reset();
    }
}

void AudioEngine::finishFade()
{
    cancelFadeRamp();
    if (m_fadingOutNode) {
        stopNode(*m_fadingOutNode);
        // The silenced node goes back to full volume for its next use; a node left at 0 would play
        // its next file unheard.
        m_graph->setNodeVolume(*m_fadingOutNode, 1.0f);
    }
    m_graph->setNodeVolume(activeNode(), 1.0f);
    m_graph->setPreMixVolume(1.0f);
    m_crossfading = false;
    // The path is taken out and the fade state cleared before the callback runs, so a callback
    // that enters the engine again finds no fade and the path is released once.
    const std::optional<QString> released = std::exchange(m_fadingOutPath, std::nullopt);
    m_fadingOutNode.reset();
    if (released && onOutgoingReleased)
        onOutgoingReleased(*released);
}

// Unlike finishFade(), this also stops the incoming file and makes node A the active one. A caller
// that wants playback to go on must schedule the current file again.
void AudioEngine::stopFade()
{
    cancelFadeRamp();
    for (int node = 0; node < RenderGraph::kNodeCount; ++node) {
        stopNode(node);
        m_graph->setNodeVolume(node, 1.0f);
    }
    m_graph->setPreMixVolume(1.0f);
    m_activeIsA = true;
    m_crossfading = false;
    dropPendingFile();
    const std::optional<QString> released = std::exchange(m_fadingOutPath, std::nullopt);
    m_fadingOutNode.reset();
    if (released && onOutgoingReleased)
        onOutgoingReleased(*released);
}

void AudioEngine::settleCrossfade(bool play)
{
    // Ends the fade at once with the incoming file at full volume, then holds or plays it. With
    // the output stopped, a request to play starts nothing.
    if (m_crossfading)
        finishFade();
    if (!play)
        pauseNode(activeNode());
    else if (isRunning())
        playNode(activeNode());
}

void AudioEngine::setCrossfadeEnabled(bool enabled)
{
    if (enabled == m_crossfadeEnabled)
        return;
    // Intent and position are taken before stopFade() stops both nodes. In the middle of a fade
    // the current file is already the incoming one, so that is the file that goes on, now on node
    // A.
    const bool wasIntended = m_playbackIntended;
    double time = 0;
    if (m_currentFile)
        time = rules::seekTime(currentTime(), m_currentFile->duration());

    stopFade();
    m_crossfadeEnabled = enabled;
    // One node or two is part of the graph's format, so the change calls for a rebuild.
    m_currentFormat.reset();
    if (!m_currentFile)
        return; // the next load connects the new graph

    const LoadedFile file = *m_currentFile;
    const qint64 startFrame = rules::frameAt(time, file.format.sampleRate);
    const qint64 remaining = file.lengthFrames - startFrame;
    ++m_playGeneration;
    if (remaining <= 0) {
        // Nothing left to play: the player takes its end-of-track path.
        dropCurrentFile();
        postTrackFinished();
        return;
    }
    m_currentStartSample = 0;
    m_currentPlayFrames = remaining;
    m_seekBaseTime = time;
    rebuildGraph(file.format);
    scheduleSegment(activeNode(), m_currentSource, startFrame, remaining, m_playGeneration);
    if (startEngine() && wasIntended)
        playNode(activeNode());
}

void AudioEngine::setCrossfadeDuration(double seconds)
{
    m_crossfadeDuration = rules::crossfadeSetting(seconds);
}

void AudioEngine::postTrackFinished()
{
    // Like the end of scheduled audio: later, on the main thread, and only
    // while nothing newer was scheduled.
    m_output.clock().post([engine = QPointer<AudioEngine>(this), generation = m_playGeneration] {
        if (engine && engine->m_playGeneration == generation && engine->onTrackFinished)
            engine->onTrackFinished(false);
    });
}

// MARK: - Gains

void AudioEngine::setEqualizer(const std::array<float, 10> &gainsDb, bool enabled, float preampDb)
{
    m_equalizer.enabled = enabled;
    m_equalizer.preampDb = rules::preamp(preampDb);
    m_equalizer.gainsDb = gainsDb;
    // The program depends on the file's rate. Without a format the settings are only stored, and
    // rebuildGraph() works the program out from them later.
    if (m_currentFormat)
        m_graph->setEqualizer(equalizerProgram(m_equalizer, m_currentFormat->input.sampleRate));
}

void AudioEngine::setVolume(float volume)
{
    // NaN needs its own case, since std::clamp would return it unchanged. Other values are
    // limited: 1.5 becomes 1.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    m_graph->setVolume(m_volume);
}

void AudioEngine::applyNormalizerGain(float gainDb)
{
    // Kept in decibels so that restartOutput() can hand it to load() again; the graph takes the
    // linear factor.
    m_normalizerGainDb = rules::normalizerGain(gainDb);
    m_graph->setNormalizerGain(rules::linearGain(m_normalizerGainDb));
}

// MARK: - Completion and recovery

void AudioEngine::handleSegmentEnded(const RenderEvent &event)
{
    // Three filters stand before the hand-over: an end from an older schedule or a stopped output,
    // an end while a rebuild is already due, and an end during a pause.
    if (event.generation != m_playGeneration || !isRunning())
        return;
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
    // The argument of onTrackFinished tells the two cases apart: false means nothing follows and
    // the current file is gone, true means the pending file is already playing.
    if (!m_pendingFile) {
        m_currentFile.reset();
        m_currentSource.reset();
        if (onTrackFinished)
            onTrackFinished(false);
        return;
    }
    // The node's sample clock runs on across the boundary: the next file's
    // position starts at 0 exactly where the current file's frames end.
    m_currentStartSample += m_currentPlayFrames;
    m_currentFile = m_pendingFile;
    m_currentSource = m_pendingSource;
    m_currentPlayFrames = m_pendingPlayFrames;
    m_seekBaseTime = 0;
    m_lastKnownTime = 0;
    applyNormalizerGain(m_pendingGain);
    dropPendingFile();
    if (onTrackFinished)
        onTrackFinished(true);
}

void AudioEngine::handleConfigurationChange()
{
    syncRendering();
    // A change that leaves the output running needs no recovery, and without a file there is
    // nothing to bring back.
    if (isRunning() || !m_currentFile)
        return;
    // The node's clock still holds where the output stopped: more exact than
    // the last position someone happened to ask for.
    const NodeState &node = m_nodes[size_t(activeNode())];
    if (node.playing && node.stream) {
        m_lastKnownTime = rules::playerTime(node.stream->consumedFrames.load(std::memory_order_acquire),
            m_currentStartSample, m_currentFile->format.sampleRate, m_seekBaseTime, m_currentFile->duration());
    }
    // Until the rebuild this also makes handleSegmentEnded() ignore ends, so the queue does not
    // move on because of a lost output.
    m_needsReschedule = true;
    m_currentFormat.reset();
    // A further change replaces the waiting timer, so a burst of them leads to one rebuild,
    // kRecoveryDelay after the last.
    m_recoveryTimer = m_output.clock().schedule(kRecoveryDelay, [this] {
        if (!m_needsReschedule || !m_playbackIntended)
            return; // a paused engine rebuilds on its next resume
        if (!restartOutput(true)) {
            // No second attempt is timed from here; a later resume() can try again if the file is
            // still set.
            m_playbackIntended = false;
            if (onOutputRecoveryFailed)
                onOutputRecoveryFailed();
        }
    });
}

} // namespace velmo
