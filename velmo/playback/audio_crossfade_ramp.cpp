/*
 * Turns the time elapsed since a fade began into a pair of node volumes, tick after tick, until
 * progress reaches 1, then sets the end volumes and reports once. The fields shared with tick()
 * need no lock, because start() and cancel() enter the ramp's queue through sync().
 */
#include "velmo/playback/audio_crossfade_ramp.h"

#include "platform/app_paths.h"
#include "velmo/playback/engine_rules.h"
#include "velmo/playback/render_graph.h"

namespace velmo {

namespace rules = engine_rules;

AudioCrossfadeRamp::AudioCrossfadeRamp(AudioClock &clock, RenderGraph &graph)
    : m_clock(clock),
      m_graph(graph),
      m_queue(clock.makeSerialQueue(QString::fromLatin1(AppPaths::kBundleIdentifier) + QStringLiteral(".crossfade")))
{ }

AudioCrossfadeRamp::~AudioCrossfadeRamp()
{
    cancel();
}

void AudioCrossfadeRamp::start(
    int incomingNode, int outgoingNode, double startTime, double duration, std::function<void()> completion)
{
    // Capturing by reference is sound only because sync() returns after the block has run.
    m_queue->sync([&] {
        m_incoming = incomingNode;
        m_outgoing = outgoingNode;
        m_start = startTime;
        m_duration = duration;
        m_completion = std::move(completion);
        m_timer = m_queue->schedule(
            0, [this] { tick(); }, kStep);
    });
}

void AudioCrossfadeRamp::cancel()
{
    m_queue->sync([this] {
        m_timer.reset();
        m_completion = nullptr;
    });
}

void AudioCrossfadeRamp::tick()
{
    const double progress = rules::fadeProgress(m_clock.now() - m_start, m_duration);
    if (progress < 1.0) {
        const rules::FadeVolumes volumes = rules::fadeVolumes(progress);
        m_graph.setNodeVolume(m_incoming, volumes.incoming);
        m_graph.setNodeVolume(m_outgoing, volumes.outgoing);
        return;
    }
    // Set outright instead of from the curve, so a tick that comes late still lands on the exact
    // end volumes.
    m_graph.setNodeVolume(m_outgoing, 0.0f);
    m_graph.setNodeVolume(m_incoming, 1.0f);
    m_graph.setPreMixVolume(1.0f);
    m_timer.reset();
    // Moved out first, so it can run only once.
    if (const std::function<void()> completion = std::exchange(m_completion, nullptr))
        completion();
}

} // namespace velmo
