#pragma once

#include "platform/audio/audio_output.h"
#include "platform/media/audio_file.h"
#include "velmo/playback/equalizer.h"
#include "velmo/playback/render_command_lane.h"
#include "velmo/playback/resampler.h"
#include "velmo/playback/spsc_queue.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace velmo {

class DecodeStream;
class DecodeWorker;

// The two shapes of the graph:
//   single node: node A → normaliser → equalizer → output stage
//   two nodes:   node A + node B → pre-mix → normaliser → equalizer → output stage
// The output stage maps the channels to the output's, converts the rate when
// the output runs at another one, and applies the main volume.
enum class GraphShape { SingleNode, TwoNodes };

struct GraphFormat {
    AudioProcessingFormat input; // the file's: every stage before the output stage runs in it
    AudioOutputFormat output;
    GraphShape shape = GraphShape::SingleNode;

    friend bool operator==(const GraphFormat &, const GraphFormat &) = default;
};

// Something the render thread reports to the main thread.
struct RenderEvent {
    enum class Kind { SegmentEnded, StreamRetired };
    Kind kind = Kind::SegmentEnded;
    int node = 0;
    qint64 generation = 0; // of the segment whose last frame was rendered
    DecodeStream *stream = nullptr;
};

// The engine's audio graph. The render thread owns what plays: each node's
// stream, whether it plays and its sample clock. The main thread changes them
// only through commands, which the render thread takes at the start of each
// block, and learns what happened through events handed back to it. Neither
// side ever waits for the other.
class RenderGraph final : public AudioRenderSource {
public:
    static constexpr int kNodeCount = 2;

    explicit RenderGraph(DecodeWorker &worker);
    ~RenderGraph() override;

    // Main thread. Whether an output may be calling `render` right now; while
    // not, commands take effect at once and events are handed over at once.
    void setRendering(bool rendering);
    // Main thread, while nothing renders: connects the graph in `format`
    // with `equalizer`, made from the latest settings at the input's rate.
    void configure(const GraphFormat &format, const EqualizerProgram &equalizer);
    bool isConfigured() const { return m_configured; }

    // Main thread: the player-node operations. They return at once, also
    // while the output has stopped pulling.
    void attach(int node, std::shared_ptr<DecodeStream> stream); // replaces (and drops) the node's stream
    void play(int node);
    void pause(int node);
    void stop(int node); // drops the node's stream

    // Main thread, any time: taken at the start of the next block.
    void setEqualizer(const EqualizerProgram &program) { m_equalizerUpdates.write(program); }
    void setNormalizerGain(float linear) { m_normalizerGain.store(linear, std::memory_order_relaxed); }
    void setVolume(float linear) { m_volume.store(linear, std::memory_order_relaxed); }
    void setNodeVolume(int node, float linear) { m_nodeVolumes[size_t(node)].store(linear, std::memory_order_relaxed); }
    void setPreMixVolume(float linear) { m_preMixVolume.store(linear, std::memory_order_relaxed); }

    // Main thread: receives each segment whose last frame has been rendered.
    std::function<void(const RenderEvent &)> onSegmentEnded;

    void render(float *interleaved, qint64 frames) noexcept override;
    void waitUntilReady(qint64 frames) override;
    void deliverRenderEvents() override { drainEvents(); }

private:
    using Command = RenderCommand;
    // A node's gain as applied: a change of volume is spread over a few
    // milliseconds, so that a crossfade's steps do not click.
    struct NodeGain {
        float current = 1;
        float target = 1;
        float step = 0;
        qint64 remaining = 0; // frames until `target`

        void snap(float value);
        void moveTo(float value);
        float next();
    };
    struct Node {
        DecodeStream *stream = nullptr;
        bool playing = false;
        bool audible = false; // rendered in the last block
        NodeGain gain;
    };

    void post(const Command &command);
    void applyCommands() noexcept;
    // While nothing renders: every command, waiting ones included, takes effect.
    void applyAllCommands();
    void retire(DecodeStream *stream) noexcept;
    void pushEvent(const RenderEvent &event) noexcept;
    void collectEvents();
    void drainEvents();
    void renderBlock(float *destination, qint64 frames) noexcept;
    void pullNode(int node, float *destination, qint64 frames) noexcept;
    void toOutputChannels(const float *source, float *destination, qint64 frames) const noexcept;
    int nodesInShape() const { return m_format.shape == GraphShape::TwoNodes ? 2 : 1; }

    DecodeWorker &m_worker;
    bool m_rendering = false;
    bool m_configured = false;
    GraphFormat m_format;

    // Render thread's.
    std::array<Node, kNodeCount> m_nodes {};
    EqualizerFilter m_equalizer;
    Resampler m_resampler;
    std::vector<float> m_mix;
    std::vector<float> m_nodeBuffer;
    std::vector<float> m_outputBlock;
    bool m_eventsPushed = false; // the main thread has events to take, or room for its waiting commands

    RenderCommandLane m_commands;
    SpscQueue<RenderEvent, 256> m_events;
    LatestValue<EqualizerProgram> m_equalizerUpdates;
    std::atomic<float> m_normalizerGain {1};
    std::atomic<float> m_volume {1};
    std::atomic<float> m_preMixVolume {1};
    std::array<std::atomic<float>, kNodeCount> m_nodeVolumes {};

    // Main thread's: the streams handed to the render thread, kept alive
    // until it hands them back.
    std::vector<std::shared_ptr<DecodeStream>> m_streams;
    std::deque<RenderEvent> m_ended; // segment ends not yet handed over
    int m_wakeFd = -1;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
};

} // namespace velmo
