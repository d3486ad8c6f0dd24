#include "velmo/playback/render_graph.h"

#include "velmo/playback/decode_stream.h"
#include "velmo/playback/decode_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velmo {

namespace {

// The graph runs in blocks of at most this many frames.
constexpr qint64 kBlockFrames = 1024;
// Input block fed to the rate converter.
constexpr qint64 kResampleBlockFrames = 256;
// A node's volume moves to a new value over this many frames.
constexpr qint64 kGainRampFrames = 128;

// Filter tails decaying towards zero must not fall into slow denormals.
void flushDenormalsToZero() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

void scale(float *samples, qint64 count, float gain) noexcept
{
    if (gain == 1.0f)
        return;
    for (qint64 i = 0; i < count; ++i)
        samples[i] *= gain;
}

} // namespace

RenderGraph::RenderGraph(DecodeWorker &worker) : m_worker(worker)
{
    for (auto &volume : m_nodeVolumes)
        volume.store(1.0f);
    m_mix.assign(size_t(kBlockFrames) * 2, 0.0f);
    m_nodeBuffer.assign(size_t(kBlockFrames) * 2, 0.0f);
    m_outputBlock.assign(size_t(kBlockFrames) * 2, 0.0f);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd >= 0) {
        m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        QObject::connect(m_wakeNotifier.get(), &QSocketNotifier::activated, [this] { drainEvents(); });
    }
}

RenderGraph::~RenderGraph()
{
    m_wakeNotifier.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void RenderGraph::setRendering(bool rendering)
{
    m_rendering = rendering;
    if (!rendering) {
        applyAllCommands();
        collectEvents();
    }
}

void RenderGraph::configure(const GraphFormat &format, const EqualizerProgram &equalizer)
{
    applyAllCommands();
    m_format = format;
    m_configured = format.output.isValid() && format.input.sampleRate > 0 && format.input.channelCount > 0;
    if (!m_configured)
        return;
    const int outputChannels = format.output.channelCount;
    m_outputBlock.assign(size_t(std::max(kBlockFrames, kResampleBlockFrames) * outputChannels), 0.0f);
    m_resampler.configure(format.input.sampleRate, format.output.sampleRate, outputChannels, kResampleBlockFrames);
    m_equalizer.reset();
    // `equalizer` holds the latest settings for this rate; a change not yet
    // taken was made for the rate the graph ran at before.
    EqualizerProgram older;
    (void)m_equalizerUpdates.read(older);
    m_equalizer.setProgram(equalizer);
}

void RenderGraph::attach(int node, std::shared_ptr<DecodeStream> stream)
{
    DecodeStream *raw = stream.get();
    m_streams.push_back(std::move(stream));
    post({Command::Kind::Attach, node, raw});
}

void RenderGraph::play(int node)
{
    post({Command::Kind::Play, node, nullptr});
}

void RenderGraph::pause(int node)
{
    post({Command::Kind::Pause, node, nullptr});
}

void RenderGraph::stop(int node)
{
    post({Command::Kind::Stop, node, nullptr});
}

void RenderGraph::post(const Command &command)
{
    // A stream dropped before the render thread saw it is not coming back.
    if (DecodeStream *dropped = m_commands.post(command))
        std::erase_if(m_streams, [&](const auto &stream) { return stream.get() == dropped; });
    if (!m_rendering) {
        applyAllCommands();
        collectEvents();
    }
}

void RenderGraph::applyAllCommands()
{
    do {
        m_commands.flush();
        applyCommands();
    } while (m_commands.hasWaiting());
}

void RenderGraph::applyCommands() noexcept
{
    Command command;
    while (m_commands.pop(command)) {
        Node &node = m_nodes[size_t(command.node)];
        switch (command.kind) {
        case Command::Kind::Attach:
            retire(node.stream);
            node.stream = command.stream;
            break;
        case Command::Kind::Play:
            node.playing = true;
            break;
        case Command::Kind::Pause:
            node.playing = false;
            break;
        case Command::Kind::Stop:
            retire(node.stream);
            node.stream = nullptr;
            node.playing = false;
            // Once no node has anything left, nothing else is in the
            // converter's window: what follows a stop (a seek, a new file)
            // must not start with the tail of what was thrown away.
            if (m_resampler.isActive()
                && std::none_of(m_nodes.begin(), m_nodes.end(), [](const Node &n) { return n.stream != nullptr; }))
                m_resampler.reset();
            break;
        }
    }
}

void RenderGraph::retire(DecodeStream *stream) noexcept
{
    if (stream)
        pushEvent({RenderEvent::Kind::StreamRetired, 0, 0, stream});
}

void RenderGraph::pushEvent(const RenderEvent &event) noexcept
{
    // 256 events between two main-thread visits cannot happen: at most a few
    // arrive per block.
    m_events.push(event);
    m_eventsPushed = true;
}

void RenderGraph::collectEvents()
{
    RenderEvent event;
    while (m_events.pop(event)) {
        if (event.kind == RenderEvent::Kind::StreamRetired)
            std::erase_if(m_streams, [&](const auto &stream) { return stream.get() == event.stream; });
        else
            m_ended.push_back(event);
    }
    // Ends are always handled in a later turn of the main loop, never inside
    // the engine operation that stopped the output.
    if (!m_ended.empty() && m_wakeFd >= 0)
        eventfd_write(m_wakeFd, 1);
}

void RenderGraph::drainEvents()
{
    if (m_wakeFd >= 0) {
        eventfd_t count = 0;
        eventfd_read(m_wakeFd, &count);
    }
    m_commands.flush();
    collectEvents();
    while (!m_ended.empty()) {
        const RenderEvent event = m_ended.front();
        m_ended.pop_front();
        if (onSegmentEnded)
            onSegmentEnded(event);
    }
}

void RenderGraph::waitUntilReady(qint64 frames)
{
    // Called by the output that renders on demand, on the main thread: the
    // waiting commands can be moved and taken here.
    applyAllCommands();
    if (!m_configured)
        return;
    qint64 needed = frames;
    if (m_resampler.isActive()) {
        needed = qint64(std::ceil(double(frames) * m_format.input.sampleRate / m_format.output.sampleRate))
            + kResampleBlockFrames + 64;
    }
    for (int index = 0; index < nodesInShape(); ++index) {
        const Node &node = m_nodes[size_t(index)];
        if (!node.playing || !node.stream)
            continue;
        // The worker refills a ring once it is half empty, in one go, rather
        // than waking for every block.
        const SampleRing &ring = node.stream->ring;
        if (ring.readAvailable() < std::max(needed, ring.capacity() / 2))
            m_worker.wake();
        node.stream->waitForFrames(needed);
    }
}

void RenderGraph::pullNode(int index, float *destination, qint64 frames) noexcept
{
    DecodeStream &stream = *m_nodes[size_t(index)].stream;
    const int channels = stream.ring.channels();
    qint64 filled = 0;
    qint64 consumed = stream.consumedFrames.load(std::memory_order_relaxed);
    while (filled < frames) {
        const SegmentMark *mark = stream.marks.front();
        qint64 take = std::min(frames - filled, stream.ring.readAvailable());
        if (mark)
            take = std::min(take, mark->endFrame - consumed);
        if (take <= 0)
            break;
        stream.ring.read(destination + filled * channels, take);
        filled += take;
        consumed += take;
        stream.consumedFrames.store(consumed, std::memory_order_release);
        if (mark && consumed >= mark->endFrame) {
            pushEvent({RenderEvent::Kind::SegmentEnded, index, mark->generation, &stream});
            SegmentMark done;
            stream.marks.pop(done);
        }
    }
    // Nothing more decoded (the end of the schedule, or a late decoder): silence.
    std::fill(destination + filled * channels, destination + frames * channels, 0.0f);
}

void RenderGraph::NodeGain::snap(float value)
{
    current = target = value;
    remaining = 0;
}

void RenderGraph::NodeGain::moveTo(float value)
{
    if (value == target)
        return;
    target = value;
    remaining = kGainRampFrames;
    step = (target - current) / float(kGainRampFrames);
}

float RenderGraph::NodeGain::next()
{
    if (remaining > 0)
        current = --remaining == 0 ? target : current + step;
    return current;
}

void RenderGraph::renderBlock(float *mix, qint64 frames) noexcept
{
    const int channels = m_format.input.channelCount;
    const bool twoNodes = m_format.shape == GraphShape::TwoNodes;
    const float preMix = twoNodes ? m_preMixVolume.load(std::memory_order_relaxed) : 1.0f;
    bool mixed = false; // `mix` holds what a node gave
    for (int index = 0; index < kNodeCount; ++index) {
        Node &node = m_nodes[size_t(index)];
        const float volume = (twoNodes ? m_nodeVolumes[size_t(index)].load(std::memory_order_relaxed) : 1.0f) * preMix;
        if (index >= nodesInShape() || !node.playing || !node.stream || node.stream->ring.channels() != channels) {
            node.audible = false;
            continue;
        }
        // A node that starts starts at its volume, not from where it stopped.
        if (!node.audible)
            node.gain.snap(volume);
        node.audible = true;
        node.gain.moveTo(volume);
        if (!mixed && node.gain.remaining == 0) {
            // The first node at a steady gain goes straight into the mix.
            pullNode(index, mix, frames);
            scale(mix, frames * channels, node.gain.current);
            mixed = true;
            continue;
        }
        if (!mixed) {
            std::fill(mix, mix + frames * channels, 0.0f);
            mixed = true;
        }
        pullNode(index, m_nodeBuffer.data(), frames);
        if (node.gain.remaining == 0) {
            const float gain = node.gain.current;
            for (qint64 i = 0; i < frames * channels; ++i)
                mix[i] += gain * m_nodeBuffer[size_t(i)];
            continue;
        }
        for (qint64 frame = 0; frame < frames; ++frame) {
            const float gain = node.gain.next();
            for (int channel = 0; channel < channels; ++channel) {
                const size_t i = size_t(frame * channels + channel);
                mix[i] += gain * m_nodeBuffer[i];
            }
        }
    }
    if (!mixed)
        std::fill(mix, mix + frames * channels, 0.0f);
    scale(mix, frames * channels, m_normalizerGain.load(std::memory_order_relaxed));
    m_equalizer.process(mix, frames, channels);
}

void RenderGraph::toOutputChannels(const float *source, float *destination, qint64 frames) const noexcept
{
    const int in = m_format.input.channelCount;
    const int out = m_format.output.channelCount;
    if (in == out) {
        std::copy(source, source + frames * in, destination);
        return;
    }
    for (qint64 frame = 0; frame < frames; ++frame) {
        if (in == 1) {
            // Mono plays at full level on every channel.
            std::fill(destination + frame * out, destination + (frame + 1) * out, source[frame]);
        } else {
            float sum = 0;
            for (int channel = 0; channel < in; ++channel)
                sum += source[frame * in + channel];
            std::fill(destination + frame * out, destination + (frame + 1) * out, sum / float(in));
        }
    }
}

void RenderGraph::render(float *out, qint64 frames) noexcept
{
    flushDenormalsToZero();
    applyCommands();
    // Commands wait on the main thread for the room just made.
    if (m_commands.takeRoomRequest())
        m_eventsPushed = true;
    EqualizerProgram program;
    if (m_equalizerUpdates.read(program))
        m_equalizer.setProgram(program);

    const int channels = m_format.output.channelCount;
    if (!m_configured) {
        std::fill(out, out + frames * std::max(channels, 1), 0.0f);
        return;
    }
    qint64 done = 0;
    if (!m_resampler.isActive() && m_format.input.channelCount == channels) {
        // Nothing to convert: the graph renders into the output's buffer.
        while (done < frames) {
            const qint64 count = std::min(kBlockFrames, frames - done);
            renderBlock(out + done * channels, count);
            done += count;
        }
    } else if (!m_resampler.isActive()) {
        while (done < frames) {
            const qint64 count = std::min(kBlockFrames, frames - done);
            renderBlock(m_mix.data(), count);
            toOutputChannels(m_mix.data(), out + done * channels, count);
            done += count;
        }
    } else {
        while (done < frames) {
            if (m_resampler.needsInput()) {
                renderBlock(m_mix.data(), kResampleBlockFrames);
                toOutputChannels(m_mix.data(), m_outputBlock.data(), kResampleBlockFrames);
                m_resampler.push(m_outputBlock.data(), kResampleBlockFrames);
            }
            done += m_resampler.pull(out + done * channels, frames - done);
        }
    }
    scale(out, frames * channels, m_volume.load(std::memory_order_relaxed));

    if (m_eventsPushed) {
        m_eventsPushed = false;
        if (m_wakeFd >= 0)
            eventfd_write(m_wakeFd, 1);
    }
}

} // namespace velmo
